// The keyboard: SDL key events become PC set-1 scan codes, the key-state
// table and the shift, character and scan-code words of the memory image.
// The event pump here is the only reader of the SDL event queue, so it also
// feeds the mouse block and notices the window being closed.
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "graphics/graphics.h"
#include "input/input.h"
#include "core/core.h"

uint8_t sdl_key_to_scan[2048];
uint8_t key_held[128];
int alt_x = 0;

namespace {

// An SDL code and the number the game sees for it.
struct sdl_to_game {
  int sdl;
  int game;
};

// Key symbols to PC set-1 scan codes.
constexpr sdl_to_game key_table[] = {
    {SDLK_ESCAPE, 1},     {SDLK_1, 2},          {SDLK_2, 3},          {SDLK_3, 4},
    {SDLK_4, 5},          {SDLK_5, 6},          {SDLK_6, 7},          {SDLK_7, 8},
    {SDLK_8, 9},          {SDLK_9, 10},         {SDLK_0, 11},         {SDLK_MINUS, 12},
    {SDLK_PLUS, 13},      {SDLK_BACKSPACE, 14}, {SDLK_TAB, 15},       {SDLK_q, 16},
    {SDLK_w, 17},         {SDLK_e, 18},         {SDLK_r, 19},         {SDLK_t, 20},
    {SDLK_y, 21},         {SDLK_u, 22},         {SDLK_i, 23},         {SDLK_o, 24},
    {SDLK_p, 25},         {SDLK_LEFTBRACKET, 26}, {SDLK_RIGHTBRACKET, 27}, {SDLK_RETURN, 28},
    {SDLK_LCTRL, 29},     {SDLK_RCTRL, 29},     {SDLK_a, 30},         {SDLK_s, 31},
    {SDLK_d, 32},         {SDLK_f, 33},         {SDLK_g, 34},         {SDLK_h, 35},
    {SDLK_j, 36},         {SDLK_k, 37},         {SDLK_l, 38},         {SDLK_SEMICOLON, 39},
    {SDLK_QUOTE, 40},     {SDLK_BACKQUOTE, 41}, {SDLK_LSHIFT, 42},    {SDLK_BACKSLASH, 43},
    {SDLK_z, 44},         {SDLK_x, 45},         {SDLK_c, 46},         {SDLK_v, 47},
    {SDLK_b, 48},         {SDLK_n, 49},         {SDLK_m, 50},         {SDLK_COMMA, 51},
    {SDLK_PERIOD, 52},    {SDLK_SLASH, 53},     {SDLK_KP_DIVIDE, 53}, {SDLK_RSHIFT, 54},
    {SDLK_KP_MULTIPLY, 55}, {SDLK_PRINT, 55},   {SDLK_LALT, 56},      {SDLK_RALT, 56},
    {SDLK_SPACE, 57},     {SDLK_CAPSLOCK, 58},  {SDLK_F1, 59},        {SDLK_F2, 60},
    {SDLK_F3, 61},        {SDLK_F4, 62},        {SDLK_F5, 63},        {SDLK_F6, 64},
    {SDLK_F7, 65},        {SDLK_F8, 66},        {SDLK_F9, 67},        {SDLK_F10, 68},
    {SDLK_NUMLOCK, 69},   {SDLK_SCROLLOCK, 70}, {SDLK_HOME, 71},      {SDLK_UP, 72},
    {SDLK_PAGEUP, 73},    {SDLK_KP_MINUS, 74},  {SDLK_LEFT, 75},      {SDLK_RIGHT, 77},
    {SDLK_END, 79},       {SDLK_DOWN, 80},      {SDLK_PAGEDOWN, 81},  {SDLK_INSERT, 82},
    {SDLK_DELETE, 83},    {SDLK_F11, 87},       {SDLK_F12, 88},
};
static_assert(std::size(key_table) == 87);

// Modifier and lock bits to bits of the shift word.
constexpr sdl_to_game mod_table[] = {
    {KMOD_LSHIFT, 2}, {KMOD_RSHIFT, 1}, {KMOD_LCTRL, 4}, {KMOD_RCTRL, 4},
    {KMOD_LALT, 8},   {KMOD_RALT, 8},   {KMOD_NUM, 32},  {KMOD_CAPS, 64},
};

inline uint8_t scan_of(int sym) { return sym >= 0 && sym < 2048 ? sdl_key_to_scan[sym] : 0; }

// The window is shown scaled; the game sees its own pixels.
// A display position back in game pixels (the mouse block keeps it on the screen).
inline int32_t game_coord(Uint16 v, int offset, int scale) {
  int32_t d = int32_t(v) - offset;
  scale = scale > 0 ? scale : 1;
  return d >= 0 ? d / scale : (d - scale + 1) / scale;
}

void key_down(const SDL_keysym &k) {
  int32_t &shift = mem[gw::shift_state];
  switch (k.sym) {
    case SDLK_INSERT: shift |= 128; break;
    case SDLK_RSHIFT: shift |= 1; break;
    case SDLK_LSHIFT: shift |= 2; break;
    case SDLK_RCTRL:
    case SDLK_LCTRL: shift |= 4; break;
    case SDLK_RALT:
    case SDLK_LALT: shift |= 8; break;
    default: break;
  }
  uint8_t scan = scan_of(k.sym);
  mem[gw::scan_code] = scan;
  mem[gw::ascii] = k.scancode;
  apply_modifiers(k.mod);
  if (k.unicode <= 127) mem[gw::ascii] = k.unicode;
  key_held[scan] = 1;
}

void key_up(const SDL_keysym &k) {
  mem[gw::shift_state] = 0;
  apply_modifiers(k.mod);
  key_held[scan_of(k.sym)] = 0;
}

void mouse_button(const SDL_MouseButtonEvent &b, int32_t state) {
  int word = b.button == SDL_BUTTON_LEFT ? 9 : b.button == SDL_BUTTON_MIDDLE ? 10 : b.button == SDL_BUTTON_RIGHT ? 11 : 0;
  if (word) mem[gw::mouse + word] = state;
}

}  // namespace

