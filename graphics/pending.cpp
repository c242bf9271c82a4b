// Built-ins of this subsystem that are not built yet. Each entry makes the
// routine stop the game with a clear "not available" line; an entry is
// removed when its routine is written.
#include "runtime/mox.h"
#include "runtime/builtin_table.h"

#define MOX_PENDING(routine) \
  void bif::routine() { builtin_not_available(); }

// primitives, pixels and map blits
MOX_PENDING(out_region)
MOX_PENDING(graphic_info)
MOX_PENDING(_xput)
MOX_PENDING(_put)
MOX_PENDING(put_screen)
MOX_PENDING(map_xput)
MOX_PENDING(map_put)
MOX_PENDING(put_pixel)
MOX_PENDING(get_pixel)
MOX_PENDING(map_put_pixel)
MOX_PENDING(map_get_pixel)
MOX_PENDING(get_point)
MOX_PENDING(map_block_copy)
MOX_PENDING(get_real_point)
MOX_PENDING(convert_palette)
MOX_PENDING(screen_copy)
MOX_PENDING(draw)
MOX_PENDING(delete_draw)
MOX_PENDING(move_draw)
MOX_PENDING(write_in_map)

// scroll planes
MOX_PENDING(start_scroll)
MOX_PENDING(stop_scroll)
MOX_PENDING(refresh_scroll)
MOX_PENDING(_move_scroll)

// mode 7
MOX_PENDING(start_mode7)
MOX_PENDING(stop_mode7)

// collision
MOX_PENDING(collision)
