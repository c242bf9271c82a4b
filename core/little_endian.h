// Little-endian values of files and images: the one reader and writer of
// them for the run-time, the tools and the tests. Byte by byte, so that any
// byte position works and the host's order does not matter; inline, so that
// the compiler turns each into a single load or store.
#pragma once

#include <cstdint>

inline uint32_t read_le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t read_le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline void write_le32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void write_le16(uint8_t *p, unsigned v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// The same values added at the end of a growing byte container (a vector of
// bytes, say).
template <class Bytes>
void append_le32(Bytes &out, uint32_t v) {
  uint8_t b[4];
  write_le32(b, v);
  out.insert(out.end(), b, b + 4);
}
template <class Bytes>
void append_le16(Bytes &out, unsigned v) {
  uint8_t b[2];
  write_le16(b, v);
  out.insert(out.end(), b, b + 2);
}
