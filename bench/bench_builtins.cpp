// sort of 100,000 records against the C library's qsort, and calculate of a
// 1,000-token expression against a plain recursive-descent evaluator, in one
// run. CPU time of the process; 7 interleaved repetitions; medians and the
// median of the per-repetition ratios.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "builtins/builtins.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "tests/scratch_image.h"

namespace {

constexpr int records = 100000;
constexpr int record_words = 4;
constexpr int repetitions = 7;
constexpr int calc_iterations = 3000;

// ---- sort ----
std::vector<int32_t> sort_input() {
  // Each record is record_words words: word 0 is a pseudo-random key and words 1 to 3 all hold the
  // record's own index, so same_sort can tell every record apart after sorting.
  std::vector<int32_t> v(size_t(records) * record_words);
  uint32_t x = 2463534242u;
  for (int i = 0; i < records; i++) {
    v[size_t(i) * record_words] = int32_t(xorshift(x));
    for (int w = 1; w < record_words; w++) v[size_t(i) * record_words + w] = i;
  }
  return v;
}

int ref_cmp(const void *a, const void *b) {
  int32_t x = *static_cast<const int32_t *>(a), y = *static_cast<const int32_t *>(b);
  // Gives -1, 0 or 1 by comparison rather than x - y, which could overflow for keys of opposite
  // sign near the int32 limits.
  return (x > y) - (x < y);
}

// The whole result: the keys in qsort's order, and every record once and
// intact (its other words all the index it started at, its key unchanged);
// records of equal keys may come in either order.
bool same_sort(const std::vector<int32_t> &input, const int32_t *sorted, const std::vector<int32_t> &reference) {
  std::vector<bool> seen(records);
  for (int r = 0; r < records; r++) {
    const int32_t *rec = sorted + size_t(r) * record_words;
    // Only keys are compared position by position, because records with equal keys may sit in
    // either order.
    if (rec[0] != reference[size_t(r) * record_words]) return false;
    const int32_t at = rec[1];
    // The index in word 1 must be in range, unseen so far, and point to an input record with the
    // same key; a lost, duplicated or altered record fails here.
    if (at < 0 || at >= records || seen[size_t(at)] || input[size_t(at) * record_words] != rec[0]) return false;
    for (int w = 2; w < record_words; w++)
      if (rec[w] != at) return false;
    seen[size_t(at)] = true;
  }
  return true;
}

// ---- calculate and its reference ----
std::string calc_input() {
  // Numbers joined by + - * / with bracketed groups: 1,000 tokens.
  std::string s;
  uint32_t x = 12345;
  int tokens = 0, open = 0;
  const char ops[] = "+-*/";
  while (tokens < 996) {
    if (xorshift(x) % 8 == 0) s += '(', open++, tokens++;
    s += std::to_string(1 + xorshift(x) % 999);
    tokens++;
    if (open && xorshift(x) % 5 == 0) s += ')', open--, tokens++;
    s += ops[xorshift(x) % 4];
    tokens++;
  }
  s += "7";
  tokens++;
  while (open--) s += ')', tokens++;
  return s;
}

// The plain evaluator: recursive descent straight to a value.
struct ref_eval {
  const char *p;
  void skip() {
    while (*p == ' ') p++;
  }
  double primary() {
    skip();
    if (*p == '(') {
      p++;
      double v = sum();
      skip();
      // Steps over the closing bracket unchecked; calc_input always balances its brackets.
      p++;  // ')'
      return v;
    }
    if (*p == '-') {
      p++;
      return -primary();
    }
    double v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return v;
  }
  double product() {
    double v = primary();
    for (;;) {
      skip();
      if (*p == '*')
        p++, v *= primary();
      else if (*p == '/') {
        p++;
        double d = primary();
        v = d == 0 ? 0 : v / d;
      } else
        return v;
    }
  }
  double sum() {
    double v = product();
    for (;;) {
      skip();
      if (*p == '+')
        p++, v += product();
      else if (*p == '-')
        p++, v -= product();
      else
        return v;
    }
  }
};

int32_t ref_calculate(const char *text) {
  ref_eval r{text};
  double v = r.sum();
  // Clamps before converting, since converting a double outside int32 range is undefined; e.g. 3e9
  // gives INT32_MAX, and in-range fractions truncate toward zero.
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
}

}  // namespace

