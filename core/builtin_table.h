// The built-in functions, written once.
//
// BUILTINS(X) lists the 166 numbered built-ins as X(number, identifier,
// "game name", state). The routine of a built-in is builtin_<identifier>: a
// plain function without arguments that takes its arguments from eval_stack
// (deepest first) and leaves one result. The state says what the number does:
//   ready    its routine runs;
//   none     nothing at all (the numbers kept for subsystems that do not exist);
//   pending  its subsystem is not built yet: the game is stopped with
//            "the built-in NAME (N) is not available in this run-time yet".
// The list generates the name table `fname`, the routine declarations, the
// engine's dispatch table, the assembler's and disassembler's name lookup
// and the built-in reference's list of missing built-ins.
#pragma once

#define BUILTINS(X) \
  X(0, signal, "signal", ready) \
  X(1, key, "key", ready) \
  X(2, load_pal, "load_pal", ready) \
  X(3, load_fpg, "load_fpg", ready) \
  X(4, start_scroll, "start_scroll", ready) \
  X(5, stop_scroll, "stop_scroll", ready) \
  X(6, out_region, "out_region", ready) \
  X(7, graphic_info, "graphic_info", ready) \
  X(8, collision, "collision", ready) \
  X(9, get_id, "get_id", ready) \
  X(10, get_distx, "get_distx", ready) \
  X(11, get_disty, "get_disty", ready) \
  X(12, get_angle, "get_angle", ready) \
  X(13, get_dist, "get_dist", ready) \
  X(14, fade, "fade", ready) \
  X(15, load_fnt, "load_fnt", ready) \
  X(16, write, "write", ready) \
  X(17, write_int, "write_int", ready) \
  X(18, delete_text, "delete_text", ready) \
  X(19, move_text, "move_text", ready) \
  X(20, unload_fpg, "unload_fpg", ready) \
  X(21, rand, "rand", ready) \
  X(22, define_region, "define_region", ready) \
  X(23, xput, "xput", ready) \
  X(24, put, "put", ready) \
  X(25, put_screen, "put_screen", ready) \
  X(26, map_xput, "map_xput", ready) \
  X(27, map_put, "map_put", ready) \
  X(28, put_pixel, "put_pixel", ready) \
  X(29, get_pixel, "get_pixel", ready) \
  X(30, map_put_pixel, "map_put_pixel", ready) \
  X(31, map_get_pixel, "map_get_pixel", ready) \
  X(32, get_point, "get_point", ready) \
  X(33, clear_screen, "clear_screen", ready) \
  X(34, save, "save", ready) \
  X(35, load, "load", ready) \
  X(36, set_mode, "set_mode", ready) \
  X(37, load_pcm, "load_pcm/wav", ready) \
  X(38, unload_pcm, "unload_pcm/wav", ready) \
  X(39, sound, "sound", ready) \
  X(40, stop_sound, "stop_sound", ready) \
  X(41, change_sound, "change_sound", ready) \
  X(42, set_fps, "set_fps", ready) \
  X(43, start_fli, "start_fli", ready) \
  X(44, frame_fli, "frame_fli", ready) \
  X(45, end_fli, "end_fli", ready) \
  X(46, reset_fli, "reset_fli", ready) \
  X(47, system, "system", ready) \
  X(48, refresh_scroll, "refresh_scroll", ready) \
  X(49, fget_dist, "fget_dist", ready) \
  X(50, fget_angle, "fget_angle", ready) \
  X(51, play_cd, "play_cd", ready) \
  X(52, stop_cd, "stop_cd", ready) \
  X(53, is_playing_cd, "is_playing_cd", ready) \
  X(54, start_mode7, "start_mode7", ready) \
  X(55, stop_mode7, "stop_mode7", ready) \
  X(56, advance, "advance", ready) \
  X(57, abs, "abs", ready) \
  X(58, fade_on, "fade_on", ready) \
  X(59, fade_off, "fade_off", ready) \
  X(60, rand_seed, "rand_seed", ready) \
  X(61, sqrt, "sqrt", ready) \
  X(62, pow, "pow", ready) \
  X(63, map_block_copy, "map_block_copy", ready) \
  X(64, move_scroll, "move_scroll", ready) \
  X(65, near_angle, "near_angle", ready) \
  X(66, let_me_alone, "let_me_alone", ready) \
  X(67, exit, "exit", ready) \
  X(68, roll_palette, "roll_palette", ready) \
  X(69, get_real_point, "get_real_point", ready) \
  X(70, get_joy_button, "get_joy_button", ready) \
  X(71, get_joy_position, "get_joy_position", ready) \
  X(72, convert_palette, "convert_palette", ready) \
  X(73, load_map, "load_map/pcx", ready) \
  X(74, reset_sound, "reset_sound", ready) \
  X(75, unload_map, "unload_map/pcx", ready) \
  X(76, unload_fnt, "unload_fnt", ready) \
  X(77, set_volume, "set_volume", ready) \
  X(78, set_color, "set_color", ready) \
  X(79, net_join_game, "net_join_game", none) \
  X(80, net_get_games, "net_get_games", none) \
  X(81, stop_mode8, "stop_mode8", none) \
  X(82, x_advance, "x_advance", ready) \
  X(83, char, "char", ready) \
  X(84, path_find, "path_find", ready) \
  X(85, path_line, "path_line", ready) \
  X(86, path_free, "path_free", ready) \
  X(87, new_map, "new_map", ready) \
  X(88, load_wld, "load_wld", none) \
  X(89, start_mode8, "start_mode8", none) \
  X(90, go_to_flag, "go_to_flag", none) \
  X(91, set_sector_height, "set_sector_height", none) \
  X(92, get_sector_height, "get_sector_height", none) \
  X(93, set_point_m8, "set_point_m8", none) \
  X(94, get_point_m8, "get_point_m8", none) \
  X(95, set_fog, "set_fog", none) \
  X(96, set_sector_texture, "set_sector_texture", none) \
  X(97, get_sector_texture, "get_sector_texture", none) \
  X(98, set_wall_texture, "set_wall_texture", none) \
  X(99, get_wall_texture, "get_wall_texture", none) \
  X(100, set_env_color, "set_env_color", none) \
  X(101, strcpy, "strcpy", ready) \
  X(102, strcat, "strcat", ready) \
  X(103, strlen, "strlen", ready) \
  X(104, strcmp, "strcmp", ready) \
  X(105, strchr, "strchr", ready) \
  X(106, strstr, "strstr", ready) \
  X(107, strset, "strset", ready) \
  X(108, strupr, "strupr", ready) \
  X(109, strlwr, "strlwr", ready) \
  X(110, strdel, "strdel", ready) \
  X(111, screen_copy, "screen_copy", ready) \
  X(112, sort, "sort", ready) \
  X(113, load_song, "load_song", ready) \
  X(114, unload_song, "unload_song", ready) \
  X(115, song, "song", ready) \
  X(116, stop_song, "stop_song", ready) \
  X(117, set_song_pos, "set_song_pos", ready) \
  X(118, get_song_pos, "get_song_pos", ready) \
  X(119, get_song_line, "get_song_line", ready) \
  X(120, is_playing_sound, "is_playing_sound", ready) \
  X(121, is_playing_song, "is_playing_song", ready) \
  X(122, fopen, "fopen", ready) \
  X(123, fclose, "fclose", ready) \
  X(124, fread, "fread", ready) \
  X(125, fwrite, "fwrite", ready) \
  X(126, fseek, "fseek", ready) \
  X(127, ftell, "ftell", ready) \
  X(128, filelength, "filelength", ready) \
  X(129, flush, "flush", ready) \
  X(130, get_dirinfo, "get_dirinfo", ready) \
  X(131, get_fileinfo, "get_fileinfo", ready) \
  X(132, getdrive, "getdrive", none) \
  X(133, setdrive, "setdrive", ready) \
  X(134, chdir, "chdir", ready) \
  X(135, mkdir, "mkdir", ready) \
  X(136, remove, "remove", ready) \
  X(137, disk_free, "disk_free", none) \
  X(138, memory_free, "memory_free", ready) \
  X(139, ignore_error, "ignore_error", ready) \
  X(140, save_pcx, "save_pcx", ready) \
  X(141, sin, "sin", ready) \
  X(142, cos, "cos", ready) \
  X(143, tan, "tan", ready) \
  X(144, asin, "asin", ready) \
  X(145, acos, "acos", ready) \
  X(146, atan, "atan", ready) \
  X(147, atan2, "atan2", ready) \
  X(148, draw, "draw", ready) \
  X(149, delete_draw, "delete_draw", ready) \
  X(150, move_draw, "move_draw", ready) \
  X(151, save_map, "save_map", ready) \
  X(152, write_in_map, "write_in_map", ready) \
  X(153, calculate, "calculate", ready) \
  X(154, itoa, "itoa", ready) \
  X(155, change_channel, "change_channel", ready) \
  X(156, malloc, "malloc", ready) \
  X(157, free, "free", ready) \
  X(158, encode, "encode", ready) \
  X(159, encode_file, "encode_file", ready) \
  X(160, decode_file, "decode_file", ready) \
  X(161, compress_file, "compress_file", ready) \
  X(162, uncompress_file, "uncompress_file", ready) \
  X(163, find_color, "find_color", ready) \
  X(164, load_screen, "load_screen", ready) \
  X(165, force_pal, "force_pal", ready)

