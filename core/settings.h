// The environment settings the run-time reads, listed once: `mox --help`
// prints them and `moxref settings` writes the README's table from them (a
// test keeps both, and every getenv of the sources, in step with this list).
//
// X(variable, value form, effect); the effect is Markdown (backquotes are
// dropped in --help). It sits in the core, below every layer and the tools,
// because both the run-time and moxref read it.
#pragma once

// Lists every environment setting the run-time reads as one X-macro. Each X(variable, value form,
// effect) call passes three string literals. A caller defines X to turn each call into what it
// needs, then expands MOX_SETTINGS(X). settings_list below keeps the written order. An effect may
// be split over several adjacent literals, which the compiler joins into one string. A variable
// may appear more than once when it has several value forms, as SDL_AUDIODRIVER does with dummy
// and disk.
#define MOX_SETTINGS(X)                                                                                              \
  X("MOX_NO_SPLASH", "1", "skips the start-up splash")                                                              \
  X("MOX_UNPACED", "1", "runs frames back to back, without waiting for the frame clock (and never skips drawing)")   \
  X("MOX_FRAMES", "N",                                                                                               \
    "ends the game after N frames through the normal shutdown (closing fade, display back to a window)")              \
  X("MOX_SWITCH", "1",                                                                                               \
    "runs the switch-dispatched interpreter instead of the computed-goto one (same results; for comparison)")         \
  X("MOX_CHECKED_MEMORY", "1",                                                                                      \
    "runs the game under the checked memory scheme, which compares every word index with the image's end, instead "   \
    "of the guard pages of a 16 GiB address reservation (same results). It is chosen by itself on 32-bit hosts and "  \
    "where the reservation is refused (`ulimit -v`); a diagnostic line at start-up names the scheme in use")          \
  X("MOX_SCALE", "N",                                                                                                \
    "shows each game pixel as N x N window pixels (1 to 16; `MOX_SCALE=1` is the exact window). By default the "      \
    "largest factor that fits the desktop comfortably; always 1 under SDL's dummy driver. Everything the game sees "  \
    "stays unscaled. PNG screenshots are scaled by it too")                                                           \
  X("MOX_FULLSCREEN", "1",                                                                                           \
    "starts in full screen: the desktop's own size, the game at the largest whole scale with black bars, no "         \
    "change of video mode (Alt+Enter toggles it while running)")                                                      \
  X("MOX_TITLE", "TEXT", "the window's caption (by default `MOX2015`)")                                               \
  X("MOX_ASPECT", "1",                                                                                               \
    "shows 320 x 200-type modes (16:10) at 4:3, each game pixel as a 5 x 6 block (or a multiple), in the window and " \
    "in full screen")                                                                                                 \
  X("MOX_ERROR_SCREEN", "1",                                                                                         \
    "keeps the text of an error that ends the game on the screen, in the system font, until a key is pressed "        \
    "(not under SDL's dummy driver, which has no keyboard); then the program ends as usual")                          \
  X("MOX_CHECK", "1",                                                                                                \
    "checking mode: reports on standard error, with the source line, a process's stack not at its own base at "     \
    "`frame` (values left on it, or taken from below it) and a built-in taking arguments from below that base")      \
  X("MOX_VOLUME", "0..100",                                                                                          \
    "the player's volume, in percent of the final mix (effects and music, after the game's own volumes); a value "    \
    "that is not a whole number from 0 to 100 is ignored. Ctrl+Alt+M mutes and unmutes while running")               \
  X("MOX_SEED", "N",                                                                                                 \
    "seeds the game's random numbers with N instead of the clock: runs with the same seed (and `MOX_UNPACED`, "       \
    "`MOX_FRAMES`, the same `MOX_INPUT` or none) show the same frames; a value that is not a whole number is ignored") \
  X("MOX_INPUT", "FILE",                                                                                             \
    "feeds the key presses, mouse moves and buttons of a script to the game at given frames, as if typed: lines "    \
    "`FRAME press KEY`, `release KEY`, `tap KEY` (released the next frame), `mouse X Y`, `button N down`/`up`, "      \
    "`close`; keys by name (`esc`, `a`, `left`, `1`) or scan code (`30`); `#` comments; frames counted from 1 "                   \
    "(docs/making-games.md)")                                                                                          \
  X("MOX_QUIET", "1",                                                                                                \
    "silences the run-time's own diagnostic lines (file lookup, display set-up, key set-up, plug-in registration); "  \
    "the game's output, its errors and the loader's messages stay")                                                   \
  X("MOX_CAPTURE", "DIR",                                                                                            \
    "with `MOX_CAPTURE_FRAMES`: writes the composed frames listed as 8-bit indexed PCX pictures "                    \
    "`DIR/frame%05d.pcx`, with the palette as shown (`moxpng` turns them into PNG)")                                  \
  X("MOX_CAPTURE_FRAMES", "1,10,50", "the frames `MOX_CAPTURE` writes, counted from 1")                             \
  X("MOX_SOUND_HASH", "N",                                                                                          \
    "hashes N stereo frames of the final mix (44100 Hz, after the player's volume) from its first frame that is not " \
    "silence, FNV-1a 32-bit over the little-endian 16-bit samples, and prints `Sound hash: 0x........` when they are " \
    "in (at the end a short run waits up to two seconds for them; `Sound hash: incomplete, ...` otherwise)")         \
  X("MOX_SHOTS", "DIR",                                                                                              \
    "the folder of the PNG screenshots (Ctrl+Alt+S) and GIF recordings (Ctrl+Alt+G); by default the user's pictures folder (`XDG_PICTURES_DIR`, "    \
    "else `~/Pictures`), else the working directory")                                                                \
  X("SDL_VIDEODRIVER", "dummy", "SDL's own setting: runs without a display")                                         \
  X("SDL_AUDIODRIVER", "dummy", "SDL's own setting: runs without a sound device")                                  \
  X("SDL_AUDIODRIVER", "disk", "SDL's own setting, with `SDL_DISKAUDIOFILE=FILE`: writes the mixed sound to FILE instead of a device (the sound tests use it)")

// One setting of the list.
struct setting_entry {
  // Not a unique key: the same variable can head several entries, one per value form, so a search
  // by name may find more than one.
  const char *variable;  // the environment variable
  // Either a placeholder the user fills in (N, FILE, DIR, TEXT), a range (0..100), a sample list
  // (1,10,50), or the one literal value the entry describes (1, dummy, disk).
  const char *value;     // the form of its value
  // Points to one joined string literal: the adjacent pieces in the list above become a single
  // null-terminated text, and none of them holds a line break of its own.
  const char *effect;    // what it does (Markdown)
};

// Defined only for the expansion on the next line: each X(...) call becomes one brace-initialized
// setting_entry followed by a comma, so the trailing comma after the last entry is legal in the
// array initializer.
#define MOX_SETTING_ENTRY(variable, value, effect) setting_entry{variable, value, effect},
// Being constexpr and built from literals, the array lives in static storage, its length taken
// from the number of X calls; std::size counts it and it can be read at compile time.
inline constexpr setting_entry settings_list[] = {MOX_SETTINGS(MOX_SETTING_ENTRY)};
#undef MOX_SETTING_ENTRY
