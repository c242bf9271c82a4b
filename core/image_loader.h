// The image loader: a game image inflated into a new memory image, and the
// program arguments copied into it (image_loader.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

extern char vm_start_directory[4097];  // working directory at start
extern char vm_archive_program[256];  // the program file when a zip archive is appended to it
extern long vm_archive_offset;      // byte offset of the appended zip archive, or 0
extern const char *vm_self_exe;     // file the run-time reads itself from

// What mox_load_image gives back.
enum load_result : int {
  loaded = 0,
  load_no_memory = 1,         // the image is too large, or its body does not inflate
  refused_quietly = -1,       // kind 's': the program ends without a word
  refused_version_1 = -2,     // kind 'D': an image of the first version
  refused_unknown_kind = -3,  // any other kind the loader does not know
  refused_short = -4,         // the file ends before its header does
  refused_bad_header = -5,    // header sizes that no image can have
};
// Inflate a game image held in a byte buffer into a new memory image. Used
// by the program and by tests; a load_result.
int mox_load_image(const uint8_t *image, size_t len);
// Copy up to 10 program arguments into the image.
void mox_set_args(int count, char **args);
const char *mox_self_exe(const char *argv0);  // argv[0], or /proc/self/exe when it does not open
