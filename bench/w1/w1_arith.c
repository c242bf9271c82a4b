/* W1 in plain C: the limit for any interpreter.
 * Usage: w1_arith a|b N   prints one result line. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(clockid_t c) {
  struct timespec t;
  clock_gettime(c, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* noinline, and N through a volatile, so the loop is compiled for any N. */
__attribute__((noinline)) static uint32_t w1a(uint32_t n) {
  uint32_t s = 0;
  for (uint32_t i = 0; i < n; i++) s += (i * 3) ^ (uint32_t)((int32_t)i >> 2);
  return s;
}

__attribute__((noinline)) static uint32_t w1b(uint32_t n) {
  uint32_t s = 0;
  for (uint32_t i = 0; i < n; i++) {
    s += (i * 3) ^ (uint32_t)((int32_t)i >> 2);
    if (i % 3 == 0) s -= i;
  }
  return s;
}

int main(int argc, char **argv) {
  if (argc != 3 || (strcmp(argv[1], "a") && strcmp(argv[1], "b"))) {
    fprintf(stderr, "usage: w1_arith a|b N\n");
    return 2;
  }
  volatile uint32_t n = (uint32_t)strtoul(argv[2], NULL, 10);
  int b = argv[1][0] == 'b';
  double c0 = now(CLOCK_PROCESS_CPUTIME_ID), w0 = now(CLOCK_MONOTONIC);
  uint32_t s = b ? w1b(n) : w1a(n);
  double c1 = now(CLOCK_PROCESS_CPUTIME_ID), w1 = now(CLOCK_MONOTONIC);
  printf("cpu_s=%.6f wall_s=%.6f n=%u checksum=%u\n", c1 - c0, w1 - w0, (unsigned)n, (unsigned)s);
  return 0;
}
