// Entry points of the graphics subsystem whose owners have not built them
// yet: the primitive drawings. Each is a placeholder that says so; the frame
// composition already calls them.
#include "graphics/graphics.h"
#include "core/core.h"

// Not built yet: no drawing slot is ever in use.
int drawings_in_use() { return 0; }
void paint_drawings() {}
