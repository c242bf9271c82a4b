// Built-ins of this subsystem that are not built yet. Each entry makes the
// routine stop the game with a clear "not available" line; an entry is
// removed when its routine is written.
#include "runtime/mox.h"
#include "runtime/builtin_table.h"

#define MOX_PENDING(routine) \
  void bif::routine() { builtin_not_available(); }

// path finding
MOX_PENDING(path_find)
MOX_PENDING(path_line)
MOX_PENDING(path_free)