void keyboard_setup() {
  diagnostic("SDL KEY INIT\n");
  SDL_EnableUNICODE(1);
  SDL_EnableKeyRepeat(500, 30);
  for (const sdl_to_game &k : key_table) sdl_key_to_scan[k.sdl] = uint8_t(k.game);
}

void keyboard_init() {
  keyboard_setup();
  add_shutdown_step(keyboard_reset);
}

void keyboard_reset() {}

void apply_modifiers(int mod) {
  for (const sdl_to_game &m : mod_table)
    if (mod & m.sdl) mem[gw::shift_state] |= m.game;
}

void handle_event(const SDL_Event &ev) {
  switch (ev.type) {
    case SDL_QUIT: alt_x = 1; break;
    case SDL_KEYDOWN: key_down(ev.key.keysym); break;
    case SDL_KEYUP: key_up(ev.key.keysym); break;
    case SDL_MOUSEMOTION:
      mem[gw::mouse] = game_coord(ev.motion.x, video_offset_x, video_scale);
      mem[gw::mouse + 1] = game_coord(ev.motion.y, video_offset_y, video_scale_y);
      break;
    case SDL_MOUSEBUTTONDOWN: mouse_button(ev.button, 1); break;
    case SDL_MOUSEBUTTONUP: mouse_button(ev.button, 0); break;
    case SDL_ACTIVEEVENT:
      // Keys released while another window has the focus never arrive.
      if (ev.active.gain == 0 && (ev.active.state & SDL_APPINPUTFOCUS)) {
        std::fill(std::begin(key_held), std::end(key_held), uint8_t(0));
        mem[gw::shift_state] = 0;
      }
      break;
    default: break;
  }
  if ((mem[gw::shift_state] & 8) && mem[gw::scan_code] == 45) alt_x = 1;
}

void pump_events() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle_event(ev);
}

int key_symbol_of_scan(int scan) {
  for (const sdl_to_game &k : key_table)
    if (k.game == scan) return k.sdl;
  return 0;
}

bool quit_request_waiting() {
  if (alt_x) return true;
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
  const Uint8 *held = SDL_GetKeyState(nullptr);
  const SDLMod mod = SDL_GetModState();
  return ((mod & KMOD_ALT) && held[SDLK_x]) || ((mod & KMOD_CTRL) && (held[SDLK_c] || held[SDLK_ESCAPE]));
}

// key(k) -> 1 while the key with scan code k is held
void builtin_key() {
  int k = arg(1, 1);
  if (k >= 1 && k <= 127) {
    builtin_return(1, key_held[k] ? 1 : 0);
    return;
  }
  game_error(101);
  builtin_return(1, k);
}
