// The built-in functions, written once.
//
// BUILTINS(X) lists the 166 numbered built-ins as X(number, "name", routine).
// It generates the name table `fname`, the dispatch table of `function()`, the
// routine declarations and the assembler's and disassembler's name lookup.
// Every routine is a plain function without arguments in namespace `bif`: it
// takes its arguments from `pila` (deepest first) and leaves one result.
// `builtin_none` marks the numbers that do nothing at all.
// The routines where one C routine serves two numbers with a selector
// (save_pcx/save_map, encode_file/decode_file, compress/uncompress) get one
// thin routine per number.
#pragma once

// Each entry's third field must name a routine in namespace bif, and it need not match the quoted
// name (number 10 "get_distx" runs get_disx; 37 "load_pcm/wav" runs load_pcm). Every table built
// from this list is indexed by an entry's position, not by its number field, so a new built-in
// goes at the end with the next number, and num_builtins is raised to match. Numbers 79–81,
// 88–100, 132 and 137 all expand to the one routine builtin_none.
#define BUILTINS(X) \
  X(0, "signal", _signal) \
  X(1, "key", _key) \
  X(2, "load_pal", load_pal) \
  X(3, "load_fpg", load_fpg) \
  X(4, "start_scroll", start_scroll) \
  X(5, "stop_scroll", stop_scroll) \
  X(6, "out_region", out_region) \
  X(7, "graphic_info", graphic_info) \
  X(8, "collision", collision) \
  X(9, "get_id", get_id) \
  X(10, "get_distx", get_disx) \
  X(11, "get_disty", get_disy) \
  X(12, "get_angle", get_angle) \
  X(13, "get_dist", get_dist) \
  X(14, "fade", fade) \
  X(15, "load_fnt", load_fnt) \
  X(16, "write", __write) \
  X(17, "write_int", write_int) \
  X(18, "delete_text", delete_text) \
  X(19, "move_text", move_text) \
  X(20, "unload_fpg", unload_fpg) \
  X(21, "rand", moxrandom) \
  X(22, "define_region", define_region) \
  X(23, "xput", _xput) \
  X(24, "put", _put) \
  X(25, "put_screen", put_screen) \
  X(26, "map_xput", map_xput) \
  X(27, "map_put", map_put) \
  X(28, "put_pixel", put_pixel) \
  X(29, "get_pixel", get_pixel) \
  X(30, "map_put_pixel", map_put_pixel) \
  X(31, "map_get_pixel", map_get_pixel) \
  X(32, "get_point", get_point) \
  X(33, "clear_screen", clear_screen) \
  X(34, "save", save) \
  X(35, "load", load) \
  X(36, "set_mode", set_mode) \
  X(37, "load_pcm/wav", load_pcm) \
  X(38, "unload_pcm/wav", unload_pcm) \
  X(39, "sound", _sound) \
  X(40, "stop_sound", stop_sound) \
  X(41, "change_sound", change_sound) \
  X(42, "set_fps", set_fps) \
  X(43, "start_fli", _start_fli) \
  X(44, "frame_fli", frame_fli) \
  X(45, "end_fli", _end_fli) \
  X(46, "reset_fli", _reset_fli) \
  X(47, "system", _system) \
  X(48, "refresh_scroll", refresh_scroll) \
  X(49, "fget_dist", fget_dist) \
  X(50, "fget_angle", fget_angle) \
  X(51, "play_cd", _play_cd) \
  X(52, "stop_cd", _stop_cd) \
  X(53, "is_playing_cd", _is_playing_cd) \
  X(54, "start_mode7", start_mode7) \
  X(55, "stop_mode7", stop_mode7) \
  X(56, "advance", advance) \
  X(57, "abs", _abs) \
  X(58, "fade_on", fade_on) \
  X(59, "fade_off", fade_off) \
  X(60, "rand_seed", rand_seed) \
  X(61, "sqrt", _sqrt) \
  X(62, "pow", _pow) \
  X(63, "map_block_copy", map_block_copy) \
  X(64, "move_scroll", _move_scroll) \
  X(65, "near_angle", near_angle) \
  X(66, "let_me_alone", let_me_alone) \
  X(67, "exit", _exit_dos) \
  X(68, "roll_palette", roll_palette) \
  X(69, "get_real_point", get_real_point) \
  X(70, "get_joy_button", get_joy_button) \
  X(71, "get_joy_position", get_joy_position) \
  X(72, "convert_palette", convert_palette) \
  X(73, "load_map/pcx", load_map) \
  X(74, "reset_sound", reset_sound) \
  X(75, "unload_map/pcx", unload_map) \
  X(76, "unload_fnt", unload_fnt) \
  X(77, "set_volume", set_volume) \
  X(78, "set_color", set_color) \
  X(79, "net_join_game", builtin_none) \
  X(80, "net_get_games", builtin_none) \
  X(81, "stop_mode8", builtin_none) \
  X(82, "x_advance", x_advance) \
  X(83, "char", _char) \
  X(84, "path_find", path_find) \
  X(85, "path_line", path_line) \
  X(86, "path_free", path_free) \
  X(87, "new_map", new_map) \
  X(88, "load_wld", builtin_none) \
  X(89, "start_mode8", builtin_none) \
  X(90, "go_to_flag", builtin_none) \
  X(91, "set_sector_height", builtin_none) \
  X(92, "get_sector_height", builtin_none) \
  X(93, "set_point_m8", builtin_none) \
  X(94, "get_point_m8", builtin_none) \
  X(95, "set_fog", builtin_none) \
  X(96, "set_sector_texture", builtin_none) \
  X(97, "get_sector_texture", builtin_none) \
  X(98, "set_wall_texture", builtin_none) \
  X(99, "get_wall_texture", builtin_none) \
  X(100, "set_env_color", builtin_none) \
  X(101, "strcpy", _strcpy) \
  X(102, "strcat", _strcat) \
  X(103, "strlen", _strlen) \
  X(104, "strcmp", _strcmp) \
  X(105, "strchr", _strchr) \
  X(106, "strstr", _strstr) \
  X(107, "strset", __strset) \
  X(108, "strupr", __strupr) \
  X(109, "strlwr", __strlwr) \
  X(110, "strdel", _strdel) \
  X(111, "screen_copy", screen_copy) \
  X(112, "sort", sort) \
  X(113, "load_song", load_song) \
  X(114, "unload_song", unload_song) \
  X(115, "song", song) \
  X(116, "stop_song", stop_song) \
  X(117, "set_song_pos", set_song_pos) \
  X(118, "get_song_pos", get_song_pos) \
  X(119, "get_song_line", get_song_line) \
  X(120, "is_playing_sound", is_playing_sound) \
  X(121, "is_playing_song", is_playing_song) \
  X(122, "fopen", _fopen) \
  X(123, "fclose", _fclose) \
  X(124, "fread", _fread) \
  X(125, "fwrite", _fwrite) \
  X(126, "fseek", _fseek) \
  X(127, "ftell", _ftell) \
  X(128, "filelength", __filelength) \
  X(129, "flush", _flush) \
  X(130, "get_dirinfo", get_dirinfo) \
  X(131, "get_fileinfo", get_fileinfo) \
  X(132, "getdrive", builtin_none) \
  X(133, "setdrive", setdrive) \
  X(134, "chdir", mox_chdir) \
  X(135, "mkdir", _mkdir) \
  X(136, "remove", remove_file) \
  X(137, "disk_free", builtin_none) \
  X(138, "memory_free", _memory_free) \
  X(139, "ignore_error", ignore_error) \
  X(140, "save_pcx", save_pcx) \
  X(141, "sin", _sin) \
  X(142, "cos", _cos) \
  X(143, "tan", _tan) \
  X(144, "asin", _asin) \
  X(145, "acos", _acos) \
  X(146, "atan", _atan) \
  X(147, "atan2", _atan2) \
  X(148, "draw", draw) \
  X(149, "delete_draw", delete_draw) \
  X(150, "move_draw", move_draw) \
  X(151, "save_map", save_map) \
  X(152, "write_in_map", write_in_map) \
  X(153, "calculate", calculate) \
  X(154, "itoa", __itoa) \
  X(155, "change_channel", change_channel) \
  X(156, "malloc", _malloc) \
  X(157, "free", _free) \
  X(158, "encode", encode) \
  X(159, "encode_file", encode_file) \
  X(160, "decode_file", decode_file) \
  X(161, "compress_file", compress_file) \
  X(162, "uncompress_file", uncompress_file) \
  X(163, "find_color", _find_color) \
  X(164, "load_screen", load_screen) \
  X(165, "force_pal", force_pal)

