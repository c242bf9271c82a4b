// Scripted input (MOX_INPUT=FILE): key presses and releases, mouse moves and
// buttons and the window's close at given frames, read from a text file and
// handed to the event pump's own handler at the start of their frame, so the
// scan-code table, the shift word, `ascii`, the mouse block and the quit keys
// see them exactly as real events.
#include <SDL/SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/core.h"
#include "core/game_constants.h"
#include "graphics/graphics.h"
#include "input/input.h"

namespace {

std::vector<scripted_event> script;  // sorted by frame, in file order within a frame
size_t next_event = 0;               // first event not yet fed
int held_modifiers = 0;              // SDL modifier mask of the scripted keys held

bool parse_number(const std::string &word, long min, long max, long *out) {
  if (word.empty()) return false;
  errno = 0;
  char *end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || errno != 0 || n < min || n > max) return false;
  *out = n;
  return true;
}

struct named_key {
  const char *name;
  int scan;
};
#define MOX_NAMED_KEY(name, scan, ...) named_key{#name, scan},
constexpr named_key key_names[] = {KEY_CODES(MOX_NAMED_KEY)};
#undef MOX_NAMED_KEY

// The scan code of a key name (a single digit names the digit's key, not a
// scan code) or of a scan-code number; 0 when no key has it.
int scan_code_of(const std::string &word) {
  for (const named_key &k : key_names)
    if (word == k.name) return k.scan;
  long n = 0;
  if (parse_number(word, 1, 127, &n)) return key_symbol_of_scan(int(n)) ? int(n) : 0;
  return 0;
}

// The modifier bit an SDL key symbol holds down, 0 for other keys.
int modifier_of(int sym) {
  switch (sym) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return 0;
  }
}

// The character a US keyboard types for the key with these modifiers (the
// Unicode value SDL reports on a press), 0 for keys without one.
int character_of(int sym, int mod) {
  static const char plain[] = "`1234567890-=[]\\;',./";
  static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  const bool shift = mod & KMOD_SHIFT;
  if (sym >= 'a' && sym <= 'z') {
    if (mod & KMOD_CTRL) return sym - 'a' + 1;
    return shift != bool(mod & KMOD_CAPS) ? sym - 'a' + 'A' : sym;
  }
  if (sym == SDLK_KP_DIVIDE) return '/';
  if (sym == SDLK_KP_MULTIPLY) return '*';
  if (sym == SDLK_KP_MINUS) return '-';
  if (sym >= 128) return 0;
  if (const char *p = sym ? std::strchr(plain, sym) : nullptr; p && shift) return shifted[p - plain];
  return sym;
}

void feed(const scripted_event &e) {
  SDL_Event ev{};
  switch (e.kind) {
    case scripted_event::press:
    case scripted_event::release: {
      const bool down = e.kind == scripted_event::press;
      const int sym = key_symbol_of_scan(e.a);
      // SDL reports the modifier state after the key's own change.
      if (down) held_modifiers |= modifier_of(sym);
      else held_modifiers &= ~modifier_of(sym);
      if (down && sym == SDLK_CAPSLOCK) held_modifiers ^= KMOD_CAPS;
      if (down && sym == SDLK_NUMLOCK) held_modifiers ^= KMOD_NUM;
      ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      ev.key.keysym.sym = SDLKey(sym);
      ev.key.keysym.mod = SDLMod(held_modifiers);
      ev.key.keysym.unicode = Uint16(down ? character_of(sym, held_modifiers) : 0);
      break;
    }
    case scripted_event::move: {
      // Game pixels to the window's, as the display shows them.
      auto window = [](long v, int offset, int scale) { return Uint16(std::clamp(offset + v * scale, 0L, 65535L)); };
      ev.type = SDL_MOUSEMOTION;
      ev.motion.x = window(e.a, gfx_video_offset_x, std::max(gfx_video_scale, 1));
      ev.motion.y = window(e.b, gfx_video_offset_y, std::max(gfx_video_scale_y, 1));
      break;
    }
    case scripted_event::button_down:
    case scripted_event::button_up:
      ev.type = e.kind == scripted_event::button_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.button = Uint8(e.a);
      ev.button.state = e.kind == scripted_event::button_down ? SDL_PRESSED : SDL_RELEASED;
      break;
    case scripted_event::close: ev.type = SDL_QUIT; break;
  }
  handle_event(ev);
}

}  // namespace

