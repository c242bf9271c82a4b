// The address space of the memory image, under one of two schemes chosen
// when the first image is mapped (memory_blocks.h).
//
// Guard pages, on 64-bit hosts that grant the reservation: one reservation
// covers every word index a 32-bit value can name, counted from the start of
// the image, so the interpreter reaches a word as vm_mem + uint32_t(index)
// without comparing the index first: the image and the memory blocks are
// mapped inside the reservation, everything else in it is inaccessible, and
// a touch there becomes "Invalid memory access!" through the fault handler
// below.
//
//   [image ............][zero page, read-only][ ... ][block][ ... ][block] ... 16 GiB
//   ^ page              ^ vm_mem + vm_mem_words               ^ word 2^28 onward
//
// The image ends on a page boundary. The read-only page after it keeps the
// zero words that strings at the end of the image and a program that runs
// off its end rely on; a store there faults like any other.
//
// Checked, everywhere else (32-bit hosts, a refused reservation, or
// MOX_CHECKED_MEMORY=1): the image and its zero page are one ordinary
// mapping, and the interpreter compares every word index with the image's
// end before it touches the word. Memory blocks lie wherever the system puts
// them, under the word indices the guard-page scheme would give them, so a
// game sees the same numbers under both.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"

memory_scheme vm_memory_scheme = memory_scheme::undecided;

