// The named export table shared with plug-ins, the run-time's own exports,
// and the registration of numbered plug-in functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "plugins/dll.h"
#include "runtime/mox.h"

// Head of a singly linked list of exports, newest first; entries are malloc'd by MOX_export and
// freed only by MOX_RemoveExport.
mox_export_entry *export_table = nullptr;
const char *plugin_error = "No error";
// Starts as CNT_export, so registrations handed to plug-ins are dropped until this is set to
// CMP_export.
com_export_fn plugin_registrar = CNT_export;
mox_fn plugin_functions[max_extern_dirs];
int plugin_function_count = 0;
void *plugin_handles[max_dlls];
int plugin_count = 0;

extern "C" {

void *MOX_import(const char *name) {
  // plugin_error starts as "No error", which is non-null, so every lookup returns null until it is
  // cleared to null.
  if (plugin_error || !name) return nullptr;
  for (mox_export_entry *e = export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e->value;
  return nullptr;
}

// A name already present keeps its first value: the existing entry is returned and `value` is
// ignored.
mox_export_entry *MOX_export(const char *name, void *value) {
  for (mox_export_entry *e = export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  // A failed allocation returns null and leaves the table unchanged.
  auto *e = static_cast<mox_export_entry *>(malloc(sizeof(mox_export_entry)));
  if (!e) return nullptr;
  e->next = export_table;
  e->name = name;
  e->value = value;
  export_table = e;
  return e;
}

void MOX_RemoveExport(const char *name) {
  for (mox_export_entry *e = export_table; e; e = e->next) {
    if (strcmp(e->name, name) == 0) {
      mox_export_entry *head = export_table;
      // The matched entry takes over the head's name and value, then the head is unlinked and
      // freed, so only one node ever leaves the list.
      e->name = head->name;
      e->value = head->value;
      export_table = head->next;
      free(head);
      return;
    }
  }
}

void CNT_export(const char *, void *, int) {}

void CMP_export(const char *name, void *fn, int nparams) {
  // Registrations past the table are refused.
  if (plugin_function_count >= max_extern_dirs) return;
  // Entries are numbered in arrival order: the first registration gets index 0, the next 1, and so
  // on.
  printf("%s[%d] %x %d \n", name, plugin_function_count, unsigned(reinterpret_cast<uintptr_t>(fn)), nparams);
  plugin_functions[plugin_function_count++] = reinterpret_cast<mox_fn>(fn);
}

}  // extern "C"

void register_exports() {
  // Every export shares the run-time's own objects, so a plug-in writing through these pointers
  // changes live state.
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

// Not built yet: plug-ins are neither searched for nor loaded; a load
// attempt by the game fails and is ignored.
void *MOX_LoadDll(char *) { return nullptr; }
void MOX_UnLoadDll(void *) {}
// With the count reset to zero here, unload_all_plugins below finds nothing to unload.
void LookForAutoLoadDlls() { plugin_count = 0; }
// Handles are popped from the end, so the last plug-in loaded is the first unloaded.
void unload_all_plugins() {
  while (plugin_count > 0) MOX_UnLoadDll(plugin_handles[--plugin_count]);
}
