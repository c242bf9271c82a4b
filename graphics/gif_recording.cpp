// GIF recordings (Ctrl+Alt+G starts, Ctrl+Alt+G again writes): while
// recording, the frames shown are kept with their palettes, the last ten
// seconds of them at most, and a red mark shows in the display's corner (not
// in the recording); stopping writes them as an animated GIF to the pictures
// folder.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/core.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/screenshots.h"

int gfx_gif_recording = 0;

namespace {

constexpr long max_kept_bytes = 48L << 20;  // frames kept at most, in bytes
constexpr int kept_seconds = 10;

struct kept_frame {
  std::vector<uint8_t> pixels;
  uint8_t palette[768];
};

std::deque<kept_frame> kept;
int kept_width = 0, kept_height = 0;

// Variable-length LZW codes, least significant bit first, in sub-blocks of
// at most 255 bytes.
class code_writer {
 public:
  explicit code_writer(std::vector<uint8_t> &out) : out_(out) {}
  void put(int code, int bits) {
    acc_ |= uint32_t(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      byte(uint8_t(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void finish() {
    if (count_ > 0) byte(uint8_t(acc_));
    if (!block_.empty()) flush();
    out_.push_back(0);
  }

 private:
  void byte(uint8_t b) {
    block_.push_back(b);
    if (block_.size() == 255) flush();
  }
  void flush() {
    out_.push_back(uint8_t(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  std::vector<uint8_t> &out_;
  std::vector<uint8_t> block_;
  uint32_t acc_ = 0;
  int count_ = 0;
};

// LZW of 8-bit pixels with a 4096-entry dictionary, cleared when full.
void lzw_pixels(std::vector<uint8_t> &out, const uint8_t *pixels, size_t n) {
  out.push_back(8);  // minimum code size
  code_writer w(out);
  const int clear = 256, end = 257;
  std::vector<int16_t> next(4096 * 256, -1);  // next[code * 256 + byte]: the longer code
  int free_code = 258, bits = 9;
  w.put(clear, bits);
  if (n == 0) {
    w.put(end, bits);
    w.finish();
    return;
  }
  int prefix = pixels[0];
  for (size_t i = 1; i < n; i++) {
    const uint8_t c = pixels[i];
    int16_t &slot = next[size_t(prefix) * 256 + c];
    if (slot >= 0) {
      prefix = slot;
      continue;
    }
    w.put(prefix, bits);
    if (free_code < 4096) {
      slot = int16_t(free_code++);
      if (free_code > (1 << bits) && bits < 12) bits++;
    } else {
      w.put(clear, bits);
      std::fill(next.begin(), next.end(), int16_t(-1));
      free_code = 258;
      bits = 9;
    }
    prefix = c;
  }
  w.put(prefix, bits);
  w.put(end, bits);
  w.finish();
}

void put16(std::vector<uint8_t> &out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> gif_animation(const std::vector<const uint8_t *> &frames, const std::vector<const uint8_t *> &palettes,
                                   int w, int h, int delay_hundredths) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  put16(gif, w);
  put16(gif, h);
  gif.insert(gif.end(), {0x00, 0, 0});  // no global colour table
  // Loop for ever (the application extension every viewer knows).
  const uint8_t loop[] = {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  gif.insert(gif.end(), std::begin(loop), std::end(loop));
  for (size_t f = 0; f < frames.size(); f++) {
    gif.insert(gif.end(), {0x21, 0xf9, 4, 0x00});  // graphic control: delay, no transparency
    put16(gif, std::clamp(delay_hundredths, 1, 65535));
    gif.insert(gif.end(), {0, 0});
    gif.push_back(0x2c);  // image with its own 256-colour table
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, w);
    put16(gif, h);
    gif.push_back(0x87);
    for (int i = 0; i < 768; i++) gif.push_back(uint8_t(palettes[f][i] * 255 / 63));
    lzw_pixels(gif, frames[f], size_t(w) * h);
  }
  gif.push_back(0x3b);
  return gif;
}

void gif_keep_frame(const uint8_t *frame, int fps) {
  if (!gfx_gif_recording) return;
  if (gfx_screen_width != kept_width || gfx_screen_height != kept_height) {  // the mode changed: start again
    kept.clear();
    kept_width = gfx_screen_width, kept_height = gfx_screen_height;
  }
  const size_t size = size_t(gfx_screen_width) * gfx_screen_height;
  const size_t most = std::max<size_t>(1, std::min<size_t>(size_t(std::max(fps, 1)) * kept_seconds,
                                                           size_t(max_kept_bytes) / (size + 768)));
  while (kept.size() >= most) kept.pop_front();
  kept.push_back({});
  kept.back().pixels.assign(frame, frame + size);
  std::memcpy(kept.back().palette, gfx_shown_palette, 768);
}

std::string gif_start_or_write(int fps) {
  if (!gfx_gif_recording) {
    kept.clear();
    gfx_gif_recording = 1;
    return "";
  }
  gfx_gif_recording = 0;
  std::vector<const uint8_t *> frames, palettes;
  for (const kept_frame &k : kept) {
    frames.push_back(k.pixels.data());
    palettes.push_back(k.palette);
  }
  std::vector<uint8_t> gif = gif_animation(frames, palettes, kept_width, kept_height, 100 / std::max(fps, 1));
  kept.clear();
  return write_picture(gif, "gif");
}