int main() {
  // A memory image big enough for the records.
  scratch_image scratch(records * record_words + 20000);
  const int base = 10001;

  std::vector<int32_t> input = sort_input();
  std::vector<int32_t> plain(input.size());
  std::string expr = calc_input();
  // The text goes in words past the sorted records, and scratch_image has 20,000 spare words for
  // it.
  const int text_at = base + records * record_words + 11;
  // vm_memb is the byte view of the image, so a word index times 4 is a byte offset; the copy
  // includes the terminating NUL.
  std::memcpy(vm_memb + int64_t(text_at) * 4, expr.c_str(), expr.size() + 1);
  vm_eval_stack[++vm_sp] = text_at;
  builtin_calculate();
  const int32_t calculated = vm_eval_stack[vm_sp--], reference = ref_calculate(expr.c_str());
  std::printf("calculate input: %zu characters, result %d (plain evaluator %d)\n", expr.size(), calculated, reference);
  if (calculated != reference) {
    std::printf("FAILED: calculate and the plain evaluator disagree\n");
    return 1;
  }

  std::vector<double> t_sort, t_qsort, t_calc, t_ref, r_sort, r_calc;
  volatile int32_t sink = 0;
  for (int rep = 0; rep < repetitions; rep++) {
    // Sorting works in place, so each repetition restores the unsorted records first.
    std::memcpy(vm_mem + base, input.data(), input.size() * 4);
    double t0 = cpu_seconds();
    vm_eval_stack[++vm_sp] = base, vm_eval_stack[++vm_sp] = record_words, vm_eval_stack[++vm_sp] = records;
    vm_eval_stack[++vm_sp] = 0, vm_eval_stack[++vm_sp] = 0, vm_eval_stack[++vm_sp] = 0;
    builtin_sort();
    // Resets the stack so later pushes start from empty whatever the sort left there.
    vm_sp = 0;
    double t1 = cpu_seconds();
    // The copy for qsort happens between t1 and t2, outside both timed spans.
    plain = input;
    double t2 = cpu_seconds();
    std::qsort(plain.data(), records, record_words * 4, ref_cmp);
    double t3 = cpu_seconds();
    if (!same_sort(input, vm_mem + base, plain)) {
      std::printf("FAILED: sort's result is not the records sorted\n");
      return 1;
    }

    double t4 = cpu_seconds();
    for (int i = 0; i < calc_iterations; i++) {
      vm_eval_stack[++vm_sp] = text_at;
      builtin_calculate();
      // sink is volatile, so every result is used and no call can be dropped.
      sink = sink + vm_eval_stack[vm_sp--];
    }
    double t5 = cpu_seconds();
    for (int i = 0; i < calc_iterations; i++) {
      const char *t = expr.c_str();
      // The empty asm hides the pointer's value from the compiler, so the evaluation cannot be
      // hoisted out of the loop.
      asm volatile("" : "+r"(t) : : "memory");  // every call evaluates afresh
      sink = sink + ref_calculate(t);
    }
    double t6 = cpu_seconds();

    t_sort.push_back(t1 - t0), t_qsort.push_back(t3 - t2);
    t_calc.push_back(t5 - t4), t_ref.push_back(t6 - t5);
    // Ratios are taken within one repetition, so both sides of each ratio ran under the same
    // conditions.
    r_sort.push_back((t1 - t0) / (t3 - t2));
    r_calc.push_back((t5 - t4) / (t6 - t5));
  }
  auto ms = [](const std::vector<double> &v) { return median(v) * 1000; };
  std::printf("sort 100000 records of %d words:  sort %.2f ms  qsort %.2f ms  ratio %.2f (min %.2f max %.2f)\n",
              record_words, ms(t_sort), ms(t_qsort), median(r_sort), *std::min_element(r_sort.begin(), r_sort.end()),
              *std::max_element(r_sort.begin(), r_sort.end()));
  std::printf("calculate 1000 tokens x %d:  calculate %.2f ms  plain evaluator %.2f ms  ratio %.2f (min %.2f max %.2f)\n",
              calc_iterations, ms(t_calc), ms(t_ref), median(r_calc), *std::min_element(r_calc.begin(), r_calc.end()),
              *std::max_element(r_calc.begin(), r_calc.end()));
  return 0;
}
