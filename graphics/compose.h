// Frame composition: the background restore, painting in depth order and
// the dirty rectangles of the next frame (compose.cpp).
#pragma once

// Plug-in hooks of the frame; null unless a plug-in has them.
extern void (*background_to_buffer)(), (*pre_process_buffer)(), (*post_process_buffer)();
extern void (*post_process_scroll)(), (*post_process_m7)();
// Restore the background (restore_mode 0: the dirty spans, else the whole
// screen), paint everything in depth order, then the palette step.
void compose_frame(int restore_mode);
void enter_dirty_rectangles();  // the boxes drawn this frame become next frame's dirty spans
