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

double frame_length = 100.0 / 24;
double next_frame_due = 100.0 / 24;
int last_frame_clock = 0;
int max_skipped_frames = 0;
int skipped_in_a_row = 0;
int skip_this_frame = 0;
float smoothed_fps = 24.0f;
int requested_fps = 24;
int ss_status = 1, ss_time = 3000, ss_time_counter = 0, ss_exit = 0;
int restore_type_frame = 0;
int dump_type_frame = 0;
long frames_run = 0;
long frames_limit = 0;
int unpaced = 0;
mox_hook ss_init = nullptr, ss_frame = nullptr, ss_end = nullptr, buffer_to_video = nullptr;

namespace {

uint32_t last_tick10 = 0;  // tick count in tens of ms at the previous read_clock

// What the player did, as last seen: any change puts the screen saver off.
int held_key_count = 0, last_held_key_count = 0;      // keys held
int mouse_fingerprint = 0, last_mouse_fingerprint = 0;  // mouse_sum()
int joy_fingerprint = 0, last_joy_fingerprint = 0;      // joy_sum()

int held_keys() {
  int n = 0;
  for (int32_t k : key_held) n += k != 0;
  return n;
}

// Activity fingerprints over words the game can write: wrapping sums.
int mouse_sum() {
  const int32_t *m = mem + gw::mouse;
  return int(uint32_t(m[0]) + uint32_t(m[1]) + uint32_t(m[9]) + uint32_t(m[10]) + uint32_t(m[11]));
}

int joy_sum() {
  const int32_t *j = mem + gw::joy;
  return int(uint32_t(j[0]) + uint32_t(j[1]) + uint32_t(j[4]) + uint32_t(j[5]) + uint32_t(j[6]) + uint32_t(j[7]));
}

// Waits until the clock reaches the frame's due time. The clock ticks when
// the millisecond count crosses a multiple of ten, so the due time is a
// millisecond count: sleep until just before it and spin the last fraction
// of a millisecond, so a waiting game costs next to no processor time.
void wait_until_due() {
#ifdef MOX_SPIN_PACING
  // The earlier wait, kept only as the benchmark's peer (bench/pacing.sh):
  // sleeps while more than a hundredth remains, then spins.
  while (read_clock() < int(next_frame_due))
    if (int(next_frame_due) - clock_now > 1) usleep(1000);
  return;
#endif
  read_clock();
  const int due = int(next_frame_due);
  if (clock_now >= due) return;
  const int64_t due_ms = (int64_t(last_tick10) + (due - clock_now)) * 10;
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
  if (ss_init) ss_init();
  ss_exit = 0;
  do {
    if ((held_key_count = held_keys()) != last_held_key_count) ss_exit = 1;
    read_mouse();
    if ((mouse_fingerprint = mouse_sum()) != last_mouse_fingerprint) ss_exit = 1;
    if (mem[gw::joy_active]) {
      read_joy();
      if ((joy_fingerprint = joy_sum()) != last_joy_fingerprint) ss_exit = 3;
    }
    ss_frame();
    if (buffer_to_video) buffer_to_video();
    else show_frame();
  } while (!ss_exit);
  if (ss_end) ss_end();
  if (frame_buffer && background_buffer) std::copy(background_buffer, background_buffer + int64_t(screen_width) * screen_height, frame_buffer);
  ss_time_counter = read_clock() + ss_time;
}

}  // namespace

int read_clock() {
  uint32_t t = platform_ticks() / 10;
  clock_now += int(t - last_tick10);
  last_tick10 = t;
  return clock_now;
}

void frame_start() {
  mem[gw::ascii] = 0;
  mem[gw::scan_code] = 0;
  feed_scripted_input(frames_run + 1);
  pump_events();

  if (ss_status && ss_frame && read_clock() > ss_time_counter) screen_saver();

  begin_process_frame();

  int now = read_clock();
  for (int i = 0; i < 10; i++)
    mem[gw::timers + i] = int32_t(uint32_t(mem[gw::timers + i]) + uint32_t(now - last_frame_clock));
  if (read_clock() > last_frame_clock) {
    smoothed_fps = (9 * smoothed_fps + 100.0f / float(read_clock() - last_frame_clock)) / 10.0f;
    mem[gw::fps] = int32_t(smoothed_fps);
  }
  last_frame_clock = read_clock();

  now = read_clock();
  if (unpaced) {
    next_frame_due = now + frame_length;
    skipped_in_a_row = 0;
    skip_this_frame = 0;
  } else if (now > next_frame_due + frame_length / 3) {
    if (skipped_in_a_row < max_skipped_frames) {
      next_frame_due += frame_length;
      skipped_in_a_row++;
      skip_this_frame = 1;
    } else {
      next_frame_due = read_clock() + frame_length;
      skipped_in_a_row = 0;
      skip_this_frame = 0;
    }
  } else {
    wait_until_due();
    next_frame_due += frame_length;
    skipped_in_a_row = 0;
    skip_this_frame = 0;
  }

  read_mouse();
  if (mem[gw::joy_active] == 1 && joy_timeout > 5) {
    for (int i = 0; i < 8; i++) mem[gw::joy + i] = 0;
    mem[gw::joy_active] = 0;
  } else if (mem[gw::joy_active]) {
    read_joy();
    if ((joy_fingerprint = joy_sum()) != last_joy_fingerprint) {
      last_joy_fingerprint = joy_fingerprint;
      ss_time_counter = read_clock() + ss_time;
    }
  }
  if ((held_key_count = held_keys()) != last_held_key_count) {
    last_held_key_count = held_key_count;
    ss_time_counter = read_clock() + ss_time;
  }
  if ((mouse_fingerprint = mouse_sum()) != last_mouse_fingerprint) {
    last_mouse_fingerprint = mouse_fingerprint;
    ss_time_counter = read_clock() + ss_time;
  }
}

void run_frame() {
  if (splash_ms_left) {
    if (platform_ticks() - splash_start_ticks < unsigned(splash_ms_left)) {
      pump_events();
      return;
    }
    splash_ms_left = 0;
  }
  frame_start();
  restore_type_frame = mem[gw::restore_type];
  dump_type_frame = mem[gw::dump_type];

  run_processes();
  frame_end();
  frames_run++;
}

void frame_end() {
  if (!hooks_looked_up) {
    hooks_looked_up = 1;
    look_up_hooks();
    ss_time_counter = read_clock() + ss_time;
  }
  if (skip_this_frame) return;
  // The mouse as it is now: composition draws the pointer there.
  read_mouse();
  compose_frame(restore_type_frame);
  if (buffer_to_video) return buffer_to_video();
  if (dump_type_frame == 0) enter_dirty_rectangles();
  show_frame();
  if (mem[gw::dump_type] != 0 && mem[gw::restore_type] != 0) return;
  enter_dirty_rectangles();
}

// set_fps(fps, skips) -> the rate set
void builtin_set_fps() {
  BUILTIN_ARGUMENTS(set_fps);
  int fps = args[1], skips = args[2];
  max_skipped_frames = skips < 0 ? 0 : skips > 10 ? 10 : skips;
  int r;
  if (fps < 4) {
    frame_length = 25;
    r = 4;
  } else if (fps > 100) {
    frame_length = 1;
    r = 100;
  } else {
    frame_length = 100.0 / fps;
    r = fps;
  }
  requested_fps = r;
  args.result(r);
}
