// The interpreter: its registers and evaluation stack, the process records
// it makes and removes, and its two dispatch builds (interpreter.cpp,
// interpreter_switch.cpp).
#pragma once

#include <cstdint>

// ---- registers ----
inline int32_t *vm_eval_stack = nullptr;  // evaluation stack, eval_stack_len words (index 0 unused)
inline int vm_sp = 0;               // index of the top element of vm_eval_stack; 0 = empty
inline int vm_ip = 0;               // word index of the next instruction word
inline int vm_id = 0;               // record of the running process

// ---- process records ----
inline int vm_creator_id = 0;       // creator of the process being made
inline int vm_root_id = 0;          // root record
inline int vm_main_id = 0;          // main process record
inline int vm_last_id = 0;          // last record in use
inline int vm_process_count = 0;    // records in use, root not counted

// ---- running ----
void run_process_code();                  // run processes until the chain ends its turn
void remove_process(int p);         // remove record p
void save_stack(int p, int low, int high);  // save vm_eval_stack[low..high] for p
void restore_stack(int p);              // restore p's saved stack and vm_sp
void replace_saved_top(int p, int v);   // replace the top of p's saved stack
extern int vm_use_switch_dispatch;       // 1: run the switch-dispatched interpreter
void run_process_code_switch();           // the switch build of run_process_code
void run_process_code_goto();             // the computed-goto build of run_process_code
void run_process_code_switch_checked();   // the same two for the checked memory scheme
void run_process_code_goto_checked();
void begin_watched_frame();  // processes start running: the long-run watch looks at this frame
void end_watched_frame();    // they are done for this frame
void create_root_and_main();            // root and main process records (init step 5)
void alloc_eval_stack();                   // a fresh, zeroed evaluation stack

// A frame that runs long without reaching `frame`: once it has run for
// between one and two vm_long_run_interval_ms, and again every interval after,
// the interpreter calls vm_long_run_check (when set) before its next
// instruction (the switch build: at its next backward jump). The engine's
// looks for the user's request to quit, so a game stuck in a loop can still
// be closed; fuzzing ends such games there. A watch thread keeps the time,
// so the loop pays nothing for it.
extern void (*vm_long_run_check)();
extern int vm_long_run_interval_ms;  // the watch's interval in milliseconds
