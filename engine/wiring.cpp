// The engine's wiring of the layers below it: the one place where it hands
// them routines of its own or of the layers above them.
#include <cstdlib>
#include <cstring>

#include "core/checks.h"
#include "core/core.h"
#include "engine/engine.h"
#include "plugins/plugins.h"

void wire_layers() {
  // The core runs built-ins by number from the routines of every subsystem.
  bind_builtins();
  // The load_plugin operation loads through the plug-in layer.
  vm_plugin_load_operation = load_plugin_and_keep;
  // A frame that runs long still ends when the user asks to quit.
  vm_long_run_check = end_game_if_quit_asked;
  // MOX_ERROR_SCREEN=1: the error that ends the game stays on the screen.
  enable_error_screen();
  // MOX_CHECK=1: the processes' stacks are checked at frame and at built-in calls.
  if (const char *check = std::getenv("MOX_CHECK"); check && std::strcmp(check, "1") == 0) start_stack_checks();
}
