// The few platform services the engine needs: SDL start-up, the millisecond
// tick count and a wait.
#pragma once

#include <cstdint>

void platform_init();       // environment, SDL start-up and its exit routine
uint32_t platform_ticks();  // milliseconds since start-up
void platform_sleep_ms(uint32_t ms);  // wait that many milliseconds
bool platform_video_is_dummy();  // SDL's dummy video driver: no display, no keyboard
