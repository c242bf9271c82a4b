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
  if (!p) exer(1);
  return p;
}

}  // namespace

void inicializacion() {
  // 1. header values (the block pointers are the gw:: word indices)
  iloc_pub_len = mem[hdr::iloc_pub_len];
  inicio_privadas = iloc_pub_len;
  // 2. frame buffer and background buffer
  alloc_screen_buffers();
  // 3. the game's memory blocks
  init_memory_blocks();
  // 4. transparency tables and squared differences
  free(ghost_block);
  ghost_block = static_cast<uint8_t *>(checked_calloc(66048));
  ghost = ghost_block + 512;
  crea_cuad();
  // 5. root and main process
  crea_proceso_raiz();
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
  detectar_vesa();
  svmode();
  // 12. palette
  init_paleta();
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
  ireloj = freloj = 100.0 / 24;
  dfps = 24;
  reloj = ultimo_reloj = 0;
  get_reloj();
  reloj = 0;
  max_saltos = volcados_saltados = saltar_volcado = 0;
  joy_timeout = 0;
  nomitidos = 0;
  // 17. sine tables
  init_sin_tables();
  // 18. default palette
  init_system_dac();
  // 19. packfile
  packfile[0] = 0;
  forced_palette = 0;
  npackfiles = 0;
  busca_packfile();
  // 20. dirty spans
  init_volcado();
  // 21. exports
  register_exports();
  // 22. screen saver
  ss_time = 3000;
  ss_status = 1;
  ss_time_counter = 0;
  activar_paleta = 0;
  // 23, 25. open files, directory search
  init_files();
  // 24. automatic plug-ins
  COM_export = CNT_export;
  LookForAutoLoadDlls();
  COM_export = CMP_export;
  // 25. sound and CD
  init_sound();
}

void finalizacion() {
  unload_all_dlls();
  fade_out_for_exit();
  while (fade_step_pending()) {
    set_paleta();
    set_dac();
  }
  rvmode();
  kbdReset();
}

void interprete() {
  unpaced = env_number("MOX_UNPACED") != 0;
  dispatch_switch = env_number("MOX_SWITCH") != 0;
  frames_limit = env_number("MOX_FRAMES");
  inicializacion();
  while (procesos) {
    if ((kbdFLAGS[1] && kbdFLAGS[29]) || alt_x) break;
    mainloop();
    if (frames_limit > 0 && frames_run >= frames_limit) break;
  }
  finalizacion();
}
