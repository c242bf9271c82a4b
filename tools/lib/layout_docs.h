// What the predefined globals and the words of a process record mean to a
// game, in the order of the lists of core/layout.h (checked below):
// GLOBAL_WORD_DOCS(X) and RECORD_WORD_DOCS(X) list X(name, "words",
// "meaning"), where "words" gives the size of a block ("" for one word).
#pragma once

#include "core/layout.h"
#include "tools/lib/name_lists.h"

// X gets three arguments: the name, the size as text, and the meaning. The size is for the
// reference pages only. "" is one word, a single number is a block of that many words, and "n x m"
// is n blocks of m words, so scroll's "10 x 10" is 100 words and m7's "10 x 7" is 70. Offsets such
// as +3 count from the start of the block, or of each block; mouse's +0 to +11 fit in its 14
// words. Only the names are checked below, so a changed block size must be edited here by hand.
#define GLOBAL_WORD_DOCS(X)                                                                                            \
  X(mouse, "14",                                                                                                       \
    "the mouse pointer: +0 x, +1 y, +2 z (-512), +3 file, +4 graph, +5 angle, +6 size (100), +7 flags, +8 region, "    \
    "+9 left, +10 middle, +11 right button (1 while held); set graph to show a pointer")                               \
  X(scroll, "10 x 10",                                                                                                 \
    "one block per scroll plane: +0 z (512), +1 camera process, +2 ratio of the background's move (200), +3 speed, "   \
    "+4 and +5 regions the camera moves in (-1), +6 +7 foreground x, y, +8 +9 background x, y")                        \
  X(m7, "10 x 7",                                                                                                      \
    "one block per mode-7 plane: +0 z (256), +1 camera process, +2 eye height (32), +3 eye distance behind the "       \
    "camera (64), +4 horizon row, +5 focus (256), +6 colour outside the map")                                          \
  X(joy, "8", "joystick state: buttons and axes")                                                                      \
  X(setup, "11", "sound setup: +5 master, +6 effects and +7 CD volume (0..15), taken by set_volume")                   \
  X(net, "9", "not used")                                                                                              \
  X(m8, "10 x 4", "not used")                                                                                          \
  X(dirinfo, "1026", "filled by get_dirinfo: +0 number of names, then the names (string addresses) in sorted order")   \
  X(fileinfo, "146", "filled by get_fileinfo: +1 full path, +67 directory, +132 name, +136 extension (strings)")       \
  X(video_modes, "32 x 3", "video modes offered: width, height, mode number")                                          \
  X(timers, "10", "ten timers counting hundredths of a second; set one to 0 to time from now")                         \
  X(text_z, "", "depth of all texts (0 unless the game sets it)")                                                      \
  X(fading, "", "1 while a palette fade is running")                                                                   \
  X(shift_state, "", "modifier and lock keys held: the shift_* bits of mox.inc")                                       \
  X(ascii, "", "character of the last key pressed this frame, 0 when none")                                            \
  X(scan_code, "", "scan code of the last key pressed this frame, 0 when none")                                        \
  X(joy_active, "", "1 when a joystick was found")                                                                     \
  X(restore_type, "", "how the background is restored each frame: 0 only where sprites were, 1 wholly, -1 not at all") \
  X(dump_type, "", "0 shows only what changed, 1 the whole frame")                                                     \
  X(max_process_time, "", "not used")                                                                                  \
  X(fps, "", "frames per second actually shown")                                                                       \
  X(argc, "", "number of program arguments given to the game (at most 10)")                                            \
  X(argv, "10", "the program arguments, as strings")                                                                   \
  X(vsync, "", "not 0: wait for the display's retrace")                                                                \
  X(draw_z, "", "depth of the drawings made with draw")                                                                \
  X(num_video_modes, "", "number of entries in video_modes")                                                           \
  X(unit_size, "", "bytes in the unit the file built-ins count in (below 1 counts as 1)")

