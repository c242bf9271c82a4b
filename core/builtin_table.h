// The built-in functions, written once.
//
// BUILTINS(X) lists the 166 numbered built-ins as X(number, identifier,
// "game name", state, argument count). The routine of a built-in is
// builtin_<identifier>: a plain function without arguments that takes its
// arguments from vm_eval_stack (deepest first) and leaves one result; it reads
// them through BUILTIN_ARGUMENTS (core/builtin_arguments.h), so the count is
// written only here. The state says what the number does:
//   ready    its routine runs;
//   none     nothing at all (the numbers kept for subsystems that do not exist);
//   pending  its subsystem is not built yet: the game is stopped with
//            "the built-in NAME (N) is not available in this run-time yet".
// The numbers marked none take nothing and leave nothing: their argument
// count is 0.
// The list generates the name table `fname`, the routine declarations, the
// argument counts, the engine's dispatch table, the assembler's and
// disassembler's name lookup and stack checks, and the built-in reference.
#pragma once

#define BUILTINS(X) \
  X(0, signal, "signal", ready, 2) \
  X(1, key, "key", ready, 1) \
  X(2, load_pal, "load_pal", ready, 1) \
  X(3, load_fpg, "load_fpg", ready, 1) \
  X(4, start_scroll, "start_scroll", ready, 6) \
  X(5, stop_scroll, "stop_scroll", ready, 1) \
  X(6, out_region, "out_region", ready, 2) \
  X(7, graphic_info, "graphic_info", ready, 3) \
  X(8, collision, "collision", ready, 1) \
  X(9, get_id, "get_id", ready, 1) \
  X(10, get_distx, "get_distx", ready, 2) \
  X(11, get_disty, "get_disty", ready, 2) \
  X(12, get_angle, "get_angle", ready, 1) \
  X(13, get_dist, "get_dist", ready, 1) \
  X(14, fade, "fade", ready, 4) \
  X(15, load_fnt, "load_fnt", ready, 1) \
  X(16, write, "write", ready, 5) \
  X(17, write_int, "write_int", ready, 5) \
  X(18, delete_text, "delete_text", ready, 1) \
  X(19, move_text, "move_text", ready, 3) \
  X(20, unload_fpg, "unload_fpg", ready, 1) \
  X(21, rand, "rand", ready, 2) \
  X(22, define_region, "define_region", ready, 5) \
  X(23, xput, "xput", ready, 8) \
  X(24, put, "put", ready, 4) \
  X(25, put_screen, "put_screen", ready, 2) \
  X(26, map_xput, "map_xput", ready, 8) \
  X(27, map_put, "map_put", ready, 5) \
  X(28, put_pixel, "put_pixel", ready, 3) \
  X(29, get_pixel, "get_pixel", ready, 2) \
  X(30, map_put_pixel, "map_put_pixel", ready, 5) \
  X(31, map_get_pixel, "map_get_pixel", ready, 4) \
  X(32, get_point, "get_point", ready, 5) \
  X(33, clear_screen, "clear_screen", ready, 0) \
  X(34, save, "save", ready, 3) \
  X(35, load, "load", ready, 2) \
  X(36, set_mode, "set_mode", ready, 1) \
  X(37, load_pcm, "load_pcm/wav", ready, 2) \
  X(38, unload_pcm, "unload_pcm/wav", ready, 1) \
  X(39, sound, "sound", ready, 3) \
  X(40, stop_sound, "stop_sound", ready, 1) \
  X(41, change_sound, "change_sound", ready, 3) \
  X(42, set_fps, "set_fps", ready, 2) \
  X(43, start_fli, "start_fli", ready, 3) \
  X(44, frame_fli, "frame_fli", ready, 0) \
  X(45, end_fli, "end_fli", ready, 0) \
  X(46, reset_fli, "reset_fli", ready, 0) \
  X(47, system, "system", ready, 1) \
  X(48, refresh_scroll, "refresh_scroll", ready, 1) \
  X(49, fget_dist, "fget_dist", ready, 4) \
  X(50, fget_angle, "fget_angle", ready, 4) \
  X(51, play_cd, "play_cd", ready, 2) \
  X(52, stop_cd, "stop_cd", ready, 0) \
  X(53, is_playing_cd, "is_playing_cd", ready, 0) \
  X(54, start_mode7, "start_mode7", ready, 6) \
  X(55, stop_mode7, "stop_mode7", ready, 1) \
  X(56, advance, "advance", ready, 1) \
  X(57, abs, "abs", ready, 1) \
  X(58, fade_on, "fade_on", ready, 0) \
  X(59, fade_off, "fade_off", ready, 0) \
  X(60, rand_seed, "rand_seed", ready, 1) \
  X(61, sqrt, "sqrt", ready, 1) \
  X(62, pow, "pow", ready, 2) \
  X(63, map_block_copy, "map_block_copy", ready, 9) \
  X(64, move_scroll, "move_scroll", ready, 1) \
  X(65, near_angle, "near_angle", ready, 3) \
  X(66, let_me_alone, "let_me_alone", ready, 0) \
  X(67, exit, "exit", ready, 2) \
  X(68, roll_palette, "roll_palette", ready, 3) \
  X(69, get_real_point, "get_real_point", ready, 3) \
  X(70, get_joy_button, "get_joy_button", ready, 1) \
  X(71, get_joy_position, "get_joy_position", ready, 1) \
  X(72, convert_palette, "convert_palette", ready, 3) \
  X(73, load_map, "load_map/pcx", ready, 1) \
  X(74, reset_sound, "reset_sound", ready, 0) \
  X(75, unload_map, "unload_map/pcx", ready, 1) \
  X(76, unload_fnt, "unload_fnt", ready, 1) \
  X(77, set_volume, "set_volume", ready, 0) \
  X(78, set_color, "set_color", ready, 4) \
  X(79, net_join_game, "net_join_game", none, 0) \
  X(80, net_get_games, "net_get_games", none, 0) \
  X(81, stop_mode8, "stop_mode8", none, 0) \
  X(82, x_advance, "x_advance", ready, 2) \
  X(83, char, "char", ready, 1) \
  X(84, path_find, "path_find", ready, 8) \
  X(85, path_line, "path_line", ready, 5) \
  X(86, path_free, "path_free", ready, 5) \
  X(87, new_map, "new_map", ready, 5) \
  X(88, load_wld, "load_wld", none, 0) \
  X(89, start_mode8, "start_mode8", none, 0) \
  X(90, go_to_flag, "go_to_flag", none, 0) \
  X(91, set_sector_height, "set_sector_height", none, 0) \
  X(92, get_sector_height, "get_sector_height", none, 0) \
  X(93, set_point_m8, "set_point_m8", none, 0) \
  X(94, get_point_m8, "get_point_m8", none, 0) \
  X(95, set_fog, "set_fog", none, 0) \
  X(96, set_sector_texture, "set_sector_texture", none, 0) \
  X(97, get_sector_texture, "get_sector_texture", none, 0) \
  X(98, set_wall_texture, "set_wall_texture", none, 0) \
  X(99, get_wall_texture, "get_wall_texture", none, 0) \
  X(100, set_env_color, "set_env_color", none, 0) \
  X(101, strcpy, "strcpy", ready, 2) \
  X(102, strcat, "strcat", ready, 2) \
  X(103, strlen, "strlen", ready, 1) \
  X(104, strcmp, "strcmp", ready, 2) \
  X(105, strchr, "strchr", ready, 2) \
  X(106, strstr, "strstr", ready, 2) \
  X(107, strset, "strset", ready, 2) \
  X(108, strupr, "strupr", ready, 1) \
  X(109, strlwr, "strlwr", ready, 1) \
  X(110, strdel, "strdel", ready, 3) \
  X(111, screen_copy, "screen_copy", ready, 7) \
  X(112, sort, "sort", ready, 6) \
  X(113, load_song, "load_song", ready, 2) \
  X(114, unload_song, "unload_song", ready, 1) \
  X(115, song, "song", ready, 1) \
  X(116, stop_song, "stop_song", ready, 0) \
  X(117, set_song_pos, "set_song_pos", ready, 1) \
  X(118, get_song_pos, "get_song_pos", ready, 0) \
  X(119, get_song_line, "get_song_line", ready, 0) \
  X(120, is_playing_sound, "is_playing_sound", ready, 1) \
  X(121, is_playing_song, "is_playing_song", ready, 0) \
  X(122, fopen, "fopen", ready, 2) \
  X(123, fclose, "fclose", ready, 1) \
  X(124, fread, "fread", ready, 3) \
  X(125, fwrite, "fwrite", ready, 3) \
  X(126, fseek, "fseek", ready, 3) \
  X(127, ftell, "ftell", ready, 1) \
  X(128, filelength, "filelength", ready, 1) \
  X(129, flush, "flush", ready, 0) \
  X(130, get_dirinfo, "get_dirinfo", ready, 2) \
  X(131, get_fileinfo, "get_fileinfo", ready, 1) \
  X(132, getdrive, "getdrive", none, 0) \
  X(133, setdrive, "setdrive", ready, 1) \
  X(134, chdir, "chdir", ready, 1) \
  X(135, mkdir, "mkdir", ready, 1) \
  X(136, remove, "remove", ready, 1) \
  X(137, disk_free, "disk_free", none, 0) \
  X(138, memory_free, "memory_free", ready, 0) \
  X(139, ignore_error, "ignore_error", ready, 1) \
  X(140, save_pcx, "save_pcx", ready, 3) \
  X(141, sin, "sin", ready, 1) \
  X(142, cos, "cos", ready, 1) \
  X(143, tan, "tan", ready, 1) \
  X(144, asin, "asin", ready, 1) \
  X(145, acos, "acos", ready, 1) \
  X(146, atan, "atan", ready, 1) \
  X(147, atan2, "atan2", ready, 2) \
  X(148, draw, "draw", ready, 8) \
  X(149, delete_draw, "delete_draw", ready, 1) \
  X(150, move_draw, "move_draw", ready, 7) \
  X(151, save_map, "save_map", ready, 3) \
  X(152, write_in_map, "write_in_map", ready, 3) \
  X(153, calculate, "calculate", ready, 1) \
  X(154, itoa, "itoa", ready, 1) \
  X(155, change_channel, "change_channel", ready, 3) \
  X(156, malloc, "malloc", ready, 1) \
  X(157, free, "free", ready, 1) \
  X(158, encode, "encode", ready, 3) \
  X(159, encode_file, "encode_file", ready, 2) \
  X(160, decode_file, "decode_file", ready, 2) \
  X(161, compress_file, "compress_file", ready, 1) \
  X(162, uncompress_file, "uncompress_file", ready, 1) \
  X(163, find_color, "find_color", ready, 3) \
  X(164, load_screen, "load_screen", ready, 1) \
  X(165, force_pal, "force_pal", ready, 1)

