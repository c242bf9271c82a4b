// The switch-dispatched build of the interpreter's loop (MOX_SWITCH=1 selects
// it at run time); the same source as the computed-goto build.
#include "core/builtin_table.h"
#include "core/interpreter_private.h"
#include "core/core.h"
#include "core/opcodes.h"

#define MOX_USE_GOTO 0
#define MOX_CHECKED_ACCESS 0
#define MOX_EXEC_NAME run_process_code_switch
#include "core/interpreter_body.inc"
#undef MOX_CHECKED_ACCESS
#undef MOX_EXEC_NAME
#define MOX_CHECKED_ACCESS 1
#define MOX_EXEC_NAME run_process_code_switch_checked
#include "core/interpreter_body.inc"
