// A scratch memory image for calling run-time routines directly, without a
// game: `data_words` words of game data (vm_record_area_end), then the tail a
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
    words_.assign(size_t(data_words) + tail_words + 16, game_word{});
    stack_.assign(eval_stack_len, 0);
    vm_mem = words_.data();
    vm_memb = reinterpret_cast<uint8_t *>(vm_mem);
    vm_memw = reinterpret_cast<game_unit *>(vm_mem);
    vm_record_area_end = data_words;
    vm_mem_words = vm_record_area_end + tail_words;
    for (int i = 0; i < 4; i++) {
      vm_mem[vm_record_area_end + 258 * i] = int32_t(0xdad00402u);  // a temporary string's descriptor
      vm_temp_strings[i] = vm_record_area_end + 1 + 258 * i;
    }
    vm_next_temp_string = 0;
    vm_eval_stack = stack_.data();
    vm_sp = 0;
    vm_ignore_errors = 0;
    vm_ignored_error_count = 0;
  }
  ~scratch_image() {
    vm_mem = saved_.mem, vm_memb = saved_.memb, vm_memw = saved_.memw;
    vm_mem_words = saved_.mem_words, vm_record_area_end = saved_.record_area_end;
    std::memcpy(vm_temp_strings, saved_.temp_strings, sizeof vm_temp_strings);
    vm_next_temp_string = saved_.next_temp_string;
    vm_eval_stack = saved_.eval_stack, vm_sp = saved_.sp;
    vm_ignore_errors = saved_.ignore_errors, vm_ignored_error_count = saved_.ignored_error_count;
  }
  scratch_image(const scratch_image &) = delete;
  scratch_image &operator=(const scratch_image &) = delete;

  // Pushes the arguments (deepest first), runs the routine and answers the
  // value it leaves on top; the stack is then as it was before. A routine
  // that leaves other than one value (every built-in leaves exactly one) is
  // counted in `unbalanced`.
  int32_t call(void (*routine)(), std::initializer_list<int32_t> args) {
    const int base = vm_sp;
    for (int32_t a : args) vm_eval_stack[++vm_sp] = a;
    routine();
    const int32_t v = vm_eval_stack[vm_sp];
    if (vm_sp != base + 1) unbalanced++;
    vm_sp = base;
    return v;
  }
  int unbalanced = 0;

  // A string variable holding s: a descriptor with its capacity (`capacity`
  // characters, more when s needs them), then the text. Its word index.
  int str(const std::string &s, int capacity = 64) {
    if (capacity < int(s.size())) capacity = int(s.size());
    const int at = take(capacity / 4 + 3);
    vm_mem[at - 1] = int32_t(0xDAD00000u | uint32_t(capacity - 1));
    std::memcpy(vm_memb + int64_t(at) * 4, s.c_str(), s.size() + 1);
    return at;
  }
  // A string constant: the text alone. Its word index.
  int cstr(const std::string &s) {
    const int at = take(int(s.size()) / 4 + 3);
    std::memcpy(vm_memb + int64_t(at) * 4, s.c_str(), s.size() + 1);
    return at;
  }
  const char *text(int at) const { return reinterpret_cast<const char *>(vm_memb + int64_t(at) * 4); }
  // The next string goes to first_string again.
  void forget_strings() { next_string_ = first_string; }

 private:
  // Reserves `words` words for a string (the first one for a descriptor);
  // the word after that first one.
  int take(int words) {
    const int at = next_string_ + 1;
    if (next_string_ + words > vm_record_area_end) std::abort();  // the scratch image is too small
    next_string_ += words;
    return at;
  }

  std::vector<game_word> words_;
  std::vector<int32_t> stack_;
  int next_string_ = first_string;
  struct saved {
    game_word *mem;
    uint8_t *memb;
    game_unit *memw;
    int mem_words, record_area_end, temp_strings[4], next_temp_string;
    int32_t *eval_stack;
    int sp, ignore_errors, ignored_error_count;
  } saved_{vm_mem,        vm_memb, vm_memw, vm_mem_words, vm_record_area_end, {vm_temp_strings[0], vm_temp_strings[1], vm_temp_strings[2], vm_temp_strings[3]},
           vm_next_temp_string, vm_eval_stack, vm_sp, vm_ignore_errors, vm_ignored_error_count};
};
