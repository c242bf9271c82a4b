// The layout of the memory image: the words of the image header, the
// predefined global words and blocks, and the words of a process record.
// Each is one list, X(name, word) per entry in address order, from which
// both the constants of namespaces hdr, gw and pr and the tables of names
// the assembler and the disassembler use are made; the run-time and the
// tools cannot disagree about a name or a value.
#pragma once

// Words of the image header (they are words 0..8 of vm_mem; words 4 and 7 are
// reserved and have no name).
#define MOX_HEADER_WORDS(X)                                                 \
  X(image_flags, 0)         /* kind (0 or 1) plus option bits at load */    \
  X(entry_ip, 1)            /* where the main process starts */             \
  X(iloc, 2)                /* process record template */                   \
  X(process_limit, 3)       /* declared process maximum (sizing only) */    \
  X(iloc_priv_len, 5)       /* private local words of a record */           \
  X(iloc_pub_len, 6)        /* public local words of a record */            \
  X(imem, 8)                /* first word after the game's code and data */ \
  X(body_len, 9)            /* byte length of the inflated stream */

// Predefined global words and blocks (word indices into vm_mem). The 14 words
// of mouse: x y z file graph angle size flags region left middle right, and
// words 12 and 13.
#define MOX_GLOBAL_WORDS(X)                                            \
  X(mouse, 9)               /* 14 words (see above) */                 \
  X(scroll, 23)             /* 10 blocks of 10 words */                \
  X(m7, 123)                /* 10 blocks of 7 words */                 \
  X(joy, 193)               /* 8 words of joystick state */            \
  X(setup, 201)             /* 11 words of sound setup */              \
  X(net, 212)               /* 9 words, unused */                      \
  X(m8, 221)                /* 10 blocks of 4 words */                 \
  X(dirinfo, 261)           /* count, then 1025 name indices */        \
  X(fileinfo, 1287)         /* 146 words describing a file */          \
  X(video_modes, 1433)      /* 32 entries of width, height, mode */    \
  X(timers, 1529)           /* ten timers in hundredths of a second */ \
  X(text_z, 1539)           /* depth of the texts */                   \
  X(fading, 1540)           /* 1 while a fade runs */                  \
  X(shift_state, 1541)      /* modifier and lock bits */               \
  X(ascii, 1542)            /* character of the last key */            \
  X(scan_code, 1543)        /* scan code of the last key */            \
  X(joy_active, 1545)       /* 1 when a joystick was found */          \
  X(restore_type, 1546)     /* background restore mode */              \
  X(dump_type, 1547)        /* screen dump mode */                     \
  X(max_process_time, 1548) /* not acted on */                         \
  X(fps, 1549)              /* measured frames per second */           \
  X(argc, 1550)             /* number of program arguments (<= 10) */  \
  X(argv, 1551)             /* 10 word indices of argument strings */  \
  X(vsync, 1593)            /* wait for retrace when not 0 */          \
  X(draw_z, 1594)           /* depth of the primitive drawings */      \
  X(num_video_modes, 1595)  /* entries in video_modes */               \
  X(unit_size, 1596)        /* unit of the file built-ins in bytes */

