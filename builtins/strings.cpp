// String built-ins over the memory image, case tables, itoa and the sort of
// record arrays.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"

namespace {

// Case tables: an entry of 32 (space) leaves the byte unchanged.
constexpr std::array<uint8_t, 270> make_upper() {
  std::array<uint8_t, 270> t{};
  for (auto &c : t) c = ' ';
  for (int c = 'a'; c <= 'z'; c++) t[c] = uint8_t(c - 32);
  for (int c : {131, 133, 134, 143, 160}) t[c] = 'A';
  for (int c : {136, 137, 138}) t[c] = 'E';
  for (int c : {139, 140, 141, 161}) t[c] = 'I';
  for (int c : {147, 149, 162}) t[c] = 'O';
  for (int c : {150, 151, 163}) t[c] = 'U';
  t[152] = 'Y';
  return t;
}
constexpr std::array<uint8_t, 260> make_lower() {
  std::array<uint8_t, 260> t{};
  for (auto &c : t) c = ' ';
  for (int c = 'A'; c <= 'Z'; c++) t[c] = uint8_t(c + 32);
  return t;
}

constexpr int descriptor_shift = 20;

// A value 0..255 is a character, anything else (compared unsigned) a string.
bool is_char(int32_t v) { return uint32_t(v) <= 255; }

// An operand as a string: a character reads as a one-character string (its
// stack slot, little-endian, holds it followed by zeros).
const char *str_operand(int32_t v, char (&buf)[5]) {
  if (!is_char(v)) return string_at(v);
  buf[0] = char(v);
  buf[1] = 0;
  return buf;
}

// Capacity of the string variable at t, or -1 when no descriptor precedes
// it. A descriptor claiming more room than the image has is held to it.
int64_t str_var_capacity(int32_t t) {
  if (!valid_word(int64_t(t) - 1) || !valid_word(t)) return -1;
  uint32_t d = uint32_t(vm_mem[t - 1]);
  if ((d >> descriptor_shift) != uint32_t(string_descriptor_tag)) return -1;
  int64_t c = int64_t(d & 0xFFFFF) + 1;
  return std::min(c, string_room(t) - 1);
}

// Checks the target of a writing built-in of n arguments: its capacity, or
// -1 after error 164 (the result keeps the target).
int64_t str_target(int n) {
  int64_t c = str_var_capacity(arg(n, 1));
  if (c < 0) {
    builtin_return(n, arg(n, 1));
    game_error(game::error_not_a_string);
  }
  return c;
}

// Too long for the target: error 140, target untouched.
void str_too_long(int n) {
  builtin_return(n, arg(n, 1));
  game_error(game::error_string_too_short);
}

int str_pos(const char *s, const char *hit) { return hit ? int(hit - s) : -1; }

// Length after cutting k characters at one end (k < 0 adds -k spaces).
int64_t str_cut_len(int64_t len, int64_t k) { return k > 0 ? std::max<int64_t>(0, len - k) : len - k; }

void str_cut(std::string &s, int64_t k, bool at_start) {
  if (k > 0) {
    size_t m = size_t(std::min<int64_t>(k, int64_t(s.size())));
    if (at_start)
      s.erase(0, m);
    else
      s.resize(s.size() - m);
  } else if (k < 0) {
    s.insert(at_start ? 0 : s.size(), size_t(-k), ' ');
  }
}

void str_case(builtin_arguments<builtin_argument_count_strupr> args, const uint8_t *table) {
  int32_t v = args[1];
  if (is_char(v)) {
    args.result(table[v] == ' ' ? v : table[v]);
    return;
  }
  auto *s = reinterpret_cast<uint8_t *>(string_at(v));
  for (size_t i = std::strlen(reinterpret_cast<char *>(s)); i-- > 0;)
    if (table[s[i]] != ' ') s[i] = table[s[i]];
  args.result(v);
}

// ---- sort ----
int sort_key;          // word offset of the key in the sort in progress
int sort_key_bytes;    // room from the key to the element's end (kind 1)
uint8_t xlat_rnd[256];  // random byte table of the shuffle

int32_t sort_word(const void *p) { return int32_t(read_le32(static_cast<const uint8_t *>(p) + sort_key * 4)); }
int cmp_int(const void *a, const void *b) {
  int32_t x = sort_word(a), y = sort_word(b);
  return (x > y) - (x < y);
}
int cmp_int_desc(const void *a, const void *b) { return cmp_int(b, a); }
int cmp_inner(const void *a, const void *b) {
  return std::strncmp(static_cast<const char *>(a) + sort_key * 4, static_cast<const char *>(b) + sort_key * 4,
                      size_t(sort_key_bytes));
}
int cmp_inner_desc(const void *a, const void *b) { return cmp_inner(b, a); }
int cmp_index(const void *a, const void *b) { return std::strcmp(string_at(sort_word(a)), string_at(sort_word(b))); }
int cmp_index_desc(const void *a, const void *b) { return cmp_index(b, a); }
int sort_mix(const void *p) {
  uint32_t k = uint32_t(sort_word(p));
  return xlat_rnd[k & 255] ^ (xlat_rnd[(k >> 8) & 255] >> 1) ^ (xlat_rnd[(k >> 16) & 255] >> 2) ^
         (xlat_rnd[k >> 24] >> 3);
}
int cmp_shuffle(const void *a, const void *b) { return sort_mix(a) - sort_mix(b); }

}  // namespace