// Declarations of the routines that exist.
#define MOX_BUILTIN_DECL_ready(id) void builtin_##id();
#define MOX_BUILTIN_DECL_none(id)
#define MOX_BUILTIN_DECL_pending(id)
#define MOX_BUILTIN_DECL(n, id, name, state, count) MOX_BUILTIN_DECL_##state(id)
BUILTINS(MOX_BUILTIN_DECL)
#undef MOX_BUILTIN_DECL

inline constexpr int num_builtins = 166;  // numbers 0..165

// Names of the built-ins by number, for messages and tools.
inline constexpr const char *fname[num_builtins] = {
#define MOX_BUILTIN_NAME(n, id, name, state, count) name,
    BUILTINS(MOX_BUILTIN_NAME)
#undef MOX_BUILTIN_NAME
};

enum class builtin_state { ready, none, pending };

// What each number does (see the state column above).
inline constexpr builtin_state builtin_states[num_builtins] = {
#define MOX_BUILTIN_STATE(n, id, name, state, count) builtin_state::state,
    BUILTINS(MOX_BUILTIN_STATE)
#undef MOX_BUILTIN_STATE
};

// Numbers of the list, checked to run 0..165 in order.
inline constexpr int builtin_numbers[num_builtins] = {
#define MOX_BUILTIN_NUM(n, id, name, state, count) n,
    BUILTINS(MOX_BUILTIN_NUM)
#undef MOX_BUILTIN_NUM
};

