// TEMPORARY: stand-ins for the resource file lookup until the resources
// subsystem provides it. Plain fopen, no packfile. Remove this file when
// mox_open_file and packfile_del land.
#include <cstdio>
#include <cstring>

#include "resources/resources.h"

char full[145] = "";

FILE *mox_open_file(char *name) {
  for (char *c = name; *c; c++)
    if (*c == '\\') *c = '/';
  FILE *f = *name ? std::fopen(name, "rb") : nullptr;
  std::snprintf(full, sizeof full, "%s", f ? name : "");
  return f;
}

void packfile_del(const char *) {}
