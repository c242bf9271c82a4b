// The game image container (core/image_format.h): loader code byte, 10
// header words and a zlib body holding the memory image from word 9 on; the
// self-contained form of the run-time with an appended image and zip
// archive; small file helpers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image_format.h"
#include "core/layout.h"

namespace masm {

using image_format::body_first_word;
using image_format::header_words;
constexpr int code_start = gw::first_game_word;  // the game's code and data start here

// An image file: code byte at byte 2 of a zero prefix, the header, then the
// zlib-compressed bytes of body_words (memory words from 9 on).
std::vector<uint8_t> build_image(uint8_t loader, const std::array<int32_t, header_words> &header,
                                 const std::vector<int32_t> &body_words);

// A game image taken apart.
struct Image {
  uint8_t loader = 0;
  int header_offset = 0;
  std::array<int32_t, header_words> header{};
  // The memory image as the loader builds it: words 0..8 from the header,
  // word 9 on from the inflated body (a partial last word is zero-padded).
  std::vector<int32_t> words;
};

// Parse and inflate an image. Never trusts the sizes in the file; returns
// false with a message when the file is short or the body does not inflate.
bool parse_image(const std::vector<uint8_t> &file, Image &out, std::string &error);

// Run-time program + image + zip + trailer.
std::vector<uint8_t> make_self_contained(const std::vector<uint8_t> &runtime_exe,
                                         const std::vector<uint8_t> &image,
                                         const std::vector<uint8_t> &zip);

bool read_file(const std::string &path, std::vector<uint8_t> &out);
bool write_file(const std::string &path, const std::vector<uint8_t> &data);

}  // namespace masm
