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

// Set to 1 by frame_end at the first frame end, just before look_up_hooks, so the hook points are
// filled once per run.
int eng_hooks_looked_up = 0;

// Each export gives plug-ins a name and an address: routines as function pointers, variables by
// address so a plug-in reads and writes the live value. The array names ("stack", "region", "mem",
// "palette", "active_palette", "key") pass the address of the first element.
void register_exports() {
  MOX_export("mox_fopen", reinterpret_cast<void *>(&fopen));
  MOX_export("mox_fclose", reinterpret_cast<void *>(&fclose));
  MOX_export("mox_malloc", reinterpret_cast<void *>(&malloc));
  MOX_export("mox_free", reinterpret_cast<void *>(&free));
  MOX_export("mox_rand", reinterpret_cast<void *>(&random_between));
  MOX_export("mox_text_out", reinterpret_cast<void *>(&text_out));
  MOX_export("stack", vm_eval_stack);
  MOX_export("sp", &vm_sp);
  MOX_export("wide", &gfx_screen_width);
  MOX_export("height", &gfx_screen_height);
  // The address of the pointer variable, not the pixels: a plug-in dereferences it to reach
  // whichever frame buffer is current.
  MOX_export("buffer", &gfx_frame_buffer);
  MOX_export("background", &gfx_background_buffer);
  MOX_export("ss_time", &eng_ss_time);
  MOX_export("ss_status", &eng_ss_status);
  MOX_export("ss_exit", &eng_ss_exit);
  MOX_export("process_size", &vm_record_len);
  MOX_export("id_offset", &vm_id);
  MOX_export("id_init_offset", &vm_root_id);
  MOX_export("id_start_offset", &vm_main_id);
  MOX_export("id_end_offset", &vm_last_id);
  MOX_export("set_palette", &gfx_palette_resend);
  MOX_export("ghost", &gfx_ghost);
  MOX_export("region", gfx_region);
  MOX_export("mem", vm_mem);
  MOX_export("palette", gfx_game_palette);
  MOX_export("active_palette", gfx_shown_palette);
  MOX_export("key", in_key_held);
}

namespace {

// Every hook point with its name: `found` sets it from the export table,
// otherwise it is cleared.
template <class T>
void set_hook(T &hook, const char *name, bool found) {
  // T is the hook's own pointer type, so the void pointer from the export table is cast to the
  // signature the caller expects.
  hook = found ? reinterpret_cast<T>(MOX_import(name)) : nullptr;
}

// One list serves both filling and clearing, so a hook point added here is set at the first frame
// end and cleared at unload.
void set_all_hooks(bool found) {
  set_hook(gfx_set_video_mode, "set_video_mode", found);
  set_hook(gfx_process_palette, "process_palette", found);
  set_hook(gfx_process_active_palette, "process_active_palette", found);
  set_hook(snd_process_sound, "process_sound", found);
  set_hook(res_process_fpg, "process_fpg", found);
  set_hook(res_process_map, "process_map", found);
  set_hook(gfx_process_fnt, "process_fnt", found);
  set_hook(gfx_background_to_buffer, "background_to_buffer", found);
  set_hook(eng_buffer_to_video, "buffer_to_video", found);
  set_hook(gfx_post_process_scroll, "post_process_scroll", found);
  set_hook(gfx_post_process_m7, "post_process_m7", found);
  set_hook(gfx_post_process_buffer, "post_process_buffer", found);
  set_hook(gfx_pre_process_buffer, "pre_process_buffer", found);
  set_hook(vm_post_process, "post_process", found);
  set_hook(gfx_sprite_draw_hook, "put_sprite", found);
  set_hook(eng_ss_init, "ss_init", found);
  set_hook(eng_ss_frame, "ss_frame", found);
  set_hook(eng_ss_end, "ss_end", found);
}

}  // namespace

void look_up_hooks() { set_all_hooks(true); }

void unload_plugins_and_hooks() {
  unload_all_plugins();
  // Null hook points are skipped by the frame loop's checks (for example eng_ss_init,
  // eng_buffer_to_video), so it falls back to its own steps.
  set_all_hooks(false);
}
