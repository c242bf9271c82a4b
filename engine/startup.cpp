// The program: finds the game image (named on the command line or appended
// to the program), loads it and runs it: start-up in its fixed order, the
// frames, shutdown; and the game's exit.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "plugins/plugins.h"
#include "resources/resources.h"
#include "core/core.h"
#include "core/image_format.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "core/settings.h"
#include "sound/sound.h"

namespace {

long env_number(const char *name) {
  const char *v = getenv(name);
  return v && *v ? strtol(v, nullptr, 10) : 0;
}

using file_ptr = std::unique_ptr<FILE, int (*)(FILE *)>;

// Reads the whole file from offset on.
bool read_from(FILE *f, long offset, std::vector<uint8_t> &out) {
  if (fseek(f, 0, SEEK_END) != 0) return false;
  long size = ftell(f);
  if (size < offset || fseek(f, offset, SEEK_SET) != 0) return false;
  out.resize(size_t(size - offset));
  return out.empty() || fread(out.data(), 1, out.size(), f) == out.size();
}

// The seed of the game's random numbers: MOX_SEED when it is a number (the
// same numbers every run), else the clock.
unsigned random_seed() {
  const char *v = getenv("MOX_SEED");
  if (v && *v) {
    char *end = nullptr;
    long long n = strtoll(v, &end, 10);
    if (*end == 0) return unsigned(n);
  }
  return unsigned(time(nullptr));
}

// `mox --help`: usage, the settings and the hot keys.
void print_usage() {
  printf("Usage: mox GAME.img [up to 10 arguments for the game]\n"
         "Runs a game image made by moxasm (or a game appended to the run-time, which runs by itself).\n"
         "All arguments go to the game; mox --help and mox --version alone print this and the version.\n\n"
         "Settings (environment variables):\n");
  for (const setting_entry &s : settings_list) {
    std::string line = std::string(s.variable) + "=" + s.value;
    printf("  %-24s ", line.c_str());
    for (const char *c = s.effect; *c; c++)
      if (*c != '`') putchar(*c);
    putchar('\n');
  }
  printf("\nHot keys: Esc with Ctrl or Alt+X quits; Alt+Enter full screen; Ctrl+Alt+P PCX screenshot;\n"
         "Ctrl+Alt+S PNG screenshot; Ctrl+Alt+G starts a GIF recording, again writes its last ten seconds;\n"
         "Ctrl+Alt+0 / Ctrl+Alt+9 start / stop recording BMP frames; Ctrl+Alt+M mutes and unmutes.\n");
}

// The second line of a failed start, on standard error: why the file named
// on the command line cannot be a game image.
void explain_unreadable(const char *name, int error) {
  fprintf(stderr, "mox: cannot open %s: %s\n", name, strerror(error));
}

void explain_not_an_image(const char *name, const std::vector<uint8_t> &bytes) {
  size_t n = std::min<size_t>(bytes.size(), 512), printable = 0;
  for (size_t i = 0; i < n; i++)
    printable += bytes[i] == '\n' || bytes[i] == '\t' || bytes[i] == '\r' || (bytes[i] >= 32 && bytes[i] < 127);
  if (n > 0 && printable == n)
    fprintf(stderr, "mox: %s is a text file, likely assembler source: make an image with `moxasm %s -o GAME.img`\n",
            name, name);
  else
    fprintf(stderr, "mox: %s is not a game image\n", name);
}

// No display and no SDL_VIDEODRIVER: SDL would fall back to drawing text
// art into the terminal. Says so and how to run headless, and stops.
void refuse_without_display() {
#ifdef __EMSCRIPTEN__
  return;  // a web page always has its canvas
#endif
  auto set = [](const char *v) { return getenv(v) && *getenv(v); };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return;
  fprintf(stderr,
          "mox: no display (DISPLAY is not set): run headless with SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
          "(and MOX_FRAMES=N to end after N frames), or choose SDL's console driver in SDL_VIDEODRIVER\n");
  exit(26);
}

void *checked_calloc(size_t n) {
  void *p = calloc(n ? n : 1, 1);
  if (!p) fatal_error(1);
  return p;
}

}  // namespace