// Argument counts by built-in number.
inline constexpr int builtin_argument_counts[num_builtins] = {
#define MOX_BUILTIN_ARGUMENT_COUNT(n, id, name, state, count) count,
    BUILTINS(MOX_BUILTIN_ARGUMENT_COUNT)
#undef MOX_BUILTIN_ARGUMENT_COUNT
};

// The same by identifier, for the routines: builtin_argument_count_<identifier>.
#define MOX_BUILTIN_ARGUMENT_COUNT(n, id, name, state, count) constexpr int builtin_argument_count_##id = count;
BUILTINS(MOX_BUILTIN_ARGUMENT_COUNT)
#undef MOX_BUILTIN_ARGUMENT_COUNT

// Whether the built-in of each number leaves a result on the stack.
inline constexpr bool builtin_leaves_result[num_builtins] = {
#define MOX_BUILTIN_LEAVES_RESULT(n, id, name, state, count) builtin_state::state != builtin_state::none,
    BUILTINS(MOX_BUILTIN_LEAVES_RESULT)
#undef MOX_BUILTIN_LEAVES_RESULT
};

constexpr bool builtin_numbers_in_order() {
  for (int i = 0; i < num_builtins; i++)
    if (builtin_numbers[i] != i) return false;
  return true;
}
static_assert(builtin_numbers_in_order(), "BUILTINS must list 0..165 in order");
