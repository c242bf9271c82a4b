/* A plug-in for the tests, built in several variants by defining:
 *   TAG          the text that marks its lines on standard output
 *   NO_MAIN      no main entry        NO_LIBRARY  no library entry
 *   SETS_ERROR   refuses to load by setting the load error in its main entry
 *   AUTOLOAD     publishes the marker that keeps it after the start-up search
 *   HOOKS        publishes every hook; each call prints a line
 *   FUNCTIONS    registers "tag" (no parameters: pushes NUMBER) and "add" (two
 *                parameters: pushes their sum)
 * Every variant with a main entry prints "end" when it is unloaded. */
#include <stdio.h>

#include "mox_plugin.h"

#ifdef FUNCTIONS
static int32_t *stack;
static int *sp;
#endif
#ifdef HOOKS
static int *ss_exit, *ss_status;
#endif

static inline void say(const char *what) {
  printf("[%s] %s\n", TAG, what);
  fflush(stdout);
}

#ifdef HOOKS
#define SIMPLE_HOOK(name) \
  static void hook_##name(void) { say(#name); }
SIMPLE_HOOK(set_video_mode)
SIMPLE_HOOK(process_palette)
SIMPLE_HOOK(process_active_palette)
SIMPLE_HOOK(background_to_buffer)
SIMPLE_HOOK(pre_process_buffer)
SIMPLE_HOOK(post_process_buffer)
SIMPLE_HOOK(buffer_to_video)
SIMPLE_HOOK(post_process)
SIMPLE_HOOK(ss_init)

static void hook_ss_frame(void) {
  say("ss_frame");
  *ss_exit = 1;
}

static void hook_ss_end(void) {
  say("ss_end");
  *ss_status = 0; /* once is enough */
}

static void image_line(const char *name, uint8_t *image, int length) {
  printf("[%s] %s %d %.3s\n", TAG, name, length, (const char *)image);
  fflush(stdout);
}
static void hook_process_fpg(uint8_t *image, int length) { image_line("process_fpg", image, length); }
static void hook_process_map(uint8_t *image, int length) { image_line("process_map", image, length); }
static void hook_process_fnt(uint8_t *image, int length) { image_line("process_fnt", image, length); }

static void hook_put_sprite(uint8_t *pixels, int x, int y, int width, int height, int cx, int cy, int angle,
                            int size, int flags) {
  printf("[%s] put_sprite %d %d %d %d %d %d %d %d %d %d\n", TAG, pixels[0], x, y, width, height, cx, cy, angle,
         size, flags);
  fflush(stdout);
}

static void publish_hooks(mox_export_fn export_fn) {
  export_fn("set_video_mode", (void *)hook_set_video_mode);
  export_fn("process_palette", (void *)hook_process_palette);
  export_fn("process_active_palette", (void *)hook_process_active_palette);
  export_fn("process_fpg", (void *)hook_process_fpg);
  export_fn("process_map", (void *)hook_process_map);
  export_fn("process_fnt", (void *)hook_process_fnt);
  export_fn("background_to_buffer", (void *)hook_background_to_buffer);
  export_fn("pre_process_buffer", (void *)hook_pre_process_buffer);
  export_fn("post_process_buffer", (void *)hook_post_process_buffer);
  export_fn("buffer_to_video", (void *)hook_buffer_to_video);
  export_fn("post_process", (void *)hook_post_process);
  export_fn("put_sprite", (void *)hook_put_sprite);
  export_fn("ss_init", (void *)hook_ss_init);
  export_fn("ss_frame", (void *)hook_ss_frame);
  export_fn("ss_end", (void *)hook_ss_end);
}
#endif

#ifdef FUNCTIONS
static void function_tag(void) { stack[++*sp] = NUMBER; }

static void function_add(void) {
  int32_t b = stack[(*sp)--];
  stack[*sp] += b;
}
#endif

#ifdef SETS_ERROR
extern const char *dll_error;
#endif

#ifndef NO_MAIN
void moxmain(mox_import_fn import_fn, mox_export_fn export_fn) {
#ifdef FUNCTIONS
  stack = (int32_t *)import_fn("stack");
  sp = (int *)import_fn("sp");
#endif
#ifdef HOOKS
  ss_exit = (int *)import_fn("ss_exit");
  ss_status = (int *)import_fn("ss_status");
  *(int *)import_fn("ss_time") = 0; /* the screen saver starts at once */
  publish_hooks(export_fn);
#endif
#ifdef AUTOLOAD
  export_fn(MOX_AUTOLOAD, (void *)1);
#endif
#ifdef SETS_ERROR
  dll_error = "refused";
#endif
  (void)import_fn;
  (void)export_fn;
}

void moxend(mox_import_fn import_fn, mox_remove_export_fn remove_fn) {
  (void)import_fn;
  (void)remove_fn;
  say("end");
}
#endif

#ifndef NO_LIBRARY
void moxlibrary(mox_register_fn register_fn) {
#ifdef FUNCTIONS
  register_fn("tag", (void *)function_tag, 0);
  register_fn("add", (void *)function_add, 2);
#endif
  (void)register_fn;
}
#endif
