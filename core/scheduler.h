// The scheduler of processes: each frame every live process gets its turn
// (scheduler.cpp).
#pragma once

inline int vm_scheduled_id = 0;     // process the scheduler started in this run
inline int vm_scan_resume_id = 0;   // where the scheduler's scan continues
extern int vm_clock_now;       // run-time clock in hundredths of a second (kept by the engine)
using mox_hook = void (*)();   // a hook point a plug-in may fill
extern mox_hook vm_post_process;  // plug-in hook run after each process's turn; null none
void begin_process_frame();    // remove killed records, mark every process not yet run
void run_processes();          // give every live process its turn of this frame
