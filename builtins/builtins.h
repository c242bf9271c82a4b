// General built-ins: maths and random numbers, strings and sorting, files,
// directories and memory blocks, saved games, the expression evaluator,
// encoding and compression. The routines themselves are declared by
// runtime/builtin_table.h; this header holds the subsystem's own state.
#pragma once

#include <cstdio>

void init_random(unsigned seed);  // seed the game's random generator (init step 10)
void init_memory_blocks();        // clear the table of the game's memory blocks (init step 3)
void init_files();                // clear the open-file table, no directory search (init steps 23, 25)

// Create a save file for writing: ext/name.ext, else name.ext in the working
// directory (backslashes of name become slashes in place). Null when neither
// can be created.
FILE *open_save_file(char *name);
