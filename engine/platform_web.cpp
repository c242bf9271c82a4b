// SDL start-up for the program in a web page, its clock, and no waits: the
// browser gets control back between frames instead (browser_loop_web.cpp).
// There are no signals here: the page's Stop button ends the game.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdlib>

#include "core/core.h"
#include "engine/platform.h"

void platform_init() {
  // An 8-bit screen surface keeps its palette and its pixels in the
  // run-time's memory; the canvas is drawn from them when shown, not copied
  // back at every lock.
  EM_ASM(SDL.defaults.copyOnLock = false; SDL.defaults.discardOnLock = false;);
  atexit(SDL_Quit);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER);
}

uint32_t platform_ticks() { return SDL_GetTicks(); }

// Nothing waits on the page's only thread: a wait would freeze the page.
void platform_sleep_ms(uint32_t) {}

bool platform_video_is_dummy() { return false; }
