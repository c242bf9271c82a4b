// Message texts and game errors: the message table appended to the
// program, its parser, the error reporter game_error(n), ignore_error, and the keyed
// byte-stream cipher the table (and the encoding built-ins) use.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/cipher.h"
#include "core/source_map.h"

// Message texts by number, 0 to 255; after a load each entry points into vm_message_table, and a
// null entry means that number has no text.
const char *vm_message_text[256];
// The heap buffer that every non-null vm_message_text entry points into; replacing or freeing it
// leaves those entries dangling unless they are reset first.
char *vm_message_table = nullptr;
// Holds at most 127 numbers; builtin_ignore_error reports an error instead of adding a 128th.
int vm_ignored_error_numbers[127];
int vm_ignored_error_count = 0;
// Indexes fname for the name printed with an error; the value -1 makes game_error return without
// reporting anything.
int vm_current_builtin = 0;

// ===================================================================
// Cipher
// ===================================================================

uint8_t vm_cipher_state[128];

// All three wrappers share vm_cipher_state, so only one keyed stream can be in progress at a time.
void cipher_init(int n, const char *key) { mox_cipher::cipher_init(vm_cipher_state, n, key); }
uint8_t cipher_next_byte() { return mox_cipher::cipher_next_byte(vm_cipher_state); }
void cipher_apply(uint8_t *buf, int len, const char *key) { mox_cipher::coder(vm_cipher_state, buf, len, key); }

// ===================================================================
// Message table
// ===================================================================

void parse_messages(char *body, size_t len) {
  for (auto &t : vm_message_text) t = nullptr;
  char *p = body, *end = body + len;
  // A body that starts with this 4-byte header is enciphered: the bytes after it are deciphered in
  // place with the fixed key before parsing.
  if (len >= 4 && memcmp(body, "Zk!\0", 4) == 0) {
    cipher_apply(reinterpret_cast<uint8_t *>(body + 4), int(len - 4), "ropu");
    p += 4;
  }
  char *out = body;  // texts are compacted from the start of the buffer
  int number = 0;
  while (p < end) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      long v = 0;
      while (p < end && *p >= '0' && *p <= '9') {
        // Digits stop accumulating once v passes 1000, so a long digit run cannot overflow. For
        // example, "99999" stops at 9999, which is over 255, so number becomes 0.
        if (v <= 1000) v = v * 10 + (*p - '0');
        p++;
      }
      number = v > 255 ? 0 : int(v);
    } else if (c == '"') {
      p++;
      char *start = out;
      // A text ends at its closing quote or at a carriage return, so an unclosed quote ends at the
      // end of its line.
      while (p < end && *p != '"' && *p != 13) {
        if (*p == '\\' && p + 1 < end) {
          p++;
          // "\n" gives CR LF, "\#" gives a lone CR, and any other escaped byte gives itself, so
          // "\"" puts a quote inside the text.
          if (*p == 'n') {
            *out++ = 13;
            *out++ = 10;
          } else if (*p == '#') {
            *out++ = 13;
          } else {
            *out++ = *p;
          }
          p++;
        } else {
          *out++ = *p++;
        }
      }
      if (p < end && *p == '"') p++;
      // The opening quote pays for the terminator and an escape never gives
      // more bytes than it takes, so the output stays behind the input.
      *out++ = 0;
      if (number <= 255) vm_message_text[number] = start;
      // Texts that follow one number take consecutive numbers: `5 "a" "b"` fills entries 5 and 6.
      number++;  // texts past 255 are dropped
    } else if (c == '#') {
      while (p < end && *p != 13) p++;
    } else {
      // Spaces, line ends and any other bytes between items are skipped.
      p++;
    }
  }
}

// The table is n body bytes followed by n as a 4-byte little-endian word, and the word ends at
// offset end.
void load_messages_at(const char *path, long end) {
  // Every early return after this point leaves no texts, while the previous buffer stays
  // allocated.
  for (auto &t : vm_message_text) t = nullptr;
  FILE *f = fopen(path, "rb");
  if (!f) return;
  std::unique_ptr<FILE, int (*)(FILE *)> guard(f, fclose);
  if (end < 0) {
    if (fseek(f, 0, SEEK_END) != 0) return;
    end = ftell(f);
  }
  if (end < 4 || fseek(f, end - 4, SEEK_SET) != 0) return;
  uint8_t l[4];
  if (fread(l, 1, 4, f) != 4) return;
  int32_t n = int32_t(read_le32(l));
  // This rejects a negative length and a body that would begin before the start of the file. For
  // example, end 100 allows n up to 96.
  if (n < 0 || int64_t(n) + 4 > end) return;
  if (fseek(f, end - 4 - n, SEEK_SET) != 0) return;
  char *buf = static_cast<char *>(malloc(size_t(n) + 1));
  if (!buf) return;
  // After a short read, only the bytes that actually arrived are parsed.
  size_t got = fread(buf, 1, size_t(n), f);
  parse_messages(buf, got);
  // The old buffer is freed only after parse_messages has pointed every text into the new one.
  free(vm_message_table);
  vm_message_table = buf;
}

