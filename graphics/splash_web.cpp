// The web build has no start-up picture (its assembler has no .incbin, and
// the page shows its own): an empty one, which is never shown.
#include <cstdint>

extern "C" const uint8_t splash_picture[1] = {0};
extern "C" const uint8_t splash_picture_end[1] __attribute__((alias("splash_picture")));
