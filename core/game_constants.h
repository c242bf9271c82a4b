// The named numbers a game works with, written once: key codes, process
// flags, signals, text alignment codes, process statuses, shift-state bits
// and error numbers. Each list is X(name, value) in value order. The shipped
// include file (key_esc, flag_mirror_x, ...), the reference pages and the
// key names of scripted input are all made from these lists; names are
// tokens to be turned into text with #name (some key names are digits).
#pragma once

// Scan codes the keyboard table produces (one entry per code; keys that
// share a code, such as both Ctrl keys, share the entry).
#define KEY_CODES(X)                                                     \
  X(esc, 1) X(1, 2) X(2, 3) X(3, 4) X(4, 5) X(5, 6) X(6, 7) X(7, 8)       \
  X(8, 9) X(9, 10) X(0, 11) X(minus, 12) X(plus, 13) X(backspace, 14)     \
  X(tab, 15) X(q, 16) X(w, 17) X(e, 18) X(r, 19) X(t, 20) X(y, 21)        \
  X(u, 22) X(i, 23) X(o, 24) X(p, 25) X(left_bracket, 26)                 \
  X(right_bracket, 27) X(enter, 28) X(lctrl, 29) X(a, 30) X(s, 31)        \
  X(d, 32) X(f, 33) X(g, 34) X(h, 35) X(j, 36) X(k, 37) X(l, 38)          \
  X(semicolon, 39) X(apostrophe, 40) X(backquote, 41) X(lshift, 42)       \
  X(backslash, 43) X(z, 44) X(x, 45) X(c, 46) X(v, 47) X(b, 48) X(n, 49)  \
  X(m, 50) X(comma, 51) X(period, 52) X(slash, 53) X(rshift, 54)          \
  X(asterisk, 55) X(alt, 56) X(space, 57) X(caps_lock, 58) X(f1, 59)      \
  X(f2, 60) X(f3, 61) X(f4, 62) X(f5, 63) X(f6, 64) X(f7, 65) X(f8, 66)   \
  X(f9, 67) X(f10, 68) X(num_lock, 69) X(scroll_lock, 70) X(home, 71)     \
  X(up, 72) X(page_up, 73) X(keypad_minus, 74) X(left, 75) X(right, 77)   \
  X(end, 79) X(down, 80) X(page_down, 81) X(insert, 82) X(delete, 83)     \
  X(f11, 87) X(f12, 88)

// Bits of a process's flags word that the sprite drawing reads.
#define PROCESS_FLAGS(X) \
  X(mirror_x, 1)         \
  X(mirror_y, 2)         \
  X(transparent, 4)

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

// One named number of a list, for code that walks the lists.
struct game_constant {
  const char *name;
  int value;
};
#define MOX_GAME_CONSTANT(name, value) game_constant{#name, value},
inline constexpr game_constant key_codes[] = {KEY_CODES(MOX_GAME_CONSTANT)};
inline constexpr game_constant process_flags[] = {PROCESS_FLAGS(MOX_GAME_CONSTANT)};
inline constexpr game_constant signal_codes[] = {SIGNALS(MOX_GAME_CONSTANT)};
inline constexpr game_constant alignment_codes[] = {ALIGNMENTS(MOX_GAME_CONSTANT)};
inline constexpr game_constant process_statuses[] = {PROCESS_STATUSES(MOX_GAME_CONSTANT)};
inline constexpr game_constant shift_bits[] = {SHIFT_BITS(MOX_GAME_CONSTANT)};
inline constexpr game_constant error_numbers[] = {ERROR_NUMBERS(MOX_GAME_CONSTANT)};
#undef MOX_GAME_CONSTANT

// ---- keys the engine itself watches (Ctrl+Esc ends the game) ----
// A key's scan code by its name in KEY_CODES, 0 when no key has that name.
constexpr int scan_code_named(const char *name) {
  for (const game_constant &k : key_codes) {
    int i = 0;
    while (k.name[i] && k.name[i] == name[i]) i++;
    if (k.name[i] == name[i]) return k.value;
  }
  return 0;
}
constexpr int key_esc = scan_code_named("esc");
constexpr int key_lctrl = scan_code_named("lctrl");
