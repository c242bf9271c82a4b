// The memory image: the flat array of 32-bit words a game runs in, its
// layout sizes, the options the image carries, and the checked access every
// game-supplied index goes through.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/game_constants.h"
#include "core/layout.h"
#include "core/little_endian.h"

// The header words (hdr), the predefined global words (gw) and the words of
// a process record (pr) are listed in core/layout.h.

// Process statuses: st_free, st_killed, st_alive, st_sleeping, st_frozen.
#define MOX_STATUS_CONSTANT(name, value) constexpr int32_t st_##name = value;
PROCESS_STATUSES(MOX_STATUS_CONSTANT)
#undef MOX_STATUS_CONSTANT

// Sizes fixed by the layout.
constexpr int eval_stack_len = 2624;           // evaluation stack words
constexpr int eval_stack_call_limit = 2048;    // call_process refuses above this vm_sp
constexpr int tail_words = 5376;         // words after vm_record_area_end (strings, args, dir names)
constexpr int tmp_string_chars = 1027;   // capacity of a temporary string
constexpr int string_descriptor_tag = 0xDAD;  // high 12 bits of a string descriptor
constexpr int args_offset = 1032;        // argument strings from vm_record_area_end + 1032
constexpr int temp_strings_last = args_offset - 1;  // last word of the temporary strings, from vm_record_area_end
constexpr int dirnames_offset = 1290;    // directory-name table from vm_record_area_end + 1290

// ---- values worked out wider than a word, brought back into one ----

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

// ---- words kept in the file's byte order ----
// Game memory holds its words little-endian on every host, as the image file
// does, so strings, the byte and 16-bit views and memory written to files
// are the same bytes everywhere with no translation. A word turns into the
// host's order when it is read and back when it is written; on a
// little-endian host that is no work at all and the compiler emits the same
// plain loads and stores as for an int32_t.
constexpr bool host_is_little_endian = std::endian::native == std::endian::little;
static_assert(host_is_little_endian || std::endian::native == std::endian::big, "mixed-endian hosts are not supported");

// v with its bytes reversed when the host is big-endian.
template <class Unsigned>
constexpr Unsigned little_endian_order(Unsigned v) {
  if constexpr (host_is_little_endian || sizeof v == 1) {
    return v;
  } else {
    Unsigned r = 0;
    for (unsigned i = 0; i < sizeof v; i++) r = Unsigned(r << 8 | ((v >> (8 * i)) & 0xFF));
    return r;
  }
}

// A Value stored little-endian in the bytes of a Stored. Reads and writes
// convert; the compound assignments work as they do on a plain Value
// (E1 op= E2 is E1 = E1 op E2).
template <class Value, class Stored>
struct little_endian_value {
  Stored stored;
  constexpr operator Value() const { return Value(little_endian_order(stored)); }
  constexpr little_endian_value &operator=(Value v) {
    stored = little_endian_order(Stored(v));
    return *this;
  }
  template <class T> constexpr little_endian_value &operator+=(T v) { return *this = Value(Value(*this) + v); }
  template <class T> constexpr little_endian_value &operator-=(T v) { return *this = Value(Value(*this) - v); }
  template <class T> constexpr little_endian_value &operator*=(T v) { return *this = Value(Value(*this) * v); }
  template <class T> constexpr little_endian_value &operator/=(T v) { return *this = Value(Value(*this) / v); }
  template <class T> constexpr little_endian_value &operator%=(T v) { return *this = Value(Value(*this) % v); }
  template <class T> constexpr little_endian_value &operator&=(T v) { return *this = Value(Value(*this) & v); }
  template <class T> constexpr little_endian_value &operator|=(T v) { return *this = Value(Value(*this) | v); }
  template <class T> constexpr little_endian_value &operator^=(T v) { return *this = Value(Value(*this) ^ v); }
  template <class T> constexpr little_endian_value &operator<<=(T v) { return *this = Value(Value(*this) << v); }
  template <class T> constexpr little_endian_value &operator>>=(T v) { return *this = Value(Value(*this) >> v); }
  constexpr little_endian_value &operator++() { return *this += 1; }
  constexpr little_endian_value &operator--() { return *this -= 1; }
  constexpr Value operator++(int) { Value old = *this; *this += 1; return old; }
  constexpr Value operator--(int) { Value old = *this; *this -= 1; return old; }
};
using game_word = little_endian_value<int32_t, uint32_t>;   // one word of game memory
using game_unit = little_endian_value<uint16_t, uint16_t>;  // one 16-bit unit of game memory
static_assert(sizeof(game_word) == 4 && sizeof(game_unit) == 2);
static_assert(std::is_trivially_copyable_v<game_word> && std::is_standard_layout_v<game_word>);

// ---- the image ----
// Declared and defined at once: inline variables have one copy in the
// program.
inline game_word *vm_mem = nullptr;  // the memory image as words
inline uint8_t *vm_memb = nullptr;  // the same storage as bytes
inline game_unit *vm_memw = nullptr;  // the same storage as 16-bit units
inline int vm_mem_words = 0;        // words a game may address: vm_record_area_end + 5376
inline uint32_t *vm_decoded_copy = nullptr;  // the interpreter's hint beside each image word (superinstructions.h)
inline int vm_record_area_end = 0;  // end of the record area
inline int vm_first_record = 0;     // first process record (odd)
inline int vm_record_template = 0;  // process record template
inline int vm_record_len = 0;       // record length in words (even)
inline int vm_record_public_len = 0;  // public part of a record
inline int vm_next_private_local = 0;  // record word of the next private local to initialise
inline int vm_temp_strings[4];      // word indices of the four temporary string buffers
inline int vm_next_temp_string = 0;  // next temporary string buffer, 0..3

// ---- options carried by the image ----
inline int vm_ignore_errors = 0;    // option bit 0x200: game_error() returns instead of stopping
inline int vm_demo_notice = 0;      // option bit 0x400: the vm_demo_notice notice is shown

// ---- checked access ----
// Every index that comes from the game goes through one of these before it
// touches memory; a bad one stops the game with "Invalid memory access!".
inline bool valid_word(int64_t a) { return a >= 0 && a < vm_mem_words; }  // a is a word of the image
inline bool valid_range(int64_t a, int64_t n) { return a >= 0 && n >= 0 && a + n <= vm_mem_words; }  // words a..a+n-1 are
[[noreturn]] void bad_access();  // stop the game with "Invalid memory access!"
// The word at a, after its index is checked.
inline game_word &mem_at(int64_t a) {
  if (!valid_word(a)) bad_access();
  return vm_mem[a];
}
// Pointer to the zero-terminated string at word s (always terminated inside
// the allocation: a zero word follows the addressable image).
inline char *string_at(int64_t s) {
  if (!valid_word(s)) bad_access();
  return reinterpret_cast<char *>(vm_mem + s);
}
// Room in bytes from word s to the end of the image, terminator included.
inline int64_t string_room(int64_t s) { return (int64_t(vm_mem_words) - s) * 4; }
// A record link the game can overwrite (parent, child, siblings) may be
// followed only when it names a whole record inside the image.
inline bool valid_link(int64_t q) { return q != 0 && valid_range(q, vm_record_len); }
// p is a process record from vm_root_id to vm_last_id.
bool valid_record(int p);
// Capacity in characters of the string variable at word s: from its
// descriptor when it has one, else the room left in the image minus one.
int64_t string_capacity(int s);
