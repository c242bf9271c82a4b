// Game errors, the message table they are told with, where they happened,
// and the run-time's own diagnostic lines (messages.cpp).
#pragma once

#include <cstddef>

extern const char *vm_message_text[256];  // message texts by number, null = none
extern char *vm_message_table;        // the message table bytes
extern int vm_ignored_error_numbers[127];   // error numbers the game ignores
extern int vm_ignored_error_count;       // their count

void load_messages(const char *path);  // read the table at the end of the file
// The same, for a table that ends at byte offset end of the file (-1: at its end).
void load_messages_at(const char *path, long end);
// Parse a message table body of len bytes in place (deciphering it when it
// is enciphered). Fills text[].
void parse_messages(char *body, size_t len);
void game_error(int n);   // report game error n; returns only when it is ignored
// Read the source map beside the game image (core/source_map.h), when there
// is one; without it errors say no more than their own line.
void load_source_map(const char *image_path);
// With a source map: one line after an error's own, naming the running
// process, the block and the source line of the instruction at vm_ip.
void print_error_location();
// Set when a memory fault stops the game: the process is known, its instruction is not.
extern bool vm_error_instruction_unknown;
// The run-time's own diagnostic lines (resource lookup, display set-up,
// plug-in loading, key set-up and the like): printf-style to standard
// output, a line each; MOX_QUIET=1 silences them. The game's own output, its
// errors and the loader's messages do not go through here.
[[gnu::format(printf, 1, 2)]] void diagnostic(const char *format, ...);
