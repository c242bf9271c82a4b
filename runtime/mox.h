// Chief header of the run-time: the memory image, the process record, the
// interpreter and scheduler state, the loader, the frame driver, errors and
// messages. Every subsystem includes it.
//
// All state is program-wide: plug-ins receive raw pointers to several of these
// variables by name (see plugins/dll.h), so they stay plain ints, pointers
// and C arrays.
#pragma once

#include <cstddef>
#include <cstdint>

// ===================================================================
// Memory image layout
// ===================================================================

// Words of the image header (they are words 0..8 of mem).
namespace hdr {
constexpr int image_flags = 0;    // kind (0 or 1) plus option bits at load
constexpr int entry_ip = 1;       // where the main process starts
constexpr int iloc = 2;           // process record template
constexpr int process_limit = 3;  // declared process maximum (sizing only)
constexpr int iloc_priv_len = 5;  // private local words of a record
constexpr int iloc_pub_len = 6;   // public local words of a record
constexpr int imem = 8;           // first word after the game's code and data
constexpr int body_len = 9;       // byte length of the inflated stream
}  // namespace hdr

// Predefined global words and blocks (word indices into mem).
namespace gw {
constexpr int mouse = 9;           // 14 words: x y z file graph angle size flags region left middle right 12 13
constexpr int scroll = 23;         // 10 blocks of 10 words
constexpr int m7 = 123;            // 10 blocks of 7 words
constexpr int joy = 193;           // 8 words of joystick state
constexpr int setup = 201;         // 11 words of sound setup
constexpr int net = 212;           // 9 words, unused
constexpr int m8 = 221;            // 10 blocks of 4 words
constexpr int dirinfo = 261;       // count, then 1025 name indices
constexpr int fileinfo = 1287;     // 146 words describing a file
constexpr int video_modes = 1433;  // 32 entries of width, height, mode
constexpr int timers = 1529;       // ten timers in hundredths of a second
constexpr int text_z = 1539;       // depth of the texts
constexpr int fading = 1540;       // 1 while a fade runs
constexpr int shift_state = 1541;  // modifier and lock bits
constexpr int ascii = 1542;        // character of the last key
constexpr int scan_code = 1543;    // scan code of the last key
constexpr int joy_active = 1545;   // 1 when a joystick was found
constexpr int restore_type = 1546; // background restore mode
constexpr int dump_type = 1547;    // screen dump mode
constexpr int max_process_time = 1548;  // not acted on
constexpr int fps = 1549;          // measured frames per second
constexpr int argc = 1550;         // number of program arguments (<= 10)
constexpr int argv = 1551;         // 10 word indices of argument strings
constexpr int vsync = 1593;        // wait for retrace when not 0
constexpr int draw_z = 1594;       // depth of the primitive drawings
constexpr int num_video_modes = 1595;  // entries in video_modes
constexpr int unit_size = 1596;    // unit of the file built-ins in bytes
constexpr int first_game_word = 1597;  // the game's own globals start here
}  // namespace gw

// Words of a process record (offsets from its identifier).
namespace pr {
constexpr int scan_cursor = 1;   // next record of a running search by type
constexpr int process_type = 2;  // code block number
constexpr int scan_type = 3;     // type of the running search
constexpr int status = 4;        // 0 free, 1 killed, 2 alive, 3 sleeping, 4 frozen
constexpr int param_count = 5;   // parameters the code takes
constexpr int param_next = 6;    // pila index of the next parameter
constexpr int saved_ip = 7;      // where the code resumes
constexpr int saved_stack = 8;   // handle of the saved evaluation stack, 0 none
constexpr int executed = 9;      // 1 once run this frame (also the drawn mark)
constexpr int plane_drawn = 10;  // drawn mark of the scroll composer
constexpr int m7_depth = 11;     // distance in front of the mode-7 eye
constexpr int m7_side = 12;      // distance right of the mode-7 sight line
constexpr int frame_accum = 13;  // frame percentage accumulated
constexpr int drawn_box = 14;    // x0 y0 x1 y1 drawn last frame; x1 = -1 none
constexpr int call_depth = 18;   // 0 process; caller's + 1 for a function
constexpr int caller = 19;       // waiting caller; even = released
constexpr int parent = 20;       // creating process
constexpr int child = 21;        // youngest living child
constexpr int younger = 22;      // next sibling created after this one
constexpr int older = 23;        // next sibling created before this one
constexpr int coord_type = 25;   // 0 screen, 1 scroll, 2 mode 7
constexpr int x = 26;
constexpr int y = 27;
constexpr int z = 28;            // depth; greater is drawn first
constexpr int graph = 29;
constexpr int flags = 30;
constexpr int size = 31;         // percent
constexpr int angle = 32;        // thousandths of a degree
constexpr int region_no = 33;
constexpr int file = 34;
constexpr int graph_table = 35;
constexpr int m7_height = 36;
constexpr int plane_mask = 37;
constexpr int resolution = 38;
}  // namespace pr

