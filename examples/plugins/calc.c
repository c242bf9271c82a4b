/* calc.so - numbered functions a game calls.
 *
 * Registers, in this order (so the game numbers them 0, 1, 2 when this is
 * the first plug-in it loads):
 *   0  max(a, b)             the larger of two numbers
 *   1  clamp(v, low, high)   v limited to low..high
 *   2  digits(n)             how many decimal digits n has (sign not counted)
 *   3  sum(table, n)         the sum of the n words of game memory from word
 *                            `table` on; writes it into word table + n too
 *
 * Build:  cc -shared -fPIC -O2 -I include -o calc.so examples/plugins/calc.c
 */
#include "mox_plugin.h"

static int32_t *stack; /* the evaluation stack ("stack") */
static int32_t *mem;   /* game memory ("mem"): words through mox_word/mox_set_word */
static int *sp;        /* index of its top ("sp") */

/* Parameters are on the stack, the first deepest; a function pops them all
 * and pushes one result. */
static int32_t pop(void) { return stack[(*sp)--]; }
static void push(int32_t value) { stack[++*sp] = value; }

static void calc_max(void) {
  int32_t b = pop(), a = pop();
  push(a > b ? a : b);
}

static void calc_clamp(void) {
  int32_t high = pop(), low = pop(), v = pop();
  push(v < low ? low : v > high ? high : v);
}

static void calc_digits(void) {
  int64_t n = pop();
  int32_t count = 1;
  if (n < 0) n = -n;
  while (n >= 10) {
    n /= 10;
    count++;
  }
  push(count);
}

static void calc_sum(void) {
  int32_t n = pop(), table = pop(), total = 0;
  for (int32_t i = 0; i < n; i++) total += mox_word(mem, table + i);
  mox_set_word(mem, table + n, total);
  push(total);
}

void moxmain(mox_import_fn import_fn, mox_export_fn export_fn) {
  (void)export_fn;
  stack = (int32_t *)import_fn("stack");
  sp = (int *)import_fn("sp");
  mem = (int32_t *)import_fn("mem");
}

void moxlibrary(mox_register_fn register_fn) {
  register_fn("max", (void *)calc_max, 2);
  register_fn("clamp", (void *)calc_clamp, 3);
  register_fn("digits", (void *)calc_digits, 1);
  register_fn("sum", (void *)calc_sum, 2);
}
