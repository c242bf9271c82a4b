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
}

uint32_t platform_ticks() { return SDL_GetTicks(); }

void platform_sleep_ms(uint32_t ms) { SDL_Delay(ms); }

bool platform_video_is_dummy() {
  char name[32] = "";
  return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}
