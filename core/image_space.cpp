// The address space of the memory image. One reservation covers every word
// index a 32-bit value can name, counted from the start of the image, so the
// interpreter reaches a word as vm_mem + uint32_t(index) without comparing the
// index first: the image and the memory blocks are mapped inside the
// reservation, everything else in it is inaccessible, and a touch there
// becomes "Invalid memory access!" through the fault handler below.
//
//   [image ............][zero page, read-only][ ... ][block][ ... ][block] ... 16 GiB
//   ^ page              ^ vm_mem + vm_mem_words               ^ word 2^28 onward
//
// The image ends on a page boundary. The read-only page after it keeps the
// zero words that strings at the end of the image and a program that runs
// off its end rely on; a store there faults like any other.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/core.h"

namespace {

uint8_t *space = nullptr;  // the reservation, null until the first image
size_t space_bytes = 0;
size_t page_bytes = 4096;
size_t image_pages_bytes = 0;  // bytes of the image's pages and the zero page, from `space`
void *decoded_pages = nullptr;  // the mapping that holds vm_decoded_copy
size_t decoded_pages_bytes = 0;

// Blocks lie from this word index on, far past the largest image, and end
// before index 2^31 - 2, so their indices are positive ints.
constexpr int64_t first_block_word = int64_t(1) << 28;
constexpr int64_t block_words_end = (int64_t(1) << 31) - 2;

// The evaluation stack's mapping: an inaccessible page, the stack's pages,
// an inaccessible page (see map_eval_stack).
uint8_t *stack_pages = nullptr;
size_t stack_pages_bytes = 0;

struct sigaction previous_segv, previous_bus;
sigjmp_buf fault_return;
volatile sig_atomic_t fault_guard_armed = 0;

// Words of the interrupted context that point into the image, as the
// interpreter's pc does while an instruction runs (word indices), noted by
// the fault handler for running_instruction_of.
constexpr int max_fault_places = 8;
int fault_places[max_fault_places];
int fault_place_count = 0;
int64_t fault_word = 0;  // the image word the fault touched

// The context is read as plain words, so no processor's register names are
// needed: whichever register holds pc is among them.
void note_fault_places(const void *context, const void *fault_address) {
  fault_place_count = 0;
  if (!context || !vm_mem) return;
  fault_word = (reinterpret_cast<intptr_t>(fault_address) - reinterpret_cast<intptr_t>(vm_mem)) / 4;
  const auto &registers = static_cast<const ucontext_t *>(context)->uc_mcontext;
  const auto *bytes = reinterpret_cast<const unsigned char *>(&registers);
  const uintptr_t image = reinterpret_cast<uintptr_t>(vm_mem), image_bytes = uintptr_t(vm_mem_words) * 4;
  for (size_t at = 0; at + sizeof(uintptr_t) <= sizeof registers && fault_place_count < max_fault_places;
       at += sizeof(uintptr_t)) {
    uintptr_t word;
    memcpy(&word, bytes + at, sizeof word);
    const uintptr_t offset = word - image;
    if (offset < 4 || offset > image_bytes || offset % 4) continue;
    bool seen = false;
    for (int k = 0; k < fault_place_count; k++) seen |= fault_places[k] == int(offset / 4);
    if (!seen) fault_places[fault_place_count++] = int(offset / 4);
  }
}

size_t round_to_pages(size_t bytes) { return (bytes + page_bytes - 1) / page_bytes * page_bytes; }

// Pages back to reserved, inaccessible address space (never unmapped: a
// hole could be filled by some other mapping the interpreter would reach).
void make_inaccessible(void *at, size_t bytes) {
  mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

bool map_zero_pages(void *at, size_t bytes, int protection) {
  return mmap(at, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

// A fault inside the reservation while the interpreter runs goes back to
// run_with_fault_guard; any other goes to the handler that was there before
// (the default one ends the program as usual). Only async-signal-safe calls.
void on_fault(int signal_number, siginfo_t *info, void *context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  int fault = 0;
  if (fault_guard_armed && at - reinterpret_cast<uintptr_t>(space) < space_bytes) fault = 1;
  if (fault_guard_armed && stack_pages && !fault) {
    const uintptr_t low = reinterpret_cast<uintptr_t>(stack_pages);
    if (at - low < page_bytes) fault = 3;  // below the stack
    if (at - (low + stack_pages_bytes - page_bytes) < page_bytes) fault = 2;  // above it
  }
  if (fault) {
    note_fault_places(context, info->si_addr);
    siglongjmp(fault_return, fault);
  }
  struct sigaction &before = signal_number == SIGBUS ? previous_bus : previous_segv;
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN) {
    // Back to the default action; the faulting instruction runs again.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
  } else {
    before.sa_handler(signal_number);
  }
}

bool reserve_space() {
  if (space) return true;
  page_bytes = size_t(sysconf(_SC_PAGESIZE));
  // 2^32 words from an image start that lies within the first page.
  space_bytes = (size_t(1) << 34) + 2 * page_bytes;
  void *p = mmap(nullptr, space_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  space = static_cast<uint8_t *>(p);
  struct sigaction action = {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &previous_segv);
  sigaction(SIGBUS, &action, &previous_bus);
  return true;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(MOX_ADDRESS_SANITIZER)
// The address sanitizer keeps SIGSEGV to itself unless told otherwise; the
// handler above passes every fault that is not the interpreter's on to it.
extern "C" const char *__asan_default_options() { return "allow_user_segv_handler=1"; }
#endif

int32_t *map_image_words(int64_t words) {
  if (!reserve_space()) return nullptr;
  if (image_pages_bytes) make_inaccessible(space, image_pages_bytes);
  image_pages_bytes = 0;
  const size_t image_bytes = size_t(words) * 4, body = round_to_pages(image_bytes);
  if (!map_zero_pages(space, body, PROT_READ | PROT_WRITE) || !map_zero_pages(space + body, page_bytes, PROT_READ)) {
    make_inaccessible(space, body + page_bytes);
    return nullptr;
  }
  image_pages_bytes = body + page_bytes;
  // A fresh decoded copy for the new image, one entry beside each word of
  // the image and of the zero page; pages are taken as code is reached.
  if (decoded_pages) munmap(decoded_pages, decoded_pages_bytes);
  decoded_pages_bytes = body + page_bytes;
  decoded_pages = mmap(nullptr, decoded_pages_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (decoded_pages == MAP_FAILED) {
    decoded_pages = nullptr;
    vm_decoded_copy = nullptr;
    make_inaccessible(space, image_pages_bytes);
    image_pages_bytes = 0;
    return nullptr;
  }
  vm_decoded_copy = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(decoded_pages) + body - image_bytes);
  return reinterpret_cast<int32_t *>(space + body - image_bytes);
}

bool in_image_space(const void *p) {
  return space && uintptr_t(p) - uintptr_t(space) < space_bytes;
}

void *map_block_in_image_space(size_t &bytes) {
  const size_t len = round_to_pages(bytes);
  auto *const lowest = reinterpret_cast<uint8_t *>(
      round_to_pages(uintptr_t(vm_memb + first_block_word * 4) - uintptr_t(space)) + uintptr_t(space));
  auto *const highest = vm_memb + block_words_end * 4;
  // First fit, with at least one inaccessible page between two blocks.
  uint8_t *at = lowest;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto &b : vm_memory_blocks) {
      auto *const begin = static_cast<uint8_t *>(b.block);
      if (!b.block || !in_image_space(begin)) continue;
      if (at < begin + b.bytes + page_bytes && begin < at + len + page_bytes) {
        at = begin + b.bytes + page_bytes;
        moved = true;
      }
    }
    if (at + len > highest || at + len < at) return nullptr;
  }
  if (!map_zero_pages(at, len, PROT_READ | PROT_WRITE)) {
    make_inaccessible(at, len);
    return nullptr;
  }
  bytes = len;
  return at;
}

void unmap_block(void *block, size_t bytes) {
  if (in_image_space(block)) make_inaccessible(block, bytes);
  else munmap(block, bytes);
}

int32_t *map_eval_stack(int words) {
  if (!reserve_space()) return nullptr;
  const size_t body = round_to_pages(size_t(words) * 4);
  if (!stack_pages) {
    void *p = mmap(nullptr, body + 2 * page_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    stack_pages = static_cast<uint8_t *>(p);
    stack_pages_bytes = body + 2 * page_bytes;
  }
  // Fresh zero pages between the two inaccessible ones.
  if (!map_zero_pages(stack_pages + page_bytes, body, PROT_READ | PROT_WRITE)) return nullptr;
  return reinterpret_cast<int32_t *>(stack_pages + page_bytes + body) - words;
}

void run_with_fault_guard(void (*work)()) {
  if (fault_guard_armed) {
    work();
    return;
  }
  // The interpreter reaches words without comparing their index: it may run
  // only on an image inside the reservation.
  if (!in_image_space(vm_mem)) fatal_error(4);
  // The signal mask is not saved here (that is a system call every frame):
  // the only way back is from on_fault, which ran with the fault's signal
  // blocked, so the fault path unblocks it.
  if (const int fault = sigsetjmp(fault_return, 0)) {
    fault_guard_armed = 0;
    sigset_t fault_signals;
    sigemptyset(&fault_signals);
    sigaddset(&fault_signals, SIGSEGV);
    sigaddset(&fault_signals, SIGBUS);
    sigprocmask(SIG_UNBLOCK, &fault_signals, nullptr);
    // The faulting instruction's place was in a register: found among the
    // places the handler noted, or the error names only the process.
    const int ip = fault == 1 ? running_instruction_of(fault_places, fault_place_count, fault_word) : 0;
    if (ip) vm_ip = ip;
    else vm_error_instruction_unknown = true;
    if (fault == 2) fatal_error(3);    // a push past the top of the evaluation stack
    if (fault == 3) fatal_error(6);    // a pop far below its bottom
    bad_access();
  }
  fault_guard_armed = 1;
  try {
    work();
  } catch (...) {
    fault_guard_armed = 0;
    throw;
  }
  fault_guard_armed = 0;
}
