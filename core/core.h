// The core of the run-time: the memory image and its layout, the process
// records, the interpreter and the scheduler of processes, the image loader
// and the ends of the program, errors and messages, the cipher, memory
// blocks and the dispatch of built-in and plug-in functions. It needs no
// SDL and includes nothing from the layers above it; every layer includes
// this header.
//
// All state is program-wide: plug-ins receive raw pointers to several of these
// variables by name (see engine/exports.cpp), so they stay plain ints, pointers
// and C arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/game_constants.h"
#include "core/layout.h"
#include "core/little_endian.h"

// ===================================================================
// Memory image layout
// ===================================================================

// The header words (hdr), the predefined global words (gw) and the words of
// a process record (pr) are listed in core/layout.h.

// Process statuses: st_free, st_killed, st_alive, st_sleeping, st_frozen.
#define MOX_STATUS_CONSTANT(name, value) constexpr int32_t st_##name = value;
PROCESS_STATUSES(MOX_STATUS_CONSTANT)
#undef MOX_STATUS_CONSTANT

// Sizes fixed by the layout.
constexpr int eval_stack_len = 2624;           // evaluation stack words
constexpr int eval_stack_call_limit = 2048;    // call_process refuses above this sp
constexpr int tail_words = 5376;         // words after record_area_end (strings, args, dir names)
constexpr int tmp_string_chars = 1027;   // capacity of a temporary string
constexpr int string_descriptor_tag = 0xDAD;  // high 12 bits of a string descriptor
constexpr int args_offset = 1032;        // argument strings from record_area_end + 1032
constexpr int dirnames_offset = 1290;    // directory-name table from record_area_end + 1290

// ===================================================================
// Values worked out wider than a word, brought back into one
// ===================================================================

