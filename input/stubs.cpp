// Keyboard, mouse and joystick entry points. The event pump drains the SDL
// queue and honours the window-close request; key translation, the mouse
// block and the joystick answers are not built yet (every key reads as up).
#include <SDL/SDL.h>

#include "input/input.h"
#include "runtime/mox.h"

int32_t kbdFLAGS[128];
int alt_x = 0;
int joy_timeout = 0;
static SDL_Joystick *moxjoy = nullptr;

void kbdInit() {}
void kbdReset() {}

void tecla() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev))
    if (ev.type == SDL_QUIT) alt_x = 1;
}

void joy_init() {
  if (SDL_NumJoysticks() >= 1) {
    moxjoy = SDL_JoystickOpen(0);
    mem[gw::joy_active] = 1;
    if (moxjoy && SDL_JoystickNumHats(moxjoy) == 0) {
      SDL_JoystickClose(moxjoy);
      moxjoy = nullptr;
    }
  } else {
    mem[gw::joy_active] = 0;
  }
}

void readmouse() {}
void read_joy() {}
void init_mouse() {}
