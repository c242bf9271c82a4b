// The few platform services the engine needs: SDL start-up, the millisecond
// tick count and a wait.
#pragma once

#include <cstdint>

// Environment, SDL start-up and its exit routine; a second Ctrl+C or SIGTERM
// then ends the program within a second, the display put back, even when
// the game or a library is stuck.
void platform_init();
uint32_t platform_ticks();  // milliseconds since start-up
void platform_sleep_ms(uint32_t ms);  // wait that many milliseconds
bool platform_video_is_dummy();  // SDL's dummy video driver: no display, no keyboard
