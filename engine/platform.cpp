// SDL start-up for the whole program and its clock.
#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform.h"

void platform_init() {
  static char pos[] = "SDL_VIDEO_WINDOW_POS=center";
  putenv(pos);
  atexit(SDL_Quit);
  SDL_Init(0xffff);
  // An X server whose last client has just left resets and refuses
  // connections for a moment. Without video now, SDL_SetVideoMode would
  // start it later on its own: after the desktop size was asked for (the
  // window at scale 1) and after the keyboard set-up (which SDL's start of
  // video undoes). So it is tried again here, for up to two seconds, with
  // the parts SDL_Init gave up on after it.
  for (int tries = 0; !SDL_WasInit(SDL_INIT_VIDEO) && tries < 40; tries++) {
    SDL_Delay(50);
    SDL_Init(0xffff);
  }
}

uint32_t platform_ticks() { return SDL_GetTicks(); }

void platform_sleep_ms(uint32_t ms) { SDL_Delay(ms); }

bool platform_video_is_dummy() {
  char name[32] = "";
  return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}
