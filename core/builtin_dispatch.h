// The dispatch of built-in and plug-in functions, and how a built-in reads
// its arguments and gives its result (builtin_dispatch.cpp).
#pragma once

#include <cstdint>

#include "core/interpreter.h"

using builtin_routine = void (*)();  // a built-in's routine
// Routines by built-in number, bound by the engine from the built-in table
// (engine/builtin_binding.cpp) before a game runs.
extern builtin_routine vm_builtin_routines[166];
extern int vm_current_builtin;      // built-in being run; -1 while drawing the pointer
void run_builtin();  // run the built-in whose number is the word at vm_ip
// Numbered plug-in functions (operations 56 and 57), registered while
// plug-ins load.
using mox_fn = void (*)();
constexpr int max_plugin_functions = 1024;     // room in vm_plugin_functions
extern mox_fn vm_plugin_functions[max_plugin_functions];  // the registered functions
extern int vm_plugin_function_count;           // their count
// The load_plugin operation: set by the engine to the plug-in loader; null
// leaves the operation without effect.
extern void (*vm_plugin_load_operation)(const char *name);
// Argument i (1-based) of a built-in with n arguments.
inline int32_t &arg(int n, int i) { return vm_eval_stack[vm_sp - n + i]; }
// Drop the n arguments and leave v as the result.
inline void builtin_return(int n, int32_t v) {
  vm_sp -= n - 1;
  vm_eval_stack[vm_sp] = v;
}
[[noreturn]] void builtin_not_available();  // a built-in whose subsystem is not built yet
