/*
 * mox_plugin.h - the interface between the mox run-time and its plug-ins.
 *
 * A plug-in is a shared object (name ending in ".so") that the run-time opens
 * with the platform's dynamic loader, either at start-up (every *.so of the
 * working directory, in name order) or when a game asks for it (the
 * load_plugin operation of the game language). This header declares
 * everything the two sides exchange; it is plain C and compiles as C and as
 * C++. A plug-in needs no library to link against: it receives the
 * run-time's functions as pointers.
 *
 * ENTRY POINTS (the plug-in defines them, with C linkage)
 *
 *   moxmain     required. Called right after the library is opened, with the
 *               import and export functions. Fetch the run-time's data with
 *               import and publish hooks (and the marker "Autoload") with
 *               export.
 *   moxlibrary  required. Called right after moxmain with the registration
 *               function; call it once per function games may call by
 *               number, in a fixed order.
 *   moxend      optional. Called when the plug-in is unloaded (at the end of
 *               the run, last loaded first), with import and a function that
 *               removes a published name.
 *
 * The loader also accepts the spellings "_moxmain" and "W?moxmain" (and the
 * same for the other two), tried after the plain name.
 *
 * STAYING LOADED
 *
 * A plug-in found by the start-up search stays loaded only if, after it has
 * loaded, the name "Autoload" is published (by it or by an earlier plug-in);
 * otherwise it is closed again and whatever it published is withdrawn.
 * Functions registered during the start-up search get no number: numbered
 * functions come from plug-ins the game loads itself. A plug-in loaded by the
 * game always stays.
 *
 * LOAD ERROR
 *
 * The run-time keeps one load error text. Before the first load attempt it
 * is "No error"; every load clears it when it begins and sets it when the
 * plug-in lacks an entry point. While it is set, every import answers NULL.
 * A plug-in cannot set it directly; a failing plug-in simply publishes
 * nothing and registers nothing.
 *
 * NUMBERED FUNCTIONS
 *
 * Each call of the registration function (after start-up) gives the function
 * the next number, counting from 0 over the whole run: plug-ins in the order
 * the game loads them, and within a plug-in in the order it registers. At
 * most MOX_MAX_PLUGIN_FUNCTIONS numbers exist; a registration beyond them
 * fails the load. A numbered function takes no C arguments and returns
 * nothing: it pops its parameters from the evaluation stack ("stack" and
 * "sp": the first parameter is the deepest) and pushes exactly one result,
 * so that sp ends at (sp on entry) - (parameter count) + 1.
 */
#ifndef MOX_PLUGIN_H
#define MOX_PLUGIN_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MOX_MAX_PLUGIN_FUNCTIONS 1024 /* numbered functions over the whole run */
#define MOX_MAX_PLUGINS 128           /* plug-ins kept loaded at once */
#define MOX_MAX_PLUGIN_NAME 253       /* characters of a plug-in's file name */

/* ---- what the entry points receive ---- */

/* The value published under `name`, or NULL (none, or the load error is set). */
typedef void *(*mox_import_fn)(const char *name);
/* Publish `value` under `name`; the name is not copied and must stay valid
 * while the plug-in is loaded. If the name exists already, its first value
 * stays. The result is an opaque handle of the entry, NULL when no memory. */
typedef void *(*mox_export_fn)(const char *name, void *value);
/* Remove a published name (given to moxend). */
typedef void (*mox_remove_export_fn)(const char *name);
/* Register a numbered function with its parameter count (given to moxlibrary). */
typedef void (*mox_register_fn)(const char *name, void *function, int parameter_count);
/* A numbered function: works on "stack" and "sp". */
typedef void (*mox_function)(void);

/* ---- the entry points a plug-in defines ---- */

void moxmain(mox_import_fn import_fn, mox_export_fn export_fn);
void moxlibrary(mox_register_fn register_fn);
void moxend(mox_import_fn import_fn, mox_remove_export_fn remove_fn); /* optional */

/* ---- names the run-time publishes (fetch them with import) ----
 *
 *   name              what import gives
 *   "mox_fopen"       FILE *(*)(const char *path, const char *mode): the C library's fopen
 *   "mox_fclose"      int (*)(FILE *): fclose
 *   "mox_malloc"      void *(*)(size_t): malloc
 *   "mox_free"        void (*)(void *): free
 *   "mox_rand"        int (*)(int a, int b): a random number between a and b, inclusive,
 *                     from the game's own generator (rand_seed makes it repeatable)
 *   "mox_text_out"    void (*)(const char *text, int x, int y): writes a text in the
 *                     system font into the frame buffer, top-left corner at (x, y)
 *   "stack"           int32_t *: the evaluation stack (index 0 unused)
 *   "sp"              int *: index of the top of the evaluation stack
 *   "wide", "height"  int *: screen width and height in pixels
 *   "buffer"          uint8_t **: the frame buffer, wide x height palette indices
 *                     (read the pointer each time: a video mode change moves it)
 *   "background"      uint8_t **: the background buffer, same size
 *   "ss_time"         int *: idle time, in hundredths of a second, before the screen
 *                     saver starts (3000 at start)
 *   "ss_status"       int *: the saver may start while not 0 (1 at start)
 *   "ss_exit"         int *: set to non-zero to end the saver
 *   "process_size"    int *: words of a process record
 *   "id_offset"       int *: word index of the running process's record
 *   "id_init_offset"  int *: word index of the first (root) record
 *   "id_start_offset" int *: word index of the main process's record
 *   "id_end_offset"   int *: word index of the last record in use
 *   "set_palette"     int *: frames in which the palette is to be sent to the
 *                     display again (set it to 1 after editing "palette")
 *   "ghost"           uint8_t **: the 256 x 256 transparency table,
 *                     [source * 256 + destination]
 *   "region"          mox_region *: the 32 clipping regions
 *   "mem"             int32_t *: the memory image; every value a game holds is a
 *                     word index into it. Its words are little-endian on every
 *                     machine: read and write them with mox_word and
 *                     mox_set_word (below), not mem[i]
 *   "palette"         uint8_t *: 768 bytes, the palette as loaded (red, green, blue,
 *                     0..63 each)
 *   "active_palette"  uint8_t *: 768 bytes, the palette as shown (fades applied)
 *   "key"             uint8_t *: 128 bytes by scan code, 1 while the key is held
 */
