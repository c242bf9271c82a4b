// Input: keyboard events to PC set-1 scan codes, mouse and joystick.
// Only this directory reads the SDL event queue. Depends on the core and on
// graphics (the pointer is kept on the screen and scaled with the window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

// ---- keyboard (keyboard.cpp) ----
extern uint8_t in_sdl_key_to_scan[2048];  // scan code of each SDL key symbol, 0 none
extern uint8_t in_key_held[128];  // 1 while the key with that scan code is held (exported as "key")
extern int in_alt_x;            // 1 once the user asked to quit

void keyboard_init();         // start-up entry point (runs keyboard_setup)
void keyboard_setup();      // Unicode translation, key repeat, the scan-code table
void keyboard_reset();        // shutdown entry point (nothing to do here)
void pump_events();           // the event pump: keys, mouse motion and buttons, window close
void handle_event(const SDL_Event &ev);  // one event of the pump (real or scripted)
// A tap (a press and its release between two frames) keeps the key held
// for one frame: keys_shown marks the table as seen by the game (the frame's
// processes are about to run), release_shown_taps lets go of the taps seen.
void keys_shown();
void release_shown_taps();
// True once the key is up; a tap still kept for the game is let go here
// (a hot key has used it).
bool key_released(int scan);
int key_symbol_of_scan(int scan);  // the first SDL key symbol with that scan code, 0 none
// True when the user asks to quit (window close, Ctrl+C as a signal or as
// keys, Alt+X, Esc with Ctrl); looks at SDL's queue without taking events.
bool quit_request_waiting();
void apply_modifiers(int mod); // OR the bits of an SDL modifier mask into shift_state

// ---- mouse and joystick (mouse.cpp) ----
extern int in_mouse_read_x, in_mouse_read_y;  // position last read by read_mouse (after clamping)
extern int in_joy_timeout;      // joystick time-out count (the frame start gives up above 5)

void joy_init();        // open the first joystick (loader, right after keyboard_init)
void read_mouse();       // pump events, keep the mouse block inside the screen
void init_mouse();      // the start-up mouse block (init step 14)
void read_joy();        // per-frame joystick poll (does nothing here)
int joy_position(int axis);  // stick position of an axis, -327..327

// ---- scripted input (input_script.cpp) ----
// One event of an input script, due at the start of frame `frame` (counted
// from 1, as MOX_CAPTURE_FRAMES counts).
struct scripted_event {
  enum kind_type { press, release, move, button_down, button_up, close };
  long frame;
  kind_type kind;
  int a, b;  // press/release: scan code; move: x, y; button: the button 1..5
  int line;  // line of the script
};
// Reads a script; every bad line is skipped and reported once in `report`
// as "NAME:LINE: why" (one line each). Events come out in frame order.
std::vector<scripted_event> parse_input_script(const std::string &text, const std::string &name, std::string *report);
void set_input_script(std::vector<scripted_event> events);  // the script to feed from now on (empty: none)
bool load_input_script(const char *path);  // MOX_INPUT: read, report bad lines on stderr, use
void feed_scripted_input(long frame);      // hand the events due by this frame to handle_event
// Feeds the script's next release of the key now (a hot key waits for its
// release inside a frame); false when the script releases it no more.
bool feed_scripted_release(int scan);
bool input_script_active();  // an input script is in use
