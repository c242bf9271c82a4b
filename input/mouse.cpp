// The mouse block of the memory image, fed by the event pump and kept
// inside the screen, and the joystick built-ins.
#include <SDL/SDL.h>

#include <algorithm>

#include "core/builtin_arguments.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "core/builtin_table.h"
#include "core/core.h"

int in_mouse_read_x = 0, in_mouse_read_y = 0;
int in_joy_timeout = 0;
static SDL_Joystick *moxjoy = nullptr;

void read_mouse() {
  pump_events();
  game_word *m = vm_mem + gw::mouse;
  in_mouse_read_x = m[mouse_word::x];
  in_mouse_read_y = m[mouse_word::y];
  // Clamps to the screen; the max with 0 keeps the upper bound from going to -1 on a zero-width or
  // zero-height screen, which would break std::clamp's rule that low is not above high.
  int x = std::clamp(in_mouse_read_x, 0, std::max(gfx_screen_width - 1, 0));
  int y = std::clamp(in_mouse_read_y, 0, std::max(gfx_screen_height - 1, 0));
  in_mouse_read_x = m[mouse_word::x] = x;
  in_mouse_read_y = m[mouse_word::y] = y;
}

void init_mouse() {
  game_word *m = vm_mem + gw::mouse;
  m[mouse_word::x] = gfx_screen_width / 2;
  m[mouse_word::y] = gfx_screen_height / 2;
  m[mouse_word::z] = -512;
  m[mouse_word::size] = 100;
  m[13] = 2;
  in_mouse_read_x = m[mouse_word::x];
  in_mouse_read_y = m[mouse_word::y];
}

// ---------------------------------------------------------------------------
// Joystick

void joy_init() {
  if (SDL_NumJoysticks() <= 0) {
    vm_mem[gw::joy_active] = 0;
    return;
  }
  moxjoy = SDL_JoystickOpen(0);
  // joy_active stays 1 even when the joystick is closed below for having no hats, so the built-ins
  // check moxjoy as well.
  vm_mem[gw::joy_active] = 1;
  if (moxjoy && SDL_JoystickNumHats(moxjoy) == 0) {
    SDL_JoystickClose(moxjoy);
    moxjoy = nullptr;
  }
}

void read_joy() {}

int joy_position(int axis) {
  if (!moxjoy) return 0;
  // SDL axes run -32768..32767; integer division by 100 gives -327..327, for example 32767 becomes
  // 327.
  return int16_t(SDL_JoystickGetAxis(moxjoy, axis) / 100);
}

void builtin_get_joy_button() {
  BUILTIN_ARGUMENTS(get_joy_button);
  int32_t button = args[1];
  int held = 0;
  // SDL checks only the upper bound of the button number.
  if (moxjoy && vm_mem[gw::joy_active] != 0 && button >= 0) held = SDL_JoystickGetButton(moxjoy, button) ? 1 : 0;
  args.result(held);
}

void builtin_get_joy_position() {
  BUILTIN_ARGUMENTS(get_joy_position);
  // Read as unsigned, a negative axis such as -1 becomes 4294967295, so the one test above 3
  // rejects it too.
  uint32_t axis = uint32_t(args[1]);
  if (axis > 3) {
    game_error(game::error_invalid_joystick_axis);
    args.result(0);
    return;
  }
  args.result(joy_position(int(axis)));
}