/* ---- words of game memory ----
 *
 * Game memory keeps the byte order of the game's image file (little-endian)
 * on every machine, so that its strings and byte views are the same bytes
 * everywhere. A word of "mem" is read and written through these two; on a
 * little-endian machine they compile to a plain load or store, on a
 * big-endian one they put the bytes in order. (The evaluation stack,
 * "stack", holds ordinary int32_t values.) */
static inline int32_t mox_word(const int32_t *mem, int32_t index) {
  const unsigned char *b = (const unsigned char *)(mem + index);
  return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
}
static inline void mox_set_word(int32_t *mem, int32_t index, int32_t value) {
  unsigned char *b = (unsigned char *)(mem + index);
  uint32_t v = (uint32_t)value;
  b[0] = (unsigned char)v, b[1] = (unsigned char)(v >> 8), b[2] = (unsigned char)(v >> 16), b[3] = (unsigned char)(v >> 24);
}

typedef struct mox_region {
  int32_t x0, x1, y0, y1; /* columns x0..x1-1, rows y0..y1-1 */
} mox_region;

typedef FILE *(*mox_fopen_fn)(const char *path, const char *mode);
typedef int (*mox_fclose_fn)(FILE *file);
typedef void *(*mox_malloc_fn)(size_t bytes);
typedef void (*mox_free_fn)(void *block);
typedef int (*mox_rand_fn)(int a, int b);
typedef void (*mox_text_out_fn)(const char *text, int x, int y);

/* ---- hooks a plug-in may publish (with export, from moxmain) ----
 *
 * The run-time looks the hooks up once, at the end of the first frame; a hook
 * published later is not seen, and if the last load attempt before that
 * moment failed, no hook is found at all. The first plug-in to publish a
 * name wins.
 *
 *   name                     type                 called
 *   "set_video_mode"         mox_hook             instead of opening the display, when
 *                                                 the game changes the video mode
 *   "process_palette"        mox_hook             at the start of every palette change;
 *                                                 may edit "palette"
 *   "process_active_palette" mox_hook             each time the shown palette is rebuilt,
 *                                                 before it is sent; may edit "active_palette"
 *   "process_sound"          mox_hook             looked up, never called
 *   "process_fpg"            mox_image_hook       with (file image, length) when a graphic
 *                                                 collection has been read, before it is
 *                                                 interpreted; may change it in place
 *   "process_map"            mox_image_hook       the same for a single map file
 *   "process_fnt"            mox_image_hook       the same for a font file (also when it is
 *                                                 read again for another palette)
 *   "background_to_buffer"   mox_hook             instead of restoring the background into
 *                                                 the frame buffer, when a restore is due
 *   "pre_process_buffer"     mox_hook             after the restore, before anything is painted
 *   "post_process_scroll"    mox_hook             after a scroll plane's maps are painted,
 *                                                 before its processes
 *   "post_process_m7"        mox_hook             after a mode-7 floor is painted, before
 *                                                 its processes
 *   "post_process_buffer"    mox_hook             after everything is painted, before the
 *                                                 palette step
 *   "buffer_to_video"        mox_hook             instead of showing the frame buffer; the
 *                                                 frame ends right after it (also used by
 *                                                 the screen saver to show its frames)
 *   "post_process"           mox_hook             after each process's turn in a frame
 *   "put_sprite"             mox_put_sprite_hook  instead of drawing each process's sprite
 *   "ss_init"                mox_hook             once when the screen saver starts
 *   "ss_frame"               mox_hook             each saver frame: draw into "buffer"; no
 *                                                 saver runs without it
 *   "ss_end"                 mox_hook             when the saver ends (then the background
 *                                                 is copied over the frame buffer)
 *
 * The screen saver starts at the beginning of a frame once the input has been
 * idle for "ss_time" hundredths of a second while "ss_status" is not 0; it
 * ends when the keyboard, mouse or joystick changes or the plug-in sets
 * "ss_exit". No process runs while it does.
 */
typedef void (*mox_hook)(void);
typedef void (*mox_image_hook)(uint8_t *image, int length);
/* pixels (width x height, row after row), the position (x, y) on screen, the
 * graphic's centre (cx, cy) and the process's angle (thousandths of a degree),
 * size (percent) and flags (1 mirror x, 2 mirror y, 4 transparent). */
typedef void (*mox_put_sprite_hook)(uint8_t *pixels, int x, int y, int width, int height, int cx, int cy,
                                    int angle, int size, int flags);

/* The marker a plug-in publishes (any value) to stay loaded after the
 * start-up search. */
#define MOX_AUTOLOAD "Autoload"

#ifdef __cplusplus
}
#endif

#endif /* MOX_PLUGIN_H */
