// The game identity: a fold of the first nine header words of a game image,
// as they stand in the memory image after loading. A packfile lists the
// identities of the games it serves; the run-time and the packfile maker
// compute it with these same routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image_format.h"

constexpr uint32_t identity_start = 0x4D4F5821u;  // "MOX!"
constexpr int identity_shift = 3;

// h starts at identity_start; for each word h = word ^ (h << identity_shift).
template <class Word>  // int32_t, or game_word for the words in game memory
uint32_t identity_fold(const Word *words9) {
  uint32_t h = identity_start;
  for (int i = 0; i < 9; i++) h = uint32_t(int32_t(words9[i])) ^ (h << identity_shift);
  return h;
}

// Identity of a game image file's bytes: the header words as the loader
// leaves them in memory (option bits of word 0 cleared). False when the
// bytes are no image the loader reads.
inline bool identity_of_image(const uint8_t *img, size_t len, uint32_t *out) {
  int32_t w[image_format::header_words];
  if (len <= image_format::kind_at || !image_format::loadable(img[image_format::kind_at]) ||
      !image_format::read_header(img, len, w))
    return false;
  w[0] = image_format::without_options(w[0]);
  *out = identity_fold(w);
  return true;
}
