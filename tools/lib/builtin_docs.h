// What a game needs to know about each built-in, in built-in number order:
// BUILTIN_DOCS(X) lists X(identifier, argument count, "arguments",
// "result", "errors", "what it does"). The identifiers are those of
// core/builtin_table.h, in the same order (checked below); "errors" lists the
// numbers of the errors the built-in can report, separated by ", ". The
// reference pages, the assembler's stack checks and its built-in warnings are
// made from this list.
//
// A built-in takes its arguments off the stack and leaves one result. The
// numbers marked none in the built-in table do nothing at all: they take
// nothing and leave nothing, so their argument count here is 0 and
// builtin_leaves_result is false for them.
#pragma once

#include "tools/lib/name_lists.h"
#include "core/builtin_table.h"

#define BUILTIN_DOCS(X) \
  X(signal, 2, "target, signal", "the target; 0 for a dead identifier or a process type", "", "") \
  X(key, 1, "scan code", "1 while the key is held, else 0", "101", "") \
  X(load_pal, 1, "file name", "0", "100, 102, 103, 183, 200", "") \
  X(load_fpg, 1, "file name", "file code 0..63, or 0", "100, 104, 105, 106, 200", "") \
  X(start_scroll, 6, "plane, file, foreground graph, background graph, region, tiling flags", "0", "100, 107, 108, 109, 110, 111, 112, 146", "") \
  X(stop_scroll, 1, "plane", "the plane", "107", "") \
  X(out_region, 2, "process, region", "1 when the process's graphic lies wholly outside the region, else 0", "108, 109, 110, 111, 121, 137", "") \
  X(graphic_info, 3, "file, graph, information code", "the value asked for, or 0", "109, 110, 111, 121, 138", "") \
  X(collision, 1, "process type, or 0 for the mouse pointer", "a colliding process, or 0", "100, 139", "") \
  X(get_id, 1, "process type", "the next live process of that type, or 0", "", "") \
  X(get_distx, 2, "angle, distance", "horizontal part of the distance at that angle", "", "") \
  X(get_disty, 2, "angle, distance", "vertical part of the distance at that angle (y grows downwards)", "", "") \
  X(get_angle, 1, "process", "angle from the caller to that process", "", "") \
  X(get_dist, 1, "process", "distance from the caller to that process", "", "") \
  X(fade, 4, "red percent, green percent, blue percent, speed", "0", "", "") \
  X(load_fnt, 1, "file name", "font slot 1..31, or 0", "100, 113, 114, 115, 118, 200", "") \
  X(write, 5, "font, x, y, alignment, string", "text number 1..255, or 0", "116, 117, 118", "") \
  X(write_int, 5, "font, x, y, alignment, address of a variable", "text number 1..255, or 0", "116, 117, 118", "") \
  X(delete_text, 1, "text number, or 0 for all", "the argument", "119", "") \
  X(move_text, 3, "text number, x, y", "the text number", "119", "") \
  X(unload_fpg, 1, "file code", "0", "109", "") \
  X(rand, 2, "low, high", "a random number from low to high", "", "") \
  X(define_region, 5, "region, x, y, width, height", "1; 0 after error 108; the region after error 120", "108, 120", "") \
  X(xput, 8, "file, graph, x, y, angle, size, flags, region", "the file", "109, 110, 111, 121", "") \
  X(put, 4, "file, graph, x, y", "the file", "109, 110, 111, 121", "") \
  X(put_screen, 2, "file, graph", "the file", "109, 110, 111, 121", "") \
  X(map_xput, 8, "file, destination graph, source graph, x, y, angle, size, flags", "the file", "109, 110, 111, 121", "") \
  X(map_put, 5, "file, destination graph, source graph, x, y", "the file", "109, 110, 111, 121", "") \
  X(put_pixel, 3, "x, y, colour", "x", "", "") \
  X(get_pixel, 2, "x, y", "the background's colour there, 0 outside", "", "") \
  X(map_put_pixel, 5, "file, graph, x, y, colour", "the file", "109, 110, 111, 121", "") \
  X(map_get_pixel, 4, "file, graph, x, y", "the colour there, 0 outside", "109, 110, 111, 121", "") \
  X(get_point, 5, "file, graph, point, address for x, address for y", "0", "109, 110, 111, 121", "") \
  X(clear_screen, 0, "", "0", "", "") \
  X(save, 3, "file name, address, word count", "the file name; 0 on failure", "122, 123, 124", "") \
  X(load, 2, "file name, address", "the file name; 0 on failure", "125, 127", "") \
  X(set_mode, 1, "video mode", "0", "", "") \
  X(load_pcm, 2, "file name, loop (1 or 0)", "sound slot, or -1", "100, 128, 200", "") \
  X(unload_pcm, 1, "sound slot", "the slot", "", "") \
  X(sound, 3, "sound slot, volume, speed", "channel, or -1", "", "") \
  X(stop_sound, 1, "channel, or -1 for all", "0", "", "") \
  X(change_sound, 3, "channel, volume, speed", "the channel", "", "") \
  X(set_fps, 2, "frames per second, frames that may be skipped", "the rate set", "", "") \
  X(start_fli, 3, "file name, x, y", "0", "", "") \
  X(frame_fli, 0, "", "0", "", "") \
  X(end_fli, 0, "", "0", "", "") \
  X(reset_fli, 0, "", "0", "", "") \
  X(system, 1, "command", "the command", "", "") \
  X(refresh_scroll, 1, "plane", "the plane", "", "") \
  X(fget_dist, 4, "x0, y0, x1, y1", "distance between the points", "", "") \
  X(fget_angle, 4, "x0, y0, x1, y1", "angle from the first point to the second", "", "") \
  X(play_cd, 2, "track, mode", "the track", "", "") \
  X(stop_cd, 0, "", "0", "", "") \
  X(is_playing_cd, 0, "", "0", "", "") \
  X(start_mode7, 6, "plane, file, floor graph, outside graph, region, horizon", "0", "108, 109, 110, 111, 131, 132, 146", "") \
  X(stop_mode7, 1, "plane", "the plane", "131", "") \
  X(advance, 1, "distance", "0", "", "") \
  X(abs, 1, "value", "the absolute value", "", "") \
  X(fade_on, 0, "", "0", "", "") \
  X(fade_off, 0, "", "0", "", "") \
  X(rand_seed, 1, "seed", "the seed", "", "") \
  X(sqrt, 1, "value", "integer square root", "", "") \
  X(pow, 2, "base, exponent", "base to the power of exponent", "", "") \
  X(map_block_copy, 9, "file, destination graph, x, y, source graph, source x, source y, width, height", "the file", "109, 110, 111, 121", "") \
  X(move_scroll, 1, "plane", "the plane", "107", "") \
  X(near_angle, 3, "angle, final angle, step", "the angle turned towards the final angle", "", "") \
  X(let_me_alone, 0, "", "0", "", "") \
  X(exit, 2, "message, exit status", "does not return", "", "") \
  X(roll_palette, 3, "first colour, count, shift", "the first colour", "", "") \
  X(get_real_point, 3, "point, address for x, address for y", "the point", "109, 110, 111, 121, 133", "") \
  X(get_joy_button, 1, "button", "1 while held, else 0", "", "") \
  X(get_joy_position, 1, "axis 0..3", "the position, or 0", "134", "") \
  X(convert_palette, 3, "file, graph, address of a 256-word table", "the file", "109, 110, 111, 121, 136", "") \
  X(load_map, 1, "file name", "map code, or 0", "100, 143, 144, 200", "") \
  X(reset_sound, 0, "", "0", "", "") \
  X(unload_map, 1, "map code", "the map code", "", "") \
  X(unload_fnt, 1, "font slot", "the slot", "", "") \
  X(set_volume, 0, "", "0", "", "") \
  X(set_color, 4, "colour, red, green, blue", "the colour", "", "") \
  X(net_join_game, 0, "", "", "", "") \
  X(net_get_games, 0, "", "", "", "") \
  X(stop_mode8, 0, "", "", "", "") \
  X(x_advance, 2, "angle, distance", "0", "", "") \
  X(char, 1, "character or string", "the character code", "", "") \
  X(path_find, 8, "mode, file, graph, tile size, target x, target y, address of the route table, table size", "points written, or 0", "100, 109, 110, 111, 121, 122, 151, 152", "") \
  X(path_line, 5, "file, graph, tile size, x, y", "1 when the straight line is free, else 0", "109, 110, 111, 121, 151, 152", "") \
  X(path_free, 5, "file, graph, tile size, x, y", "1 when the point is free, else 0", "109, 110, 111, 121, 151, 152", "") \
  X(new_map, 5, "width, height, centre x, centre y, colour", "map code 1000..1999, or 0", "100, 153, 154, 155", "") \
  X(load_wld, 0, "", "", "", "") \
  X(start_mode8, 0, "", "", "", "") \
  X(go_to_flag, 0, "", "", "", "") \
  X(set_sector_height, 0, "", "", "", "") \
  X(get_sector_height, 0, "", "", "", "") \
  X(set_point_m8, 0, "", "", "", "") \
  X(get_point_m8, 0, "", "", "", "") \
  X(set_fog, 0, "", "", "", "") \
  X(set_sector_texture, 0, "", "", "", "") \
  X(get_sector_texture, 0, "", "", "", "") \
  X(set_wall_texture, 0, "", "", "", "") \
  X(get_wall_texture, 0, "", "", "", "") \
  X(set_env_color, 0, "", "", "", "") \
  X(strcpy, 2, "target string, source", "the target", "140, 164", "") \
  X(strcat, 2, "target string, source", "the target", "140, 164", "") \
  X(strlen, 1, "character or string", "the length", "", "") \
  X(strcmp, 2, "first, second", "below 0, 0 or above 0", "", "") \
  X(strchr, 2, "string, characters", "position of the first match, or -1", "", "") \
  X(strstr, 2, "string, text", "position of the first match, or -1", "", "") \
  X(strset, 2, "target string, character", "the target", "164", "") \
  X(strupr, 1, "character or string", "the character, or the string", "", "") \
  X(strlwr, 1, "character or string", "the character, or the string", "", "") \
  X(strdel, 3, "target string, count at the start, count at the end", "the target", "140, 164", "") \
  X(screen_copy, 7, "region, file, graph, x, y, width, height", "the region", "108, 109, 110, 111, 121", "") \
  X(sort, 6, "address, element size, count, key offset, key kind, order", "the address", "122", "") \
  X(load_song, 2, "file name, loop (1 or 0)", "song slot, or -1", "100, 167, 200", "") \
  X(unload_song, 1, "song slot", "the slot", "", "") \
  X(song, 1, "song slot", "the slot", "", "") \
  X(stop_song, 0, "", "0", "", "") \
  X(set_song_pos, 1, "position", "the position", "", "") \
  X(get_song_pos, 0, "", "0", "", "") \
  X(get_song_line, 0, "", "0", "", "") \
  X(is_playing_sound, 1, "channel, or -1", "1 or 0; with -1 the number of channels playing", "", "") \
  X(is_playing_song, 0, "", "0", "", "") \
  X(fopen, 2, "file name, mode", "file handle, or 0", "166, 169", "") \
  X(fclose, 1, "file handle, or 0 for all", "1 when closed, else 0", "170", "") \
  X(fread, 3, "address, unit count, file handle", "1, or 0 on failure", "125, 127, 170", "") \
  X(fwrite, 3, "address, unit count, file handle", "1, or 0 on failure", "122, 124, 170", "") \
  X(fseek, 3, "file handle, offset in units, origin", "0", "170", "") \
  X(ftell, 1, "file handle", "position in units", "170", "") \
  X(filelength, 1, "file handle", "length in units", "170", "") \
  X(flush, 0, "", "0", "", "") \
  X(get_dirinfo, 2, "name pattern, attributes", "number of names found", "", "") \
  X(get_fileinfo, 1, "file name", "1 when found, else 0", "", "") \
  X(getdrive, 0, "", "", "", "") \
  X(setdrive, 1, "drive", "0", "", "") \
  X(chdir, 1, "directory", "1 on success, else 0", "", "") \
  X(mkdir, 1, "directory", "0", "", "") \
  X(remove, 1, "name pattern", "0", "", "") \
  X(disk_free, 0, "", "", "", "") \
  X(memory_free, 0, "", "0", "", "") \
  X(ignore_error, 1, "error number", "0", "168", "") \
  X(save_pcx, 3, "file, graph, file name", "1, or 0 on failure", "100, 109, 110, 111, 121, 123", "") \
  X(sin, 1, "angle", "sine times 1000", "", "") \
  X(cos, 1, "angle", "cosine times 1000", "", "") \
  X(tan, 1, "angle", "tangent times 1000", "", "") \
  X(asin, 1, "value -1000..1000", "angle", "171", "") \
  X(acos, 1, "value -1000..1000", "angle", "171", "") \
  X(atan, 1, "value times 1000", "angle", "", "") \
  X(atan2, 2, "y, x", "angle", "", "") \
  X(draw, 8, "kind, colour, opacity, region, x0, y0, x1, y1", "drawing identifier, or 0", "108, 154, 172, 173, 174", "") \
  X(delete_draw, 1, "drawing identifier, or -1 for all", "the argument, or 0", "175", "") \
  X(move_draw, 7, "drawing identifier, colour, opacity, x0, y0, x1, y1", "0", "154, 174, 175", "") \
  X(save_map, 3, "file, graph, file name", "1, or 0 on failure", "100, 109, 110, 111, 121, 123", "") \
  X(write_in_map, 3, "font, string, alignment", "map code, or 0", "100, 116, 117", "") \
  X(calculate, 1, "expression string", "its value", "", "") \
  X(itoa, 1, "number", "a temporary string", "", "") \
  X(change_channel, 3, "channel, volume, panning", "the channel", "", "") \
  X(malloc, 1, "size in words", "address of the block, or 0", "100, 179, 181", "") \
  X(free, 1, "address of a block", "1 when freed, else 0", "180", "") \
  X(encode, 3, "address, word count, password", "1, or 0", "182", "") \
  X(encode_file, 2, "name pattern, password", "1, or 0 when a file failed", "100, 105, 127", "") \
  X(decode_file, 2, "name pattern, password", "1, or 0 when a file failed", "100, 105, 127", "") \
  X(compress_file, 1, "name pattern", "1, or 0 when a file failed", "100, 105, 127", "") \
  X(uncompress_file, 1, "name pattern", "1, or 0 when a file failed", "100, 105, 127", "") \
  X(find_color, 3, "red, green, blue", "nearest colour", "", "") \
  X(load_screen, 1, "file name", "0", "100, 143, 144, 200", "") \
  X(force_pal, 1, "palette file name, or 0", "the palette load's result, or 0", "100, 102, 103, 200", "")

