// What the run-time tells about a running game beyond its errors' own
// lines: where an error happened (with a failed file lookup), a frame stuck
// without reaching `frame`, and the checking mode (MOX_CHECK=1).
// messages.cpp, interpreter.cpp and stack_check.cpp.
#pragma once

#include <string>

// The running process, its block and source line ("  in process main (id
// 65), block main, game.mxs:12"), "" without a source map.
std::string process_location_text();
// The line after an error's own (print_error_location's, without its
// newline), "" when there is nothing to say; a failed file lookup noted
// since is added to it, once.
std::string error_location_text();
// Notes what a failed file lookup tried (`file "a.fpg" not found; looked
// for ...`) for the game_error called next, which says it or drops it; ""
// forgets it (the lookup's failure is no error).
void note_failed_lookup(const std::string &detail);

// A frame still running after this many milliseconds is reported once on
// standard error, naming the process and its source line; the game goes on.
extern int vm_stuck_frame_ms;

// MOX_CHECK=1 (stack_check.cpp): reports on standard error, with the line,
// a process's stack not at its own base at `frame` and a built-in taking
// arguments from below that base. Set after the built-ins are bound.
void start_stack_checks();
extern void (*vm_frame_check)();  // called by every frame instruction when set (the checks)
extern void (*vm_turn_begins)();  // called when set as a process resumes, its stack restored (the checks)
