// Placeholder for the save-file routine that the image writers call, defined
// weak so that the real one (builtins/) takes its place as soon as it is
// linked in. Delete this file once it is on main.
#include <cstdio>

#include "builtins/builtins.h"
#include "resources/resources.h"

#define MOX_WEAK __attribute__((weak))

MOX_WEAK FILE *open_save_file(char *name) {
  packfile_del(name);
  return std::fopen(name, "wb");
}
