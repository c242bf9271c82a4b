// Plug-ins: the named export table, plug-in loading and numbered functions.
// Everything a plug-in sees crosses a C boundary.
#pragma once

extern "C" {
struct mox_export_entry {
  mox_export_entry *next;  // older entry
  const char *name;        // not copied: owned by the exporter
  void *value;
};
using mox_fn = void (*)();                                  // a numbered plug-in function
using com_export_fn = void (*)(const char *name, void *fn, int nparams);  // registration
void *MOX_import(const char *name);                        // value of a name, or null
mox_export_entry *MOX_export(const char *name, void *value);  // publish; the first value stays
void MOX_RemoveExport(const char *name);                   // drop one name
void CNT_export(const char *name, void *fn, int nparams);  // registration ignored (start-up search)
void CMP_export(const char *name, void *fn, int nparams);  // registration numbered into plugin_functions
}

extern mox_export_entry *export_table;   // the export table, newest first
extern const char *plugin_error;    // "No error" at start; null during a good load
extern com_export_fn plugin_registrar; // registration function handed to plug-ins
constexpr int max_extern_dirs = 1024;
extern mox_fn plugin_functions[max_extern_dirs];  // plug-in functions by number
extern int plugin_function_count;                 // registered functions so far
constexpr int max_dlls = 128;
extern void *plugin_handles[max_dlls];       // plug-in handles kept loaded
extern int plugin_count;                 // their count

void register_exports();         // the 27 exports of start-up, in order
void *MOX_LoadDll(char *name);   // load a plug-in; handle or null
void MOX_UnLoadDll(void *handle);// end and close a plug-in
void LookForAutoLoadDlls();      // the start-up search for *.so
void unload_all_plugins();          // unload the kept plug-ins, last first
