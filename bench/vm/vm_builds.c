/* The three builds of the reference VM's loop. */
#include "vm.h"

#define VM_NAME vm_run_switch
#define VM_GOTO 0
#define VM_COUNT 0
#include "vm_run.inc"
#undef VM_NAME
#undef VM_GOTO
#undef VM_COUNT

#define VM_NAME vm_run_goto
#define VM_GOTO 1
#define VM_COUNT 0
#include "vm_run.inc"
#undef VM_NAME
#undef VM_GOTO
#undef VM_COUNT

#define VM_NAME vm_run_count
#define VM_GOTO 0
#define VM_COUNT 1
#include "vm_run.inc"
