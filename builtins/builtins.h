// General built-ins: maths and random numbers, strings and sorting, files
// and directories, saved games, the expression evaluator, encoding and
// compression. The routines themselves are declared by core/builtin_table.h;
// this header holds the subsystem's own state. Depends on the core and on
// resources (file lookup, packfiles and save files).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

void init_random(unsigned seed);  // seed the game's random generator (init step 10)
void init_files();                // clear the open-file table, no directory search (init steps 23, 25)

// ---- maths and random numbers ----
extern uint8_t bi_random_state[128];               // state of the game's random generator
void random_restart(int s);                      // restart the generator from s
int random_between(int a, int b);                 // random integer in [min(a,b), max(a,b)] ("mox_rand")
uint8_t random_byte();                             // one step of the generator
int get_distx(int angle, int distance);    // x part of distance along angle
int get_disty(int angle, int distance);    // y part (screen y grows downwards)

// ---- strings ----
extern const std::array<uint8_t, 270> strupper;  // upper-case map of strupr (32 = unchanged)
extern const std::array<uint8_t, 260> strlower;  // lower-case map of strlwr (32 = unchanged)
void upper_case_ascii(char *text);  // ASCII upper case in place
void lower_case_ascii(char *text);  // ASCII lower case in place
// Value in decimal into buffer, with room for digits characters (plus a
// minus sign when negative); buffer holds at least digits + 2 bytes.
void itoa(long value, char *buffer, int digits);

// ---- files and directories ----
constexpr int max_open_files = 32;
extern FILE *bi_open_files[max_open_files];  // slot i is the game's handle 2 * i + 1
int unit_size();                         // unit_size word, raised to 1 (and stored) when below 1

// Directory search of the working directory (mask in lower case, fnmatch).
struct dir_entry {
  char name[256];    // name of the entry found
  uint8_t attrib;    // 0 file, 16 directory
};
int dir_find_first(const char *mask, unsigned attribute, dir_entry *record);  // 0 found, 1 none
int dir_find_next(dir_entry *record);                                          // 0 found, 1 none
void find_close();                                                          // drop the search in progress
void split_path_into(const char *path, char *drive, char *dir, char *name, char *ext);
char *full_path(char *target, const char *path, size_t size);  // copies path
int set_file_attributes(const char *path, unsigned attribute);    // does nothing, 1

// ---- expression evaluator ----
// Value of an arithmetic expression text (0 on any error).
int evaluate_expression(const char *text);

// ---- encoding and compression ----
enum class convert_op { encipher, decipher, compress, uncompress };
// Converts the bytes of one file. Answers 0 when out holds the converted
// file, -1 when the file is to be left as it is, or an error number.
int convert_bytes(convert_op op, const uint8_t *in, size_t len, const char *password,
                  std::vector<uint8_t> &out);
