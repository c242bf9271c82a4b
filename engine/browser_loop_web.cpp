// The frame loop in a web page: the page calls mox_web_frame once per
// display refresh (or at once again, unpaced), and a frame runs when the
// game's clock says it is due, so control goes back to the browser after
// every frame and pacing follows the game's frame rate. The page drives it
// rather than emscripten's main loop, which would keep the run-time alive
// past the game's exit. A frame that runs long cannot be interrupted by the
// page (its events wait for the frame to end): after stuck_limit_ms it is
// stopped with an error.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "graphics/graphics.h"
#include "input/input.h"

namespace {

constexpr uint32_t stuck_limit_ms = 4000;
uint32_t frame_began_ms = 0;
bool ending = false;

void end_in_browser() {
  if (ending) return;
  ending = true;
  shut_down(true);
  mox_quit();
}

void quit_or_stop_stuck_frame() {
  end_game_if_quit_asked();
  const uint32_t ran = platform_ticks() - frame_began_ms;
  if (ran < stuck_limit_ms) return;
  char text[128];
  std::snprintf(text, sizeof text, "A process ran %.1f seconds without reaching frame: the game was stopped",
                ran / 1000.0);
  mox_fatal(text);
}

// Half a display refresh at 60 Hz, in hundredths: a frame due sooner runs
// at this refresh rather than the next.
constexpr int early_enough = 1;

}  // namespace

// One turn of the page's loop; 0 once the game has ended.
extern "C" EMSCRIPTEN_KEEPALIVE int mox_web_frame() {
  if (ending) return 0;
  if (!vm_process_count || (in_key_held[game::key_esc] && in_key_held[game::key_lctrl]) || in_alt_x) {
    end_in_browser();
    return 0;
  }
  if (!eng_unpaced && !gfx_splash_ms_left && read_clock() + early_enough < int(eng_next_frame_due)) {
    pump_events();
    return 1;
  }
  frame_began_ms = platform_ticks();
  run_frame();
  if (eng_frames_limit > 0 && eng_frames_run >= eng_frames_limit) end_in_browser();
  return 1;
}

// The page's Stop button: the game ends at its next frame, as when the
// window is closed (a frame running long ends at its next look at the clock).
extern "C" EMSCRIPTEN_KEEPALIVE void mox_web_stop() { in_alt_x = 1; }

// Returns to the page, which calls mox_web_frame from then on.
void run_frames_in_browser() {
  vm_long_run_check = quit_or_stop_stuck_frame;
  // Every end of the program (the game's exit, an error) ends the frames.
  atexit([] { ending = true; });
  emscripten_unwind_to_js_event_loop();
}
