/* W1 and W6 on the reference VM.
 *   vm_bench w1a|w1b goto|switch|count N
 *   vm_bench w6 goto|switch|count PROCS FRAMES
 * Prints one result line: cpu_s, wall_s, the size, checksum and (count build)
 * the instructions executed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vm.h"

static double now(clockid_t c) {
  struct timespec t;
  clock_gettime(c, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

typedef struct {
  int32_t code[128];
  int n;
} Prog;

/* Returns the index of the opcode word, so a jump's operand word is at the returned index + 1 and
   can be patched once its target is known. */
static int emit(Prog *p, int32_t op, int operands, int32_t a) {
  int at = p->n;
  p->code[p->n++] = op;
  if (operands) p->code[p->n++] = a;
  return at;
}
#define OP0(p, o) emit(p, o, 0, 0)
#define OP1(p, o, a) emit(p, o, 1, a)

/* Indices into the three-word globals array: s is the sum, i the counter, n the bound. */
enum { G_S, G_I, G_N };

/* The W1 program of the workloads description (globals 0 = s, 1 = i, 2 = n). */
static void build_w1(Prog *p, int variant_b) {
  OP1(p, PUSHC, 0); OP1(p, SETG, G_S); OP1(p, PUSHC, 0); OP1(p, SETG, G_I);
  /* Loop head: every iteration starts by comparing i with n. */
  int L = p->n;
  OP1(p, PUSHG, G_I); OP1(p, PUSHG, G_N); OP0(p, LT);
  /* The target is 0 for now and is patched below to the word after the closing JMP, which is HALT. */
  int jf_end = OP1(p, JF, 0);
  OP1(p, PUSHG, G_S); OP1(p, PUSHG, G_I); OP1(p, PUSHC, 3); OP0(p, MUL);
  OP1(p, PUSHG, G_I); OP1(p, PUSHC, 2); OP0(p, SHR); OP0(p, XOR); OP0(p, ADD); OP1(p, SETG, G_S);
  if (variant_b) {
    OP1(p, PUSHG, G_I); OP1(p, PUSHC, 3); OP0(p, MOD); OP1(p, PUSHC, 0); OP0(p, EQ);
    /* Its target is patched to the first word after the subtraction, so that code is skipped when
       the test fails. */
    int jf_k = OP1(p, JF, 0);
    OP1(p, PUSHG, G_S); OP1(p, PUSHG, G_I); OP0(p, SUB); OP1(p, SETG, G_S);
    p->code[jf_k + 1] = p->n;
  }
  OP1(p, PUSHG, G_I); OP1(p, PUSHC, 1); OP0(p, ADD); OP1(p, SETG, G_I); OP1(p, JMP, L);
  p->code[jf_end + 1] = p->n;
  OP0(p, HALT);
}

/* L: PUSHL 0; PUSHC 1; ADD; SETL 0; FRAME; JMP L */
static void build_w6(Prog *p) {
  /* Each resume adds 1 to local 0, then FRAME returns 1 and the next resume runs the JMP back to
     L. */
  int L = p->n;
  OP1(p, PUSHL, 0); OP1(p, PUSHC, 1); OP0(p, ADD); OP1(p, SETL, 0); OP0(p, FRAME); OP1(p, JMP, L);
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: vm_bench w1a|w1b goto|switch|count N | w6 goto|switch|count PROCS FRAMES\n");
    return 2;
  }
  int (*run)(Vm *, VmProc *) = !strcmp(argv[2], "goto")     ? vm_run_goto
                               : !strcmp(argv[2], "switch") ? vm_run_switch
                               : !strcmp(argv[2], "count")  ? vm_run_count
                                                            : NULL;
  /* An unknown build name gives exit status 2, as a usage error does. */
  if (!run) return 2;
  Prog prog = {{0}, 0};
  int32_t globals[3] = {0, 0, 0};
  Vm vm = {prog.code, globals, 0};

  if (!strcmp(argv[1], "w1a") || !strcmp(argv[1], "w1b")) {
    /* The third character tells "w1b" from "w1a". */
    int b = argv[1][2] == 'b';
    long n = strtol(argv[3], NULL, 10);
    build_w1(&prog, b);
    vm.code = prog.code;
    globals[G_N] = (int32_t)n;
    VmProc p;
    memset(&p, 0, sizeof p);
    /* An empty stack has sp -1. */
    p.sp = -1;
    double c0 = now(CLOCK_PROCESS_CPUTIME_ID), w0 = now(CLOCK_MONOTONIC);
    /* W1 has no FRAME, so the first call runs until HALT; the loop only guards against a return of
       1. */
    while (run(&vm, &p)) {
    }
    double c1 = now(CLOCK_PROCESS_CPUTIME_ID), w1 = now(CLOCK_MONOTONIC);
    printf("cpu_s=%.6f wall_s=%.6f n=%ld checksum=%u", c1 - c0, w1 - w0, n, (unsigned)globals[G_S]);
    if (run == vm_run_count) {
      /* a: 19 per iteration; b: 25, plus 4 when i % 3 == 0; plus 4 + 5 outside */
      uint64_t expect = b ? 25 * (uint64_t)n + 4 * (uint64_t)((n + 2) / 3) + 9 : 19 * (uint64_t)n + 9;
      printf(" instructions=%llu formula=%s", (unsigned long long)vm.executed,
             vm.executed == expect ? "ok" : "WRONG");
    }
    printf("\n");
    return 0;
  }
  if (!strcmp(argv[1], "w6") && argc == 5) {
    long procs = strtol(argv[3], NULL, 10), frames = strtol(argv[4], NULL, 10);
    build_w6(&prog);
    vm.code = prog.code;
    VmProc *ps = calloc((size_t)procs, sizeof(VmProc));
    if (!ps) return 1;
    for (long k = 0; k < procs; k++) ps[k].sp = -1;
    /* Each process runs to its first FRAME here, leaving local 0 at 1, so after the timed frames
       each holds frames + 1. */
    for (long k = 0; k < procs; k++) run(&vm, &ps[k]); /* warm-up: one untimed resume */
    double c0 = now(CLOCK_PROCESS_CPUTIME_ID), w0 = now(CLOCK_MONOTONIC);
    for (long f = 0; f < frames; f++)
      for (long k = 0; k < procs; k++) run(&vm, &ps[k]);
    double c1 = now(CLOCK_PROCESS_CPUTIME_ID), w1 = now(CLOCK_MONOTONIC);
    uint64_t sum = 0;
    for (long k = 0; k < procs; k++) sum += (uint32_t)ps[k].locals[0];
    printf("cpu_s=%.6f wall_s=%.6f procs=%ld frames=%ld checksum=%llu%s\n", c1 - c0, w1 - w0, procs, frames,
           (unsigned long long)sum, sum == (uint64_t)procs * (uint64_t)(frames + 1) ? "" : " WRONG");
    free(ps);
    return 0;
  }
  /* Reached for an unknown workload, or w6 without exactly PROCS and FRAMES. */
  return 2;
}
