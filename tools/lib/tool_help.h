// What each tool prints for --help (on standard output) and when its
// arguments are wrong (on standard error). The build makes the tools' manual
// pages from the same text (cmake/man_page.cmake): the first line is the
// page's NAME line, the "usage:" lines its SYNOPSIS, the rest its
// DESCRIPTION, in paragraphs separated by blank lines; indented lines are
// kept as they are.
#pragma once

namespace tool_help {

inline constexpr const char moxasm[] =
    "moxasm - assemble a game image from its source\n"
    "\n"
    "usage: moxasm SRC -o OUT [-I DIR]...\n"
    "       moxasm SRC -o OUT [-I DIR]... --self-contained [RUNTIME] [--zip ZIP] [--bundle]\n"
    "       moxasm --help\n"
    "\n"
    "Assembles the source file SRC into the game image OUT and writes its source map beside it (OUT without its "
    "extension, plus .srcmap); the run-time reads the map to name the process, block and source line of an error.\n"
    "\n"
    "  -I DIR                 look for .include files in DIR too (after the including file's own folder)\n"
    "  --self-contained [RUNTIME]  write the run-time (RUNTIME, or the mox beside moxasm) stripped, with its message "
    "table and the image appended, instead: an executable game\n"
    "  --zip ZIP              with --self-contained, append the zip archive ZIP of the game's files too\n"
    "  --bundle               as --self-contained, but OUT is a folder: the game plus lib/ with the shared libraries "
    "it needs, so it runs on a machine without them installed\n"
    "\n"
    ".include files are looked for beside the including file, then in each -I DIR in order, then in include/ "
    "beside moxasm and in ../share/mox/include from it (where mox.inc, the named constants, is installed).\n"
    "\n"
    "Errors and warnings are printed as FILE:LINE: message. The assembler checks the argument count of every "
    "built-in and of every call of a block with a parameter list, follows the stack through every path of a block, "
    "and refuses a block that can run past its last instruction. The source format is described in "
    "docs/assembler.md.\n"
    "\n"
    "Exit status: 0 when the image is written, 1 on an error, 2 on wrong arguments.\n";

// The text promises that reassembling the listing gives the same image byte for byte, and that the
// author's names come from the .srcmap beside IMAGE. Exit status 1 covers both an unreadable image
// and a damaged one.
inline constexpr const char moxdis[] =
    "moxdis - list a game image as assembler source\n"
    "\n"
    "usage: moxdis IMAGE\n"
    "       moxdis --help\n"
    "\n"
    "Prints the listing of the game image IMAGE on standard output: the header as directives, the instructions "
    "reached from the entry point with their mnemonics and built-in names, and the data. Assembled again with "
    "moxasm, the listing gives the same image, byte for byte. When the image's source map (IMAGE without its "
    "extension, plus .srcmap) is beside it, the listing uses the author's names of blocks, labels, globals and "
    "locals.\n"
    "\n"
    "Exit status: 0 when the listing is printed, 1 when the image cannot be read or is damaged, 2 on wrong "
    "arguments.\n";

// Four usage forms besides --help. The fpg form states codes 1..999, the range write_fpg refuses
// to go beyond, and remapping to the first graphic's palette or to that of -p PAL. The unfpg form
// names its output files CODE.png.
inline constexpr const char moxpng[] =
    "moxpng - convert graphics between PNG and the game's formats\n"
    "\n"
    "usage: moxpng IN OUT\n"
    "       moxpng fpg OUT.FPG [-p PAL] CODE=IN[@X,Y]...\n"
    "       moxpng unfpg IN.FPG DIR\n"
    "       moxpng info FILE\n"
    "       moxpng --help\n"
    "\n"
    "  IN OUT       converts one graphic between PNG, MAP and PCX, by the files' extensions\n"
    "  fpg          makes a graphic collection: each CODE=IN puts the one graphic of IN under the code CODE "
    "(1..999); @X,Y (repeatable) gives its control points; the palette is the first graphic's, or that of PAL with "
    "-p, and the others are remapped to it\n"
    "  unfpg        writes every graphic of a collection into DIR as CODE.png\n"
    "  info         lists the graphics of a file: code, size, control points and description\n"
    "\n"
    "Exit status: 0 on success, 1 on an error, 2 on wrong arguments.\n";

// States one to three -g games, the same bound make_packfile enforces. It also says a -g argument
// may be a run-time with a game appended, which game_image_identity handles by reading its
// trailer.
inline constexpr const char moxpack[] =
    "moxpack - make or list a packfile of a game's resource files\n"
    "\n"
    "usage: moxpack -o OUT -g GAME [-g GAME]... FILE...\n"
    "       moxpack -l PACKFILE\n"
    "       moxpack --help\n"
    "\n"
    "  -o OUT       writes the packfile OUT holding the files FILE..., for the games given with -g (one to three)\n"
    "  -g GAME      a game image, or a run-time with a game appended, that may read the packfile\n"
    "  -l PACKFILE  lists the games and the entries of a packfile\n"
    "\n"
    "Exit status: 0 on success, 1 on an error, 2 on wrong arguments.\n";

}  // namespace tool_help
