// Entry points of the graphics subsystem whose owners have not built them
// yet: mode 7 and scroll planes. Each is a
// placeholder that says so; the frame composition already calls them.
#include "graphics/graphics.h"
#include "core/core.h"

// Not built yet: mode 7 has no sine tables.
void init_sin_tables() {}

// Not built yet: no scroll or mode-7 plane is ever active, so there is
// nothing to stop or paint.
plane_rt scroll_planes[10];
plane_rt mode7_planes[10];
int current_scroll = 0;
void stop_all_planes() {}
void paint_scroll_one_map() {}
void paint_scroll_two_maps() {}
void paint_mode7(int) {}