void start_up() {
  // 1. header values (the block pointers are the gw:: word indices)
  vm_record_public_len = vm_mem[hdr::iloc_pub_len];
  vm_next_private_local = vm_record_public_len;
  // 2. frame buffer and background buffer
  alloc_screen_buffers();
  // 3. the game's memory blocks
  init_memory_blocks();
  // 4. transparency tables and squared differences
  free(gfx_ghost_tables);
  gfx_ghost_tables = static_cast<uint8_t *>(checked_calloc(66048));
  gfx_ghost = gfx_ghost_tables + 512;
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
  init_random(random_seed());
  // 11. video modes and the display
  list_video_modes();
  open_display();
  // 12. palette
  init_palette();
  // 13. directory listing
  vm_mem[gw::dirinfo] = 0;
  memset(vm_memb + int64_t(gw::dirinfo + 1) * 4, 0, 4100);
  // 14. mouse block: centre, depth -512, size 100, word 13 = 2, applied
  init_mouse();
  // 15. scroll, mode-7 and m8 blocks
  for (int i = 0; i < 10; i++) {
    game_word *s = vm_mem + gw::scroll + scroll_word::count * i;
    s[scroll_word::z] = 512;
    s[scroll_word::ratio] = 200;
    s[scroll_word::region1] = s[scroll_word::region2] = -1;
    game_word *m7 = vm_mem + gw::m7 + m7_word::count * i;
    m7[m7_word::z] = 256;
    m7[m7_word::height] = 32;
    m7[m7_word::distance] = 64;
    m7[m7_word::focus] = 256;
    vm_mem[gw::m8 + m8_block_words * i] = 256;
  }
  // 16. frame clock
  eng_frame_length = eng_next_frame_due = 100.0 / 24;
  eng_requested_fps = 24;
  vm_clock_now = eng_last_frame_clock = 0;
  read_clock();
  vm_clock_now = 0;
  eng_max_skipped_frames = eng_skipped_in_a_row = eng_skip_this_frame = 0;
  in_joy_timeout = 0;
  vm_ignored_error_count = 0;
  // 17. sine tables
  init_sin_tables();
  // 18. default palette
  init_default_palette();
  // 19. packfile
  res_packfile[0] = 0;
  gfx_forced_palette = 0;
  res_packfile_entries = 0;
  find_packfile();
  // 20. dirty spans
  clear_dirty_spans();
  // 21. exports
  register_exports();
  // 22. screen saver
  eng_ss_time = 3000;
  eng_ss_status = 1;
  eng_ss_time_counter = 0;
  gfx_palette_resend = 0;
  // 23, 25. open files, directory search
  init_files();
  // 24. automatic plug-ins
  plug_registrar = CNT_export;
  LookForAutoLoadDlls();
  plug_registrar = CMP_export;
  // 25. sound and CD
  init_sound();
  // 26. the layers below wired to the engine (no game code has run yet)
  wire_layers();
}

void shut_down(bool closing_fade) {
  unload_plugins_and_hooks();
  if (closing_fade) {
    fade_out_for_exit();
    while (fade_step_pending()) {
      fade_step();
      set_dac();
    }
  }
  run_shutdown_steps();
  sound_end();
}

void end_game_if_quit_asked() {
  if (!quit_request_waiting()) return;
  // The game never reached `frame`: it ends here as the frame loop ends it.
  if (vm_fatal_hook) vm_fatal_hook();
  shut_down(true);
  mox_quit();
}

void run_game_loop() {
  eng_unpaced = env_number("MOX_UNPACED") != 0;
  vm_use_switch_dispatch = env_number("MOX_SWITCH") != 0;
  eng_frames_limit = env_number("MOX_FRAMES");
  if (const char *script_file = getenv("MOX_INPUT"); script_file && *script_file) load_input_script(script_file);
  start_up();
#ifdef __EMSCRIPTEN__
  run_frames_in_browser();
#endif
  while (vm_process_count) {
    if ((in_key_held[game::key_esc] && in_key_held[game::key_lctrl]) || in_alt_x) break;
    run_frame();
    if (eng_frames_limit > 0 && eng_frames_run >= eng_frames_limit) break;
  }
  shut_down(true);
}

