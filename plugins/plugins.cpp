// The named export table shared with plug-ins, the registration of numbered
// plug-in functions, and plug-in loading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/plugins.h"
#include "core/core.h"

mox_export_entry *export_table = nullptr;
const char *plugin_error = "No error";
com_export_fn plugin_registrar = CNT_export;
void *plugin_handles[max_dlls];
int plugin_count = 0;

extern "C" {

void *MOX_import(const char *name) {
  if (plugin_error || !name) return nullptr;
  for (mox_export_entry *e = export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e->value;
  return nullptr;
}

mox_export_entry *MOX_export(const char *name, void *value) {
  for (mox_export_entry *e = export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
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
  if (plugin_function_count >= max_plugin_functions) return;
  diagnostic("%s[%d] %x %d \n", name, plugin_function_count, unsigned(reinterpret_cast<uintptr_t>(fn)), nparams);
  plugin_functions[plugin_function_count++] = reinterpret_cast<mox_fn>(fn);
}

}  // extern "C"


// Not built yet: plug-ins are neither searched for nor loaded; a load
// attempt by the game fails and is ignored.
void *MOX_LoadDll(char *) { return nullptr; }
void MOX_UnLoadDll(void *) {}
void LookForAutoLoadDlls() { plugin_count = 0; }
void load_plugin_and_keep(const char *name) {
  std::string copy = name;
  void *h = MOX_LoadDll(copy.data());
  if (h && plugin_count < max_dlls) plugin_handles[plugin_count++] = h;
}

void unload_all_plugins() {
  while (plugin_count > 0) MOX_UnLoadDll(plugin_handles[--plugin_count]);
}
