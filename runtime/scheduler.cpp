// The scheduler and the frame clock: one frame (mainloop), its start
// (events, screen saver, killed-process removal, timers, measured rate,
// pacing, input), the run-time clock and the set_fps built-in.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/graphics.h"
#include "input/input.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"
#include "runtime/platform.h"

int reloj = 0;
// The frame length is in hundredths of a second: 100 / 24 is about 4.17, a 24 fps default; freloj
// starts one frame length ahead.
double ireloj = 100.0 / 24;
double freloj = 100.0 / 24;
int ultimo_reloj = 0;
int max_saltos = 0;
int volcados_saltados = 0;
int saltar_volcado = 0;
float ffps = 24.0f;
int dfps = 24;
// ss_time is in hundredths, so 3000 means 30 seconds without key, mouse or joystick activity
// before the screen saver starts.
int ss_status = 1, ss_time = 3000, ss_time_counter = 0, ss_exit = 0;
int key_check = 0, last_key_check = 0, mou_check = 0, last_mou_check = 0, joy_check = 0,
    last_joy_check = 0;
int restore_type_frame = 0;
int dump_type_frame = 0;
int splashtime = 0;
unsigned oldticks = 0;
long frames_run = 0;
long frames_limit = 0;
int unpaced = 0;
mox_hook post_process = nullptr, ss_init = nullptr, ss_frame = nullptr, ss_end = nullptr,
         buffer_to_video = nullptr;

namespace {

uint32_t last_tick10 = 0;  // tick count in tens of ms at the previous get_reloj

// A process whose frame percentages never reach 100 would hold the frame
// forever; after this many turns in a row in one frame it sits the frame out.
constexpr int max_turns_in_a_row = 100000;

// Counts the nonzero entries of kbdFLAGS; a change of this count between checks is treated as
// keyboard activity.
int held_keys() {
  int n = 0;
  for (int32_t k : kbdFLAGS) n += k != 0;
  return n;
}

// Activity fingerprints over words the game can write: wrapping sums.
int mouse_sum() {
  // Sums mouse words 0, 1, 9, 10 and 11 (x, y and the three buttons) in unsigned arithmetic, so
  // values the game writes wrap instead of overflowing.
  const int32_t *m = mem + gw::mouse;
  return int(uint32_t(m[0]) + uint32_t(m[1]) + uint32_t(m[9]) + uint32_t(m[10]) + uint32_t(m[11]));
}

int joy_sum() {
  const int32_t *j = mem + gw::joy;
  return int(uint32_t(j[0]) + uint32_t(j[1]) + uint32_t(j[4]) + uint32_t(j[5]) + uint32_t(j[6]) + uint32_t(j[7]));
}

// Runs until the key, mouse or joystick fingerprint differs from the one frame_start last stored;
// the caller has already checked that ss_frame is set. It restores copia from copia2 afterwards
// and restarts the idle countdown.
void screen_saver() {
  if (ss_init) ss_init();
  ss_exit = 0;
  do {
    if ((key_check = held_keys()) != last_key_check) ss_exit = 1;
    readmouse();
    if ((mou_check = mouse_sum()) != last_mou_check) ss_exit = 1;
    if (mem[gw::joy_active]) {
      read_joy();
      if ((joy_check = joy_sum()) != last_joy_check) ss_exit = 3;
    }
    ss_frame();
    if (buffer_to_video) buffer_to_video();
    else volcado(copia);
  } while (!ss_exit);
  if (ss_end) ss_end();
  if (copia && copia2) std::copy(copia2, copia2 + int64_t(vga_an) * vga_al, copia);
  ss_time_counter = get_reloj() + ss_time;
}

}  // namespace

// Both tick values are unsigned, so the difference stays correct when the tick count wraps; with
// last_tick10 at 100 and t at 103, reloj advances by 3.
int get_reloj() {
  uint32_t t = platform_ticks() / 10;
  reloj += int(t - last_tick10);
  last_tick10 = t;
  return reloj;
}