std::vector<scripted_event> parse_input_script(const std::string &text, const std::string &name,
                                               std::string *report) {
  std::vector<scripted_event> events;
  std::istringstream in(text);
  std::string line;
  for (int line_no = 1; std::getline(in, line); line_no++) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto bad = [&](const std::string &why) {
      if (report) *report += name + ":" + std::to_string(line_no) + ": " + why + "\n";
    };
    long frame = 0;
    if (!parse_number(w[0], 1, INT_MAX - 1, &frame)) {
      bad("a line starts with a frame number from 1 on, not '" + w[0] + "'");
      continue;
    }
    const std::string verb = w.size() > 1 ? w[1] : "";
    const size_t operands = w.size() - 2;
    scripted_event e{frame, scripted_event::close, 0, 0, line_no};
    if (verb == "press" || verb == "release" || verb == "tap") {
      if (operands != 1) {
        bad("'" + verb + "' takes one key");
        continue;
      }
      e.a = scan_code_of(w[2]);
      if (!e.a) {
        bad("unknown key '" + w[2] + "'");
        continue;
      }
      e.kind = verb == "release" ? scripted_event::release : scripted_event::press;
      events.push_back(e);
      if (verb == "tap") {
        e.frame = frame + 1;
        e.kind = scripted_event::release;
        events.push_back(e);
      }
    } else if (verb == "mouse") {
      long x = 0, y = 0;
      if (operands != 2 || !parse_number(w[2], -65535, 65535, &x) || !parse_number(w[3], -65535, 65535, &y)) {
        bad("'mouse' takes the pointer's x and y in screen pixels");
        continue;
      }
      e.kind = scripted_event::move;
      e.a = int(x);
      e.b = int(y);
      events.push_back(e);
    } else if (verb == "button") {
      long b = 0;
      if (operands != 2 || !parse_number(w[2], 1, 5, &b) || (w[3] != "down" && w[3] != "up")) {
        bad("'button' takes a button 1 to 5 and 'down' or 'up'");
        continue;
      }
      e.kind = w[3] == "down" ? scripted_event::button_down : scripted_event::button_up;
      e.a = int(b);
      events.push_back(e);
    } else if (verb == "close") {
      if (operands != 0) {
        bad("'close' takes nothing");
        continue;
      }
      events.push_back(e);
    } else {
      bad("unknown event '" + verb + "' (press, release, tap, mouse, button, close)");
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const scripted_event &x, const scripted_event &y) { return x.frame < y.frame; });
  return events;
}

void set_input_script(std::vector<scripted_event> events) {
  script = std::move(events);
  next_event = 0;
  held_modifiers = 0;
}

bool load_input_script(const char *path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "mox: cannot read the input script %s: %s\n", path, std::strerror(errno));
    set_input_script({});
    return false;
  }
  std::stringstream text;
  text << f.rdbuf();
  std::string report;
  set_input_script(parse_input_script(text.str(), path, &report));
  // Each bad line once, with its place; the rest of the script still runs.
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) std::fprintf(stderr, "mox: %s (line skipped)\n", line.c_str());
  return true;
}

bool feed_scripted_release(int scan) {
  for (size_t i = next_event; i < script.size(); i++)
    if (script[i].kind == scripted_event::release && script[i].a == scan) {
      scripted_event e = script[i];
      script.erase(script.begin() + long(i));
      feed(e);
      return true;
    }
  return false;
}

bool input_script_active() { return !script.empty(); }

void feed_scripted_input(long frame) {
  while (next_event < script.size() && script[next_event].frame <= frame) feed(script[next_event++]);
}
