// Sound files read without trusting their sizes, and plain WAV images for
// the mixer. No SDL here: the fuzz targets and tests call it directly.
#include <cstring>

#include "core/little_endian.h"
#include "sound/sound.h"

namespace {

// Rates the mixer converts without absurd buffers.
constexpr int lowest_rate = 1000, highest_rate = 192000;

}  // namespace

bool is_wav_image(const uint8_t *file, size_t len) {
  return len >= 12 && std::memcmp(file, "RIFF", 4) == 0 && std::memcmp(file + 8, "WAVE", 4) == 0;
}

bool read_sound_file(const uint8_t *file, size_t len, pcm_sound *out, const char **why) {
  *out = pcm_sound{};
  if (!is_wav_image(file, len)) {
    out->data = file;
    out->bytes = len;
    return true;
  }
  bool have_format = false, have_data = false;
  size_t at = 12;
  while (len - at >= 8 && !(have_format && have_data)) {
    const uint8_t *chunk = file + at;
    const size_t room = len - at - 8;
    const size_t size = read_le32(chunk + 4) < room ? read_le32(chunk + 4) : room;  // cut to the file
    if (!have_format && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return *why = "short format chunk", false;
      const uint8_t *f = chunk + 8;
      if (read_le16(f) != 1) return *why = "not uncompressed PCM", false;
      out->channels = read_le16(f + 2);
      out->rate = int(read_le32(f + 4) < uint32_t(highest_rate + 1) ? read_le32(f + 4) : 0);
      out->bits = read_le16(f + 14);
      if (out->channels < 1 || out->channels > 2) return *why = "unsupported channel count", false;
      if (out->rate < lowest_rate) return *why = "unsupported sample rate", false;
      if (out->bits != 8 && out->bits != 16) return *why = "unsupported sample size", false;
      have_format = true;
    } else if (!have_data && std::memcmp(chunk, "data", 4) == 0) {
      out->data = chunk + 8;
      out->bytes = size;
      have_data = true;
    }
    const size_t step = 8 + size + (size & 1);  // chunks are padded to even sizes
    if (step > len - at) break;
    at += step;
  }
  if (!have_format) return *why = "no format chunk", false;
  if (!have_data) return *why = "no data chunk", false;
  const size_t frame = size_t(out->channels) * size_t(out->bits / 8);
  out->bytes -= out->bytes % frame;
  return true;
}

std::vector<uint8_t> wav_image(const pcm_sound &s) {
  const unsigned frame = unsigned(s.channels * (s.bits / 8));
  std::vector<uint8_t> v(44 + s.bytes);
  uint8_t *h = v.data();
  std::memcpy(h, "RIFF", 4);
  write_le32(h + 4, uint32_t(s.bytes + 36));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  write_le32(h + 16, 16);
  write_le16(h + 20, 1);  // uncompressed PCM
  write_le16(h + 22, unsigned(s.channels));
  write_le32(h + 24, uint32_t(s.rate));
  write_le32(h + 28, uint32_t(s.rate) * frame);
  write_le16(h + 32, frame);
  write_le16(h + 34, unsigned(s.bits));
  std::memcpy(h + 36, "data", 4);
  write_le32(h + 40, uint32_t(s.bytes));
  if (s.bytes) std::memcpy(h + 44, s.data, s.bytes);
  return v;
}
