// The hot keys, read when a finished frame is shown: Ctrl+Alt+P writes a
// screenshot, Ctrl+Alt+S a PNG screenshot to the pictures folder, Ctrl+Alt+G
// starts a GIF recording and writes it there (its last ten seconds), Ctrl+Alt+0
// starts and Ctrl+Alt+9 stops recording frames as BMP files, Ctrl+Alt+M
// mutes and unmutes the sound, Alt+Enter switches between full screen and a
// window.
#include <algorithm>
#include <cstdio>

#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "sound/sound.h"

int eng_recording = 0;
int eng_recorded_frames = 0;

namespace {

bool mute_key_down = false;  // Ctrl+Alt+M was held at the last frame: one press, one switch

// Pumps events until the key is released (or the user asks to quit). An
// input script releases it at once, or never: then nothing waits.
void wait_key_release(int scan) {
  while (!key_released(scan) && !in_alt_x) {
    if (feed_scripted_release(scan)) continue;
    if (input_script_active()) return;
    pump_events();
    platform_sleep_ms(5);
  }
}

}  // namespace

void show_frame() {
  int s = vm_mem[gw::shift_state];
  bool ctrl_alt = (s & (game::shift_ctrl | game::shift_alt)) == (game::shift_ctrl | game::shift_alt);
  bool record_step = true;
  if (ctrl_alt) {
    if (in_key_held[game::key_0]) eng_recording = 1;
    if (in_key_held[game::key_9]) eng_recording = 0, record_step = false;
  }
  if (record_step && eng_recording == 1) {
    eng_recorded_frames++;
    // Below 12 frames per second every frame is saved.
    int period = std::max(1, vm_mem[gw::fps] / 12);
    if (eng_recorded_frames % period == 0 && eng_recorded_frames > 5 && eng_recorded_frames <= 29999) {
      char name[32];
      std::snprintf(name, sizeof name, "out%05d.bmp", eng_recorded_frames);
      save_display_bmp(name);
    }
    if (eng_recorded_frames > 30000) in_alt_x = 1;
  }
  if (ctrl_alt && in_key_held[game::key_p]) {
    snapshot(gfx_frame_buffer);
    wait_key_release(game::key_p);
    s = vm_mem[gw::shift_state];
  }
  if (ctrl_alt && in_key_held[game::key_s]) {
    png_snapshot(gfx_frame_buffer);
    wait_key_release(game::key_s);
    s = vm_mem[gw::shift_state];
  }
  if (ctrl_alt && in_key_held[game::key_g]) {
    gif_start_or_write(vm_mem[gw::fps]);
    wait_key_release(game::key_g);
    s = vm_mem[gw::shift_state];
  }
  const bool mute_key = ctrl_alt && in_key_held[game::key_m];
  if (mute_key && !mute_key_down) toggle_mute();
  mute_key_down = mute_key;
  if ((s & game::shift_alt) && in_key_held[game::key_enter]) {
    toggle_display_fullscreen();
    wait_key_release(game::key_enter);
  }
  present_frame(gfx_frame_buffer);
}
