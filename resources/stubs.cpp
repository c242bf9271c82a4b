// Graphic store and packfile state. The store itself is not built yet.
#include "resources/resources.h"
#include "runtime/mox.h"

char packfile[256] = "";
packdir_entry *packdir = nullptr;
int npackfiles = 0;
int forced_palette = 0;

void init_graphic_store() {}  // not built yet

// Not built yet: no packfile is looked for.
uint32_t game_identity(const int32_t *) { return 0; }
void busca_packfile() {}