// Same three-argument form as the globals, one row per record word in offset order. drawn_box is
// the only entry that is a block; its "4" covers x0, y0, x1 and y1. The rows follow the same order
// as masm::record_names, which ends at resolution, the word that record_fixed_words counts from.
#define RECORD_WORD_DOCS(X)                                                                                            \
  X(scan_cursor, "", "where the process's search by get_id or collision goes on; 0 at each frame")                     \
  X(process_type, "", "the process's block type")                                                                      \
  X(scan_type, "", "type of that search")                                                                              \
  X(status, "", "0 free, 1 killed, 2 alive, 3 sleeping, 4 frozen (status_* in mox.inc)")                               \
  X(param_count, "", "number of arguments the process takes (param_count instruction)")                                \
  X(param_next, "", "stack position of the next argument to take")                                                     \
  X(saved_ip, "", "where the process goes on at its next turn")                                                        \
  X(saved_stack, "", "the process's saved stack while it waits, 0 none")                                               \
  X(executed, "", "1 once the process has had its turn this frame")                                                    \
  X(plane_drawn, "", "used by the scroll planes while drawing")                                                        \
  X(m7_depth, "", "distance in front of the mode-7 camera, in 1/16 pixel; 0 not shown")                                \
  X(m7_side, "", "distance right of the mode-7 line of sight, in 1/16 pixel")                                          \
  X(frame_accum, "", "frame percentage gathered by frame_percent")                                                     \
  X(drawn_box, "4", "x0 y0 x1 y1 of the graphic as drawn last frame (x1 = -1: not drawn)")                             \
  X(call_depth, "", "0 for a process, above 0 for a function call")                                                    \
  X(caller, "", "the process waiting for this one's first frame or return")                                            \
  X(parent, "", "the process that created this one")                                                                   \
  X(child, "", "the youngest child still alive, 0 none")                                                               \
  X(younger, "", "the next sibling created after this one, 0 none")                                                    \
  X(older, "", "the next sibling created before this one, 0 none")                                                     \
  X(coord_type, "", "what x and y are measured in: 0 the screen, 1 a scroll plane, 2 a mode-7 plane")                  \
  X(x, "", "horizontal position of the graphic's centre, in pixels (see resolution)")                                  \
  X(y, "", "vertical position, growing downwards")                                                                     \
  X(z, "", "depth: greater z is drawn further back (behind smaller z)")                                                \
  X(graph, "", "graphic code shown; 0 shows nothing")                                                                  \
  X(flags, "", "drawing flags: 1 mirror across, 2 mirror up-down, 4 transparent (flag_* in mox.inc)")                  \
  X(size, "", "size in percent (100 as drawn)")                                                                        \
  X(angle, "", "angle in thousandths of a degree (90000 is a right angle), counter-clockwise")                         \
  X(region_no, "", "clipping region the graphic is drawn in (0 the whole screen)")                                     \
  X(file, "", "file code the graphic is taken from (0 for maps)")                                                      \
  X(graph_table, "", "above 0: address of a table of graphics by direction")                                           \
  X(m7_height, "", "height above a mode-7 floor, in map pixels")                                                       \
  X(plane_mask, "", "scroll or mode-7 planes the process shows in: bit n for plane n, 0 all")                          \
  X(resolution, "", "above 0: x and y count this many units per pixel")

// The lists above and those of core/layout.h name the same words in the same order.
namespace layout_docs_check {
// Keeps only the name of a docs row, as a string literal followed by a comma. The same macro
// serves both lists because both use the three-argument form.
#define MOX_LAYOUT_DOC_NAME(name, words, meaning) #name,
// Sized by the number of GLOBAL_WORD_DOCS rows.
inline constexpr const char *documented_globals[] = {GLOBAL_WORD_DOCS(MOX_LAYOUT_DOC_NAME)};
// Sized by the number of RECORD_WORD_DOCS rows.
inline constexpr const char *documented_record[] = {RECORD_WORD_DOCS(MOX_LAYOUT_DOC_NAME)};
#undef MOX_LAYOUT_DOC_NAME
// The layout lists pass two arguments, the name and its word. The word is dropped, so the checks
// below compare names only, never sizes or offsets.
#define MOX_LAYOUT_NAME_TEXT(name, word) #name,
// Built in the same form as documented_globals, so the two arrays can be compared.
inline constexpr const char *laid_out_globals[] = {MOX_GLOBAL_WORDS(MOX_LAYOUT_NAME_TEXT)};
// Built in the same form as documented_record.
inline constexpr const char *laid_out_record[] = {MOX_RECORD_WORDS(MOX_LAYOUT_NAME_TEXT)};
#undef MOX_LAYOUT_NAME_TEXT
// Stops the build in any file that includes this header when the documented globals and
// MOX_GLOBAL_WORDS disagree, so a global added to core/layout.h needs its row here at the matching
// place.
static_assert(name_lists::same_names(documented_globals, laid_out_globals),
              "GLOBAL_WORD_DOCS must follow MOX_GLOBAL_WORDS");
// Does the same for the process record: a record word added, dropped or renamed in
// MOX_RECORD_WORDS must be matched here before anything that includes this header compiles.
static_assert(name_lists::same_names(documented_record, laid_out_record),
              "RECORD_WORD_DOCS must follow MOX_RECORD_WORDS");
}  // namespace layout_docs_check