void load_messages(const char *path) { load_messages_at(path, -1); }

// ===================================================================
// Errors
// ===================================================================

namespace {
std::string file_lookup_detail;  // a failed file lookup, said with the error that follows
}

void note_failed_lookup(const std::string &detail) { file_lookup_detail = detail; }

void game_error(int n) {
  // The pending lookup detail is dropped here as well, so it cannot attach to a later, unrelated
  // error.
  if (vm_current_builtin == -1 || vm_ignore_errors) return file_lookup_detail.clear();
  for (int i = 0; i < vm_ignored_error_count; i++)
    if (vm_ignored_error_numbers[i] == n) return file_lookup_detail.clear();
  // A builtin index outside the table prints an empty name.
  const char *name = vm_current_builtin >= 0 && vm_current_builtin < num_builtins ? fname[vm_current_builtin] : "";
  const char *msg = n >= 0 && n < 256 && vm_message_text[n] ? vm_message_text[n] : "";
  printf("Error %d (%s) %s\n\n", n, name, msg);
  // This call consumes file_lookup_detail.
  const std::string where = error_location_text();
  if (!where.empty()) printf("%s\n", where.c_str());
  if (vm_show_error_text) {
    char text[512];
    // The shown text is cut to 511 bytes.
    snprintf(text, sizeof text, "Error %d (%s) %s", n, name, msg);
    vm_show_error_text((where.empty() ? std::string(text) : text + std::string("\n") + where).c_str());
  }
  mox_fatal_end();
}

// ignore_error(n) -> 0
void builtin_ignore_error() {
  BUILTIN_ARGUMENTS(ignore_error);
  int n = args[1];
  bool listed = false;
  // The count is checked before the duplicate test, so a full list reports an error even for a
  // number it already holds.
  for (int i = 0; i < vm_ignored_error_count; i++) listed |= vm_ignored_error_numbers[i] == n;
  if (vm_ignored_error_count >= 127) {
    game_error(game::error_too_many_ignored_errors);
  } else if (!listed) {
    vm_ignored_error_numbers[vm_ignored_error_count++] = n;
  }
  args.result(0);
}

// ===================================================================
// Where an error happened
// ===================================================================

namespace {
source_map game_source_map;  // empty when the game has no map file
}

void load_source_map(const char *image_path) {
  // The map is reset first, so a missing or oversized file leaves the map empty instead of keeping
  // the previous one.
  game_source_map = source_map{};
  FILE *f = fopen(source_map_path(image_path).c_str(), "rb");
  if (!f) return;
  std::unique_ptr<FILE, int (*)(FILE *)> guard(f, fclose);
  std::string text;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;) {
    // A file larger than source_map_max_bytes is abandoned unparsed.
    if (text.size() + got > source_map_max_bytes) return;
    text.append(chunk, got);
  }
  parse_source_map(text.data(), text.size(), game_source_map);
}

bool vm_error_instruction_unknown = false;

void print_error_location() {
  const std::string where = error_location_text();
  if (!where.empty()) printf("%s\n", where.c_str());
}

std::string error_location_text() {
  std::string detail;
  detail.swap(file_lookup_detail);  // said once, with this error
  std::string where = process_location_text();
  if (detail.empty()) return where;
  // Without a location, the detail gets the same two-space indent that a location line starts
  // with.
  return where.empty() ? "  " + detail : where + "; " + detail;
}

std::string process_location_text() {
  const source_map &map = game_source_map;
  // Without a map, memory, a running instruction or a valid process record, nothing is said.
  if (map.blocks.empty() || !vm_mem || vm_ip <= 0 || vm_id <= 0 || !valid_record(vm_id)) return "";
  // vm_ip has moved past the instruction's first word (and past the operand
  // of a call_builtin), so the word before it lies inside the instruction.
  const int64_t at = int64_t(vm_ip) - 1;
  const source_block *process = source_block_of_type(map, vm_mem[vm_id + pr::process_type]);
  // After a memory fault only the process is named; the block and the line are left out.
  const source_block *block = vm_error_instruction_unknown ? nullptr : source_block_at(map, at);
  const source_line *line = vm_error_instruction_unknown ? nullptr : source_line_at(map, at);
  std::string text = "  in process ";
  text += process ? process->name : "of type " + std::to_string(vm_mem[vm_id + pr::process_type]);
  text += " (id " + std::to_string(vm_id) + ")";
  if (block) text += ", block " + block->name;
  if (line) text += ", " + map.files[size_t(line->file)] + ":" + std::to_string(line->line);
  return text;
}

void diagnostic(const char *format, ...) {
  const char *quiet = getenv("MOX_QUIET");
  // Any non-empty value other than "0" silences the output; an empty value or "0" still prints.
  if (quiet && *quiet && strcmp(quiet, "0") != 0) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}