// Words of a process record (offsets from its identifier).
#define MOX_RECORD_WORDS(X)                                                       \
  X(scan_cursor, 1)         /* next record of a running search by type */         \
  X(process_type, 2)        /* code block number */                               \
  X(scan_type, 3)           /* type of the running search */                      \
  X(status, 4)              /* 0 free, 1 killed, 2 alive, 3 sleeping, 4 frozen */ \
  X(param_count, 5)         /* parameters the code takes */                       \
  X(param_next, 6)          /* vm_eval_stack index of the next parameter */          \
  X(saved_ip, 7)            /* where the code resumes */                          \
  X(saved_stack, 8)         /* handle of the saved evaluation stack, 0 none */    \
  X(executed, 9)            /* 1 once run this frame (also the drawn mark) */     \
  X(plane_drawn, 10)        /* drawn mark of the scroll composer */               \
  X(m7_depth, 11)           /* distance in front of the mode-7 eye */             \
  X(m7_side, 12)            /* distance right of the mode-7 sight line */         \
  X(frame_accum, 13)        /* frame percentage accumulated */                    \
  X(drawn_box, 14)          /* x0 y0 x1 y1 drawn last frame; x1 = -1 none */      \
  X(call_depth, 18)         /* 0 process; caller's + 1 for a function */          \
  X(caller, 19)             /* waiting caller; even = released */                 \
  X(parent, 20)             /* creating process */                                \
  X(child, 21)              /* youngest living child */                           \
  X(younger, 22)            /* next sibling created after this one */             \
  X(older, 23)              /* next sibling created before this one */            \
  X(coord_type, 25)         /* 0 screen, 1 scroll, 2 mode 7 */                    \
  X(x, 26)                                                                        \
  X(y, 27)                                                                        \
  X(z, 28)                  /* depth; greater is drawn first */                   \
  X(graph, 29)                                                                    \
  X(flags, 30)                                                                    \
  X(size, 31)               /* percent */                                         \
  X(angle, 32)              /* thousandths of a degree */                         \
  X(region_no, 33)                                                                \
  X(file, 34)                                                                     \
  X(graph_table, 35)                                                              \
  X(m7_height, 36)                                                                \
  X(plane_mask, 37)                                                               \
  X(resolution, 38)

// Words inside the predefined blocks (offsets from the block's first word).
#define MOX_MOUSE_WORDS(X)                                              \
  X(x, 0) X(y, 1) X(z, 2) X(file, 3) X(graph, 4) X(angle, 5) X(size, 6) \
  X(flags, 7) X(region, 8) X(left, 9) X(middle, 10) X(right, 11)
#define MOX_SCROLL_WORDS(X)                                                      \
  X(z, 0) X(camera, 1) X(ratio, 2) X(speed, 3) X(region1, 4) X(region2, 5)       \
  X(x0, 6) X(y0, 7) X(x1, 8) X(y1, 9)
#define MOX_M7_WORDS(X)                                                          \
  X(z, 0) X(camera, 1) X(height, 2) X(distance, 3) X(horizon, 4) X(focus, 5)     \
  X(outside_color, 6)

#define MOX_LAYOUT_CONSTANT(name, word) constexpr int name = word;
namespace hdr {
MOX_HEADER_WORDS(MOX_LAYOUT_CONSTANT)
}  // namespace hdr
namespace gw {
MOX_GLOBAL_WORDS(MOX_LAYOUT_CONSTANT)
constexpr int first_game_word = 1597;  // the game's own globals start here
}  // namespace gw
namespace mouse_word {
MOX_MOUSE_WORDS(MOX_LAYOUT_CONSTANT)
constexpr int count = 14;  // words of the mouse block (12 and 13 have no name)
}  // namespace mouse_word
namespace scroll_word {
MOX_SCROLL_WORDS(MOX_LAYOUT_CONSTANT)
constexpr int count = 10;  // words of one scroll plane's block
}  // namespace scroll_word
namespace m7_word {
MOX_M7_WORDS(MOX_LAYOUT_CONSTANT)
constexpr int count = 7;  // words of one mode-7 plane's block
}  // namespace m7_word
constexpr int m8_block_words = 4;  // words of one m8 block
namespace pr {
MOX_RECORD_WORDS(MOX_LAYOUT_CONSTANT)
constexpr int drawn_box_x1 = drawn_box + 2;  // x1 of the drawn box: -1 when nothing was drawn
}  // namespace pr
#undef MOX_LAYOUT_CONSTANT

// Words of a record the run-time defines; the game's locals follow them.
constexpr int record_fixed_words = pr::resolution + 1;

// The same lists as name tables, for the tools: the assembler's source names
// these words, the disassembler prints them.
struct layout_name {
  const char *name;
  int word;
};
#define MOX_LAYOUT_NAME(name, word) layout_name{#name, word},
inline constexpr layout_name header_word_names[] = {MOX_HEADER_WORDS(MOX_LAYOUT_NAME)};
inline constexpr layout_name global_word_names[] = {MOX_GLOBAL_WORDS(MOX_LAYOUT_NAME)};
inline constexpr layout_name record_word_names[] = {MOX_RECORD_WORDS(MOX_LAYOUT_NAME)};
#undef MOX_LAYOUT_NAME
