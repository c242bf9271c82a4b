// The switch-dispatched build of the interpreter's loop (MOX_SWITCH=1 selects
// it at run time); the same source as the computed-goto build.
#include "plugins/dll.h"
#include "runtime/builtin_table.h"
#include "runtime/i_private.h"
#include "runtime/mox.h"
#include "runtime/opcodes.h"

#define MOX_USE_GOTO 0
#define MOX_EXEC_NAME run_process_code_switch
#include "runtime/i_body.inc"
