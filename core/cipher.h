// Keyed byte-stream cipher shared by the run-time (message table, file
// encoding built-ins) and the tools that write enciphered data.
//
// A 128-byte state S, set up from a length and an optional key, yields a
// byte stream that is xored with the data; the same call enciphers and
// deciphers. S[127] is the position byte, S[0..126] the mixing bytes. The
// functions take the state explicitly so that the run-time can keep its one
// program-wide state while the tools use a local one.
#pragma once

#include <cstdint>

#include "core/little_endian.h"

namespace mox_cipher {

constexpr int state_len = 128;

// Next stream byte; advances the state one step. The position byte may be
// above 127 only at the first step after a set-up that does not mask it
// (the game's random generator).
inline uint8_t cipher_next_byte(uint8_t *s) {
  unsigned a = s[127];
  unsigned p = (a + s[a & 127]) & 127;
  if (p == 127) p = 0;
  s[127] = uint8_t(p);
  uint8_t b = uint8_t(s[p] + a + 1);
  s[p] = b;
  return b;
}

// The two ends of every set-up: the state filled with copies of n
// (little-endian), and the first 2048 stream bytes discarded.
inline void cipher_fill(uint8_t *s, uint32_t n) {
  for (int i = 0; i < state_len; i += 4) write_le32(s + i, n);
}
inline void cipher_warm_up(uint8_t *s) {
  for (int i = 0; i < 2048; i++) cipher_next_byte(s);
}

// Set up the state from the length n and the key (null for none; only its
// first 127 characters count).
inline void cipher_init(uint8_t *s, int n, const char *key) {
  cipher_fill(s, uint32_t(n));
  if (key)
    for (int i = 0; i < 127 && key[i]; i++) s[i] ^= uint8_t(key[i]);
  s[127] &= 127;
  cipher_warm_up(s);
}

// Encipher or decipher len bytes of buf in place under key.
inline void coder(uint8_t *s, uint8_t *buf, int len, const char *key) {
  cipher_init(s, len, key);
  for (int i = 0; i < len; i++) buf[i] ^= cipher_next_byte(s);
}

}  // namespace mox_cipher

// ---- the run-time's one program-wide state (messages.cpp) ----
extern uint8_t vm_cipher_state[128];                      // the state of the calls below
void cipher_init(int n, const char *key);                 // set up vm_cipher_state from n and key
uint8_t cipher_next_byte();                               // next stream byte of vm_cipher_state
void cipher_apply(uint8_t *buf, int len, const char *key);  // encipher or decipher buf under key
