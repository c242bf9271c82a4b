// What a game needs to know about each built-in, in built-in number order:
// BUILTIN_DOCS(X) lists X(identifier, "arguments", "result", "errors",
// "what it does"). The identifiers are those of core/builtin_table.h, in the
// same order (checked below), and "arguments" names as many arguments as
// that table's count says (a test checks it); "errors" lists the numbers of
// the errors the built-in can report, separated by ", ". The reference pages
// and the assembler's built-in warnings are made from this list.
//
// A built-in takes its arguments off the stack and leaves one result. The
// numbers marked none in the built-in table do nothing at all: they take
// nothing and leave nothing.
#pragma once

#include "tools/lib/name_lists.h"
#include "core/builtin_table.h"

// Each entry is one call of the caller-supplied macro X with five arguments: an identifier, then
// four string literals. Any literal spread over several lines is joined by adjacent-literal
// concatenation. A consumer defines X to keep the fields it needs and then expands
// BUILTIN_DOCS(X). For example, an X that expands to #ident followed by a comma turns the signal
// entry into "signal",. Position in the list is the built-in number, so a new entry goes exactly
// where its built-in sits in the table. An empty errors string means no error numbers. Entries
// whose arguments, result and errors are all empty describe built-ins that leave nothing on the
// stack. The last entry has no trailing backslash, so an entry appended after it must add one.
#define BUILTIN_DOCS(X)                                                                                                \
  X(signal, "target, signal", "the target; 0 for a dead identifier or a process type", "",                             \
    "Kills (0), wakes (1), puts to sleep (2) or freezes (3) a process, or every process of a type; add 100 to do "     \
    "the same to all its descendants (see signal_* in mox.inc).")                                                      \
  X(key, "scan code", "1 while the key is held, else 0", "101",                                                        \
    "Tells whether a key is held now; use the key_* names of mox.inc for the scan codes.")                             \
  X(load_pal, "file name", "1, or 0 on failure", "100, 102, 103, 183, 200",                                            \
    "Takes the palette of a PAL, FPG, FNT, MAP or PCX file as the screen's palette.")                                  \
  X(load_fpg, "file name", "file code 0..63, or 0", "100, 104, 105, 106, 200",                                         \
    "Loads a graphic collection (FPG) into a free file slot.")                                                         \
  X(start_scroll, "plane, file, foreground graph, background graph, region, tiling flags", "0",                        \
    "100, 107, 108, 109, 110, 111, 112, 146",                                                                          \
    "Starts scroll plane 0..9 in a region with one or two maps (foreground over background); flag bits 1 and 2 tile "  \
    "the foreground across and down, 4 and 8 the background.")                                                         \
  X(stop_scroll, "plane", "the plane", "107",                                                                          \
    "Stops a scroll plane; processes shown only in that plane are removed.")                                            \
  X(out_region, "process, region", "1 when the process's graphic lies wholly outside the region, else 0",              \
    "108, 109, 110, 111, 121, 137",                                                                                    \
    "Tells whether a process's graphic is wholly outside a region, for example to end a shot that left the screen.")   \
  X(graphic_info, "file, graph, information code", "the value asked for, or 0", "109, 110, 111, 121, 138",             \
    "Reads a graphic's width (code 0), height (1), centre x (2) or centre y (3).")                                     \
  X(collision, "process type or 0 for the mouse pointer", "a colliding process, or 0",                                 \
    "100, 109, 110, 111, 121, 139",                                                                                    \
    "Finds a process of the type whose graphic touches the caller's, pixel by pixel; call it again in the same "       \
    "frame for the next one. With 0 it tells whether the mouse pointer is on the caller's graphic (result: the "       \
    "caller).")                                                                                                        \
  X(get_id, "process type", "the next live process of that type, or 0", "",                                            \
    "Returns the live processes of a type one per call, then 0; sleeping processes are skipped, frozen ones are "      \
    "not, and the search starts afresh every frame.")                                                                  \
  X(get_distx, "angle, distance", "horizontal part of the distance at that angle", "",                                 \
    "Horizontal part of a distance travelled at an angle (thousandths of a degree).")                                  \
  X(get_disty, "angle, distance", "vertical part of the distance at that angle (y grows downwards)", "",               \
    "Vertical part of a distance travelled at an angle; negative upwards, as screen y grows downwards.")               \
  X(get_angle, "process", "angle from the caller to that process", "",                                                 \
    "Angle in thousandths of a degree from the caller to another process.")                                            \
  X(get_dist, "process", "distance from the caller to that process", "",                                               \
    "Distance in pixels from the caller to another process.")                                                          \
  X(fade, "red percent, green percent, blue percent, speed", "0", "",                                                  \
    "Fades the palette towards the given percentages (100 normal, 0 black, up to 200 brighter) by speed steps a "      \
    "frame; the fading global is 1 until it is reached.")                                                              \
  X(load_fnt, "file name", "font slot 1..31, or 0", "100, 113, 114, 115, 118, 200",                                    \
    "Loads a font (FNT) into a free font slot; slot 0 is the built-in system font.")                                   \
  X(write, "font, x, y, alignment, string", "text number 1..255, or 0", "116, 117, 118",                               \
    "Shows a string at a point with an alignment (align_* in mox.inc) until deleted; texts are drawn at depth "        \
    "text_z.")                                                                                                         \
  X(write_int, "font, x, y, alignment, address of a variable", "text number 1..255, or 0", "116, 117, 118",            \
    "Shows the live value of an integer variable (pass its address) until deleted.")                                   \
  X(delete_text, "text number or 0 for all", "the argument", "119", "Deletes a text, or every text with 0.")           \
  X(move_text, "text number, x, y", "the text number", "119", "Moves a text to a new point.")                          \
  X(unload_fpg, "file code", "0", "109", "Unloads a graphic collection and frees its file slot.")                      \
  X(rand, "low, high", "a random number from low to high", "",                                                         \
    "Random number from low to high inclusive; seeded from the clock unless MOX_SEED is set.")                         \
  X(define_region, "region, x, y, width, height", "1; 0 after error 108; the region after error 120", "108, 120",      \
    "Defines clipping region 0..31 of the screen (region 0 starts as the whole screen).")                              \
  X(xput, "file, graph, x, y, angle, size, flags, region", "the file", "109, 110, 111, 121",                           \
    "Draws a graphic into the background rotated, scaled, mirrored or transparent, clipped to a region.")              \
  X(put, "file, graph, x, y", "the file", "109, 110, 111, 121",                                                        \
    "Draws a graphic into the background with its centre at x, y.")                                                    \
  X(put_screen, "file, graph", "the file", "109, 110, 111, 121",                                                       \
    "Clears the background to colour 0 and draws a graphic into it from its top-left corner.")                         \
  X(map_xput, "file, destination graph, source graph, x, y, angle, size, flags", "the file", "109, 110, 111, 121",     \
    "Draws one graphic of a file into another, rotated, scaled or mirrored.")                                          \
  X(map_put, "file, destination graph, source graph, x, y", "the file", "109, 110, 111, 121",                          \
    "Draws one graphic of a file into another graphic of the same file.")                                              \
  X(put_pixel, "x, y, colour", "x", "", "Sets one pixel of the background.")                                           \
  X(get_pixel, "x, y", "the background's colour there, 0 outside", "", "Reads one pixel of the background.")           \
  X(map_put_pixel, "file, graph, x, y, colour", "the file", "109, 110, 111, 121", "Sets one pixel of a graphic.")      \
  X(map_get_pixel, "file, graph, x, y", "the colour there, 0 outside", "109, 110, 111, 121",                           \
    "Reads one pixel of a graphic.")                                                                                   \
  X(get_point, "file, graph, point, address for x, address for y", "0", "109, 110, 111, 121",                          \
    "Writes a graphic's control point n into two variables (pass their addresses).")                                   \
  X(clear_screen, "", "0", "", "Clears the background to colour 0.")                                                   \
  X(save, "file name, address, word count", "the file name; 0 on failure", "122",                                      \
    "Saves words of the game's memory (from an address, a count) to a file.")                                          \
  X(load, "file name, address", "the file name; 0 on failure", "125, 127",                                             \
    "Loads a file saved by save into the game's memory at an address.")                                                \
  X(set_mode, "video mode", "0", "",                                                                                   \
    "Changes the screen size: mode width * 1000 + height (320200 is 320 x 200); scroll and mode-7 planes stop.")       \
  X(load_pcm, "file name, loop (1 or 0)", "sound slot, or -1", "100, 128, 200",                                        \
    "Loads a sound effect (PCM or WAV); loop 1 repeats it while it plays.")                                            \
  X(unload_pcm, "sound slot", "the slot", "", "Unloads a sound effect.")                                               \
  X(sound, "sound slot, volume, speed", "channel or -1", "",                                                           \
    "Plays a sound effect on a free channel at a volume (0..511, 256 full) and speed (256 natural, up to 1024).")      \
  X(stop_sound, "channel or -1 for all", "0", "", "Stops a channel, or every channel with -1.")                        \
  X(change_sound, "channel, volume, speed", "the channel", "",                                                         \
    "Changes the volume and speed of a playing channel.")                                                              \
  X(set_fps, "frames per second, frames that may be skipped", "the rate set", "",                                      \
    "Sets the frame rate, 4..100 (24 frames per second by default), and how many frames in a row (0..10) may go "      \
    "undrawn when the game runs late.")                                                                                \
  X(start_fli, "file name, x, y", "0", "", "Animations are not played: does nothing.")                                 \
  X(frame_fli, "", "0", "", "Animations are not played: does nothing.")                                                \
  X(end_fli, "", "0", "", "Animations are not played: does nothing.")                                                  \
  X(reset_fli, "", "0", "", "Animations are not played: does nothing.")                                                \
  X(system, "command", "the command", "",                                                                              \
    "Running commands is not offered: prints a notice and does nothing else.")                                         \
  X(refresh_scroll, "plane", "the plane", "",                                                                          \
    "Redraws a scroll plane after the game changed the pixels of its maps.")                                           \
  X(fget_dist, "x0, y0, x1, y1", "distance between the points", "", "Distance between two points.")                    \
  X(fget_angle, "x0, y0, x1, y1", "angle from the first point to the second", "",                                      \
    "Angle in thousandths of a degree from the first point to the second.")                                            \
  X(play_cd, "track, mode", "the track", "", "There is no CD drive: does nothing.")                                    \
  X(stop_cd, "", "0", "", "There is no CD drive: does nothing.")                                                       \
  X(is_playing_cd, "", "0", "", "There is no CD drive: always 0.")                                                     \
  X(start_mode7, "plane, file, floor graph, outside graph, region, horizon", "0",                                      \
    "108, 109, 110, 111, 131, 132, 146",                                                                               \
    "Starts mode-7 plane 0..9: a map seen as a floor in perspective from behind its camera process, with the "         \
    "horizon at a window row.")                                                                                        \
  X(stop_mode7, "plane", "the plane", "131", "Stops a mode-7 plane.")                                                  \
  X(advance, "distance", "0", "", "Moves the caller a distance along its own angle.")                                  \
  X(abs, "value", "the absolute value", "", "Absolute value (the most negative number stays as it is).")               \
  X(fade_on, "", "0", "", "Fades the palette back to normal over the next frames.")                                    \
  X(fade_off, "", "0", "",                                                                                             \
    "Fades the palette to black over the next frames (it does not wait; fading is 1 until black).")                    \
  X(rand_seed, "seed", "the seed", "",                                                                                 \
    "Restarts rand's sequence from a seed, so the same seed gives the same numbers.")                                  \
  X(sqrt, "value", "integer square root", "", "Integer square root of the absolute value.")                            \
  X(pow, "base, exponent", "base to the power of exponent", "", "Integer power.")                                      \
  X(map_block_copy, "file, destination graph, x, y, source graph, source x, source y, width, height", "the file",      \
    "109, 110, 111, 121",                                                                                              \
    "Copies a rectangle of one graphic into another graphic of the same file (colour 0 stays transparent).")           \
  X(move_scroll, "plane", "the plane", "107",                                                                          \
    "Moves a scroll plane to follow its camera now instead of at the frame's end.")                                    \
  X(near_angle, "angle, final angle, step", "the angle turned towards the final angle", "",                            \
    "Turns an angle towards a final angle by at most step; for smooth steering.")                                      \
  X(let_me_alone, "", "0", "", "Kills every process but the caller.")                                                  \
  X(exit, "message, exit status", "does not return", "",                                                               \
    "Ends the game: prints the message and leaves with the exit status.")                                              \
  X(roll_palette, "first colour, count, shift", "the first colour", "",                                                \
    "Rotates a range of palette colours by shift places (palette animation).")                                         \
  X(get_real_point, "point, address for x, address for y", "the point", "109, 110, 111, 121, 133",                     \
    "Writes where control point n of the caller's graphic is on screen, with its angle, size and mirror (pass the "    \
    "addresses of two variables).")                                                                                    \
  X(get_joy_button, "button", "1 while held, else 0", "", "Tells whether a joystick button is held.")                  \
  X(get_joy_position, "axis 0..3", "the position, or 0", "134", "Reads a joystick axis.")                              \
  X(convert_palette, "file, graph, address of a 256-word table", "the file", "109, 110, 111, 121, 136",                \
    "Replaces every colour c of a graphic by word c of a 256-word table.")                                             \
  X(load_map, "file name", "map code, or 0", "100, 143, 144, 200",                                                     \
    "Loads a MAP or PCX picture as a graphic of file 0.")                                                              \
  X(reset_sound, "", "0", "", "Nothing to reset on this platform: does nothing.")                                      \
  X(unload_map, "map code", "the map code", "", "Unloads a map loaded with load_map or made with new_map.")            \
  X(unload_fnt, "font slot", "the slot", "", "Unloads a font.")                                                        \
  X(set_volume, "", "0", "",                                                                                           \
    "Keeps the volumes of the setup block within 0..15; the channels keep their own volumes.")                         \
  X(set_color, "colour, red, green, blue", "the colour", "", "Sets one palette colour (components 0..63).")            \
  X(net_join_game, "", "", "",                                                                                         \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(net_get_games, "", "", "",                                                                                         \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(stop_mode8, "", "", "",                                                                                            \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(x_advance, "angle, distance", "0", "", "Moves the caller a distance along the given angle.")                       \
  X(char, "character or string", "the character code", "",                                                             \
    "Code of a character, or of the first character of a string.")                                                     \
  X(path_find, "mode, file, graph, tile size, target x, target y, address of the route table, table size",             \
    "points written, or 0", "100, 109, 110, 111, 121, 122, 151, 152",                                                  \
    "Finds a route for the caller to a target over a map used as an obstacle grid and writes its points (x, y "        \
    "pairs) into a table.")                                                                                            \
  X(path_line, "file, graph, tile size, x, y", "1 when the straight line is free, else 0",                             \
    "109, 110, 111, 121, 151, 152",                                                                                    \
    "Tells whether the straight line from the caller to a point crosses no blocked cell.")                             \
  X(path_free, "file, graph, tile size, x, y", "1 when the point is free, else 0", "109, 110, 111, 121, 151, 152",     \
    "Tells whether a point lies on a free cell of the obstacle map.")                                                  \
  X(new_map, "width, height, centre x, centre y, colour", "map code 1000..1999, or 0", "100, 153, 154, 155",           \
    "Makes an empty map of one colour as a graphic of file 0.")                                                        \
  X(load_wld, "", "", "",                                                                                              \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(start_mode8, "", "", "",                                                                                           \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(go_to_flag, "", "", "",                                                                                            \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_sector_height, "", "", "",                                                                                     \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(get_sector_height, "", "", "",                                                                                     \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_point_m8, "", "", "",                                                                                          \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(get_point_m8, "", "", "",                                                                                          \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_fog, "", "", "",                                                                                               \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_sector_texture, "", "", "",                                                                                    \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(get_sector_texture, "", "", "",                                                                                    \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_wall_texture, "", "", "",                                                                                      \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(get_wall_texture, "", "", "",                                                                                      \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(set_env_color, "", "", "",                                                                                         \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(strcpy, "target string, source", "the target", "140, 164",                                                         \
    "Copies a string (or a character) into a string variable.")                                                        \
  X(strcat, "target string, source", "the target", "140, 164",                                                         \
    "Appends a string (or a character) to a string variable.")                                                         \
  X(strlen, "character or string", "the length", "", "Length of a string; 1 for a character.")                         \
  X(strcmp, "first, second", "below 0, 0 or above 0", "", "Compares two strings byte by byte.")                        \
  X(strchr, "string, characters", "position of the first match, or -1", "",                                            \
    "Position of the first character of a string that is one of the given characters.")                                \
  X(strstr, "string, text", "position of the first match, or -1", "", "Position of a text inside a string.")           \
  X(strset, "target string, character", "the target", "164",                                                           \
    "Sets every character of a string variable to one character.")                                                     \
  X(strupr, "character or string", "the character, or the string", "",                                                 \
    "Changes a string variable (or a character) to capitals.")                                                         \
  X(strlwr, "character or string", "the character, or the string", "",                                                 \
    "Changes a string variable (or a character) to small letters.")                                                    \
  X(strdel, "target string, count at the start, count at the end", "the target", "140, 164",                           \
    "Deletes characters at the start and at the end of a string variable.")                                            \
  X(screen_copy, "region, file, graph, x, y, width, height", "the region", "108, 109, 110, 111, 121",                  \
    "Copies a region of the last shown screen into a rectangle of a graphic, scaled to fit.")                          \
  X(sort, "address, element size, count, key offset, key kind, order", "the address", "122",                           \
    "Sorts an array of elements by an integer (kind 0), string or byte key; mode 0 ascending, 1 descending, others "   \
    "shuffle.")                                                                                                        \
  X(load_song, "file name, loop (1 or 0)", "song slot, or -1", "100, 167, 200",                                        \
    "Loads a song file; loop 1 repeats it when it is played.")                                                         \
  X(unload_song, "song slot", "the slot", "", "Unloads a song.")                                                       \
  X(song, "song slot", "the slot", "", "Plays a song, stopping the one playing.")                                      \
  X(stop_song, "", "0", "", "Stops the song.")                                                                         \
  X(set_song_pos, "position", "the position", "", "Song positions are not kept: does nothing.")                        \
  X(get_song_pos, "", "0", "", "Song positions are not kept: always 0.")                                               \
  X(get_song_line, "", "0", "", "Song positions are not kept: always 0.")                                              \
  X(is_playing_sound, "channel or -1", "1 or 0; with -1 the number of channels playing", "",                           \
    "Tells whether a channel is playing; with -1, how many are.")                                                      \
  X(is_playing_song, "", "0", "", "Not tracked: always 0.")                                                            \
  X(fopen, "file name, mode", "file handle, or 0", "166, 169",                                                         \
    "Opens a file with a mode such as \"r\", \"w\", \"a\", \"r+\" (always binary).")                                   \
  X(fclose, "file handle or 0 for all", "1 when closed, else 0", "170", "Closes a file, or every file with 0.")        \
  X(fread, "address, unit count, file handle", "1, or 0 on failure", "125, 127, 170",                                  \
    "Reads units (unit_size bytes; 1 unless the game sets it) from a file into the game's memory.")                    \
  X(fwrite, "address, unit count, file handle", "1, or 0 on failure", "122, 124, 170",                                 \
    "Writes units of the game's memory to a file.")                                                                    \
  X(fseek, "file handle, offset in units, origin", "0", "170",                                                         \
    "Moves in a file: origin 0 from the start, 1 from here, 2 from the end.")                                          \
  X(ftell, "file handle", "position in units", "170", "Position in a file, in units.")                                 \
  X(filelength, "file handle", "length in units", "170", "Length of a file, in units.")                                \
  X(flush, "", "0", "", "Does nothing (files are written as they go).")                                                \
  X(get_dirinfo, "name pattern, attributes", "number of names found", "",                                              \
    "Lists the names matching a pattern into the dirinfo global block.")                                               \
  X(get_fileinfo, "file name", "1 when found, else 0", "", "Describes a file in the fileinfo global block.")           \
  X(getdrive, "", "", "",                                                                                              \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(setdrive, "drive", "0", "", "There are no drives: does nothing.")                                                  \
  X(chdir, "directory", "1 on success, else 0", "", "Changes the working directory.")                                  \
  X(mkdir, "directory", "0", "", "Makes a directory (and the directories above it).")                                  \
  X(remove, "name pattern", "0", "", "Deletes the files and empty directories matching a pattern.")                    \
  X(disk_free, "", "", "",                                                                                             \
    "Not available: does nothing at all; its arguments stay on the stack and no result is left.")                      \
  X(memory_free, "", "0", "", "Always 0.")                                                                             \
  X(ignore_error, "error number", "0", "168",                                                                          \
    "Makes an error number stop the game no more: the built-in that raises it goes on with a neutral result.")         \
  X(save_pcx, "file, graph, file name", "1, or 0 on failure", "100, 109, 110, 111, 121, 123",                          \
    "Saves a graphic as a PCX file with the palette.")                                                                 \
  X(sin, "angle", "sine times 1000", "", "Sine of an angle (thousandths of a degree), times 1000.")                    \
  X(cos, "angle", "cosine times 1000", "", "Cosine of an angle, times 1000.")                                          \
  X(tan, "angle", "tangent times 1000", "", "Tangent of an angle, times 1000.")                                        \
  X(asin, "value -1000..1000", "angle", "171", "Angle whose sine times 1000 is the value.")                            \
  X(acos, "value -1000..1000", "angle", "171", "Angle whose cosine times 1000 is the value.")                          \
  X(atan, "value times 1000", "angle", "", "Angle whose tangent times 1000 is the value.")                             \
  X(atan2, "y, x", "angle", "", "Angle of the point (x, y) seen from the origin.")                                     \
  X(draw, "kind, colour, opacity, region, x0, y0, x1, y1", "drawing identifier, or 0", "108, 154, 172, 173, 174",      \
    "Draws a line (kind 1), box (2), filled box (3), ellipse (4) or filled ellipse (5) every frame until deleted; "    \
    "opacity 0..15, depth draw_z.")                                                                                    \
  X(delete_draw, "drawing identifier or -1 for all", "the argument, or 0", "175",                                      \
    "Deletes a drawing, or every drawing with -1.")                                                                    \
  X(move_draw, "drawing identifier, colour, opacity, x0, y0, x1, y1", "0", "154, 174, 175",                            \
    "Changes the colour, opacity and points of a drawing.")                                                            \
  X(save_map, "file, graph, file name", "1, or 0 on failure", "100, 109, 110, 111, 121, 123",                          \
    "Saves a graphic as a MAP file.")                                                                                  \
  X(write_in_map, "font, string, alignment", "map code, or 0", "100, 116, 117",                                        \
    "Makes a new map showing a text in a font.")                                                                       \
  X(calculate, "expression string", "its value", "", "Value of an arithmetic expression written in a string.")         \
  X(itoa, "number", "a temporary string", "", "Writes a number in decimal into a temporary string.")                   \
  X(change_channel, "channel, volume, panning", "the channel", "", "No panning on this platform: does nothing.")       \
  X(malloc, "size in words", "address of the block, or 0", "100, 179, 181",                                            \
    "Takes a block of words of the game's memory.")                                                                    \
  X(free, "address of a block", "1 when freed, else 0", "180", "Gives back a block taken with malloc.")                \
  X(encode, "address, word count, password", "1, or 0", "182",                                                         \
    "Enciphers words of the game's memory with a password; the same call again deciphers them.")                       \
  X(encode_file, "name pattern, password", "1, or 0 when a file failed", "100, 105, 127",                              \
    "Enciphers the files matching a pattern with a password.")                                                         \
  X(decode_file, "name pattern, password", "1, or 0 when a file failed", "100, 105, 127",                              \
    "Deciphers files enciphered by encode_file.")                                                                      \
  X(compress_file, "name pattern", "1, or 0 when a file failed", "100, 105, 127",                                      \
    "Compresses the files matching a pattern.")                                                                        \
  X(uncompress_file, "name pattern", "1, or 0 when a file failed", "100, 105, 127",                                    \
    "Uncompresses files compressed by compress_file.")                                                                 \
  X(find_color, "red, green, blue", "nearest colour", "",                                                              \
    "Nearest palette colour to the given components (0..63).")                                                         \
  X(load_screen, "file name", "0", "100, 143, 144, 200", "Loads a MAP or PCX picture as the background.")              \
  X(force_pal, "palette file name or 0", "the palette load's result, or 0", "100, 102, 103, 200",                      \
    "Keeps a palette for the rest of the game: later files have their colours matched to it; 0 lets files bring "      \
    "their palettes again.")

// The list above and the built-in table name the same built-ins in the same order.
namespace builtin_docs_check {
// Turns one documentation entry into its identifier as a string literal followed by a comma,
// discarding the four text fields. Expanding BUILTIN_DOCS with it therefore yields a
// comma-separated list of names, and the final trailing comma is allowed inside a braced
// initializer. Its parameter count must stay at five to match the arity of every X call in
// BUILTIN_DOCS; otherwise each entry fails to expand.
#define MOX_BUILTIN_DOC_IDENTIFIER(ident, arguments, result, errors, summary) #ident,
// The array's length is deduced from the number of entries, so documented[0] is "signal" and the
// array grows by one with each added entry. As an inline constexpr variable, it can live in this
// header and be included by several translation units while staying usable in a constant
// expression.
inline constexpr const char *documented[] = {BUILTIN_DOCS(MOX_BUILTIN_DOC_IDENTIFIER)};
#undef MOX_BUILTIN_DOC_IDENTIFIER
// Plays the same role for the built-in table: it takes the five fields each BUILTINS entry passes,
// in the order number, ident, name, state and count, and keeps only the stringized identifier. If
// the table's entries ever gain or lose a field, this parameter list must change with them. The
// macro is undefined right after use, like the previous one, so neither helper name leaks to files
// that include this header.
#define MOX_BUILTIN_TABLE_IDENTIFIER(number, ident, name, state, count) #ident,
// Holds the identifiers of core/builtin_table.h in table order; its length is the table's entry
// count. It is the list that the documented names are compared against.
inline constexpr const char *tabled[] = {BUILTINS(MOX_BUILTIN_TABLE_IDENTIFIER)};
#undef MOX_BUILTIN_TABLE_IDENTIFIER
// Runs at compile time, so any translation unit that includes this header fails to build when the
// two name lists differ. Because of that, same_names has to be usable in a constant expression.
// Only the identifiers are compared here; the arguments, result, errors and text fields are never
// looked at by this assertion.
static_assert(name_lists::same_names(documented, tabled),
              "BUILTIN_DOCS must list the built-in table's entries in its order");
}  // namespace builtin_docs_check
