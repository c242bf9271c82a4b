// Reading a source map (format: core/source_map.h).
#include "core/source_map.h"

#include <algorithm>
#include <cstring>

namespace {

// A longer line is skipped whole, before its keyword is looked at; it also bounds a file path.
constexpr size_t max_line_bytes = 4096;
// Caps label, variable and block names; a block line allows 9 more bytes so that the "function "
// prefix still fits.
constexpr size_t max_name_bytes = 255;
// Once a table holds 2^20 entries, further lines of its kind are dropped while the rest of the map
// is still read.
constexpr size_t max_entries = size_t(1) << 20;  // of each table

// The fields of one line: the first `numbers` after the keyword are
// integers, the rest of the line is the name.
struct fields {
  int64_t number[3];
  std::string name;
};

// Reads an optional minus and up to 11 digits. Letting the loop take an eleventh digit makes
// "12345678901" fail as a whole instead of stopping after ten. The value must then fit int32, so
// -2147483648 passes and 2147483648 fails. On failure p may have moved, but callers then drop the
// line.
bool read_int32(const char *&p, const char *end, int64_t &out) {
  bool negative = p < end && *p == '-';
  if (negative) p++;
  int64_t v = 0;
  int digits = 0;
  while (p < end && *p >= '0' && *p <= '9' && digits <= 10) {
    v = v * 10 + (*p++ - '0');
    digits++;
  }
  if (!digits || digits > 10) return false;
  v = negative ? -v : v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = v;
  return true;
}

// "KEYWORD n1 ... nK NAME" in [p, end): the numbers and the name (none when
// with_name is false); false when the line does not have that shape.
bool split(const char *p, const char *end, int numbers, bool with_name, size_t name_limit, fields &f) {
  // Each number needs exactly one space before it; a name needs one space and at least one byte,
  // with no control bytes or DEL. Example: " 40 2 7" with three numbers and no name gives 40, 2,
  // 7; a trailing space fails.
  for (int k = 0; k < numbers; k++) {
    if (p >= end || *p != ' ') return false;
    p++;
    if (!read_int32(p, end, f.number[k])) return false;
  }
  if (!with_name) return p == end;
  if (p >= end || *p != ' ' || ++p >= end) return false;
  if (size_t(end - p) > name_limit) return false;
  for (const char *c = p; c < end; c++)
    if (static_cast<unsigned char>(*c) < 32 || *c == 127) return false;
  f.name.assign(p, end);
  return true;
}

// Matches a prefix only; split then requires the space, so "labels 3 x" passes here but fails
// there.
bool starts(const char *p, const char *end, const char *word, const char *&rest) {
  size_t n = strlen(word);
  if (size_t(end - p) < n || memcmp(p, word, n) != 0) return false;
  rest = p + n;
  return true;
}

template <class T>
const T *last_at_or_before(const std::vector<T> &v, int64_t address) {
  // upper_bound finds the first entry past address, so the one before it is the last at or before
  // it; with equal addresses the last in table order wins. Example: lines at 0, 10, 20 and address
  // 15 give the entry at 10; address -1 gives null, and anything past 20 gives 20.
  auto it = std::upper_bound(v.begin(), v.end(), address, [](int64_t a, const T &e) { return a < e.address; });
  return it == v.begin() ? nullptr : &*std::prev(it);
}

}  // namespace

bool parse_source_map(const char *text, size_t len, source_map &out) {
  // Reset first, so a failed signature leaves an empty map even when out held an earlier map.
  out = source_map{};
  static const char signature[] = "mox source map 1";
  const char *p = text, *end = text + len;
  const char *eol = static_cast<const char *>(memchr(p, '\n', len));
  if (!eol) eol = end;
  // A trailing carriage return is dropped, so a map with CRLF line ends still matches the
  // signature.
  const char *sig_end = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
  if (size_t(sig_end - p) != sizeof signature - 1 || memcmp(p, signature, sizeof signature - 1) != 0) return false;
  p = eol < end ? eol + 1 : end;
  fields f;
  while (p < end) {
    eol = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
    if (!eol) eol = end;
    const char *line_end = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
    const char *rest;
    if (size_t(line_end - p) <= max_line_bytes) {
      if (starts(p, line_end, "file", rest)) {
        // The number must equal the count so far: files 0, 2, 1 keep 0 and 1 and drop 2, and lines
        // naming file 2 are then removed below.
        if (split(rest, line_end, 1, true, max_line_bytes, f) && f.number[0] == int64_t(out.files.size()) &&
            out.files.size() < max_entries)
          out.files.push_back(f.name);
      } else if (starts(p, line_end, "line", rest)) {
        if (split(rest, line_end, 3, false, 0, f) && f.number[1] >= 0 && f.number[2] >= 0 &&
            out.lines.size() < max_entries)
          out.lines.push_back({int32_t(f.number[0]), int32_t(f.number[1]), int32_t(f.number[2])});
      } else if (starts(p, line_end, "block", rest)) {
        bool is_function = false;
        if (split(rest, line_end, 2, true, max_name_bytes + 9, f) && out.blocks.size() < max_entries) {
          const char *kind = f.name.c_str();
          // Example: "block 100 3 function move" gives skip 9, is_function true and the name
          // "move"; any other kind, or an empty name after the prefix, drops the line.
          size_t skip = strncmp(kind, "process ", 8) == 0 ? 8 : strncmp(kind, "function ", 9) == 0 ? 9 : 0;
          is_function = skip == 9;
          if (skip && f.name.size() > skip && f.name.size() - skip <= max_name_bytes)
            out.blocks.push_back({int32_t(f.number[0]), int32_t(f.number[1]), is_function, f.name.substr(skip)});
        }
      } else {
        static const struct {
          const char *word;
          source_symbol::kind_type kind;
        } symbol_words[] = {{"label", source_symbol::label},
                            {"global", source_symbol::global},
                            {"local", source_symbol::local},
                            {"private", source_symbol::private_local}};
        for (const auto &w : symbol_words)
          if (starts(p, line_end, w.word, rest) && split(rest, line_end, 1, true, max_name_bytes, f) &&
              out.symbols.size() < max_entries) {
            out.symbols.push_back({w.kind, int32_t(f.number[0]), f.name});
            break;
          }
      }
    }
    p = eol < end ? eol + 1 : end;
  }
  // Lines of files the map does not name are dropped.
  const int64_t file_count = int64_t(out.files.size());
  // Done after reading, so a line may name a file whose record comes later in the map.
  std::erase_if(out.lines, [&](const source_line &l) { return l.file >= file_count; });
  // Stable, so entries at one address keep map order, which decides which one last_at_or_before
  // returns.
  std::stable_sort(out.lines.begin(), out.lines.end(),
                   [](const source_line &a, const source_line &b) { return a.address < b.address; });
  std::stable_sort(out.blocks.begin(), out.blocks.end(),
                   [](const source_block &a, const source_block &b) { return a.address < b.address; });
  return true;
}

const source_line *source_line_at(const source_map &map, int64_t address) {
  return last_at_or_before(map.lines, address);
}

const source_block *source_block_at(const source_map &map, int64_t address) {
  return last_at_or_before(map.blocks, address);
}

// A linear search over blocks sorted by address, so the first match is the lowest address with
// that type.
const source_block *source_block_of_type(const source_map &map, int64_t type) {
  for (const source_block &b : map.blocks)
    if (b.type == type) return &b;
  return nullptr;
}
