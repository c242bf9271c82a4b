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

mox_export_entry *pool = nullptr;
const char *dll_error = "No error";
com_export_fn COM_export = CNT_export;
mox_fn ExternDirs[max_extern_dirs];
int nExt = 0;
void *pe[max_dlls];
int nDLL = 0;

extern "C" {

void *MOX_import(const char *name) {
  if (dll_error || !name) return nullptr;
  for (mox_export_entry *e = pool; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e->value;
  return nullptr;
}

mox_export_entry *MOX_export(const char *name, void *value) {
  for (mox_export_entry *e = pool; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  auto *e = static_cast<mox_export_entry *>(malloc(sizeof(mox_export_entry)));
  if (!e) return nullptr;
  e->next = pool;
  e->name = name;
  e->value = value;
  pool = e;
  return e;
}

void MOX_RemoveExport(const char *name) {
  for (mox_export_entry *e = pool; e; e = e->next) {
    if (strcmp(e->name, name) == 0) {
      mox_export_entry *head = pool;
      e->name = head->name;
      e->value = head->value;
      pool = head->next;
      free(head);
      return;
    }
  }
}

void CNT_export(const char *, void *, int) {}

void CMP_export(const char *name, void *fn, int nparams) {
  // Registrations past the table are refused.
  if (nExt >= max_extern_dirs) return;
  printf("%s[%d] %x %d \n", name, nExt, unsigned(reinterpret_cast<uintptr_t>(fn)), nparams);
  ExternDirs[nExt++] = reinterpret_cast<mox_fn>(fn);
}

}  // extern "C"

void register_exports() {
  MOX_export("mox_fopen", reinterpret_cast<void *>(&fopen));
  MOX_export("mox_fclose", reinterpret_cast<void *>(&fclose));
  MOX_export("mox_malloc", reinterpret_cast<void *>(&malloc));
  MOX_export("mox_free", reinterpret_cast<void *>(&free));
  MOX_export("mox_rand", reinterpret_cast<void *>(&_random));
  MOX_export("mox_text_out", reinterpret_cast<void *>(&text_out));
  MOX_export("stack", pila);
  MOX_export("sp", &sp);
  MOX_export("wide", &vga_an);
  MOX_export("height", &vga_al);
  MOX_export("buffer", &copia);
  MOX_export("background", &copia2);
  MOX_export("ss_time", &ss_time);
  MOX_export("ss_status", &ss_status);
  MOX_export("ss_exit", &ss_exit);
  MOX_export("process_size", &iloc_len);
  MOX_export("id_offset", &id);
  MOX_export("id_init_offset", &id_init);
  MOX_export("id_start_offset", &id_start);
  MOX_export("id_end_offset", &id_end);
  MOX_export("set_palette", &activar_paleta);
  MOX_export("ghost", &ghost);
  MOX_export("region", region);
  MOX_export("mem", mem);
  MOX_export("palette", paleta);
  MOX_export("active_palette", dac);
  MOX_export("key", kbdFLAGS);
}

// Not built yet: plug-ins are neither searched for nor loaded; a load
// attempt by the game fails and is ignored.
void *MOX_LoadDll(char *) { return nullptr; }
void MOX_UnLoadDll(void *) {}
void LookForAutoLoadDlls() { nDLL = 0; }
void unload_all_dlls() {
  while (nDLL > 0) MOX_UnLoadDll(pe[--nDLL]);
}
