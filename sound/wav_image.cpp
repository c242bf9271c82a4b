// Sound files read without trusting their sizes, and plain WAV images for
// the mixer. No SDL here: the fuzz targets and tests call it directly.
#include <cstring>

#include "core/little_endian.h"
#include "sound/sound.h"

namespace {

// Rates the mixer converts without absurd buffers.
constexpr int lowest_rate = 1000, highest_rate = 192000;

}  // namespace

// The length test comes first, so neither comparison reads past a file shorter than 12 bytes; the
// RIFF size word at bytes 4..7 is never consulted.
bool is_wav_image(const uint8_t *file, size_t len) {
  return len >= 12 && std::memcmp(file, "RIFF", 4) == 0 && std::memcmp(file + 8, "WAVE", 4) == 0;
}

bool read_sound_file(const uint8_t *file, size_t len, pcm_sound *out, const char **why) {
  *out = pcm_sound{};
  // Anything else keeps the defaults of the pcm_sound{} just assigned (mono, 11025 Hz, 8-bit), so
  // only the data and length are set.
  if (!is_wav_image(file, len)) {
    out->data = file;
    out->bytes = len;
    return true;
  }
  bool have_format = false, have_data = false;
  size_t at = 12;
  // Needs a whole 8-byte chunk header left, and stops once both chunks are found; only the first
  // format and first data chunk count, in either order.
  while (len - at >= 8 && !(have_format && have_data)) {
    const uint8_t *chunk = file + at;
    const size_t room = len - at - 8;
    // For example, with len 100 and at 12, room is 80, so a claimed size of 0xFFFFFFFF becomes 80.
    const size_t size = read_le32(chunk + 4) < room ? read_le32(chunk + 4) : room;  // cut to the file
    if (!have_format && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return *why = "short format chunk", false;
      const uint8_t *f = chunk + 8;
      if (read_le16(f) != 1) return *why = "not uncompressed PCM", false;
      out->channels = read_le16(f + 2);
      // A rate above highest_rate becomes 0 before the cast to int, so a huge word such as
      // 4000000000 fails the lowest_rate test below instead of turning negative.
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
    // Only a pad byte can overshoot, since size is already cut: room 7 gives step 16 against 15
    // bytes left, so the walk ends.
    if (step > len - at) break;
    at += step;
  }
  if (!have_format) return *why = "no format chunk", false;
  if (!have_data) return *why = "no data chunk", false;
  // The format checks above guarantee frame is 1, 2 or 4, never 0; for example, 1003 bytes of
  // 16-bit stereo become 1000.
  const size_t frame = size_t(out->channels) * size_t(out->bits / 8);
  out->bytes -= out->bytes % frame;
  return true;
}

std::vector<uint8_t> wav_image(const pcm_sound &s) {
  const unsigned frame = unsigned(s.channels * (s.bits / 8));
  std::vector<uint8_t> v(44 + s.bytes);
  uint8_t *h = v.data();
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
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

std::vector<int16_t> mixer_samples(const pcm_sound &s) {
  const size_t count = s.bytes / size_t(s.bits / 8);  // samples of the file
  std::vector<int16_t> v;
  v.reserve(count * (s.channels == 1 ? 2 : 1));
  for (size_t i = 0; i < count; i++) {
    // XOR 0x80 makes the byte signed, so 0x00 becomes -32768, 0x80 becomes 0 and 0xFF becomes
    // 32512.
    const int16_t sample = s.bits == 8 ? int16_t(uint16_t((s.data[i] ^ 0x80) << 8))
                                       : int16_t(read_le16(s.data + 2 * i));
    v.push_back(sample);
    if (s.channels == 1) v.push_back(sample);
  }
  // Rates within the same hundred count as equal; a power of two is taken
  // out while it fits.
  constexpr uint32_t mix_rate = 44100;
  const uint32_t rate = uint32_t(s.rate);
  if (rate / 100 != mix_rate / 100) {
    size_t bytes = v.size() * 2;  // a halving may leave half a frame, which never plays
    uint32_t low = rate < mix_rate ? rate : mix_rate;
    const uint32_t high = rate < mix_rate ? mix_rate : rate;
    // 11025 Hz doubles twice (22050 then 44100, where 882 > 441 stops); 22000 Hz doubles once to
    // 44000; 88200 Hz halves once.
    for (; (low * 2) / 100 <= high / 100; low *= 2) {
      if (rate < mix_rate) {
        std::vector<int16_t> twice(v.size() * 2);
        for (size_t f = 0; f < v.size() / 2; f++)
          twice[4 * f] = twice[4 * f + 2] = v[2 * f], twice[4 * f + 1] = twice[4 * f + 3] = v[2 * f + 1];
        v.swap(twice);
        bytes *= 2;
      } else {
        const size_t frames = bytes / 8;
        // Copying in place is sound because each write index 2f never passes its read index 4f.
        for (size_t f = 0; f < frames; f++) v[2 * f] = v[4 * f], v[2 * f + 1] = v[4 * f + 1];
        bytes /= 2;
        v.resize((bytes + 1) / 2);
      }
    }
    // For example, 3 frames (12 bytes) halve to 6 bytes, which is kept as 1 frame.
    v.resize(bytes / 4 * 2);
  }
  return v;
}
