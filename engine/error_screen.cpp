// MOX_ERROR_SCREEN=1: the text of the error that ends the game stays on the
// screen, in the system font, until a key is pressed (or the window is
// closed); then the program ends as it always does.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "graphics/graphics.h"
#include "input/input.h"

namespace {

constexpr int char_width = 6, line_height = 10;

// The text cut into lines of at most `columns` characters, at its own line
// ends and at spaces where it can.
std::vector<std::string> wrap(const std::string &text, size_t columns) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t line_end = std::min(text.find('\n', at), text.size());
    size_t end = std::min(line_end, at + columns);
    if (end < line_end) {
      size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\n') at++;
    while (at < line_end && text[at] == ' ') at++;
  }
  return lines;
}

// A key goes down that was not held when the error came.
void wait_for_a_key() {
  uint8_t held[128];
  std::copy(std::begin(in_key_held), std::end(in_key_held), held);
  for (;;) {
    pump_events();
    if (in_alt_x) return;
    for (int k = 1; k < 128; k++) {
      if (in_key_held[k] && !held[k]) return;
      held[k] = in_key_held[k];
    }
    platform_sleep_ms(10);
  }
}

void show_error_screen(const char *text) {
  vm_show_error_text = nullptr;  // an error while showing it ends the program at once
  if (!gfx_display_open || !gfx_frame_buffer || gfx_screen_width < char_width || gfx_screen_height < line_height) return;
  std::vector<std::string> lines = wrap(text, size_t(gfx_screen_width / char_width - 2));
  int band = int(lines.size()) * line_height + line_height;
  int top = std::max(0, (gfx_screen_height - band) / 2);
  const uint8_t black = find_color(0, 0, 0);
  for (int y = top; y < std::min(gfx_screen_height, top + band); y++)
    std::memset(gfx_frame_buffer + int64_t(y) * gfx_screen_width, black, size_t(gfx_screen_width));
  for (size_t i = 0; i < lines.size(); i++)
    text_out(lines[i].c_str(), char_width, top + line_height / 2 + int(i) * line_height);
  std::memcpy(gfx_shown_palette, gfx_game_palette, sizeof gfx_shown_palette);
  gfx_splash_ms_left = 0;
  set_dac();
  present_frame(gfx_frame_buffer);
  // Without a keyboard (SDL's dummy driver) nobody could press a key.
  if (!platform_video_is_dummy()) wait_for_a_key();
}

}  // namespace

void enable_error_screen() {
  const char *v = std::getenv("MOX_ERROR_SCREEN");
  if (v && std::strcmp(v, "1") == 0) vm_show_error_text = show_error_screen;
}
