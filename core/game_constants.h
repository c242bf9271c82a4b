// The named numbers a game works with, written once: key codes, process
// flags, scroll tiling flags, signals, text alignment codes, process statuses, shift-state bits
// and error numbers. Each list is X(name, value) in value order. The shipped
// include file (key_esc, flag_mirror_x, ...), the reference pages, the key
// names of scripted input, the keyboard table and the constants the run-time
// itself uses (the same names as the include file's) are all made from these
// lists; names are tokens to be turned into text with #name (some key names
// are digits).
#pragma once

// Scan codes the keyboard table produces (one entry per code; keys that
// share a code, such as both Ctrl keys, share the entry). The columns after
// the code are the SDL key symbols that give it, the first being the one a
// scripted key press sends; only the input layer expands them.
#define KEY_CODES(X)                            \
  X(esc, 1, SDLK_ESCAPE)                        \
  X(1, 2, SDLK_1)                               \
  X(2, 3, SDLK_2)                               \
  X(3, 4, SDLK_3)                               \
  X(4, 5, SDLK_4)                               \
  X(5, 6, SDLK_5)                               \
  X(6, 7, SDLK_6)                               \
  X(7, 8, SDLK_7)                               \
  X(8, 9, SDLK_8)                               \
  X(9, 10, SDLK_9)                              \
  X(0, 11, SDLK_0)                              \
  X(minus, 12, SDLK_MINUS)                      \
  X(plus, 13, SDLK_PLUS)                        \
  X(backspace, 14, SDLK_BACKSPACE)              \
  X(tab, 15, SDLK_TAB)                          \
  X(q, 16, SDLK_q)                              \
  X(w, 17, SDLK_w)                              \
  X(e, 18, SDLK_e)                              \
  X(r, 19, SDLK_r)                              \
  X(t, 20, SDLK_t)                              \
  X(y, 21, SDLK_y)                              \
  X(u, 22, SDLK_u)                              \
  X(i, 23, SDLK_i)                              \
  X(o, 24, SDLK_o)                              \
  X(p, 25, SDLK_p)                              \
  X(left_bracket, 26, SDLK_LEFTBRACKET)         \
  X(right_bracket, 27, SDLK_RIGHTBRACKET)       \
  X(enter, 28, SDLK_RETURN)                     \
  X(lctrl, 29, SDLK_LCTRL, SDLK_RCTRL)          \
  X(a, 30, SDLK_a)                              \
  X(s, 31, SDLK_s)                              \
  X(d, 32, SDLK_d)                              \
  X(f, 33, SDLK_f)                              \
  X(g, 34, SDLK_g)                              \
  X(h, 35, SDLK_h)                              \
  X(j, 36, SDLK_j)                              \
  X(k, 37, SDLK_k)                              \
  X(l, 38, SDLK_l)                              \
  X(semicolon, 39, SDLK_SEMICOLON)              \
  X(apostrophe, 40, SDLK_QUOTE)                 \
  X(backquote, 41, SDLK_BACKQUOTE)              \
  X(lshift, 42, SDLK_LSHIFT)                    \
  X(backslash, 43, SDLK_BACKSLASH)              \
  X(z, 44, SDLK_z)                              \
  X(x, 45, SDLK_x)                              \
  X(c, 46, SDLK_c)                              \
  X(v, 47, SDLK_v)                              \
  X(b, 48, SDLK_b)                              \
  X(n, 49, SDLK_n)                              \
  X(m, 50, SDLK_m)                              \
  X(comma, 51, SDLK_COMMA)                      \
  X(period, 52, SDLK_PERIOD)                    \
  X(slash, 53, SDLK_SLASH, SDLK_KP_DIVIDE)      \
  X(rshift, 54, SDLK_RSHIFT)                    \
  X(asterisk, 55, SDLK_KP_MULTIPLY, SDLK_PRINT) \
  X(alt, 56, SDLK_LALT, SDLK_RALT)              \
  X(space, 57, SDLK_SPACE)                      \
  X(caps_lock, 58, SDLK_CAPSLOCK)               \
  X(f1, 59, SDLK_F1)                            \
  X(f2, 60, SDLK_F2)                            \
  X(f3, 61, SDLK_F3)                            \
  X(f4, 62, SDLK_F4)                            \
  X(f5, 63, SDLK_F5)                            \
  X(f6, 64, SDLK_F6)                            \
  X(f7, 65, SDLK_F7)                            \
  X(f8, 66, SDLK_F8)                            \
  X(f9, 67, SDLK_F9)                            \
  X(f10, 68, SDLK_F10)                          \
  X(num_lock, 69, SDLK_NUMLOCK)                 \
  X(scroll_lock, 70, SDLK_SCROLLOCK)            \
  X(home, 71, SDLK_HOME)                        \
  X(up, 72, SDLK_UP)                            \
  X(page_up, 73, SDLK_PAGEUP)                   \
  X(keypad_minus, 74, SDLK_KP_MINUS)            \
  X(left, 75, SDLK_LEFT)                        \
  X(right, 77, SDLK_RIGHT)                      \
  X(end, 79, SDLK_END)                          \
  X(down, 80, SDLK_DOWN)                        \
  X(page_down, 81, SDLK_PAGEDOWN)               \
  X(insert, 82, SDLK_INSERT)                    \
  X(delete, 83, SDLK_DELETE)                    \
  X(f11, 87, SDLK_F11)                          \
  X(f12, 88, SDLK_F12)

