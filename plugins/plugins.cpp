// The named export table shared with plug-ins, the registration of numbered
// plug-in functions, and plug-in loading.
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/plugins.h"
#include "core/core.h"

mox_export_entry *plug_export_table = nullptr;
extern "C" {
const char *dll_error = "No error";
}
com_export_fn plug_registrar = CNT_export;
void *plug_handles[max_dlls];
int plug_count = 0;

extern "C" {

void *MOX_import(const char *name) {
  if (plug_error || !name) return nullptr;
  for (mox_export_entry *e = plug_export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e->value;
  return nullptr;
}

mox_export_entry *MOX_export(const char *name, void *value) {
  for (mox_export_entry *e = plug_export_table; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  auto *e = static_cast<mox_export_entry *>(malloc(sizeof(mox_export_entry)));
  if (!e) return nullptr;
  e->next = plug_export_table;
  e->name = name;
  e->value = value;
  plug_export_table = e;
  return e;
}

void MOX_RemoveExport(const char *name) {
  for (mox_export_entry *e = plug_export_table; e; e = e->next) {
    if (strcmp(e->name, name) == 0) {
      mox_export_entry *head = plug_export_table;
      e->name = head->name;
      e->value = head->value;
      plug_export_table = head->next;
      free(head);
      return;
    }
  }
}

void CNT_export(const char *, void *, int) {}

void CMP_export(const char *name, void *fn, int nparams) {
  // A registration past the table fails the load that makes it.
  if (vm_plugin_function_count >= max_plugin_functions) {
    diagnostic("Too many plug-in functions\n");
    plug_error = "Too many plug-in functions";
    return;
  }
  diagnostic("%s[%d] %x %d \n", name, vm_plugin_function_count, unsigned(reinterpret_cast<uintptr_t>(fn)), nparams);
  vm_plugin_functions[vm_plugin_function_count++] = reinterpret_cast<mox_fn>(fn);
}

}  // extern "C"

namespace {

using main_entry = void (*)(void *(*import_fn)(const char *), mox_export_entry *(*export_fn)(const char *, void *));
using library_entry = void (*)(com_export_fn registrar);
using end_entry = void (*)(void *(*import_fn)(const char *), void (*remove_fn)(const char *));

// The first of the entry point's three spellings the library has.
void *find_entry(void *handle, const char *base) {
  const std::string plain = base;
  for (const std::string &symbol : {plain, "_" + plain, "W?" + plain})
    if (void *entry = dlsym(handle, symbol.c_str())) return entry;
  return nullptr;
}

// Close a library that does not stay: the export entries published since
// `newest_before` and the numbered functions registered from
// `first_function` on point into it, so they go first.
void close_library(void *handle, mox_export_entry *newest_before, int first_function) {
  while (plug_export_table && plug_export_table != newest_before) {
    mox_export_entry *head = plug_export_table;
    plug_export_table = head->next;
    free(head);
  }
  for (int n = first_function; n < vm_plugin_function_count; n++) vm_plugin_functions[n] = nullptr;
  dlclose(handle);
}

// Open a plug-in and run its main and library entries. When it stays, its
// handle; otherwise null with the library closed. *newest_before is the
// table's newest entry before the load (what the plug-in added sits above).
void *open_plugin(char *name, mox_export_entry **newest_before) {
  for (char *c = name; *c; c++)
    if (*c == '\\') *c = '/';
  plug_error = nullptr;
  char path[256];
  if (strlen(name) > sizeof path - 3) {
    diagnostic("Plug-in name too long [%s]\n", name);
    return nullptr;
  }
  snprintf(path, sizeof path, "./%s", name);
  diagnostic("Loading dll [%s]\n", path);
  void *handle = dlopen(path, RTLD_LAZY);
  if (!handle) {
#ifdef __EMSCRIPTEN__
    // A web page loads no shared objects: said plainly (the page shows it).
    printf("load_plugin %s: plug-ins are not available in the browser\n", name);
#endif
    diagnostic("Not found\n");
    return nullptr;
  }
  *newest_before = plug_export_table;
  const int first_function = vm_plugin_function_count;
  auto entry_main = reinterpret_cast<main_entry>(find_entry(handle, "moxmain"));
  if (!entry_main) {
    dlclose(handle);
    diagnostic("Couldn't find MOX entrypoint\n");
    plug_error = "Couldn't find MOX entrypoint";
    return nullptr;
  }
  entry_main(MOX_import, MOX_export);
  if (plug_error) {
    close_library(handle, *newest_before, first_function);
    return nullptr;
  }
  auto entry_library = reinterpret_cast<library_entry>(find_entry(handle, "moxlibrary"));
  if (!entry_library) {
    close_library(handle, *newest_before, first_function);
    diagnostic("Couldn't find MOX moxlibrary\n");
    plug_error = "Couldn't find MOX moxlibrary";
    return nullptr;
  }
  entry_library(plug_registrar);
  if (plug_error) {
    close_library(handle, *newest_before, first_function);
    return nullptr;
  }
  return handle;
}

bool lower_case_so(const struct dirent *entry) {
  std::string lower = entry->d_name;
  for (char &c : lower) c = char(tolower(static_cast<unsigned char>(c)));
  return fnmatch("*.so", lower.c_str(), 0) == 0;
}

int select_plugin_file(const struct dirent *entry) { return lower_case_so(entry) ? 1 : 0; }

}  // namespace

void *MOX_LoadDll(char *name) {
  mox_export_entry *newest_before = nullptr;
  return open_plugin(name, &newest_before);
}

void MOX_UnLoadDll(void *handle) {
  if (!handle) return;
  if (auto entry_end = reinterpret_cast<end_entry>(find_entry(handle, "moxend")))
    entry_end(MOX_import, MOX_RemoveExport);
  dlclose(handle);
}

void LookForAutoLoadDlls() {
  plug_count = 0;
  struct dirent **names = nullptr;
  const int found = scandir(".", &names, select_plugin_file, alphasort);
  for (int i = 0; i < found; i++) {
    if (plug_count >= max_dlls) {
      diagnostic("Too many plug-ins [%s]\n", names[i]->d_name);
    } else {
      mox_export_entry *newest_before = nullptr;
      const int first_function = vm_plugin_function_count;
      if (void *handle = open_plugin(names[i]->d_name, &newest_before)) {
        if (MOX_import("Autoload"))
          plug_handles[plug_count++] = handle;
        else
          close_library(handle, newest_before, first_function);
      }
    }
    free(names[i]);
  }
  free(names);
}

void load_plugin_and_keep(const char *name) {
  if (plug_count >= max_dlls) {
    diagnostic("Too many plug-ins [%s]\n", name);
    return;
  }
  // The name is changed in place (backslashes become slashes), in the game's string too.
  char *in_place = const_cast<char *>(name);
  if (void *handle = MOX_LoadDll(in_place)) plug_handles[plug_count++] = handle;
}

void unload_all_plugins() {
  while (plug_count > 0) MOX_UnLoadDll(plug_handles[--plug_count]);
}