namespace {

uint8_t *space = nullptr;  // the reservation, null until the first image
size_t space_bytes = 0;
size_t page_bytes = 4096;
uint8_t *image_pages = nullptr;  // the image's pages and its zero page
size_t image_pages_bytes = 0;
bool image_checked = false;  // the image was mapped under the checked scheme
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

// [at, at + bytes) lies inside one of our reservations (the image's space or
// the evaluation stack's mapping): the only places a fixed mapping may go,
// since it replaces whatever was there.
bool reserved_by_us(const void *at, size_t bytes) {
  auto inside = [&](const uint8_t *base, size_t len) {
    const uintptr_t off = uintptr_t(at) - uintptr_t(base);
    return base && off <= len && bytes <= len - off;
  };
  return inside(space, space_bytes) || inside(stack_pages, stack_pages_bytes);
}

// Pages back to reserved, inaccessible address space (never unmapped: a
// hole could be filled by some other mapping the interpreter would reach).
void make_inaccessible(void *at, size_t bytes) {
  if (reserved_by_us(at, bytes)) mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

// Says on standard error why a mapping failed (errno is mmap's).
void say_why(const char *what, size_t bytes) {
  fprintf(stderr, "mox: cannot map %s (%zu bytes): %s\n", what, bytes, strerror(errno));
}

bool map_zero_pages(void *at, size_t bytes, int protection, const char *what) {
  if (!reserved_by_us(at, bytes)) {
    errno = EINVAL;
    say_why(what, bytes);
    return false;
  }
  if (mmap(at, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) return true;
  say_why(what, bytes);
  return false;
}

// Fresh zeroed pages wherever the system likes; null (and the reason on
// standard error) when it refuses.
uint8_t *map_anywhere(size_t bytes, int flags, const char *what) {
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (p != MAP_FAILED) return static_cast<uint8_t *>(p);
  say_why(what, bytes);
  return nullptr;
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

// The handler above, for the image's reservation and the evaluation stack's
// inaccessible pages; installed once.
void install_fault_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  page_bytes = size_t(sysconf(_SC_PAGESIZE));
  struct sigaction action = {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &previous_segv);
  sigaction(SIGBUS, &action, &previous_bus);
}

// The reservation of the guard-page scheme; false (errno set) when the
// address space cannot hold it.
bool reserve_space() {
  install_fault_handler();
  if (space) return true;
  if (sizeof(void *) < 8) {
    errno = ENOMEM;
    return false;
  }
  // 2^32 words from an image start that lies within the first page.
  const size_t bytes = size_t(uint64_t(1) << 34) + 2 * page_bytes;
  void *p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  space = static_cast<uint8_t *>(p);
  space_bytes = bytes;
  return true;
}

bool setting_on(const char *name) {
  const char *v = getenv(name);
  return v && *v && strcmp(v, "0") != 0;
}

// The scheme of the next image: guard pages when the reservation can be
// made and nothing asks for the checked scheme. The first choice, and a
// fall-back from guard pages, says so in one diagnostic line.
void choose_scheme() {
  const memory_scheme asked = vm_memory_scheme;
  if (asked == memory_scheme::checked) return;
  char why[160] = "";
  if (!guard_pages_possible()) snprintf(why, sizeof why, "a 32-bit address space");
  else if (asked == memory_scheme::undecided && setting_on("MOX_CHECKED_MEMORY")) snprintf(why, sizeof why, "MOX_CHECKED_MEMORY is set");
  else if (!reserve_space()) snprintf(why, sizeof why, "the 16 GiB reservation was refused: %s", strerror(errno));
  if (*why) {
    vm_memory_scheme = memory_scheme::checked;
    diagnostic("Memory: checked accesses (%s)\n", why);
  } else {
    vm_memory_scheme = memory_scheme::guard_pages;
    if (asked == memory_scheme::undecided) diagnostic("Memory: guard pages in a 16 GiB reservation\n");
  }
}

// Gives the last image's pages back.
void release_image() {
  if (!image_pages_bytes) return;
  if (image_checked) munmap(image_pages, image_pages_bytes);
  else make_inaccessible(image_pages, image_pages_bytes);
  image_pages = nullptr;
  image_pages_bytes = 0;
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

game_word *map_image_words(int64_t words) {
  choose_scheme();
  release_image();
  const bool checked = vm_memory_scheme == memory_scheme::checked;
  const size_t image_bytes = size_t(words) * 4, body = round_to_pages(image_bytes);
  uint8_t *at = space;
  if (checked) {
    at = map_anywhere(body + page_bytes, 0, "the memory image");
    if (!at) return nullptr;
    mprotect(at + body, page_bytes, PROT_READ);
  } else if (!map_zero_pages(space, body, PROT_READ | PROT_WRITE, "the memory image") ||
             !map_zero_pages(space + body, page_bytes, PROT_READ, "the zero page after the image")) {
    make_inaccessible(space, body + page_bytes);
    return nullptr;
  }
  image_pages = at;
  image_pages_bytes = body + page_bytes;
  image_checked = checked;
  // A fresh decoded copy for the new image, one entry beside each word of
  // the image and of the zero page; pages are taken as code is reached.
  if (decoded_pages) munmap(decoded_pages, decoded_pages_bytes);
  decoded_pages_bytes = body + page_bytes;
  decoded_pages = map_anywhere(decoded_pages_bytes, MAP_NORESERVE, "the decoded copy of the code");
  if (!decoded_pages) {
    vm_decoded_copy = nullptr;
    release_image();
    return nullptr;
  }
  vm_decoded_copy = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(decoded_pages) + body - image_bytes);
  return reinterpret_cast<game_word *>(at + body - image_bytes);
}

bool guard_pages_possible() { return sizeof(void *) >= 8; }

bool image_is_checked() { return image_checked; }

int zero_words_after_image() { return int(page_bytes / 4); }

bool in_image_space(const void *p) {
  return image_pages && uintptr_t(p) - uintptr_t(image_pages) < image_pages_bytes;
}

void *map_block_in_image_space(size_t &bytes, int64_t &first_word) {
  const size_t len = round_to_pages(bytes);
  // Byte places counted from the image's first page, where the guard-page
  // scheme's reservation starts; vm_memb lies `lead` bytes into it.
  const int64_t lead = vm_memb - image_pages;
  const int64_t lowest = int64_t(round_to_pages(size_t(lead + first_block_word * 4)));
  const int64_t highest = lead + block_words_end * 4;
  // First fit, with at least one inaccessible page between two blocks.
  int64_t at = lowest;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto &b : vm_memory_blocks) {
      if (!b.block) continue;
      const int64_t begin = lead + b.first_word * 4, end = begin + int64_t(b.bytes);
      if (at < end + int64_t(page_bytes) && begin < at + int64_t(len + page_bytes)) {
        at = end + int64_t(page_bytes);
        moved = true;
      }
    }
    if (at + int64_t(len) > highest) return nullptr;
  }
  uint8_t *p;
  if (image_checked) {
    p = map_anywhere(len, 0, "a memory block");
    if (!p) return nullptr;
  } else {
    p = space + at;
    if (!map_zero_pages(p, len, PROT_READ | PROT_WRITE, "a memory block")) {
      make_inaccessible(p, len);
      return nullptr;
    }
  }
  bytes = len;
  first_word = (at - lead) / 4;
  return p;
}

void unmap_block(void *block, size_t bytes) {
  // By place, not by the scheme: a block of an earlier image may be freed
  // after the next one is mapped.
  if (uintptr_t(block) - uintptr_t(space) < space_bytes) make_inaccessible(block, bytes);
  else munmap(block, bytes);
}

int32_t *vm_eval_stack_floor = nullptr;

#if MOX_NO_GUARD_PAGES
int32_t *map_eval_stack(int words) {
  // The words of 4 KiB pages as the guard-page layout has them, and a
  // margin on both sides for what one instruction reaches past the ends
  // before the interpreter's check after it.
  constexpr size_t margin = 64;
  const size_t body = (size_t(words) * 4 + 4095) / 4096 * 4096 / 4;
  static int32_t *stack = nullptr;
  if (!stack) stack = static_cast<int32_t *>(calloc(body + 2 * margin, 4));
  if (!stack) return nullptr;
  memset(stack, 0, (body + 2 * margin) * 4);
  vm_eval_stack_floor = stack + margin;
  return stack + margin + body - size_t(words);
}
#else
int32_t *map_eval_stack(int words) {
  install_fault_handler();
  const size_t body = round_to_pages(size_t(words) * 4);
  if (!stack_pages) {
    void *p = mmap(nullptr, body + 2 * page_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      say_why("the evaluation stack", body + 2 * page_bytes);
      return nullptr;
    }
    stack_pages = static_cast<uint8_t *>(p);
    stack_pages_bytes = body + 2 * page_bytes;
  }
  // Fresh zero pages between the two inaccessible ones.
  if (!map_zero_pages(stack_pages + page_bytes, body, PROT_READ | PROT_WRITE, "the evaluation stack")) return nullptr;
  return reinterpret_cast<int32_t *>(stack_pages + page_bytes + body) - words;
}
#endif

void run_with_fault_guard(void (*work)()) {
  if (fault_guard_armed) {
    work();
    return;
  }
  // The interpreter runs only on an image mapped above: under guard pages it
  // reaches words without comparing their index.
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
