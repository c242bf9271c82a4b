// The mouse block of the memory image, fed by the event pump and kept
// inside the screen, and the joystick built-ins.
#include <SDL/SDL.h>

#include <algorithm>

#include "graphics/graphics.h"
#include "input/input.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

int _mouse_x = 0, _mouse_y = 0;
float m_x = 0, m_y = 0;
int joy_timeout = 0;
static SDL_Joystick *moxjoy = nullptr;

void readmouse() {
  tecla();
  int32_t *m = mem + gw::mouse;
  _mouse_x = m[0];
  _mouse_y = m[1];
  int x = std::clamp(_mouse_x, 0, std::max(vga_an - 1, 0));
  int y = std::clamp(_mouse_y, 0, std::max(vga_al - 1, 0));
  if (x != _mouse_x || y != _mouse_y) {
    m_x = float(x);
    m_y = float(y);
  }
  _mouse_x = m[0] = x;
  _mouse_y = m[1] = y;
}

// The real pointer is not moved: the next motion event replaces the position.
void set_mouse(int x, int y) {
  m_x = float(x);
  m_y = float(y);
}

void mouse_center() {
  m_x = float(vga_an) * 0.5f;
  m_y = float(vga_al) * 0.5f;
}

void init_mouse() {
  int32_t *m = mem + gw::mouse;
  m[0] = vga_an / 2;
  m[1] = vga_al / 2;
  m[2] = -512;
  m[6] = 100;
  m[13] = 2;
  set_mouse(m[0], m[1]);
  _mouse_x = m[0];
  _mouse_y = m[1];
}

void mouse_on() {}
void mouse_off() {}
void mouse_window() {}
void check_mouse() {}

// ---------------------------------------------------------------------------
// Joystick

void joy_init() {
  if (SDL_NumJoysticks() <= 0) {
    mem[gw::joy_active] = 0;
    return;
  }
  moxjoy = SDL_JoystickOpen(0);
  mem[gw::joy_active] = 1;
  if (moxjoy && SDL_JoystickNumHats(moxjoy) == 0) {
    SDL_JoystickClose(moxjoy);
    moxjoy = nullptr;
  }
}

void read_joy() {}

int joy_position(int axis) {
  if (!moxjoy) return 0;
  return int16_t(SDL_JoystickGetAxis(moxjoy, axis) / 100);
}

void bif::get_joy_button() {
  int32_t button = arg(1, 1);
  int held = 0;
  // SDL checks only the upper bound of the button number.
  if (moxjoy && mem[gw::joy_active] != 0 && button >= 0) held = SDL_JoystickGetButton(moxjoy, button) ? 1 : 0;
  retorna(1, held);
}

void bif::get_joy_position() {
  uint32_t axis = uint32_t(arg(1, 1));
  if (axis > 3) {
    e(134);
    retorna(1, 0);
    return;
  }
  retorna(1, joy_position(int(axis)));
}
