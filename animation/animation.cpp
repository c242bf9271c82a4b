// The animation built-ins. Playing FLI and FLC files is not offered: each
// built-in gives its fixed answer.
#include "animation/animation.h"
#include "core/builtin_table.h"
#include "core/core.h"

void builtin_start_fli() { builtin_return(3, 0); }
void builtin_end_fli() { builtin_return(0, 0); }
void builtin_reset_fli() { builtin_return(0, 0); }
