// The game's memory blocks and its data indices (memory_blocks.cpp), and
// the address space they share with the memory image (image_space.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory_image.h"

constexpr int max_memory_blocks = 256;  // blocks a game may hold at once
// One memory block of the game.
struct memory_block {
  void *block;   // the mapping, null = entry free
  size_t bytes;  // its length
  int start;     // word index of the first word, seen from the memory image
  int end;       // start + size in words
  int64_t first_word;  // word index of the mapping's first byte, seen from the memory image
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
// Two schemes keep a game's word indices inside its memory (image_space.cpp):
// guard pages, where one reservation that every word index a 32-bit value
// can name, counted from vm_mem, falls into, and what is not the image or a
// block faults there; and checked, where the interpreter compares each word
// index with the image's end. The first image chooses: checked on a 32-bit
// host, when the reservation is refused, or when MOX_CHECKED_MEMORY is set;
// one diagnostic line names the choice. Set vm_memory_scheme before an image
// is mapped to choose for it (the tests run both).
//
// MOX_NO_GUARD_PAGES=1 (WebAssembly; the web build sets it): there are no
// inaccessible pages, signals or threads, so only the checked scheme runs,
// the interpreter checks its evaluation stack pointer at every instruction
// and looks at the clock itself for frames that run long.
#ifndef MOX_NO_GUARD_PAGES
#define MOX_NO_GUARD_PAGES 0
#endif
enum class memory_scheme { undecided, guard_pages, checked };
extern memory_scheme vm_memory_scheme;  // the scheme of the next image (of the last one, once chosen)
bool guard_pages_possible();           // the address space can hold the 16 GiB reservation (64-bit hosts)
bool image_is_checked();                // the image mapped last runs under the checked scheme
// A zeroed image followed by read-only zero words up to the next page;
// null when there is no room (the reason goes to standard error).
game_word *map_image_words(int64_t words);
int zero_words_after_image();             // the read-only zero words after it
bool in_image_space(const void *p);       // p lies inside the image map_image_words made last
// A zeroed block of at least `bytes` (rounded up to pages, written back),
// with the word index of its first byte seen from vm_mem past the image;
// null when none is free.
void *map_block_in_image_space(size_t &bytes, int64_t &first_word);
void unmap_block(void *block, size_t bytes);  // give a memory block's pages back
// The evaluation stack (zeroed), in a mapping of its own: its last word ends
// on an inaccessible page, so a push past the top faults at once, and one
// lies less than a page below its first word. While the interpreter runs,
// a touch of either page stops the game with "Stack overflow!" or "Stack
// underflow!". Null when there is no room.
// Under MOX_NO_GUARD_PAGES the interpreter stops the game when its stack
// pointer leaves [vm_eval_stack_floor, the last word]: the floor is where
// the inaccessible page below would begin.
int32_t *map_eval_stack(int words);
extern int32_t *vm_eval_stack_floor;
// Runs work; under guard pages a fault inside the reservation meanwhile stops
// the game with "Invalid memory access!". The interpreter runs only under it,
// and only on an image map_image_words made.
void run_with_fault_guard(void (*work)());
