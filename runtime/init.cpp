// Start-up in its fixed order, the frame driver and shutdown.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "builtins/builtins.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "plugins/dll.h"
#include "resources/resources.h"
#include "runtime/mox.h"
#include "sound/sound.h"

namespace {

long env_number(const char *name) {
  const char *v = getenv(name);
  return v && *v ? strtol(v, nullptr, 10) : 0;
}

void *checked_calloc(size_t n) {
  void *p = calloc(n ? n : 1, 1);
  if (!p) fatal_error(1);
  return p;
}

}  // namespace

void start_up() {
  // 1. header values (the block pointers are the gw:: word indices)
  record_public_len = mem[hdr::iloc_pub_len];
  next_private_local = record_public_len;
  // 2. frame buffer and background buffer
  alloc_screen_buffers();
  // 3. the game's memory blocks
  init_memory_blocks();
  // 4. transparency tables and squared differences
  free(ghost_tables);
  ghost_tables = static_cast<uint8_t *>(checked_calloc(66048));
  ghost = ghost_tables + 512;
  build_squared_diff();
  // 5. root and main process
  create_root_and_main();
  // 6. regions
  init_regions();
  // 7. graphic store
  init_graphic_store();
  // 8, 9. fonts, texts, drawings, video-mode list; the system font
  init_texts();
  system_font();
  // 10. random seed
  init_random(unsigned(time(nullptr)));
  // 11. video modes and the display
  list_video_modes();
  open_display();
  // 12. palette
  init_palette();
  // 13. directory listing
  mem[gw::dirinfo] = 0;
  memset(memb + int64_t(gw::dirinfo + 1) * 4, 0, 4100);
  // 14. mouse block: centre, depth -512, size 100, word 13 = 2, applied
  init_mouse();
  // 15. scroll, mode-7 and m8 blocks
  for (int i = 0; i < 10; i++) {
    int32_t *s = mem + gw::scroll + 10 * i;
    s[0] = 512;
    s[2] = 200;
    s[4] = s[5] = -1;
    int32_t *m7 = mem + gw::m7 + 7 * i;
    m7[0] = 256;
    m7[2] = 32;
    m7[3] = 64;
    m7[5] = 256;
    mem[gw::m8 + 4 * i] = 256;
  }
  // 16. frame clock
  frame_length = next_frame_due = 100.0 / 24;
  requested_fps = 24;
  clock_now = last_frame_clock = 0;
  read_clock();
  clock_now = 0;
  max_skipped_frames = skipped_in_a_row = skip_this_frame = 0;
  joy_timeout = 0;
  ignored_error_count = 0;
  // 17. sine tables
  init_sin_tables();
  // 18. default palette
  init_default_palette();
  // 19. packfile
  packfile[0] = 0;
  forced_palette = 0;
  packfile_entries = 0;
  find_packfile();
  // 20. dirty spans
  clear_dirty_spans();
  // 21. exports
  register_exports();
  // 22. screen saver
  ss_time = 3000;
  ss_status = 1;
  ss_time_counter = 0;
  palette_resend = 0;
  // 23, 25. open files, directory search
  init_files();
  // 24. automatic plug-ins
  plugin_registrar = CNT_export;
  LookForAutoLoadDlls();
  plugin_registrar = CMP_export;
  // 25. sound and CD
  init_sound();
}

void shut_down() {
  unload_all_plugins();
  fade_out_for_exit();
  while (fade_step_pending()) {
    fade_step();
    set_dac();
  }
  restore_window();
  keyboard_reset();
}

void run_game_loop() {
  unpaced = env_number("MOX_UNPACED") != 0;
  use_switch_dispatch = env_number("MOX_SWITCH") != 0;
  frames_limit = env_number("MOX_FRAMES");
  start_up();
  while (process_count) {
    if ((key_held[1] && key_held[29]) || alt_x) break;
    run_frame();
    if (frames_limit > 0 && frames_run >= frames_limit) break;
  }
  shut_down();
}
