// The game identity: a fold of the first nine header words of a game image,
// as they stand in the memory image after loading. A packfile lists the
// identities of the games it serves; the run-time and the packfile maker
// compute it with these same routines.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t identity_start = 0x4D4F5821u;  // "MOX!"
constexpr int identity_shift = 3;

// h starts at identity_start; for each word h = word ^ (h << identity_shift).
inline uint32_t identity_fold(const int32_t *words9) {
  uint32_t h = identity_start;
  for (int i = 0; i < 9; i++) h = uint32_t(words9[i]) ^ (h << identity_shift);
  return h;
}

// Identity of a game image file's bytes: the header words as the loader
// leaves them in memory (option bits 0x80, 0x200 and 0x400 of word 0
// cleared). False when the bytes are no game image.
inline bool identity_of_image(const uint8_t *img, size_t len, uint32_t *out) {
  if (len < 3) return false;
  size_t at = img[2] == 0x90 ? 11984 : img[2] == 'j' ? 602 : 0;
  if (at == 0 || len < at + 40) return false;
  int32_t w[9];
  for (int i = 0; i < 9; i++) {
    const uint8_t *p = img + at + 4 * i;
    w[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  w[0] &= ~int32_t(0x80 | 0x200 | 0x400);
  *out = identity_fold(w);
  return true;
}
