// Input: keyboard events to PC set-1 scan codes, mouse and joystick.
// Only this directory reads the SDL event queue.
#pragma once

#include <cstdint>

extern int32_t kbdFLAGS[128];  // 1 while the key with that scan code is held
extern int alt_x;              // 1 once the user asked to quit
extern int joy_timeout;        // joystick time-out count

void kbdInit();     // start-up entry point
void kbdReset();    // shutdown entry point
void tecla();       // the event pump
void joy_init();    // open the first joystick (loader step 18)
void readmouse();   // read the mouse into the mouse block
void read_joy();    // per-frame joystick poll
void init_mouse();  // apply the start-up mouse block (init step 14)