extern const std::array<uint8_t, 270> strupper = make_upper();
extern const std::array<uint8_t, 260> strlower = make_lower();

void upper_case_ascii(char *text) {
  for (; *text; text++) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}
void lower_case_ascii(char *text) {
  for (; *text; text++) *text = char(std::tolower(static_cast<unsigned char>(*text)));
}

void itoa(long value, char *buffer, int digits) {
  std::snprintf(buffer, size_t(digits + (value < 0 ? 2 : 1)), "%ld", value);
}

void builtin_strcpy() {
  BUILTIN_ARGUMENTS(strcpy);
  int64_t c = str_target(2);
  if (c < 0) return;
  int32_t t = args[1], s = args[2];
  if (is_char(s)) {
    vm_mem[t] = s;
  } else {
    const char *src = string_at(s);
    size_t n = std::strlen(src);
    if (int64_t(n) > c) return str_too_long(2);
    std::memmove(string_at(t), src, n + 1);
  }
  args.result(t);
}

void builtin_strcat() {
  BUILTIN_ARGUMENTS(strcat);
  int64_t c = str_target(2);
  if (c < 0) return;
  int32_t t = args[1], s = args[2];
  char *dst = string_at(t);
  size_t lt = std::strlen(dst);
  if (is_char(s)) {
    if (int64_t(lt) + 1 > c) return str_too_long(2);
    dst[lt] = char(s);
    dst[lt + 1] = 0;
  } else {
    const char *src = string_at(s);
    size_t ls = std::strlen(src);
    if (int64_t(lt + ls) > c) return str_too_long(2);
    std::memmove(dst + lt, src, ls + 1);
  }
  args.result(t);
}

void builtin_strlen() {
  BUILTIN_ARGUMENTS(strlen);
  int32_t v = args[1];
  args.result(is_char(v) ? 1 : int32_t(std::strlen(string_at(v))));
}

void builtin_strcmp() {
  BUILTIN_ARGUMENTS(strcmp);
  char ba[5], bb[5];
  const char *a = str_operand(args[1], ba), *b = str_operand(args[2], bb);
  args.result(std::strcmp(a, b));
}

void builtin_strchr() {
  BUILTIN_ARGUMENTS(strchr);
  char bs[5], bc[5];
  const char *s = str_operand(args[1], bs);
  int32_t c = args[2];
  int r;
  if (is_char(c)) {
    r = str_pos(s, static_cast<const char *>(std::memchr(s, c, std::strlen(s) + 1)));
  } else {
    size_t k = std::strcspn(s, str_operand(c, bc));
    r = s[k] ? int(k) : -1;
  }
  args.result(r);
}

