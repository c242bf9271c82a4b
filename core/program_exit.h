// The ends of the program shared by every layer: fatal errors, the steps
// that put the machine back, the game's exit (program_exit.cpp).
#pragma once

// Fatal run-time errors: 1 "Out of memory!", 2 "Too many process!",
// 3 "Stack overflow!", 4 "Invalid memory access!", 5 "Invalid jump!",
// 6 "Stack underflow!".
[[noreturn]] void fatal_error(int kind);
// Fatal stop with a message of its own ("Error: " + text).
[[noreturn]] void mox_fatal(const char *text);
// The ending shared by every fatal path: the shutdown steps, back to the
// start directory, exit status 26. A fault while ending leaves at once.
[[noreturn]] void mox_fatal_end();
// Back to the start directory, exit status 26 (nothing to undo yet).
[[noreturn]] void mox_quit();
// The end of the program with an exit status (the game's exit built-in).
[[noreturn]] void mox_exit(int status);
// Every layer that changes the machine's state (display mode, keyboard)
// registers the step that puts it back; the fatal path runs them, the last
// registered first. A step registered twice runs once.
void add_shutdown_step(void (*step)());
void run_shutdown_steps();  // run the registered steps, the last registered first
// When set (fuzzing, in-process tests), called by every end of the program
// before anything else. It must not return: it throws, so that the frames it
// leaves release what they hold (a long jump would skip their destructors).
extern void (*vm_fatal_hook)();
// When set (MOX_ERROR_SCREEN), called with the text of a game error or a
// fatal error after it is printed and before the program ends.
extern void (*vm_show_error_text)(const char *text);
