// Shared set-up of the resource fuzz targets: a scratch image, errors
// ignored, standard output silenced, and a scratch working directory where
// each input is written as a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "tests/scratch_image.h"

namespace fuzzenv {

inline volatile unsigned sink;  // keeps the pixel reads

inline scratch_image &image() {
  static scratch_image img(1 << 14);
  return img;
}

inline void start() {
  image();
  vm_ignore_errors = 1;
  char dir[] = "/tmp/moxfuzzXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  init_graphic_store();
}

// The set-up above with SDL's dummy audio driver, for the targets that open
// the mixer.
inline void start_with_dummy_audio() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  start();
}

inline void write_file(const char *name, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(name, "wb");
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Looks up each name in the zip archive and reads the member whole.
inline void read_zip_members(std::initializer_list<const char *> names) {
  for (const char *n : names) {
    char name[64];
    std::snprintf(name, sizeof name, "%s", n);
    if (FILE *f = zip_open_stream(name)) {
      char buf[4096];
      while (std::fread(buf, 1, sizeof buf, f) > 0) {
      }
      std::fclose(f);
    }
  }
}

// Word index of a string argument (each input's strings start afresh).
inline int str(const char *s) {
  image().forget_strings();
  return image().cstr(s);
}

inline int32_t call(void (*routine)(), std::initializer_list<int32_t> args) { return image().call(routine, args); }

// Reads every pixel of a graphic, so a record that points outside its
// buffer shows under the address sanitizer.
inline unsigned touch(uint8_t *rec) {
  unsigned s = 0;
  uint8_t *px = grf_pixels(rec);
  for (size_t i = 0, n = size_t(grf_width(rec)) * size_t(grf_height(rec)); i < n; i++) s += px[i];
  return s;
}

}  // namespace fuzzenv
