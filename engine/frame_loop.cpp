// The frame loop: one frame (run_frame), its start (events, screen saver,
// the processes' new frame, timers, measured rate, pacing, input), its end
// (composition and presentation), the run-time clock and set_fps.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "graphics/graphics.h"
#include "input/input.h"

double eng_frame_length = 100.0 / 24;
double eng_next_frame_due = 100.0 / 24;
int eng_last_frame_clock = 0;
int eng_max_skipped_frames = 0;
int eng_skipped_in_a_row = 0;
int eng_skip_this_frame = 0;
float eng_smoothed_fps = 24.0f;
int eng_requested_fps = 24;
int eng_ss_status = 1, eng_ss_time = 3000, eng_ss_time_counter = 0, eng_ss_exit = 0;
int eng_restore_type_frame = 0;
int eng_dump_type_frame = 0;
long eng_frames_run = 0;
long eng_frames_limit = 0;
int eng_unpaced = 0;
mox_hook eng_ss_init = nullptr, eng_ss_frame = nullptr, eng_ss_end = nullptr, eng_buffer_to_video = nullptr;

namespace {

uint32_t last_tick10 = 0;  // tick count in tens of ms at the previous read_clock

// What the player did, as last seen: any change puts the screen saver off.
int held_key_count = 0, last_held_key_count = 0;      // keys held
int mouse_fingerprint = 0, last_mouse_fingerprint = 0;  // mouse_sum()
int joy_fingerprint = 0, last_joy_fingerprint = 0;      // joy_sum()

int held_keys() {
  int n = 0;
  for (int32_t k : in_key_held) n += k != 0;
  return n;
}

// Activity fingerprints over words the game can write: wrapping sums.
int mouse_sum() {
  const game_word *m = vm_mem + gw::mouse;
  return int(uint32_t(m[mouse_word::x]) + uint32_t(m[mouse_word::y]) + uint32_t(m[mouse_word::left]) + uint32_t(m[mouse_word::middle]) + uint32_t(m[mouse_word::right]));
}

int joy_sum() {
  const game_word *j = vm_mem + gw::joy;
  return int(uint32_t(j[0]) + uint32_t(j[1]) + uint32_t(j[4]) + uint32_t(j[5]) + uint32_t(j[6]) + uint32_t(j[7]));
}

// Waits until the clock reaches the frame's due time. The clock ticks when
// the millisecond count crosses a multiple of ten, so the due time is a
// millisecond count: sleep until just before it and spin the last fraction
// of a millisecond, so a waiting game costs next to no processor time.
void wait_until_due() {
#ifdef __EMSCRIPTEN__
  return;  // the browser calls the frame when it is due (browser_loop_web.cpp)
#endif
#ifdef MOX_SPIN_PACING
  // The earlier wait, kept only as the benchmark's peer (bench/pacing.sh):
  // sleeps while more than a hundredth remains, then spins.
  while (read_clock() < int(eng_next_frame_due))
    if (int(eng_next_frame_due) - vm_clock_now > 1) usleep(1000);
  return;
#endif
  read_clock();
  const int due = int(eng_next_frame_due);
  if (vm_clock_now >= due) return;
  const int64_t due_ms = (int64_t(last_tick10) + (due - vm_clock_now)) * 10;
  for (;;) {
    const int64_t left_us = (due_ms - int64_t(platform_ticks())) * 1000;
    if (left_us <= 0 || read_clock() >= due) break;
    if (left_us > 1000) usleep(useconds_t(left_us - 700));
    else usleep(100);
  }
  while (read_clock() < due) {
  }
}

void screen_saver() {
  if (eng_ss_init) eng_ss_init();
  eng_ss_exit = 0;
  do {
    if ((held_key_count = held_keys()) != last_held_key_count) eng_ss_exit = 1;
    read_mouse();
    if ((mouse_fingerprint = mouse_sum()) != last_mouse_fingerprint) eng_ss_exit = 1;
    if (vm_mem[gw::joy_active]) {
      read_joy();
      if ((joy_fingerprint = joy_sum()) != last_joy_fingerprint) eng_ss_exit = 3;
    }
    eng_ss_frame();
    if (eng_buffer_to_video) eng_buffer_to_video();
    else show_frame();
  } while (!eng_ss_exit);
  if (eng_ss_end) eng_ss_end();
  if (gfx_frame_buffer && gfx_background_buffer) std::copy(gfx_background_buffer, gfx_background_buffer + int64_t(gfx_screen_width) * gfx_screen_height, gfx_frame_buffer);
  eng_ss_time_counter = read_clock() + eng_ss_time;
}

}  // namespace