// Process statuses.
constexpr int32_t st_free = 0, st_killed = 1, st_alive = 2, st_sleeping = 3, st_frozen = 4;

// Sizes fixed by the layout.
constexpr int pila_len = 2624;           // evaluation stack words
constexpr int pila_call_limit = 2048;    // call_process refuses above this sp
constexpr int tail_words = 5376;         // words after imem_max (strings, args, dir names)
constexpr int tmp_string_chars = 1027;   // capacity of a temporary string
constexpr int string_descriptor_tag = 0xDAD;  // high 12 bits of a string descriptor
constexpr int args_offset = 1032;        // argument strings from imem_max + 1032
constexpr int dirnames_offset = 1290;    // directory-name table from imem_max + 1290

// ===================================================================
// Memory image and interpreter state
// ===================================================================

extern int32_t *mem;       // the memory image as words
extern uint8_t *memb;      // the same storage as bytes
extern uint16_t *memw;     // the same storage as 16-bit units
extern int mem_words;      // words a game may address: imem_max + 5376
extern int imem_max;       // end of the record area
extern int imem;           // first process record (odd)
extern int iloc;           // process record template
extern int iloc_len;       // record length in words (even)
extern int iloc_pub_len;   // public part of a record
extern int inicio_privadas;  // record word of the next private local to initialise
extern int nullstring[4];  // word indices of the four temporary string buffers
extern int nstring;        // next temporary string buffer, 0..3

extern int32_t *pila;      // evaluation stack, pila_len words (index 0 unused)
extern int sp;             // index of the top element of pila; 0 = empty
extern int ip;             // word index of the next instruction word
extern int id;             // record of the running process
extern int ide;            // process the scheduler started in this run
extern int id2;            // creator of the process being made
extern int id_old;         // where the scheduler's scan continues
extern int id_init;        // root record
extern int id_start;       // main process record
extern int id_end;         // last record in use
extern int procesos;       // records in use, root not counted
extern int bp, oo;         // scratch words of the interpreter

extern int ignore_errors;  // option bit 0x200: e() returns instead of stopping
extern int demo;           // option bit 0x400: the demo notice is shown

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
inline bool valid_link(int64_t q) { return q != 0 && valid_range(q, iloc_len); }
// p is a process record from id_init to id_end.
bool valid_record(int p);
// Capacity in characters of the string variable at word s: from its
// descriptor when it has one, else the room left in the image minus one.
int64_t string_capacity(int s);

// ===================================================================
// Loader (main program)
// ===================================================================

extern char moxpath[4097];   // working directory at start
extern char exebin[256];     // argv[0] when a zip archive is appended
extern long datastartpos;    // byte offset of the appended zip archive, or 0
extern const char *self_exe; // file the run-time reads itself from

int mox_main(int argc, char **argv);  // the whole program; returns only through exit()
// Fatal run-time errors: 1 "Out of memory!", 2 "Too many process!",
// 3 "Stack overflow!", 4 "Invalid memory access!", 5 "Invalid jump!",
// 6 "Stack underflow!".
[[noreturn]] void exer(int kind);
// The ending steps shared by every fatal path: windowed display, keyboard
// off, back to the start directory, exit status 26.
[[noreturn]] void mox_fatal_end();
// The end of the program with an exit status (the game's exit built-in).
[[noreturn]] void mox_exit(int status);
// When set (fuzzing, in-process tests), called by every end of the program
// before anything else; it must not return (it long-jumps out).
extern void (*mox_fatal_hook)();
// Fuzzing builds: backward jumps left before the game is stopped.
extern long mox_fuzz_budget;
// Fatal stop with a message of its own ("Error: " + text).
[[noreturn]] void mox_fatal(const char *text);
// Inflate a game image held in a byte buffer into a new memory image. Used
// by main and by tests; returns 0 on success, else the exer kind.
int mox_load_image(const uint8_t *image, size_t len);
// Copy up to 10 program arguments into the image.
void mox_set_args(int count, char **args);
const char *mox_self_exe(const char *argv0);  // argv[0], or /proc/self/exe when it does not open

