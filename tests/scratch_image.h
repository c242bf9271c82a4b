// A scratch memory image for calling run-time routines directly, without a
// game: `data_words` words of game data (record_area_end), then the tail a
// loaded image has (the four temporary strings behind their guards, the
// arguments, the directory names), zero words past the end, and an
// evaluation stack. The tests' fixtures, the fuzz targets and the
// benchmarks use it. Making one points the run-time's image and stack at
// it; destroying it puts back what was there. Words 0..8, the header, stay
// zero, so the image's identity (packfile search) is that of an all-zero
// header.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/core.h"

class scratch_image {
 public:
  static constexpr int first_string = 5000;  // word of the first string placed by str() or cstr()

  explicit scratch_image(int data_words = 0x8000) {
    words_.assign(size_t(data_words) + tail_words + 16, 0);
    stack_.assign(eval_stack_len, 0);
    mem = words_.data();
    memb = reinterpret_cast<uint8_t *>(mem);
    memw = reinterpret_cast<uint16_t *>(mem);
    record_area_end = data_words;
    mem_words = record_area_end + tail_words;
    for (int i = 0; i < 4; i++) {
      mem[record_area_end + 258 * i] = int32_t(0xdad00402u);  // a temporary string's descriptor
      temp_strings[i] = record_area_end + 1 + 258 * i;
    }
    next_temp_string = 0;
    eval_stack = stack_.data();
    sp = 0;
    ignore_errors = 0;
    ignored_error_count = 0;
  }
  ~scratch_image() {
    mem = saved_.mem, memb = saved_.memb, memw = saved_.memw;
    mem_words = saved_.mem_words, record_area_end = saved_.record_area_end;
    std::memcpy(temp_strings, saved_.temp_strings, sizeof temp_strings);
    next_temp_string = saved_.next_temp_string;
    eval_stack = saved_.eval_stack, sp = saved_.sp;
    ignore_errors = saved_.ignore_errors, ignored_error_count = saved_.ignored_error_count;
  }
  scratch_image(const scratch_image &) = delete;
  scratch_image &operator=(const scratch_image &) = delete;

  // Pushes the arguments (deepest first), runs the routine and answers the
  // value it leaves on top; the stack is then as it was before. A routine
  // that leaves other than one value (every built-in leaves exactly one) is
  // counted in `unbalanced`.
  int32_t call(void (*routine)(), std::initializer_list<int32_t> args) {
    const int base = sp;
    for (int32_t a : args) eval_stack[++sp] = a;
    routine();
    const int32_t v = eval_stack[sp];
    if (sp != base + 1) unbalanced++;
    sp = base;
    return v;
  }
  int unbalanced = 0;

  // A string variable holding s: a descriptor with its capacity (`capacity`
  // characters, more when s needs them), then the text. Its word index.
  int str(const std::string &s, int capacity = 64) {
    if (capacity < int(s.size())) capacity = int(s.size());
    const int at = take(capacity / 4 + 3);
    mem[at - 1] = int32_t(0xDAD00000u | uint32_t(capacity - 1));
    std::memcpy(memb + int64_t(at) * 4, s.c_str(), s.size() + 1);
    return at;
  }
  // A string constant: the text alone. Its word index.
  int cstr(const std::string &s) {
    const int at = take(int(s.size()) / 4 + 3);
    std::memcpy(memb + int64_t(at) * 4, s.c_str(), s.size() + 1);
    return at;
  }
  const char *text(int at) const { return reinterpret_cast<const char *>(memb + int64_t(at) * 4); }
  // The next string goes to first_string again.
  void forget_strings() { next_string_ = first_string; }

 private:
  // Reserves `words` words for a string (the first one for a descriptor);
  // the word after that first one.
  int take(int words) {
    const int at = next_string_ + 1;
    if (next_string_ + words > record_area_end) std::abort();  // the scratch image is too small
    next_string_ += words;
    return at;
  }

  std::vector<int32_t> words_, stack_;
  int next_string_ = first_string;
  struct saved {
    int32_t *mem;
    uint8_t *memb;
    uint16_t *memw;
    int mem_words, record_area_end, temp_strings[4], next_temp_string;
    int32_t *eval_stack;
    int sp, ignore_errors, ignored_error_count;
  } saved_{mem,        memb, memw, mem_words, record_area_end, {temp_strings[0], temp_strings[1], temp_strings[2], temp_strings[3]},
           next_temp_string, eval_stack, sp, ignore_errors, ignored_error_count};
};
