// The game's memory blocks and its data indices (memory_blocks.cpp), and
// the address space they share with the memory image (image_space.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int max_memory_blocks = 256;  // blocks a game may hold at once
// One memory block of the game.
struct memory_block {
  void *block;   // the mapping, null = entry free
  size_t bytes;  // its length
  int start;     // word index of the first word, seen from the memory image
  int end;       // start + size in words
};
extern memory_block vm_memory_blocks[max_memory_blocks];  // the blocks, free entries included
// A valid data index: 1..record_area_end, or inside a block (start..end), never 0.
bool valid_data(int64_t i);
int data_index_or_zero(int i);  // i when it is a valid data index, else 0
// Byte pointer to bytes [word*4, word*4 + bytes) when that whole range lies
// inside the game's data (words 1..record_area_end - 1) or inside one memory block;
// null otherwise.
uint8_t *data_bytes(int64_t word, int64_t bytes);
void init_memory_blocks();  // unmap and clear every memory block (init step 3)

// ---- the address space of the memory image ----
// One reservation that every word index a 32-bit value can name, counted
// from vm_mem, falls into; what is not the image or a block faults there.
int32_t *map_image_words(int64_t words);  // a zeroed image at the reservation's start; null: no room
bool in_image_space(const void *p);       // p lies inside the reservation
// A zeroed block of at least `bytes` (rounded up to pages, written back)
// inside the reservation, past the image; null when none is free.
void *map_block_in_image_space(size_t &bytes);
void unmap_block(void *block, size_t bytes);  // give a memory block's pages back
// The evaluation stack (zeroed), in a mapping of its own: its last word ends
// on an inaccessible page, so a push past the top faults at once, and one
// lies less than a page below its first word. While the interpreter runs,
// a touch of either page stops the game with "Stack overflow!" or "Stack
// underflow!". Null when there is no room.
int32_t *map_eval_stack(int words);
// Runs work; a fault inside the reservation meanwhile stops the game with
// "Invalid memory access!". The interpreter runs only under it.
void run_with_fault_guard(void (*work)());
