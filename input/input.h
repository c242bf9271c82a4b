// Input: keyboard events to PC set-1 scan codes, mouse and joystick.
// Only this directory reads the SDL event queue.
#pragma once

#include <cstdint>

// ---- keyboard (keybo.cpp) ----
extern uint8_t sdl2key[2048];   // scan code of each SDL key symbol, 0 none
extern uint8_t kbdFLAGS[128];   // 1 while the key with that scan code is held (exported as "key")
extern int alt_x;               // 1 once the user asked to quit

void kbdInit();         // start-up entry point (runs sdlkeyinit)
void sdlkeyinit();      // Unicode translation, key repeat, the scan-code table
void kbdReset();        // shutdown entry point (nothing to do here)
void tecla();           // the event pump: keys, mouse motion and buttons, window close
void checkmod(int mod); // OR the bits of an SDL modifier mask into shift_state

// ---- mouse and joystick (mouse.cpp) ----
extern int _mouse_x, _mouse_y;  // position last read by readmouse (after clamping)
extern float m_x, m_y;          // position last applied (set_mouse, a clamp, a new mode)
extern int joy_timeout;         // joystick time-out count (the frame start gives up above 5)

void joy_init();        // open the first joystick (loader, right after kbdInit)
void readmouse();       // pump events, keep the mouse block inside the screen
void set_mouse(int x, int y);  // the game moved the pointer itself
void mouse_center();    // a new mode puts the pointer position at the screen centre
void init_mouse();      // the start-up mouse block (init step 14)
void read_joy();        // per-frame joystick poll (does nothing here)
int joy_position(int axis);  // stick position of an axis, -327..327
void mouse_on();        // platform entry points that do nothing here
void mouse_off();
void mouse_window();
void check_mouse();
