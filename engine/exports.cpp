// What plug-ins see of the run-time: the named exports of start-up, and the
// hook points looked up in the export table once, at the first frame end.
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "core/core.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "plugins/plugins.h"
#include "resources/resources.h"
#include "sound/sound.h"

int hooks_looked_up = 0;

void register_exports() {
  MOX_export("mox_fopen", reinterpret_cast<void *>(&fopen));
  MOX_export("mox_fclose", reinterpret_cast<void *>(&fclose));
  MOX_export("mox_malloc", reinterpret_cast<void *>(&malloc));
  MOX_export("mox_free", reinterpret_cast<void *>(&free));
  MOX_export("mox_rand", reinterpret_cast<void *>(&random_between));
  MOX_export("mox_text_out", reinterpret_cast<void *>(&text_out));
  MOX_export("stack", eval_stack);
  MOX_export("sp", &sp);
  MOX_export("wide", &screen_width);
  MOX_export("height", &screen_height);
  MOX_export("buffer", &frame_buffer);
  MOX_export("background", &background_buffer);
  MOX_export("ss_time", &ss_time);
  MOX_export("ss_status", &ss_status);
  MOX_export("ss_exit", &ss_exit);
  MOX_export("process_size", &record_len);
  MOX_export("id_offset", &id);
  MOX_export("id_init_offset", &root_id);
  MOX_export("id_start_offset", &main_id);
  MOX_export("id_end_offset", &last_id);
  MOX_export("set_palette", &palette_resend);
  MOX_export("ghost", &ghost);
  MOX_export("region", region);
  MOX_export("mem", mem);
  MOX_export("palette", game_palette);
  MOX_export("active_palette", shown_palette);
  MOX_export("key", key_held);
}

namespace {

// Every hook point with its name: `found` sets it from the export table,
// otherwise it is cleared.
template <class T>
void set_hook(T &hook, const char *name, bool found) {
  hook = found ? reinterpret_cast<T>(MOX_import(name)) : nullptr;
}

void set_all_hooks(bool found) {
  set_hook(set_video_mode, "set_video_mode", found);
  set_hook(process_palette, "process_palette", found);
  set_hook(process_active_palette, "process_active_palette", found);
  set_hook(process_sound, "process_sound", found);
  set_hook(process_fpg, "process_fpg", found);
  set_hook(process_map, "process_map", found);
  set_hook(process_fnt, "process_fnt", found);
  set_hook(background_to_buffer, "background_to_buffer", found);
  set_hook(buffer_to_video, "buffer_to_video", found);
  set_hook(post_process_scroll, "post_process_scroll", found);
  set_hook(post_process_m7, "post_process_m7", found);
  set_hook(post_process_buffer, "post_process_buffer", found);
  set_hook(pre_process_buffer, "pre_process_buffer", found);
  set_hook(post_process, "post_process", found);
  set_hook(sprite_draw_hook, "put_sprite", found);
  set_hook(ss_init, "ss_init", found);
  set_hook(ss_frame, "ss_frame", found);
  set_hook(ss_end, "ss_end", found);
}

}  // namespace

void look_up_hooks() { set_all_hooks(true); }

void unload_plugins_and_hooks() {
  unload_all_plugins();
  set_all_hooks(false);
}
