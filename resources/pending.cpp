// Built-ins of this subsystem that are not built yet. Each entry makes the
// routine stop the game with a clear "not available" line; an entry is
// removed when its routine is written.
#include "runtime/mox.h"
#include "runtime/builtin_table.h"

#define MOX_PENDING(routine) \
  void bif::routine() { builtin_not_available(); }

// graphic store
MOX_PENDING(load_fpg)
MOX_PENDING(unload_fpg)
MOX_PENDING(load_map)
MOX_PENDING(unload_map)
MOX_PENDING(new_map)
MOX_PENDING(load_screen)
MOX_PENDING(save_map)

// PCX and palette files
MOX_PENDING(load_pal)
MOX_PENDING(save_pcx)
