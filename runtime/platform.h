// The few services of the platform layer the core needs (SDL start-up and
// the millisecond tick count), kept out of the interpreter and scheduler.
#pragma once

#include <cstdint>

void platform_init();       // environment, SDL start-up and its exit routine
uint32_t platform_ticks();  // milliseconds since start-up
