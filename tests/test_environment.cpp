// The environment every test runs in, set before main: SDL's dummy video and
// audio drivers and no start-up splash, unless the caller chose otherwise.
// (Properties given to the discovered tests carry only the first variable of
// a list.)
#include <stdlib.h>

namespace {

const bool environment_set = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("MOX_NO_SPLASH", "1", 0);
  return true;
}();

}  // namespace