// Bits of a process's flags word that the sprite drawing reads.
#define PROCESS_FLAGS(X) \
  X(mirror_x, 1)         \
  X(mirror_y, 2)         \
  X(transparent, 4)

// Bits of start_scroll's last argument: which maps of a scroll plane repeat
// in which direction.
#define TILING_FLAGS(X)       \
  X(foreground_across, 1)     \
  X(foreground_down, 2)       \
  X(background_across, 4)     \
  X(background_down, 8)

// Second argument of signal: 0..3 act on the target, 100..103 on the target
// and all its descendants.
#define SIGNALS(X)      \
  X(kill, 0)            \
  X(wakeup, 1)          \
  X(sleep, 2)           \
  X(freeze, 3)          \
  X(kill_tree, 100)     \
  X(wakeup_tree, 101)   \
  X(sleep_tree, 102)    \
  X(freeze_tree, 103)

// Text alignment codes: which point of the text sits at the given x, y.
#define ALIGNMENTS(X)     \
  X(top_left, 0)          \
  X(top_centre, 1)        \
  X(top_right, 2)         \
  X(centre_left, 3)       \
  X(centre, 4)            \
  X(centre_right, 5)      \
  X(bottom_left, 6)       \
  X(bottom_centre, 7)     \
  X(bottom_right, 8)

// Values of a process's status word.
#define PROCESS_STATUSES(X) \
  X(free, 0)                \
  X(killed, 1)              \
  X(alive, 2)               \
  X(sleeping, 3)            \
  X(frozen, 4)

// Bits of the shift_state global.
#define SHIFT_BITS(X)   \
  X(right_shift, 1)     \
  X(left_shift, 2)      \
  X(ctrl, 4)            \
  X(alt, 8)             \
  X(num_lock, 32)       \
  X(caps_lock, 64)      \
  X(insert, 128)

// Error numbers the built-ins report; their texts are in core/messages.txt.
#define ERROR_NUMBERS(X)                  \
  X(out_of_memory, 100)                   \
  X(invalid_key, 101)                     \
  X(palette_not_found, 102)               \
  X(not_a_palette, 103)                   \
  X(too_many_graphic_files, 104)          \
  X(file_not_found, 105)                  \
  X(not_an_fpg, 106)                      \
  X(invalid_scroll, 107)                  \
  X(invalid_region, 108)                  \
  X(invalid_file, 109)                    \
  X(invalid_graph, 110)                   \
  X(no_graphic_file, 111)                 \
  X(scroll_graphic_missing, 112)          \
  X(too_many_fonts, 113)                  \
  X(font_not_found, 114)                  \
  X(not_a_font, 115)                      \
  X(invalid_font, 116)                    \
  X(invalid_alignment, 117)               \
  X(too_many_texts, 118)                  \
  X(invalid_text, 119)                    \
  X(region_off_screen, 120)               \
  X(graphic_missing, 121)                 \
  X(write_outside_memory, 122)            \
  X(cannot_create_file, 123)              \
  X(cannot_write_file, 124)               \
  X(read_outside_memory, 125)             \
  X(cannot_read_file, 127)                \
  X(sound_not_valid, 128)                 \
  X(invalid_mode7, 131)                   \
  X(mode7_graphic_missing, 132)           \
  X(invalid_control_point, 133)           \
  X(invalid_joystick_axis, 134)           \
  X(invalid_palette_conversion, 136)      \
  X(mode7_process, 137)                   \
  X(invalid_information_code, 138)        \
  X(mode7_collision, 139)                 \
  X(string_too_short, 140)                \
  X(map_not_found, 143)                   \
  X(not_a_map, 144)                       \
  X(empty_region, 146)                    \
  X(path_map_too_big, 151)                \
  X(path_too_many_codes, 152)             \
  X(invalid_map_size, 153)                \
  X(invalid_colour, 154)                  \
  X(centre_outside_map, 155)              \
  X(not_a_string, 164)                    \
  X(invalid_file_mode, 166)               \
  X(song_not_valid, 167)                  \
  X(too_many_ignored_errors, 168)         \
  X(too_many_open_files, 169)             \
  X(invalid_file_handle, 170)             \
  X(value_out_of_range, 171)              \
  X(too_many_drawings, 172)               \
  X(invalid_drawing_type, 173)            \
  X(invalid_opacity, 174)                 \
  X(invalid_drawing, 175)                 \
  X(too_many_memory_blocks, 179)          \
  X(not_a_memory_block, 180)              \
  X(invalid_block_size, 181)              \
  X(invalid_data_index, 182)              \
  X(invalid_palette_file, 183)            \
  X(damaged_file, 200)

