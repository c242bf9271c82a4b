// Graphic store and packfile state. The store itself is not built yet.
#include "resources/resources.h"

char packfile[256] = "";
packdir_entry *packdir = nullptr;
int npackfiles = 0;
int forced_palette = 0;

void init_graphic_store() {}  // not built yet