int read_clock() {
  uint32_t t = platform_ticks() / 10;
  vm_clock_now += int(t - last_tick10);
  last_tick10 = t;
  return vm_clock_now;
}

void frame_start() {
  vm_mem[gw::ascii] = 0;
  vm_mem[gw::scan_code] = 0;
  release_shown_taps();
  feed_scripted_input(eng_frames_run + 1);
  pump_events();

  if (eng_ss_status && eng_ss_frame && read_clock() > eng_ss_time_counter) screen_saver();

  begin_process_frame();

  int now = read_clock();
  for (int i = 0; i < 10; i++)
    vm_mem[gw::timers + i] = int32_t(uint32_t(vm_mem[gw::timers + i]) + uint32_t(now - eng_last_frame_clock));
  if (read_clock() > eng_last_frame_clock) {
    eng_smoothed_fps = (9 * eng_smoothed_fps + 100.0f / float(read_clock() - eng_last_frame_clock)) / 10.0f;
    vm_mem[gw::fps] = int32_t(eng_smoothed_fps);
  }
  eng_last_frame_clock = read_clock();

  now = read_clock();
  if (eng_unpaced) {
    eng_next_frame_due = now + eng_frame_length;
    eng_skipped_in_a_row = 0;
    eng_skip_this_frame = 0;
  } else if (now > eng_next_frame_due + eng_frame_length / 3) {
    if (eng_skipped_in_a_row < eng_max_skipped_frames) {
      eng_next_frame_due += eng_frame_length;
      eng_skipped_in_a_row++;
      eng_skip_this_frame = 1;
    } else {
      eng_next_frame_due = read_clock() + eng_frame_length;
      eng_skipped_in_a_row = 0;
      eng_skip_this_frame = 0;
    }
  } else {
    wait_until_due();
    eng_next_frame_due += eng_frame_length;
    eng_skipped_in_a_row = 0;
    eng_skip_this_frame = 0;
  }

  read_mouse();
  if (vm_mem[gw::joy_active] == 1 && in_joy_timeout > 5) {
    for (int i = 0; i < 8; i++) vm_mem[gw::joy + i] = 0;
    vm_mem[gw::joy_active] = 0;
  } else if (vm_mem[gw::joy_active]) {
    read_joy();
    if ((joy_fingerprint = joy_sum()) != last_joy_fingerprint) {
      last_joy_fingerprint = joy_fingerprint;
      eng_ss_time_counter = read_clock() + eng_ss_time;
    }
  }
  if ((held_key_count = held_keys()) != last_held_key_count) {
    last_held_key_count = held_key_count;
    eng_ss_time_counter = read_clock() + eng_ss_time;
  }
  if ((mouse_fingerprint = mouse_sum()) != last_mouse_fingerprint) {
    last_mouse_fingerprint = mouse_fingerprint;
    eng_ss_time_counter = read_clock() + eng_ss_time;
  }
  keys_shown();
}

void run_frame() {
  if (gfx_splash_ms_left) {
    if (platform_ticks() - gfx_splash_start_ticks < unsigned(gfx_splash_ms_left)) {
      pump_events();
      return;
    }
    gfx_splash_ms_left = 0;
  }
  frame_start();
  eng_restore_type_frame = vm_mem[gw::restore_type];
  eng_dump_type_frame = vm_mem[gw::dump_type];

  run_processes();
  frame_end();
  eng_frames_run++;
}

void frame_end() {
  if (!eng_hooks_looked_up) {
    eng_hooks_looked_up = 1;
    look_up_hooks();
    eng_ss_time_counter = read_clock() + eng_ss_time;
  }
  if (eng_skip_this_frame) return;
  // The mouse as it is now: composition draws the pointer there.
  read_mouse();
  compose_frame(eng_restore_type_frame);
  if (eng_buffer_to_video) return eng_buffer_to_video();
  if (eng_dump_type_frame == 0) enter_dirty_rectangles();
  show_frame();
  if (vm_mem[gw::dump_type] != 0 && vm_mem[gw::restore_type] != 0) return;
  enter_dirty_rectangles();
}

// set_fps(fps, skips) -> the rate set
void builtin_set_fps() {
  BUILTIN_ARGUMENTS(set_fps);
  int fps = args[1], skips = args[2];
  eng_max_skipped_frames = skips < 0 ? 0 : skips > 10 ? 10 : skips;
  int r;
  if (fps < 4) {
    eng_frame_length = 25;
    r = 4;
  } else if (fps > 100) {
    eng_frame_length = 1;
    r = 100;
  } else {
    eng_frame_length = 100.0 / fps;
    r = fps;
  }
  eng_requested_fps = r;
  args.result(r);
}
