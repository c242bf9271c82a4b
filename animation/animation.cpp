// The animation built-ins. Playing FLI and FLC files is not offered: each
// built-in gives its fixed answer.
#include "animation/animation.h"
#include "core/builtin_table.h"
#include "core/core.h"

void builtin_start_fli() { builtin_return(3, 0); }
void builtin_end_fli() { builtin_return(0, 0); }
void builtin_reset_fli() { builtin_return(0, 0); }

// No animation is ever open, so its frame count stays 0: the counter runs
// past it at once and no frame is drawn.
namespace {
int animation_frame = 0;        // frames advanced since start
const int animation_frames = 0; // frame count of the open animation (none)
}  // namespace

void builtin_frame_fli() {
  animation_frame++;
  const int32_t shown = animation_frame <= animation_frames ? animation_frame : 0;
  builtin_return(0, shown);
}