namespace bif {
// Yields one declaration `void routine();` per entry inside bif, which lets function.cpp take
// &bif::routine for its dispatch table. The entries that name builtin_none declare that function
// several times over, which C++ allows for identical declarations.
#define MOX_BUILTIN_DECL(n, name, routine) void routine();
// Expanding the list here means a routine named in BUILTINS but not defined anywhere fails only at
// link time, not here.
BUILTINS(MOX_BUILTIN_DECL)
#undef MOX_BUILTIN_DECL
}  // namespace bif

// Written by hand, so it can disagree with the list. More entries than this makes the array
// initializers below fail to compile. Fewer leaves trailing slots zero-filled, and the order check
// then fails. Dispatch in function.cpp masks the opcode byte to 0..255 and ignores any n at or
// above this count, so bytes 166 to 255 call nothing.
inline constexpr int num_builtins = 166;  // numbers 0..165

// Names of the built-ins by number, for messages and tools.
inline constexpr const char *fname[num_builtins] = {
#define MOX_BUILTIN_NAME(n, name, routine) name,
    BUILTINS(MOX_BUILTIN_NAME)
#undef MOX_BUILTIN_NAME
};

// Numbers of the list, checked to run 0..165 in order.
inline constexpr int builtin_numbers[num_builtins] = {
#define MOX_BUILTIN_NUM(n, name, routine) n,
    BUILTINS(MOX_BUILTIN_NUM)
#undef MOX_BUILTIN_NUM
};

// Compile-time check that slot i holds number i, the rule that lets function() call
// builtin_routines[n] for built-in n. For example, if entry 11 were listed before entry 10,
// builtin_numbers[10] would be 11 and this returns false. A list one entry short leaves
// builtin_numbers[165] as 0, which also fails.
constexpr bool builtin_numbers_in_order() {
  // Walks all num_builtins slots, so a gap, a duplicate number or a misplaced entry anywhere is
  // caught.
  for (int i = 0; i < num_builtins; i++)
    if (builtin_numbers[i] != i) return false;
  // Reached only when every slot matched its index.
  return true;
}
// A misnumbered list stops the build here rather than sending a game's call to the wrong routine
// at run time.
static_assert(builtin_numbers_in_order(), "BUILTINS must list 0..165 in order");
