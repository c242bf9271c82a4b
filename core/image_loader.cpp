// The image loader: a game image inflated into a new memory image, and the
// program arguments copied into it.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/core.h"
#include "core/image_format.h"

// ---- loader state ----
char vm_start_directory[4097];
char vm_archive_program[256];
long vm_archive_offset = 0;
const char *vm_self_exe = nullptr;

namespace {

constexpr int64_t max_image_words = int64_t(1) << 26;  // 256 MiB: beyond this we report no memory
constexpr uint32_t string_guard = 0xdad00402u;

}  // namespace

// ===================================================================
// Loading the image
// ===================================================================

int mox_load_image(const uint8_t *image, size_t len) {
  if (len <= image_format::kind_at) return refused_short;
  const uint8_t kind = image[image_format::kind_at];
  if (kind == image_format::kind_quiet) return refused_quietly;
  if (kind == image_format::kind_version_1) return refused_version_1;
  if (!image_format::loadable(kind)) return refused_unknown_kind;
  int32_t h[image_format::header_words];
  if (!image_format::read_header(image, len, h)) return refused_short;

  // Sizes of the record and of the image, computed wide so a lying header
  // cannot wrap them.
  int64_t priv = h[hdr::iloc_priv_len], pub = h[hdr::iloc_pub_len];
  int64_t rec = priv + pub;
  if (rec & 1) rec++;
  int64_t w8 = h[hdr::imem];
  if (priv < 0 || pub < record_fixed_words || rec > max_image_words || w8 < gw::first_game_word ||
      w8 > max_image_words)
    return refused_bad_header;
  int64_t limit;
  if (h[hdr::process_limit] >= 1) {
    limit = w8 + rec * (int64_t(h[hdr::process_limit]) + 1) + 2;
  } else {
    limit = w8 + 129 * rec + 2;
    if (limit < 0x80000) limit = 0x80000;
    if (limit > 0x200000) limit = 0x200000;
  }
  if (limit > max_image_words) return load_no_memory;
  int64_t words = limit + tail_words;
  int64_t body = uint32_t(h[hdr::body_len]);
  int64_t tpl = h[hdr::iloc];
  if (body > (words - image_format::body_first_word) * 4 || tpl < 0 || tpl + pub > w8 || w8 + 2 * rec + 2 > limit)
    return refused_bad_header;

  // Zero words follow the image up to the next page, read-only.
  game_word *block = map_image_words(words);
  if (!block) return load_no_memory;
  vm_mem = block;
  vm_memb = reinterpret_cast<uint8_t *>(vm_mem);
  vm_memw = reinterpret_cast<game_unit *>(vm_mem);
  vm_record_area_end = int(limit);
  vm_mem_words = int(words);
  vm_record_len = int(rec);
  for (int i = 0; i < 4; i++) {
    vm_mem[vm_record_area_end + 258 * i] = int32_t(string_guard);
    vm_temp_strings[i] = vm_record_area_end + 1 + 258 * i;
  }
  vm_next_temp_string = 0;
  for (int i = 0; i < image_format::header_words; i++) vm_mem[i] = h[i];

  const size_t body_at = image_format::header_at(kind) + image_format::header_bytes;
  uint8_t *body_out = vm_memb + 4 * image_format::body_first_word;
  uLongf out_len = uLongf(body);
  int inflated = uncompress(body_out, &out_len, image + body_at, uLong(len - body_at));
  if (inflated != Z_OK) {
    // The user sees "Out of memory!" as the language defines it; the real
    // cause goes to standard error.
    if (inflated == Z_DATA_ERROR)
      fprintf(stderr, "mox: the game image is damaged: its compressed body is corrupt or cut short\n");
    else if (inflated == Z_BUF_ERROR)
      fprintf(stderr, "mox: the game image is damaged: its body is longer than its header says\n");
    return load_no_memory;
  }

  const uint32_t flags = uint32_t(vm_mem[hdr::image_flags]);
  vm_ignore_errors = (flags & image_format::option_ignore_errors) != 0;
  vm_demo_notice = (flags & image_format::option_demo_notice) != 0;
  vm_mem[hdr::image_flags] = image_format::without_options(int32_t(flags));
  alloc_eval_stack();
  return loaded;
}

void mox_set_args(int count, char **args) {
  if (count > 10) count = 10;
  if (count < 0) count = 0;
  int at = vm_record_area_end + args_offset, end = vm_record_area_end + dirnames_offset;
  int copied = 0;
  for (int i = 0; i < 10; i++) vm_mem[gw::argv + i] = 0;
  for (; copied < count; copied++) {
    size_t n = strlen(args[copied]);
    int64_t need = int64_t(n + 4) / 4;
    if (at + need > end) break;  // no room left: the list is cut short
    memcpy(vm_memb + int64_t(at) * 4, args[copied], n + 1);
    vm_mem[gw::argv + copied] = at;
    at += int(need);
  }
  vm_mem[gw::argc] = copied;
}

const char *mox_self_exe(const char *argv0) {
  // Kept absolute: a self-contained game started without arguments changes
  // into "resources" before it reads itself again.
  static char path[4097];
  if (argv0) {
    if (FILE *f = fopen(argv0, "rb")) {
      fclose(f);
      if (realpath(argv0, path)) return path;
      return argv0;
    }
  }
  return "/proc/self/exe";
}