// v saturated to the range of an int32.
inline int32_t clamp_to_int32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}
// v truncated toward zero and saturated to the range of an int32; NaN gives 0.
inline int32_t trunc_to_int32(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// ===================================================================
// Memory image and interpreter state
// ===================================================================

// Declared and defined at once: inline variables have one copy in the
// program.
inline int32_t *mem = nullptr;      // the memory image as words
inline uint8_t *memb = nullptr;     // the same storage as bytes
inline uint16_t *memw = nullptr;    // the same storage as 16-bit units
inline int mem_words = 0;           // words a game may address: record_area_end + 5376
inline uint32_t *decoded_copy = nullptr;  // the interpreter's hint beside each image word (superinstructions.h)
inline int record_area_end = 0;     // end of the record area
inline int first_record = 0;        // first process record (odd)
inline int record_template = 0;     // process record template
inline int record_len = 0;          // record length in words (even)
inline int record_public_len = 0;   // public part of a record
inline int next_private_local = 0;  // record word of the next private local to initialise
inline int temp_strings[4];         // word indices of the four temporary string buffers
inline int next_temp_string = 0;    // next temporary string buffer, 0..3

inline int32_t *eval_stack = nullptr;  // evaluation stack, eval_stack_len words (index 0 unused)
inline int sp = 0;                  // index of the top element of eval_stack; 0 = empty
inline int ip = 0;                  // word index of the next instruction word
inline int id = 0;                  // record of the running process
inline int scheduled_id = 0;        // process the scheduler started in this run
inline int creator_id = 0;          // creator of the process being made
inline int scan_resume_id = 0;      // where the scheduler's scan continues
inline int root_id = 0;             // root record
inline int main_id = 0;             // main process record
inline int last_id = 0;             // last record in use
inline int process_count = 0;       // records in use, root not counted
inline int bp = 0, oo = 0;          // scratch words of the interpreter

inline int ignore_errors = 0;       // option bit 0x200: game_error() returns instead of stopping
inline int demo_notice = 0;         // option bit 0x400: the demo_notice notice is shown

// Checked access to game-supplied indices. Every index that comes from the
// game goes through one of these before it touches memory; a bad one stops
// the game with "Invalid memory access!".
inline bool valid_word(int64_t a) { return a >= 0 && a < mem_words; }
inline bool valid_range(int64_t a, int64_t n) { return a >= 0 && n >= 0 && a + n <= mem_words; }
[[noreturn]] void bad_access();
inline int32_t &mem_at(int64_t a) {
  if (!valid_word(a)) bad_access();
  return mem[a];
}
// Pointer to the zero-terminated string at word s (always terminated inside
// the allocation: a zero word follows the addressable image).
inline char *string_at(int64_t s) {
  if (!valid_word(s)) bad_access();
  return reinterpret_cast<char *>(mem + s);
}
// Room in bytes from word s to the end of the image, terminator included.
inline int64_t string_room(int64_t s) { return (int64_t(mem_words) - s) * 4; }
// A record link the game can overwrite (parent, child, siblings) may be
// followed only when it names a whole record inside the image.
inline bool valid_link(int64_t q) { return q != 0 && valid_range(q, record_len); }
// p is a process record from root_id to last_id.
bool valid_record(int p);
// Capacity in characters of the string variable at word s: from its
// descriptor when it has one, else the room left in the image minus one.
int64_t string_capacity(int s);

// ===================================================================
// Image loader and the ends of the program (image_loader.cpp)
// ===================================================================

extern char start_directory[4097];  // working directory at start
extern char archive_program[256];   // the program file when a zip archive is appended to it
extern long archive_offset;         // byte offset of the appended zip archive, or 0
extern const char *self_exe;        // file the run-time reads itself from

// Fatal run-time errors: 1 "Out of memory!", 2 "Too many process!",
// 3 "Stack overflow!", 4 "Invalid memory access!", 5 "Invalid jump!",
// 6 "Stack underflow!".
[[noreturn]] void fatal_error(int kind);
// The ending shared by every fatal path: the shutdown steps, back to the
// start directory, exit status 26. A fault while ending leaves at once.
[[noreturn]] void mox_fatal_end();
// Back to the start directory, exit status 26 (nothing to undo yet).
[[noreturn]] void mox_quit();
// The end of the program with an exit status (the game's exit built-in).
[[noreturn]] void mox_exit(int status);
// Every layer that changes the machine's state (display mode, keyboard)
// registers the step that puts it back; the fatal path runs them, the last
// registered first. A step registered twice runs once.
void add_shutdown_step(void (*step)());
void run_shutdown_steps();
// When set (fuzzing, in-process tests), called by every end of the program
// before anything else. It must not return: it throws, so that the frames it
// leaves release what they hold (a long jump would skip their destructors).
extern void (*mox_fatal_hook)();
// A frame that runs long without reaching `frame`: once it has run for
// between one and two long_run_interval_ms, and again every interval after,
// the interpreter calls long_run_check (when set) before its next
// instruction (the switch build: at its next backward jump). The engine's
// looks for the user's request to quit, so a game stuck in a loop can still
// be closed; fuzzing ends such games there. A watch thread keeps the time,
// so the loop pays nothing for it.
extern void (*long_run_check)();
extern int long_run_interval_ms;
// When set (MOX_ERROR_SCREEN), called with the text of a game error or a
// fatal error after it is printed and before the program ends.
extern void (*show_error_text)(const char *text);
// Fatal stop with a message of its own ("Error: " + text).
[[noreturn]] void mox_fatal(const char *text);
// What mox_load_image gives back.
enum load_result : int {
  loaded = 0,
  load_no_memory = 1,         // the image is too large, or its body does not inflate
  refused_quietly = -1,       // kind 's': the program ends without a word
  refused_version_1 = -2,     // kind 'D': an image of the first version
  refused_unknown_kind = -3,  // any other kind the loader does not know
  refused_short = -4,         // the file ends before its header does
  refused_bad_header = -5,    // header sizes that no image can have
};
// Inflate a game image held in a byte buffer into a new memory image. Used
// by the program and by tests; a load_result.
int mox_load_image(const uint8_t *image, size_t len);
// Copy up to 10 program arguments into the image.
void mox_set_args(int count, char **args);
const char *mox_self_exe(const char *argv0);  // argv[0], or /proc/self/exe when it does not open

// ===================================================================
// Memory blocks and data indices (memory_blocks.cpp)
// ===================================================================

constexpr int max_memory_blocks = 256;
struct memory_block {
  void *block;   // the mapping, null = entry free
  size_t bytes;  // its length
  int start;     // word index of the first word, seen from the memory image
  int end;       // start + size in words
};
extern memory_block memory_blocks[max_memory_blocks];
// A valid data index: 1..record_area_end, or inside a block (start..end), never 0.
bool valid_data(int64_t i);
int data_index_or_zero(int i);  // i when it is a valid data index, else 0
// Byte pointer to bytes [word*4, word*4 + bytes) when that whole range lies
// inside the game's data (words 1..record_area_end - 1) or inside one memory block;
// null otherwise.
uint8_t *data_bytes(int64_t word, int64_t bytes);

void init_memory_blocks();  // unmap and clear every memory block (init step 3)

// The address space of the memory image (image_space.cpp): one reservation
// that every word index a 32-bit value can name, counted from mem, falls
// into; what is not the image or a block faults there.
int32_t *map_image_words(int64_t words);  // a zeroed image at the reservation's start; null: no room
bool in_image_space(const void *p);       // p lies inside the reservation
// A zeroed block of at least `bytes` (rounded up to pages, written back)
// inside the reservation, past the image; null when none is free.
void *map_block_in_image_space(size_t &bytes);
void unmap_block(void *block, size_t bytes);  // give a memory block's pages back
// The evaluation stack (zeroed), in a mapping of its own: its last word ends
// on an inaccessible page, so a push past the top faults at once, and one
// lies less than a page below its first word. While the interpreter runs,
// a touch of either page stops the game with "Stack overflow!" or "Stack
// underflow!". Null when there is no room.
int32_t *map_eval_stack(int words);
// Runs work; a fault inside the reservation meanwhile stops the game with
// "Invalid memory access!". The interpreter runs only under it.
void run_with_fault_guard(void (*work)());

// ===================================================================
// Interpreter (interpreter.cpp)
// ===================================================================

void run_process_code();                  // run processes until the chain ends its turn
void remove_process(int p);         // remove record p
void save_stack(int p, int low, int high);  // save eval_stack[low..high] for p
void restore_stack(int p);              // restore p's saved stack and sp
void replace_saved_top(int p, int v);   // replace the top of p's saved stack
extern int use_switch_dispatch;          // 1: run the switch-dispatched interpreter
void run_process_code_switch();           // the switch build of run_process_code
void run_process_code_goto();             // the computed-goto build of run_process_code
void begin_watched_frame();  // processes start running: the long-run watch looks at this frame
void end_watched_frame();    // they are done for this frame
void create_root_and_main();            // root and main process records (init step 5)
void alloc_eval_stack();                   // a fresh, zeroed evaluation stack

// ===================================================================
// Scheduler of processes (scheduler.cpp)
// ===================================================================

extern int clock_now;          // run-time clock in hundredths of a second (kept by the engine)
using mox_hook = void (*)();
extern mox_hook post_process;  // plug-in hook run after each process's turn; null none
void begin_process_frame();    // remove killed records, mark every process not yet run
void run_processes();          // give every live process its turn of this frame

// ===================================================================
// Errors and messages (messages.cpp)
// ===================================================================

extern const char *message_text[256];  // message texts by number, null = none
extern char *message_table;           // the message table bytes
extern int ignored_error_numbers[127];      // error numbers the game ignores
extern int ignored_error_count;          // their count
extern int current_builtin;         // built-in being run; -1 while drawing the pointer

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
// process, the block and the source line of the instruction at ip.
void print_error_location();
// Set when a memory fault stops the game: the process is known, its instruction is not.
extern bool error_instruction_unknown;
// The run-time's own diagnostic lines (resource lookup, display set-up,
// plug-in loading, key set-up and the like): printf-style to standard
// output, a line each; MOX_QUIET=1 silences them. The game's own output, its
// errors and the loader's messages do not go through here.
[[gnu::format(printf, 1, 2)]] void diagnostic(const char *format, ...);

// Keyed byte-stream cipher.
extern uint8_t cipher_state[128];
void cipher_init(int n, const char *key);
uint8_t cipher_next_byte();
void cipher_apply(uint8_t *buf, int len, const char *key);

// ===================================================================
// Built-in and plug-in function dispatch (builtin_dispatch.cpp)
// ===================================================================

using builtin_routine = void (*)();
// Routines by built-in number, bound by the engine from the built-in table
// (engine/builtin_binding.cpp) before a game runs.
extern builtin_routine builtin_routines[166];
void run_builtin();  // run the built-in whose number is the word at ip
// Numbered plug-in functions (operations 56 and 57), registered while
// plug-ins load.
using mox_fn = void (*)();
constexpr int max_plugin_functions = 1024;
extern mox_fn plugin_functions[max_plugin_functions];
extern int plugin_function_count;
// The load_plugin operation: set by the engine to the plug-in loader; null
// leaves the operation without effect.
extern void (*plugin_load_operation)(const char *name);
// Argument i (1-based) of a built-in with n arguments.
inline int32_t &arg(int n, int i) { return eval_stack[sp - n + i]; }
// Drop the n arguments and leave v as the result.
inline void builtin_return(int n, int32_t v) {
  sp -= n - 1;
  eval_stack[sp] = v;
}
[[noreturn]] void builtin_not_available();  // a built-in whose subsystem is not built yet
