// SDL start-up for the whole program, its clock, and the user's second
// request to stop.
#include <SDL/SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/core.h"
#include "engine/platform.h"

namespace {

// Ctrl+C and SIGTERM: SDL turns the first into a quit request, which the
// frame loop and the interpreter's long-run check act on. A game or library
// stuck where neither runs never sees it: the second request wakes the
// stop watch, which puts the display back and ends the program.
constexpr int stop_signals[] = {SIGINT, SIGTERM};
struct sigaction sdl_stop_action[2];
std::atomic<int> stop_requests{0};
int stop_watch_pipe[2] = {-1, -1};
// How long putting the display back may take before the program ends anyway.
constexpr auto restore_deadline = std::chrono::milliseconds(600);

void on_stop_signal(int signal_number);

void catch_stop_signal(int which) {
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(stop_signals[which], &action, nullptr);
}

// Only async-signal-safe calls.
void on_stop_signal(int signal_number) {
  const int which = signal_number == SIGTERM ? 1 : 0;
  if (stop_requests.fetch_add(1) == 0) {
    sdl_stop_action[which].sa_handler(signal_number);  // puts itself back: ours again after it
    catch_stop_signal(which);
    return;
  }
  const int saved_errno = errno;
  const char wake = 1;
  if (write(stop_watch_pipe[1], &wake, 1) < 0) {
  }
  errno = saved_errno;
}

void stop_watch() {
  char wake;
  while (read(stop_watch_pipe[0], &wake, 1) != 1) {
  }
  static std::atomic<bool> restored{false};
  // Whatever is stuck may hold what the restoring needs: it gets a deadline.
  std::thread([] {
    run_shutdown_steps();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    restored = true;
  }).detach();
  const auto until = std::chrono::steady_clock::now() + restore_deadline;
  while (!restored && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  _exit(26);  // the status of a game closed by the user
}

// Takes over SIGINT and SIGTERM from SDL, which caught them at start-up.
void watch_for_stop_requests() {
  if (stop_watch_pipe[0] >= 0) return;  // once per program
  for (int which = 0; which < 2; which++) {
    sigaction(stop_signals[which], nullptr, &sdl_stop_action[which]);
    if (sdl_stop_action[which].sa_flags & SA_SIGINFO) return;
    if (sdl_stop_action[which].sa_handler == SIG_DFL || sdl_stop_action[which].sa_handler == SIG_IGN) return;
  }
  if (pipe(stop_watch_pipe) != 0) return;
  std::thread(stop_watch).detach();
  for (int which = 0; which < 2; which++) catch_stop_signal(which);
}

}  // namespace

void platform_init() {
  static char pos[] = "SDL_VIDEO_WINDOW_POS=center";
  putenv(pos);
  atexit(SDL_Quit);
  SDL_Init(0xffff);
  // An X server whose last client has just left resets and refuses
  // connections for a moment. Without video now, SDL_SetVideoMode would
  // start it later on its own: after the desktop size was asked for (the
  // window at scale 1) and after the keyboard set-up (which SDL's start of
  // video undoes). So it is tried again here, for up to two seconds, with
  // the parts SDL_Init gave up on after it.
  for (int tries = 0; !SDL_WasInit(SDL_INIT_VIDEO) && tries < 40; tries++) {
    SDL_Delay(50);
    SDL_Init(0xffff);
  }
  watch_for_stop_requests();
}

uint32_t platform_ticks() { return SDL_GetTicks(); }

void platform_sleep_ms(uint32_t ms) { SDL_Delay(ms); }

bool platform_video_is_dummy() {
  char name[32] = "";
  return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}