// exit(text, code): ends the program with the game's exit status
void builtin_exit() {
  BUILTIN_ARGUMENTS(exit);
  int txt = args[1], code = args[2];
  shut_down(false);
  if (valid_word(txt)) printf("%s\n", string_at(txt));
  else printf("\n");
  if (vm_start_directory[0] && chdir(vm_start_directory) != 0) {
  }
  mox_exit(code);
}

int mox_main(int argc, char **argv) {
  vm_self_exe = mox_self_exe(argc > 0 ? argv[0] : nullptr);
  // A self-contained game: the program file ends with a trailer.
  image_format::trailer tail{};
  long self_size = 0;
  bool trailer = false;
  if (FILE *f = fopen(vm_self_exe, "rb")) {
    file_ptr guard(f, fclose);
    uint8_t t[image_format::trailer_bytes];
    const long n = long(sizeof t);
    trailer = fseek(f, 0, SEEK_END) == 0 && (self_size = ftell(f)) >= n && fseek(f, -n, SEEK_END) == 0 &&
              fread(t, 1, sizeof t, f) == sizeof t && image_format::read_trailer(t, uint64_t(self_size), &tail);
  }

  // --help and --version, alone and with no game appended; everything else
  // is the game's.
  if (!trailer && argc == 2 && strcmp(argv[1], "--help") == 0) {
    print_usage();
    exit(0);
  }
  if (!trailer && argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("mox %s\n", MOX_VERSION);
    exit(0);
  }
  remove("DEBUGSRC.TXT");
  if (!getcwd(vm_start_directory, sizeof vm_start_directory)) vm_start_directory[0] = 0;

  const char *game_file;
  long start = 0;
  if (!trailer && argc < 2) {
    printf("MOX run-time: runs a compiled game image. Usage: mox GAME [arguments]\n");
    printf("Error: Needs a MOX executable to load.\n");
    mox_quit();
  }
  eng_frame_length = eng_next_frame_due = 100.0 / 24;
  eng_max_skipped_frames = 0;
  gfx_screen_width = 320;
  gfx_screen_height = 200;
  if (trailer) {
    game_file = vm_self_exe;
    start = long(image_format::image_offset(tail, uint64_t(self_size)));
    if (argc == 1 && chdir("resources") != 0) {
    }
  } else {
    game_file = argv[1];
  }

  FILE *gf = fopen(game_file, "rb");
  if (!gf) {
    int error = errno;
    printf("Error: Needs a MOX executable to load!\n");
    fflush(stdout);
    explain_unreadable(game_file, error);
    mox_quit();
  }
  file_ptr game(gf, fclose);

  // The message table ends where the appended game begins, or at the end of
  // the program file when nothing is appended.
  load_messages_at(vm_self_exe, trailer ? start : -1);

  if (trailer && tail.archive_bytes != 0) {
    vm_archive_offset = start + long(tail.image_bytes);
    snprintf(vm_archive_program, sizeof vm_archive_program, "%s", vm_self_exe);
  }

  std::vector<uint8_t> image;
  if (!read_from(gf, start, image)) {
    printf("Error: Needs a MOX executable to load!\n");
    mox_quit();
  }
  game.reset();
  switch (mox_load_image(image.data(), image.size())) {
    case loaded: break;
    case refused_quietly: mox_quit();
    case refused_version_1: printf("Cannot load MOX1 exe (yet!)\n"); mox_quit();
    case refused_unknown_kind:
      printf("Unknown mox code, aborting\n");
      fflush(stdout);
      if (!trailer) explain_not_an_image(game_file, image);
      mox_quit();
    case refused_short: printf("Error: Needs a MOX executable to load!\n"); mox_quit();
    case refused_bad_header: printf("Error: Needs a MOX executable to load.\n"); mox_quit();
    default: fatal_error(1);
  }
  image.clear();
  image.shrink_to_fit();
  load_source_map(game_file);

  mox_set_args(argc - 1, argv + 1);
  if (uint32_t(vm_mem[hdr::image_flags]) > 1) {
    printf("Error: Needs a MOX executable to load.\n");
    mox_quit();
  }
  // SDL starts once the game is loaded, so a failed start needs no display.
  refuse_without_display();
  platform_init();
  keyboard_init();
  joy_init();
  run_game_loop();
  mox_quit();
}
