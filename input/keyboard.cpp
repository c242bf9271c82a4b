// The keyboard: SDL key events become PC set-1 scan codes, the key-state
// table and the shift, character and scan-code words of the memory image.
// The event pump here is the only reader of the SDL event queue, so it also
// feeds the mouse block and notices the window being closed.
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/builtin_arguments.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "core/core.h"

uint8_t in_sdl_key_to_scan[2048];
uint8_t in_key_held[128];
int in_alt_x = 0;

#ifdef __EMSCRIPTEN__
// The browser's SDL has the held keys under their later name (indexed by key symbol too).
#define SDL_GetKeyState SDL_GetKeyboardState
#endif

namespace {

// A key pressed and let go between two frames stays held for one frame, so
// no tap is lost: pressed_unseen marks keys pressed since the game last saw
// the table, release_due the ones let go meanwhile (still held here).
uint8_t pressed_unseen[128];
uint8_t release_due[128];

// An SDL code and the number the game sees for it.
struct sdl_to_game {
  int sdl;
  int game;
};

// Key symbols to PC set-1 scan codes, made from the key list: one entry
// per code, with the SDL key symbols that give it.
struct key_entry {
  int game;
  int sdl[2];  // the second is 0 for a code only one key gives
};
#define MOX_KEY_ENTRY(name, code, ...) key_entry{code, {__VA_ARGS__}},
constexpr key_entry key_table[] = {KEY_CODES(MOX_KEY_ENTRY)};
#undef MOX_KEY_ENTRY

// Modifier and lock bits to bits of the shift word.
constexpr sdl_to_game mod_table[] = {
    {KMOD_LSHIFT, game::shift_left_shift}, {KMOD_RSHIFT, game::shift_right_shift},
    {KMOD_LCTRL, game::shift_ctrl},        {KMOD_RCTRL, game::shift_ctrl},
    {KMOD_LALT, game::shift_alt},          {KMOD_RALT, game::shift_alt},
    {KMOD_NUM, game::shift_num_lock},      {KMOD_CAPS, game::shift_caps_lock},
};

inline uint8_t scan_of(int sym) { return sym >= 0 && sym < 2048 ? in_sdl_key_to_scan[sym] : 0; }

// The window is shown scaled; the game sees its own pixels.
// A display position back in game pixels (the mouse block keeps it on the screen).
inline int32_t game_coord(Uint16 v, int offset, int scale) {
  int32_t d = int32_t(v) - offset;
  scale = scale > 0 ? scale : 1;
  return d >= 0 ? d / scale : (d - scale + 1) / scale;
}

void press_key(const SDL_keysym &k) {
  game_word &shift = vm_mem[gw::shift_state];
  switch (k.sym) {
    case SDLK_INSERT: shift |= game::shift_insert; break;
    case SDLK_RSHIFT: shift |= game::shift_right_shift; break;
    case SDLK_LSHIFT: shift |= game::shift_left_shift; break;
    case SDLK_RCTRL:
    case SDLK_LCTRL: shift |= game::shift_ctrl; break;
    case SDLK_RALT:
    case SDLK_LALT: shift |= game::shift_alt; break;
    default: break;
  }
  uint8_t scan = scan_of(k.sym);
  vm_mem[gw::scan_code] = scan;
  vm_mem[gw::ascii] = k.scancode;
  apply_modifiers(k.mod);
  if (k.unicode <= 127) vm_mem[gw::ascii] = k.unicode;
  in_key_held[scan] = 1;
  pressed_unseen[scan] = 1;
  release_due[scan] = 0;
}

void release_key(const SDL_keysym &k) {
  vm_mem[gw::shift_state] = 0;
  apply_modifiers(k.mod);
  const uint8_t scan = scan_of(k.sym);
  if (pressed_unseen[scan]) release_due[scan] = 1;
  else in_key_held[scan] = 0;
}

void mouse_button(const SDL_MouseButtonEvent &b, int32_t state) {
  int word = b.button == SDL_BUTTON_LEFT     ? mouse_word::left
             : b.button == SDL_BUTTON_MIDDLE ? mouse_word::middle
             : b.button == SDL_BUTTON_RIGHT  ? mouse_word::right
                                             : 0;
  if (word) vm_mem[gw::mouse + word] = state;
}

}  // namespace