void builtin_strstr() {
  BUILTIN_ARGUMENTS(strstr);
  int32_t c = args[2];
  if (is_char(c)) return builtin_strchr();
  char bs[5];
  const char *s = str_operand(args[1], bs);
  args.result(str_pos(s, std::strstr(s, string_at(c))));
}

void builtin_strset() {
  BUILTIN_ARGUMENTS(strset);
  int64_t cap = str_target(2);
  if (cap < 0) return;
  int32_t t = args[1], c = args[2];
  char fill = is_char(c) ? char(c) : string_at(c)[0];
  std::memset(string_at(t), fill, size_t(cap));
  args.result(t);
}

void builtin_strupr() {
  BUILTIN_ARGUMENTS(strupr);
  str_case(args, strupper.data());
}
void builtin_strlwr() {
  BUILTIN_ARGUMENTS(strlwr);
  str_case(args, strlower.data());
}

void builtin_strdel() {
  BUILTIN_ARGUMENTS(strdel);
  int64_t c = str_target(3);
  if (c < 0) return;
  int32_t t = args[1], b = args[2], en = args[3];
  char *s = string_at(t);
  int64_t n = int64_t(std::strlen(s));
  if (int64_t(uint32_t(uint32_t(n) - uint32_t(b) - uint32_t(en))) > c) return str_too_long(3);
  // Cuts that shrink come first, so the text never grows past its result.
  bool begin_first = en < b;
  int64_t first = begin_first ? b : en, second = begin_first ? en : b;
  // A cut larger than the text removes only what is there, so the result
  // can be longer than n - b - e: it must fit the capacity as well.
  if (str_cut_len(str_cut_len(n, first), second) > c) return str_too_long(3);
  std::string r(s, size_t(n));
  str_cut(r, first, begin_first);
  str_cut(r, second, !begin_first);
  std::memcpy(s, r.c_str(), r.size() + 1);
  args.result(t);
}

void builtin_itoa() {
  BUILTIN_ARGUMENTS(itoa);
  int buf = vm_temp_strings[vm_next_temp_string];
  vm_next_temp_string = (vm_next_temp_string + 1) & 3;
  itoa(args[1], string_at(buf), 10);
  args.result(buf);
}

void builtin_sort() {
  BUILTIN_ARGUMENTS(sort);
  int32_t base = args[1], size = args[2], count = args[3], key = args[4], kind = args[5];
  uint32_t mode = uint32_t(args[6]);
  args.result(base);
  int (*cmp)(const void *, const void *) = nullptr;
  if (mode > 1) {
    for (auto &x : xlat_rnd) x = random_byte();  // the generator moves on whatever is sorted
    cmp = cmp_shuffle;
  } else if (kind == 0) {
    cmp = mode ? cmp_int_desc : cmp_int;
  } else if (kind == 1) {
    cmp = mode ? cmp_inner_desc : cmp_inner;
  } else if (kind == 2) {
    cmp = mode ? cmp_index_desc : cmp_index;
  }
  if (!cmp || count <= 1) return;
  int64_t words = int64_t(size) * count;  // far more than any image holds is refused before counting bytes
  uint8_t *p = size <= 0 || words > (int64_t(1) << 40) ? nullptr : data_bytes(base, words * 4);
  if (!p || key < 0 || key >= size) return game_error(game::error_write_outside_memory);
  sort_key = key;
  sort_key_bytes = (size - key) * 4;
  std::qsort(p, size_t(count), size_t(size) * 4, cmp);
}

// char(c) -> c, or the first character of the string at c
void builtin_char() {
  BUILTIN_ARGUMENTS(char);
  int c = args[1];
  if (uint32_t(c) > 255) c = static_cast<unsigned char>(string_at(c)[0]);
  args.result(c);
}