// The run-time's own names for the numbers, in namespace game under the
// include file's names: game::key_esc, game::flag_mirror_x,
// game::tile_foreground_across, game::signal_kill_tree, game::align_centre, game::shift_ctrl,
// game::error_file_not_found. (Process statuses are st_free ... in
// core/core.h.)
#define MOX_KEY_CONSTANT(name, value, ...) constexpr int key_##name = value;
#define MOX_FLAG_CONSTANT(name, value) constexpr int flag_##name = value;
#define MOX_TILING_CONSTANT(name, value) constexpr int tile_##name = value;
#define MOX_SIGNAL_CONSTANT(name, value) constexpr int signal_##name = value;
#define MOX_ALIGNMENT_CONSTANT(name, value) constexpr int align_##name = value;
#define MOX_SHIFT_CONSTANT(name, value) constexpr int shift_##name = value;
#define MOX_ERROR_CONSTANT(name, value) constexpr int error_##name = value;
namespace game {
KEY_CODES(MOX_KEY_CONSTANT)
PROCESS_FLAGS(MOX_FLAG_CONSTANT)
TILING_FLAGS(MOX_TILING_CONSTANT)
SIGNALS(MOX_SIGNAL_CONSTANT)
ALIGNMENTS(MOX_ALIGNMENT_CONSTANT)
SHIFT_BITS(MOX_SHIFT_CONSTANT)
ERROR_NUMBERS(MOX_ERROR_CONSTANT)
}  // namespace game
#undef MOX_KEY_CONSTANT
#undef MOX_FLAG_CONSTANT
#undef MOX_TILING_CONSTANT
#undef MOX_SIGNAL_CONSTANT
#undef MOX_ALIGNMENT_CONSTANT
#undef MOX_SHIFT_CONSTANT
#undef MOX_ERROR_CONSTANT

// One named number of a list, for code that walks the lists.
struct game_constant {
  const char *name;
  int value;
};
#define MOX_GAME_CONSTANT(name, value, ...) game_constant{#name, value},
inline constexpr game_constant key_codes[] = {KEY_CODES(MOX_GAME_CONSTANT)};
inline constexpr game_constant process_flags[] = {PROCESS_FLAGS(MOX_GAME_CONSTANT)};
inline constexpr game_constant tiling_flags[] = {TILING_FLAGS(MOX_GAME_CONSTANT)};
inline constexpr game_constant signal_codes[] = {SIGNALS(MOX_GAME_CONSTANT)};
inline constexpr game_constant alignment_codes[] = {ALIGNMENTS(MOX_GAME_CONSTANT)};
inline constexpr game_constant process_statuses[] = {PROCESS_STATUSES(MOX_GAME_CONSTANT)};
inline constexpr game_constant shift_bits[] = {SHIFT_BITS(MOX_GAME_CONSTANT)};
inline constexpr game_constant error_numbers[] = {ERROR_NUMBERS(MOX_GAME_CONSTANT)};
#undef MOX_GAME_CONSTANT

// Each list runs in increasing value order, so no two names share a number.
template <unsigned long N>
constexpr bool in_value_order(const game_constant (&list)[N]) {
  for (unsigned long i = 1; i < N; i++)
    if (list[i - 1].value >= list[i].value) return false;
  return true;
}
static_assert(in_value_order(key_codes) && in_value_order(process_flags) && in_value_order(tiling_flags) &&
                  in_value_order(signal_codes) &&
                  in_value_order(alignment_codes) && in_value_order(process_statuses) && in_value_order(shift_bits) &&
                  in_value_order(error_numbers),
              "each list of named numbers must run in increasing value order");
