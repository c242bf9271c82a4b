// Game images of any bytes: loaded, initialised and run for a few frames.
// Every fatal end long-jumps back here, and endless loops are cut by the
// fuzzing build's budget of backward jumps.
#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>

#include "core/core.h"
#include "engine/platform.h"

namespace {
jmp_buf back;
[[noreturn]] void fatal_hook() { longjmp(back, 1); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform_init();
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  mox_fatal_hook = fatal_hook;
  unpaced = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (setjmp(back) == 0) {
    if (mox_load_image(data, size) == 0) {
      mox_set_args(0, nullptr);
      mox_fuzz_budget = 20000;
      start_up();
      for (int k = 0; k < 3 && process_count > 0; k++) run_frame();
    }
  }
  return 0;
}
