// Game images of any bytes: loaded, initialised and run for a few frames.
// Every fatal end (and the game's exit) throws out of the run-time, and a
// frame that takes 20000 backward jumps is ended as an endless loop.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"

namespace {

// Thrown by the fatal hook. An exception, not a long jump: the run-time's
// frames it leaves are unwound, so the files, buffers and strings they hold
// are released as on a return.
struct game_ended {};
[[noreturn]] void fatal_hook() { throw game_ended{}; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform_init();
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  vm_fatal_hook = fatal_hook;
  eng_unpaced = 1;
  vm_long_run_interval_ms = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    if (mox_load_image(data, size) == 0) {
      mox_set_args(0, nullptr);
      start_up();
      vm_long_run_check = fatal_hook;  // after start-up, which sets the engine's own
      for (int k = 0; k < 3 && vm_process_count > 0; k++) run_frame();
    }
  } catch (const game_ended &) {
  }
  return 0;
}
