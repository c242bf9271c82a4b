// The game image file, as the loader reads it and the tools write it, and
// the trailer of a self-contained game.
//
// Byte 2 of the file names its kind. The two kinds the run-time loads keep
// ten little-endian header words at a fixed byte offset (11984 or 602),
// then the zlib-compressed memory image from word 9 on. Word 0 carries, on
// top of the image kind (0 or 1), option bits that the loader acts on and
// clears; words 0..8 stay in memory as they are after loading.
//
// A self-contained game is the run-time program followed by the image, a
// zip archive (possibly empty) and a trailer of 10 bytes: the image's
// length and the archive's, both little-endian, then "DX".
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/little_endian.h"

namespace image_format {

constexpr size_t kind_at = 2;           // byte that names the kind of file
constexpr uint8_t kind_far = 0x90;      // header at far_header_at
constexpr uint8_t kind_near = 'j';      // header at near_header_at
constexpr uint8_t kind_quiet = 's';     // refused, the program ends without a word
constexpr uint8_t kind_version_1 = 'D'; // the first version's image, refused with a message
constexpr size_t far_header_at = 11984;
constexpr size_t near_header_at = 602;

constexpr int header_words = 10;
constexpr size_t header_bytes = 4 * header_words;  // the compressed body follows them
constexpr int body_first_word = 9;                 // the inflated body starts at this word

// Option bits of header word 0; the loader clears them.
constexpr uint32_t option_spare = 0x80;           // cleared, not acted on
constexpr uint32_t option_ignore_errors = 0x200;  // game errors are ignored
constexpr uint32_t option_demo_notice = 0x400;    // the demo notice is shown
constexpr uint32_t option_bits = option_spare | option_ignore_errors | option_demo_notice;

// The kinds the loader reads a header for.
constexpr bool loadable(uint8_t kind) { return kind == kind_far || kind == kind_near; }
// Where a file of this kind keeps its header: the far kind at 11984, every
// other kind at 602 (the tools write and read any kind so).
constexpr size_t header_at(uint8_t kind) { return kind == kind_far ? far_header_at : near_header_at; }

// The header_words header words of a file of len bytes, from header_at(its
// kind); false when the file is too short for them.
inline bool read_header(const uint8_t *file, size_t len, int32_t *words) {
  if (len <= kind_at) return false;
  const size_t at = header_at(file[kind_at]);
  if (len < at + header_bytes) return false;
  for (int i = 0; i < header_words; i++) words[i] = int32_t(read_le32(file + at + 4 * i));
  return true;
}

// Header word 0 as it stands in memory after loading.
constexpr int32_t without_options(int32_t word0) { return int32_t(uint32_t(word0) & ~option_bits); }

// ---- the trailer of a self-contained game ----

constexpr size_t trailer_bytes = 10;

struct trailer {
  uint32_t image_bytes;
  uint32_t archive_bytes;
};

// The trailer in the last trailer_bytes bytes (at last) of a file of
// file_bytes bytes; false when they are none: no "DX", an empty image, or
// lengths the file cannot hold.
inline bool read_trailer(const uint8_t *last, uint64_t file_bytes, trailer *t) {
  if (file_bytes < trailer_bytes || last[8] != 'D' || last[9] != 'X') return false;
  t->image_bytes = read_le32(last);
  t->archive_bytes = read_le32(last + 4);
  return t->image_bytes != 0 && uint64_t(t->image_bytes) + t->archive_bytes + trailer_bytes <= file_bytes;
}
inline void write_trailer(uint8_t *out, const trailer &t) {
  write_le32(out, t.image_bytes);
  write_le32(out + 4, t.archive_bytes);
  out[8] = 'D', out[9] = 'X';
}
// Byte offset of the image in a file of file_bytes bytes with trailer t.
inline uint64_t image_offset(const trailer &t, uint64_t file_bytes) {
  return file_bytes - trailer_bytes - t.image_bytes - t.archive_bytes;
}

}  // namespace image_format