// Declarations of the routines that exist.
#define MOX_BUILTIN_DECL_ready(id) void builtin_##id();
#define MOX_BUILTIN_DECL_none(id)
#define MOX_BUILTIN_DECL_pending(id)
#define MOX_BUILTIN_DECL(n, id, name, state) MOX_BUILTIN_DECL_##state(id)
BUILTINS(MOX_BUILTIN_DECL)
#undef MOX_BUILTIN_DECL

inline constexpr int num_builtins = 166;  // numbers 0..165

// Names of the built-ins by number, for messages and tools.
inline constexpr const char *fname[num_builtins] = {
#define MOX_BUILTIN_NAME(n, id, name, state) name,
    BUILTINS(MOX_BUILTIN_NAME)
#undef MOX_BUILTIN_NAME
};

enum class builtin_state { ready, none, pending };

// What each number does (see the state column above).
inline constexpr builtin_state builtin_states[num_builtins] = {
#define MOX_BUILTIN_STATE(n, id, name, state) builtin_state::state,
    BUILTINS(MOX_BUILTIN_STATE)
#undef MOX_BUILTIN_STATE
};

// Numbers of the list, checked to run 0..165 in order.
inline constexpr int builtin_numbers[num_builtins] = {
#define MOX_BUILTIN_NUM(n, id, name, state) n,
    BUILTINS(MOX_BUILTIN_NUM)
#undef MOX_BUILTIN_NUM
};

constexpr bool builtin_numbers_in_order() {
  for (int i = 0; i < num_builtins; i++)
    if (builtin_numbers[i] != i) return false;
  return true;
}
static_assert(builtin_numbers_in_order(), "BUILTINS must list 0..165 in order");
