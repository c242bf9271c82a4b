// Frame composition: the background restore, painting in depth order and
// the dirty rectangles of the next frame (compose.cpp).
#pragma once

// Plug-in hooks of the frame; null unless a plug-in has them.
extern void (*gfx_background_to_buffer)(), (*gfx_pre_process_buffer)(), (*gfx_post_process_buffer)();
extern void (*gfx_post_process_scroll)(), (*gfx_post_process_m7)();
// Restore the background (restore_mode 0: the dirty spans, else the whole
// screen), paint everything in depth order, then the palette step.
void compose_frame(int restore_mode);
void enter_dirty_rectangles();  // the boxes drawn this frame become next frame's dirty spans