// Argument counts by built-in number.
inline constexpr int builtin_argument_counts[] = {
#define MOX_BUILTIN_ARGUMENT_COUNT(ident, count, arguments, result, errors, summary) count,
    BUILTIN_DOCS(MOX_BUILTIN_ARGUMENT_COUNT)
#undef MOX_BUILTIN_ARGUMENT_COUNT
};

// Whether the built-in of each number leaves a result on the stack.
inline constexpr bool builtin_leaves_result[] = {
#define MOX_BUILTIN_LEAVES_RESULT(number, ident, name, state) builtin_state::state != builtin_state::none,
    BUILTINS(MOX_BUILTIN_LEAVES_RESULT)
#undef MOX_BUILTIN_LEAVES_RESULT
};

// The list above and the built-in table name the same built-ins in the same order.
namespace builtin_docs_check {
#define MOX_BUILTIN_DOC_IDENTIFIER(ident, count, arguments, result, errors, summary) #ident,
inline constexpr const char *documented[] = {BUILTIN_DOCS(MOX_BUILTIN_DOC_IDENTIFIER)};
#undef MOX_BUILTIN_DOC_IDENTIFIER
#define MOX_BUILTIN_TABLE_IDENTIFIER(number, ident, name, state) #ident,
inline constexpr const char *tabled[] = {BUILTINS(MOX_BUILTIN_TABLE_IDENTIFIER)};
#undef MOX_BUILTIN_TABLE_IDENTIFIER
static_assert(name_lists::same_names(documented, tabled), "BUILTIN_DOCS must list the built-in table's entries in its order");
}  // namespace builtin_docs_check
