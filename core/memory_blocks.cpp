// The game's memory blocks (malloc and free): mappings outside the memory
// image that the game reaches by word indices seen from the image, and the
// checks of data indices that may point into them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"

memory_block vm_memory_blocks[max_memory_blocks];

void init_memory_blocks() {
  for (auto &b : vm_memory_blocks) {
    if (b.block) unmap_block(b.block, b.bytes);
    b = {};
  }
}

// ===================================================================
// Data indices
// ===================================================================

namespace {

// The block holding word i (start <= i <= end), or null.
memory_block *block_of(int64_t i) {
  for (auto &b : vm_memory_blocks)
    if (b.block && b.start <= i && i <= b.end) return &b;
  return nullptr;
}

uint8_t *block_word(const memory_block &b, int64_t w) {
  auto *first = static_cast<uint8_t *>(b.block);
  return first + (w - b.first_word) * 4;
}

}  // namespace

bool valid_data(int64_t i) { return (i >= 1 && i <= vm_record_area_end) || (i != 0 && block_of(i)); }

int data_index_or_zero(int i) { return valid_data(i) ? i : 0; }

uint8_t *data_bytes(int64_t word, int64_t bytes) {
  if (bytes < 0) return nullptr;
  if (word >= 1 && word * 4 + bytes <= int64_t(vm_record_area_end) * 4) return vm_memb + word * 4;
  memory_block *b = block_of(word);
  if (word != 0 && b && word * 4 + bytes <= int64_t(b->end) * 4) return block_word(*b, word);
  return nullptr;
}

// ===================================================================
// Memory blocks
// ===================================================================

namespace {

// For an image outside the reservation (storage a test or a tool made for
// built-ins called directly; the interpreter never runs on one): maps
// `bytes` zeroed bytes at an address whose distance from the memory image,
// in words, fits an int and does not meet the image: the game reaches the
// block through indices seen from vm_mem. Null when no such place is free.
// `bytes` is rounded up to whole pages.
void *block_map(size_t &bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t len = (bytes + page - 1) / page * page;
  bytes = len;
  const uintptr_t base = uintptr_t(vm_memb) / page * page;
  const uintptr_t image_end = (uintptr_t(vm_memb) + uintptr_t(vm_mem_words + 1) * 4 + page - 1) / page * page;
  auto fits = [&](void *p) {
    int64_t w = (int64_t(uintptr_t(p)) - int64_t(uintptr_t(vm_memb))) / 4;
    int64_t last = w + int64_t(len / 4);
    return (last < 0 || w > vm_mem_words) && w > INT32_MIN + 2 && last < INT32_MAX - 2;
  };
  auto try_at = [&](uintptr_t want) -> void * {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (want ? MAP_FIXED_NOREPLACE : 0);
    void *p = mmap(reinterpret_cast<void *>(want), len, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (fits(p)) return p;
    munmap(p, len);
    return nullptr;
  };
  // Wherever the kernel likes first (usually next to the last mapping, the
  // image among them), then a few places at each of growing distances
  // after and before the image.
  if (void *p = try_at(0)) return p;
  for (uint64_t d = 0; d < (uint64_t(1) << 33) && d < UINTPTR_MAX / 2; d = d ? d * 2 : page)
    for (uintptr_t k = 0; k < 16; k++) {
      uintptr_t off = uintptr_t(d) + k * len;
      if (void *p = try_at(image_end + off)) return p;
      if (base > off + len)
        if (void *p = try_at(base - off - len)) return p;
    }
  return nullptr;
}

}  // namespace

void builtin_malloc() {
  BUILTIN_ARGUMENTS(malloc);
  int32_t n = args[1];
  args.result(0);
  memory_block *b = std::find_if(std::begin(vm_memory_blocks), std::end(vm_memory_blocks), [](auto &x) { return !x.block; });
  if (b == std::end(vm_memory_blocks)) return game_error(game::error_too_many_memory_blocks);
  if (n <= 0) return game_error(game::error_invalid_block_size);
  if (uint64_t(n) * 4 + 7 > uint64_t(SIZE_MAX / 2)) return game_error(game::error_out_of_memory);  // 32-bit hosts
  size_t bytes = size_t(n) * 4 + 7;
  int64_t first = 0;
  void *p = in_image_space(vm_memb) ? map_block_in_image_space(bytes, first) : block_map(bytes);
  if (!p) return game_error(game::error_out_of_memory);
  if (!in_image_space(vm_memb)) first = (static_cast<uint8_t *>(p) - vm_memb) / 4;
  int start = int(first | 1);
  *b = {p, bytes, start, start + n, first};
  vm_eval_stack[vm_sp] = start;
}

void builtin_free() {
  BUILTIN_ARGUMENTS(free);
  int32_t i = args[1];
  args.result(0);
  for (auto &b : vm_memory_blocks)
    if (b.block && b.start == i && i != 0) {
      unmap_block(b.block, b.bytes);
      b = {};
      vm_eval_stack[vm_sp] = 1;
      return;
    }
  game_error(game::error_not_a_memory_block);
}

// ===================================================================
// String variables
// ===================================================================

int64_t string_capacity(int s) {
  if (!valid_word(s)) bad_access();
  int64_t room = string_room(s) - 1;
  if (s >= 1) {
    uint32_t d = uint32_t(vm_mem[s - 1]);
    if ((d >> 20) == uint32_t(string_descriptor_tag)) {
      int64_t cap = int64_t(d & 0xfffff) + 1;
      return cap < room ? cap : room;
    }
  }
  return room;
}