void keyboard_setup() {
  diagnostic("SDL KEY INIT\n");
  SDL_EnableUNICODE(1);
  SDL_EnableKeyRepeat(500, 30);
  for (const key_entry &k : key_table)
    for (int sym : k.sdl)
      if (sym) in_sdl_key_to_scan[sym] = uint8_t(k.game);
}

void keyboard_init() {
  keyboard_setup();
  add_shutdown_step(keyboard_reset);
}

void keyboard_reset() {}

void apply_modifiers(int mod) {
  for (const sdl_to_game &m : mod_table)
    if (mod & m.sdl) vm_mem[gw::shift_state] |= m.game;
}

void handle_event(const SDL_Event &ev) {
  switch (ev.type) {
    case SDL_QUIT: in_alt_x = 1; break;
    case SDL_KEYDOWN: press_key(ev.key.keysym); break;
    case SDL_KEYUP: release_key(ev.key.keysym); break;
    case SDL_MOUSEMOTION:
      vm_mem[gw::mouse + mouse_word::x] = game_coord(ev.motion.x, gfx_video_offset_x, gfx_video_scale);
      vm_mem[gw::mouse + mouse_word::y] = game_coord(ev.motion.y, gfx_video_offset_y, gfx_video_scale_y);
      break;
    case SDL_MOUSEBUTTONDOWN: mouse_button(ev.button, 1); break;
    case SDL_MOUSEBUTTONUP: mouse_button(ev.button, 0); break;
    case SDL_ACTIVEEVENT:
      // Keys released while another window has the focus never arrive.
      if (ev.active.gain == 0 && (ev.active.state & SDL_APPINPUTFOCUS)) {
        std::fill(std::begin(in_key_held), std::end(in_key_held), uint8_t(0));
        std::fill(std::begin(pressed_unseen), std::end(pressed_unseen), uint8_t(0));
        std::fill(std::begin(release_due), std::end(release_due), uint8_t(0));
        vm_mem[gw::shift_state] = 0;
      }
      break;
    default: break;
  }
  if ((vm_mem[gw::shift_state] & game::shift_alt) && vm_mem[gw::scan_code] == game::key_x) in_alt_x = 1;
}

void pump_events() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle_event(ev);
}

void keys_shown() { std::fill(std::begin(pressed_unseen), std::end(pressed_unseen), uint8_t(0)); }

void release_shown_taps() {
  for (int k = 0; k < 128; k++)
    if (release_due[k] && !pressed_unseen[k]) in_key_held[k] = release_due[k] = 0;
}

bool key_released(int scan) {
  if (scan < 0 || scan > 127) return true;
  if (release_due[scan]) in_key_held[scan] = release_due[scan] = 0;
  return !in_key_held[scan];
}

int key_symbol_of_scan(int scan) {
  for (const key_entry &k : key_table)
    if (k.game == scan) return k.sdl[0];
  return 0;
}

bool quit_request_waiting() {
  if (in_alt_x) return true;
#ifndef __EMSCRIPTEN__  // the browser's SDL cannot look into its queue (and fills it only between frames)
  SDL_PumpEvents();
  SDL_Event ev[64];
  if (SDL_PeepEvents(ev, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) return true;
  // Keys pressed and released since, still in the queue, and keys held.
  int n = SDL_PeepEvents(ev, int(std::size(ev)), SDL_PEEKEVENT, SDL_KEYDOWNMASK);
  for (int i = 0; i < n; i++) {
    const SDL_keysym &k = ev[i].key.keysym;
    if (((k.mod & KMOD_ALT) && k.sym == SDLK_x) || ((k.mod & KMOD_CTRL) && (k.sym == SDLK_c || k.sym == SDLK_ESCAPE)))
      return true;
  }
#endif
  const Uint8 *held = SDL_GetKeyState(nullptr);
  const SDLMod mod = SDL_GetModState();
  return ((mod & KMOD_ALT) && held[SDLK_x]) || ((mod & KMOD_CTRL) && (held[SDLK_c] || held[SDLK_ESCAPE]));
}

// key(k) -> 1 while the key with scan code k is held
void builtin_key() {
  BUILTIN_ARGUMENTS(key);
  int k = args[1];
  if (k >= 1 && k <= 127) {
    args.result(in_key_held[k] ? 1 : 0);
    return;
  }
  game_error(game::error_invalid_key);
  args.result(k);
}
