// Resources: the graphic store, FPG/MAP/PCX/palette files, file lookup,
// packfiles and the zip archive of game data.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- packfile ----
struct packdir_entry {
  char name[16];     // member name
  int32_t offset;    // byte offset inside the packfile
  int32_t len1;      // stored length
  int32_t len2;      // length once inflated
};
static_assert(sizeof(packdir_entry) == 28);
extern char packfile[256];       // name of the game's packfile, "" none
extern packdir_entry *packdir;   // its directory
extern int npackfiles;           // entries in packdir
extern int forced_palette;       // 1 while a forced palette is active

// ---- graphic store ----
void init_graphic_store();  // clear the 64 file slots, give slot 0 its table (init step 7)
