// The engine: the top layer that wires the run-time together. It owns the
// program's start (finding and loading the game), start-up in its fixed
// order, the frame loop (clock and pacing, input polling, the processes,
// composition and presentation, the screen saver), the hot keys, shutdown
// and the game's exit, the table that binds built-in numbers to routines,
// and what plug-ins see: the run-time's exports and the hooks looked up.
#pragma once

#include <cstdint>

#include "core/core.h"

// ---- the program (startup.cpp) ----
int mox_main(int argc, char **argv);  // the whole program; returns only through exit()
void run_game_loop();  // start up, run frames until the game ends, shut down
void start_up();       // start-up in its fixed order
// The one shutdown sequence of every end the engine runs (the frame loop's,
// the user's quit during a long frame, the game's exit): the plug-ins
// unloaded, the closing fade when asked for, the steps the layers registered
// to put the machine back (display mode, keyboard), the sound ended.
void shut_down(bool closing_fade);
// Ends the game when the user asks to quit during a frame that runs long
// without reaching `frame` (the interpreter's vm_long_run_check).
void end_game_if_quit_asked();
// In a web page (browser_loop_web.cpp): the browser runs the frames from the
// start-up on, the page getting control back after each; never returns.
void run_frames_in_browser();

// ---- frame loop (frame_loop.cpp) ----
extern double eng_frame_length;  // frame length, hundredths
extern double eng_next_frame_due;  // clock value at which the next frame is due
extern int eng_last_frame_clock;  // clock at the previous frame start
extern int eng_max_skipped_frames;  // frames in a row that may skip drawing (0..10)
extern int eng_skipped_in_a_row;  // frames skipped in a row so far
extern int eng_skip_this_frame;  // 1: this frame is not composed or shown
extern float eng_smoothed_fps;   // smoothed frames per second
extern int eng_requested_fps;    // frame rate last asked for
extern int eng_ss_status, eng_ss_time, eng_ss_time_counter, eng_ss_exit;  // screen saver (exported to plug-ins)
// Hook points of the frame loop; null unless a plug-in provides them.
extern mox_hook eng_ss_init, eng_ss_frame, eng_ss_end, eng_buffer_to_video;
extern int eng_restore_type_frame;  // restore_type kept at this frame's start
extern int eng_dump_type_frame;  // dump_type kept at this frame's start
extern long eng_frames_run;      // frames completed (for MOX_FRAMES)
extern long eng_frames_limit;    // MOX_FRAMES, 0 = no limit
extern int eng_unpaced;          // MOX_UNPACED: frames run back to back
void run_frame();                // one frame
void frame_start();              // first part of a frame: events, pacing, input
void frame_end();                // composition and presentation of the frame
int read_clock();                // clock in hundredths, advanced by the elapsed ticks

// ---- hot keys (hot_keys.cpp) ----
extern int eng_recording;    // 1 while frames are being recorded (Ctrl+Alt+0 / Ctrl+Alt+9)
extern int eng_recorded_frames;  // frames counted since recording first started
void show_frame();           // the hot keys of a finished frame, then the frame shown

// ---- error screen (error_screen.cpp) ----
void enable_error_screen();  // MOX_ERROR_SCREEN=1: errors stay on the screen until a key is pressed

// ---- wiring (wiring.cpp) ----
// Every routine the engine hands down to the layers below it, which call it
// without depending on the engine: the built-in routines by number, the
// load_plugin operation, the check of a frame that runs long, the error
// screen. Besides these the engine fills only the plug-in hook points
// (look_up_hooks) and names the registrar of start-up's automatic plug-ins.
void wire_layers();

// ---- built-in binding (builtin_binding.cpp) ----
void bind_builtins();  // fill the core's routine table from the built-in table

// ---- plug-in exports and hooks (exports.cpp) ----
extern int eng_hooks_looked_up;  // the hooks were looked up (first frame end)
void register_exports();     // the 27 exports of start-up, in order
void look_up_hooks();        // set every hook point from the export table
// Unload the kept plug-ins, last first, and clear the hook points (the end of
// the run must not call into a closed library).
void unload_plugins_and_hooks();