// ===================================================================
// Interpreter (i.cpp)
// ===================================================================

void nucleo_exec();                  // run processes until the chain ends its turn
void elimina_proceso(int p);         // remove record p
void guarda_pila(int p, int low, int high);  // save pila[low..high] for p
void carga_pila(int p);              // restore p's saved stack and sp
void actualiza_pila(int p, int v);   // replace the top of p's saved stack
extern int dispatch_switch;          // 1: run the switch-dispatched interpreter
void nucleo_exec_switch();           // the switch build of nucleo_exec
void nucleo_exec_goto();             // the computed-goto build of nucleo_exec
void crea_proceso_raiz();            // root and main process records (init step 5)
void alloc_pila();                   // the evaluation stack, sized for the loaded image

// ===================================================================
// Scheduler and frame driver
// ===================================================================

extern int reloj;               // run-time clock, hundredths of a second
extern double ireloj;           // frame length, hundredths
extern double freloj;           // clock value at which the next frame is due
extern int ultimo_reloj;        // clock at the previous frame start
extern int max_saltos;          // frames in a row that may skip drawing (0..10)
extern int volcados_saltados;   // frames skipped in a row so far
extern int saltar_volcado;      // 1: this frame is not composed or shown
extern float ffps;              // smoothed frames per second
extern int dfps;                // frame rate last asked for
extern int ss_status, ss_time, ss_time_counter, ss_exit;  // screen saver
extern int key_check, last_key_check, mou_check, last_mou_check, joy_check, last_joy_check;
extern int restore_type_frame;  // restore_type kept at this frame's start
extern int dump_type_frame;     // dump_type kept at this frame's start
extern int splashtime;          // ms the start-up splash still shows, 0 = over
extern unsigned oldticks;       // tick count when the splash appeared
extern long frames_run;         // frames completed (for MOX_FRAMES)
extern long frames_limit;       // MOX_FRAMES, 0 = no limit
extern int unpaced;             // MOX_UNPACED: frames run back to back

void interprete();        // initialise, run frames, shut down
void inicializacion();    // start-up in its fixed order
void finalizacion();      // shutdown with the closing fade
void mainloop();          // one frame
void frame_start();       // first part of a frame
int get_reloj();          // clock in hundredths, advanced by the elapsed ticks
void busca_packfile();    // find the game's packfile in the working directory
uint32_t game_identity(const int32_t *words9);  // the packfile identity fold of header words 0..8
void system_font();       // install the built-in font in slot 0

// Hook points called by the frame driver; null until a plug-in provides them.
using mox_hook = void (*)();
extern mox_hook post_process, ss_init, ss_frame, ss_end, buffer_to_video;

// ===================================================================
// Errors and messages (lengu.cpp)
// ===================================================================

extern const char *text[256];  // message texts by number, null = none
extern char *textos;           // the message table bytes
extern int omitidos[127];      // error numbers the game ignores
extern int nomitidos;          // their count
extern int v_function;         // built-in being run; -1 while drawing the pointer

void inicializa_textos(const char *path);  // read the table at the end of the file
// The same, for a table that ends at byte offset end of the file (-1: at its end).
void inicializa_textos_at(const char *path, long end);
// Parse a message table body of len bytes in place (deciphering it when it
// is enciphered). Fills text[].
void analiza_textos(char *body, size_t len);
void e(int n);   // report game error n; returns only when it is ignored

// Keyed byte-stream cipher.
extern uint8_t seed_coder[128];
void init_rnd_coder(int n, const char *key);
uint8_t rndb();
void coder(uint8_t *buf, int len, const char *key);

// ===================================================================
// Built-in dispatch (function.cpp)
// ===================================================================

void function();  // run the built-in whose number is the word at ip
// Argument i (1-based) of a built-in with n arguments.
inline int32_t &arg(int n, int i) { return pila[sp - n + i]; }
// Drop the n arguments and leave v as the result.
inline void retorna(int n, int32_t v) {
  sp -= n - 1;
  pila[sp] = v;
}
[[noreturn]] void builtin_not_available();  // a built-in whose subsystem is not built yet