void frame_start() {
  mem[gw::ascii] = 0;
  mem[gw::scan_code] = 0;
  tecla();

  if (ss_status && ss_frame && get_reloj() > ss_time_counter) screen_saver();

  // Killed records are removed before the turn scan, so they never get another turn.
  for (int p = id_start; p <= id_end; p += iloc_len)
    if (mem[p + pr::status] == st_killed) elimina_proceso(p);

  int now = get_reloj();
  for (int i = 0; i < 10; i++)
    mem[gw::timers + i] = int32_t(uint32_t(mem[gw::timers + i]) + uint32_t(now - ultimo_reloj));
  if (get_reloj() > ultimo_reloj) {
    // Keeps 90% of the old rate and adds 10% of this frame's rate: at ffps 24 with a 5-hundredth
    // frame, (216 + 20) / 10 gives 23.6, so the fps word becomes 23.
    ffps = (9 * ffps + 100.0f / float(get_reloj() - ultimo_reloj)) / 10.0f;
    mem[gw::fps] = int32_t(ffps);
  }
  ultimo_reloj = get_reloj();

  now = get_reloj();
  if (unpaced) {
    freloj = now + ireloj;
    volcados_saltados = 0;
    saltar_volcado = 0;
  } else if (now > freloj + ireloj / 3) {
    if (volcados_saltados < max_saltos) {
      freloj += ireloj;
      volcados_saltados++;
      saltar_volcado = 1;
    } else {
      freloj = get_reloj() + ireloj;
      volcados_saltados = 0;
      saltar_volcado = 0;
    }
  } else {
    // Wait until the frame is due, sleeping while more than a hundredth
    // of a second remains.
    while (get_reloj() < int(freloj))
      if (int(freloj) - reloj > 1) usleep(1000);
    freloj += ireloj;
    volcados_saltados = 0;
    saltar_volcado = 0;
  }

  // Clearing every executed mark gives each process a turn again, and the scan restarts at the
  // main process.
  for (int p = id_start; p <= id_end; p += iloc_len) mem[p + pr::executed] = 0;
  id_old = id_start;

  readmouse();
  // A joystick with joy_timeout above 5 is dropped: its eight words are zeroed and it is marked
  // inactive.
  if (mem[gw::joy_active] == 1 && joy_timeout > 5) {
    for (int i = 0; i < 8; i++) mem[gw::joy + i] = 0;
    mem[gw::joy_active] = 0;
  } else if (mem[gw::joy_active]) {
    read_joy();
    if ((joy_check = joy_sum()) != last_joy_check) {
      last_joy_check = joy_check;
      ss_time_counter = get_reloj() + ss_time;
    }
  }
  if ((key_check = held_keys()) != last_key_check) {
    last_key_check = key_check;
    ss_time_counter = get_reloj() + ss_time;
  }
  if ((mou_check = mouse_sum()) != last_mou_check) {
    last_mou_check = mou_check;
    ss_time_counter = get_reloj() + ss_time;
  }
}

void mainloop() {
  // While the splash shows, only the keyboard is polled and no frame runs.
  if (splashtime) {
    if (platform_ticks() - oldticks < unsigned(splashtime)) {
      tecla();
      return;
    }
    splashtime = 0;
  }
  frame_start();
  restore_type_frame = mem[gw::restore_type];
  dump_type_frame = mem[gw::dump_type];

  int last = 0, in_a_row = 0;
  for (;;) {
    int p = id_old;
    // The scan resumes at id_old, so a process whose turn ends without its executed mark set is
    // picked again; in_a_row counts such repeats.
    while (p <= id_end && !(mem[p + pr::status] == st_alive && mem[p + pr::executed] == 0))
      p += iloc_len;
    if (p > id_end) break;
    ide = id_old = p;
    in_a_row = p == last ? in_a_row + 1 : 0;
    last = p;
    // A process with 100 or more banked percent sits this frame out and spends 100: 250 becomes
    // 150.
    if (mem[p + pr::frame_accum] >= 100) {
      mem[p + pr::frame_accum] -= 100;
      mem[p + pr::executed] = 1;
    } else if (in_a_row >= max_turns_in_a_row) {
      mem[p + pr::executed] = 1;
    } else {
      id = p;
      ip = mem[p + pr::saved_ip];
      carga_pila(p);
      nucleo_exec();
      id = ide;
      if (post_process) post_process();
    }
  }
  frame_end();
  frames_run++;
}

// set_fps(fps, skips) -> the rate set
void bif::set_fps() {
  // Skips are kept within 0..10 and the rate within 4..100; for example, 30 fps gives a frame of
  // 3.33 hundredths. The rate actually set is returned.
  int fps = arg(2, 1), skips = arg(2, 2);
  max_saltos = skips < 0 ? 0 : skips > 10 ? 10 : skips;
  int r;
  if (fps < 4) {
    ireloj = 25;
    r = 4;
  } else if (fps > 100) {
    ireloj = 1;
    r = 100;
  } else {
    ireloj = 100.0 / fps;
    r = fps;
  }
  dfps = r;
  retorna(2, r);
}
