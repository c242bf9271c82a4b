/* A naive reference stack VM over 32-bit words, the yardstick for the
 * run-time's interpreter. An instruction is one word with the opcode in the
 * low byte; an operand, if any, is inline in the next word. Values are int32
 * with wrapping arithmetic; the stack holds int32.
 *
 * A process is its own pc, stack and locals. vm_run_* runs one process until
 * FRAME (returns 1, the process resumes after it) or HALT (returns 0). */
#ifndef BENCH_VM_H
#define BENCH_VM_H

#include <stdint.h>

enum {
  HALT, PUSHC, PUSHG, PUSHL, SETG, SETL, ADD, SUB, MUL, XOR, SHR, MOD, LT, EQ, JF, JMP, FRAME,
  VM_OPCODES
};

#define VM_STACK 16
#define VM_LOCALS 4

typedef struct {
  int32_t pc;
  int32_t sp; /* index of the top element; -1 when empty */
  int32_t stack[VM_STACK];
  int32_t locals[VM_LOCALS];
} VmProc;

typedef struct {
  const int32_t *code;
  int32_t *globals;
  uint64_t executed; /* instructions run, in the counting build only */
} Vm;

int vm_run_switch(Vm *vm, VmProc *p);
int vm_run_goto(Vm *vm, VmProc *p);
int vm_run_count(Vm *vm, VmProc *p); /* switch build that counts instructions */

#endif
