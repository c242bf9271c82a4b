// Plug-ins: the named export table, plug-in loading and the registration of
// numbered functions (their table is the core's). Everything a plug-in sees
// crosses a C boundary. Depends on the core only: what the run-time exports
// and which hooks it looks up is the engine's business (engine/exports.cpp).
#pragma once

#include "core/core.h"

extern "C" {
struct mox_export_entry {
  mox_export_entry *next;  // older entry
  const char *name;        // not copied: owned by the exporter
  void *value;
};
using com_export_fn = void (*)(const char *name, void *fn, int nparams);  // registration
void *MOX_import(const char *name);                        // value of a name, or null
mox_export_entry *MOX_export(const char *name, void *value);  // publish; the first value stays
void MOX_RemoveExport(const char *name);                   // drop one name
void CNT_export(const char *name, void *fn, int nparams);  // registration ignored (start-up search)
void CMP_export(const char *name, void *fn, int nparams);  // registration numbered into vm_plugin_functions
}

extern mox_export_entry *plug_export_table;  // the export table, newest first
// The load error: "No error" at start, null during a good load, the failure
// message after a missing entry point. A plug-in may set it from its entry
// points to refuse to load: the program exports this one symbol to them.
extern "C" const char *dll_error;
inline const char *&plug_error = dll_error;  // the same, by its plain name
extern com_export_fn plug_registrar; // registration function handed to plug-ins
constexpr int max_dlls = 128;
extern void *plug_handles[max_dlls];       // plug-in handles kept loaded
extern int plug_count;                 // their count

void *MOX_LoadDll(char *name);   // load a plug-in; handle or null
void MOX_UnLoadDll(void *handle);// end and close a plug-in
void LookForAutoLoadDlls();      // the start-up search for *.so
void load_plugin_and_keep(const char *name);  // the load_plugin operation: load, keep the handle
void unload_all_plugins();       // unload the kept plug-ins, last first
