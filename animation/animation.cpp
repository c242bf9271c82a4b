// The animation built-ins. Playing FLI and FLC files is not offered: each
// built-in gives its fixed answer.
#include "animation/animation.h"
#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"

void builtin_start_fli() {
  BUILTIN_ARGUMENTS(start_fli);
  args.result(0);
}
void builtin_end_fli() {
  BUILTIN_ARGUMENTS(end_fli);
  args.result(0);
}
void builtin_reset_fli() {
  BUILTIN_ARGUMENTS(reset_fli);
  args.result(0);
}

// No animation is ever open, so its frame count stays 0: the counter runs
// past it at once and no frame is drawn.
namespace {
int animation_frame = 0;        // frames advanced since start
const int animation_frames = 0; // frame count of the open animation (none)
}  // namespace

void builtin_frame_fli() {
  BUILTIN_ARGUMENTS(frame_fli);
  animation_frame++;
  const int32_t shown = animation_frame <= animation_frames ? animation_frame : 0;
  args.result(shown);
}
