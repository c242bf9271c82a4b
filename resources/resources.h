// Resources: the graphic store, FPG/MAP/PCX/palette files, file lookup,
// packfiles and the zip archive of game data.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- file lookup ----
extern char full[145];  // path that opened last ("" when nothing did); shared with the file built-ins
// Open a resource for reading, trying the name, the extension directory,
// the bare name, letter cases and the zip archive in turn. Backslashes in
// `name` become '/' in place. Null when nothing opens.
FILE *mox_open_file(char *name);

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
// Delete `name` from the packfile, in memory and on disk (the game is about
// to write a file of that name).
void packfile_del(const char *name);
extern int forced_palette;       // 1 while a forced palette is active

// ---- graphic store ----
void init_graphic_store();  // clear the 64 file slots, give slot 0 its table (init step 7)
