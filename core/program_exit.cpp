// The ends of the program shared by every layer: fatal errors, the steps
// that put the machine back before the program ends, the game's exit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/checks.h"
#include "core/core.h"

void (*vm_fatal_hook)() = nullptr;
void (*vm_show_error_text)(const char *text) = nullptr;

namespace {

// Texts of the fatal run-time errors by kind (fatal_error).
const char *const fatal_error_texts[] = {"",
                                         "Out of memory!",
                                         "Too many process!",
                                         "Stack overflow!",
                                         "Invalid memory access!",
                                         "Invalid jump!",
                                         "Stack underflow!"};

void go_home() {
  if (vm_start_directory[0] && chdir(vm_start_directory) != 0) {
  }
}

constexpr int max_shutdown_steps = 16;
void (*shutdown_steps[max_shutdown_steps])();
int shutdown_step_count = 0;

}  // namespace

void mox_exit(int status) {
  if (vm_fatal_hook) vm_fatal_hook();
  fflush(stdout);
  exit(status);
}

void add_shutdown_step(void (*step)()) {
  for (int i = 0; i < shutdown_step_count; i++)
    if (shutdown_steps[i] == step) return;
  if (shutdown_step_count < max_shutdown_steps) shutdown_steps[shutdown_step_count++] = step;
}

void run_shutdown_steps() {
  for (int i = shutdown_step_count - 1; i >= 0; i--) shutdown_steps[i]();
}

void mox_quit() {
  go_home();
  fflush(stdout);
  exit(26);
}

void mox_fatal_end() {
  if (vm_fatal_hook) vm_fatal_hook();
  static int ending = 0;
  if (ending++) {  // a fault while ending: leave at once
    fflush(stdout);
    _exit(26);
  }
  run_shutdown_steps();
  mox_quit();
}

void mox_fatal(const char *message) {
  printf("Error: %s\n", message);
  const std::string where = error_location_text();
  if (!where.empty()) printf("%s\n", where.c_str());
  if (vm_show_error_text) {
    std::string text = std::string("Error: ") + message;
    if (!where.empty()) text += "\n" + where;
    vm_show_error_text(text.c_str());
  }
  mox_fatal_end();
}

void fatal_error(int kind) {
  if (kind < 1 || kind > 6) kind = 1;
  mox_fatal(fatal_error_texts[kind]);
}

void bad_access() { fatal_error(4); }
