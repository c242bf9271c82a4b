// Superinstructions: frequent sequences of instructions that the
// computed-goto build of the interpreter runs as one step.
//
// The interpreter keeps a decoded copy of the code beside the image
// (vm_decoded_copy, one 32-bit entry per image word): the entry of the word an
// instruction starts at names the handler to run, either the plain
// instruction or a superinstruction that starts there. Entries are filled
// the first time an instruction is reached (0 = not decoded yet). The copy is
// only a hint: every handler first checks that the opcodes it stands for are
// still in the image (one byte compare each) and decodes the word again when
// they are not, so a game, a built-in or a plug-in that writes into the code
// gets exactly the new instructions, at once. A handler whose store may land
// on the drop that ends its own sequence looks at that drop again after the
// store. Operands are always read from the image itself.
//
// Each family below is a list; the decoder tries the sequences in the order
// of superinstruction_patterns (longest families first) and takes the first
// that matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/memory_image.h"
#include "core/opcodes.h"

// ---- the dimensions the families are made of ----
// A pushed value: a constant, a global (vm_mem[n]) or a local (vm_mem[id + n]).
#define MOX_PUSH_KINDS(X, ...) \
  X(__VA_ARGS__ __VA_OPT__(, ) const) X(__VA_ARGS__ __VA_OPT__(, ) global) X(__VA_ARGS__ __VA_OPT__(, ) local)
// Two pushed values; two constants are push_const2 already.
#define MOX_PUSH_PAIRS(X, ...)                                                                   \
  X(__VA_ARGS__ __VA_OPT__(, ) const, global) X(__VA_ARGS__ __VA_OPT__(, ) const, local)         \
  X(__VA_ARGS__ __VA_OPT__(, ) global, const) X(__VA_ARGS__ __VA_OPT__(, ) global, global)       \
  X(__VA_ARGS__ __VA_OPT__(, ) global, local) X(__VA_ARGS__ __VA_OPT__(, ) local, const)         \
  X(__VA_ARGS__ __VA_OPT__(, ) local, global) X(__VA_ARGS__ __VA_OPT__(, ) local, local)
// An address pushed for a store: a constant (a global's) or id + n (a local's).
#define MOX_PLACES(X, ...) X(__VA_ARGS__ __VA_OPT__(, ) const) X(__VA_ARGS__ __VA_OPT__(, ) local_addr)
// A place and the push that reads the same kind of variable back.
#define MOX_PLACE_READS(X, ...) X(__VA_ARGS__ __VA_OPT__(, ) const, global) X(__VA_ARGS__ __VA_OPT__(, ) local_addr, local)
// Comparisons (cmp_<name>).
#define MOX_COMPARES(X, ...)                                                                     \
  X(__VA_ARGS__ __VA_OPT__(, ) eq) X(__VA_ARGS__ __VA_OPT__(, ) ne) X(__VA_ARGS__ __VA_OPT__(, ) gt) \
  X(__VA_ARGS__ __VA_OPT__(, ) lt) X(__VA_ARGS__ __VA_OPT__(, ) le) X(__VA_ARGS__ __VA_OPT__(, ) ge)
// Binary operations: the instruction and its compound assignment.
#define MOX_BINARIES(X, ...)                                                  \
  X(__VA_ARGS__ __VA_OPT__(, ) add, add_assign)                               \
  X(__VA_ARGS__ __VA_OPT__(, ) subtract, subtract_assign)                     \
  X(__VA_ARGS__ __VA_OPT__(, ) mul, mul_assign)                               \
  X(__VA_ARGS__ __VA_OPT__(, ) quotient, quotient_assign)                     \
  X(__VA_ARGS__ __VA_OPT__(, ) remainder, remainder_assign)                   \
  X(__VA_ARGS__ __VA_OPT__(, ) bit_and, and_assign)                           \
  X(__VA_ARGS__ __VA_OPT__(, ) bit_or, or_assign)                             \
  X(__VA_ARGS__ __VA_OPT__(, ) bit_xor, xor_assign)                           \
  X(__VA_ARGS__ __VA_OPT__(, ) shr, shr_assign)                               \
  X(__VA_ARGS__ __VA_OPT__(, ) shl, shl_assign)
// Instructions with a constant operand, and the binary operation they do.
#define MOX_CONSTANT_OPERATIONS(X, ...)                                                          \
  X(__VA_ARGS__ __VA_OPT__(, ) add_const, add) X(__VA_ARGS__ __VA_OPT__(, ) subtract_const, subtract) \
  X(__VA_ARGS__ __VA_OPT__(, ) mul_const, mul)
// Steps of a variable by one.
#define MOX_STEPS(X, ...)                                                                        \
  X(__VA_ARGS__ __VA_OPT__(, ) pre_inc, 1) X(__VA_ARGS__ __VA_OPT__(, ) post_inc, 1)             \
  X(__VA_ARGS__ __VA_OPT__(, ) pre_dec, -1) X(__VA_ARGS__ __VA_OPT__(, ) post_dec, -1)

// ---- the families, in the order the decoder tries them ----
// Each calls X(family, arguments...); MOX_SUPER_NAME_<family>(arguments)
// names the superinstruction and MOX_SUPER_OPS_<family> lists its opcodes.
#define MOX_SUPER_PLACE_UPDATE_2(X, p, k1, k2) MOX_BINARIES(X, place_update, p, k1, k2)
#define MOX_SUPER_PLACE_UPDATE_1(X, p, k1) MOX_PUSH_KINDS(MOX_SUPER_PLACE_UPDATE_2, X, p, k1)
#define MOX_SUPER_PLACE_CONSTANT_1(X, p, k) MOX_CONSTANT_OPERATIONS(X, place_constant, p, k)
#define MOX_SUPER_PLACE_ASSIGN_1(X, p, k) MOX_BINARIES(X, place_assign, p, k)
#define MOX_SUPER_PAIR_COMPARE_1(X, k1, k2) MOX_COMPARES(X, pair_compare, k1, k2)
#define MOX_SUPER_PAIR_BINARY_1(X, k1, k2) MOX_BINARIES(X, pair_binary, k1, k2)
#define MOX_SUPER_PUSH_COMPARE_1(X, k) MOX_COMPARES(X, push_compare, k)
#define MOX_SUPER_PLACE_STEP_1(X, p) MOX_STEPS(X, place_step, p)
#define MOX_SUPER_PUSH_BINARY_STORE_1(X, k) MOX_BINARIES(X, push_binary_store, k)
#define MOX_SUPER_PUSH_BINARY_1(X, k) MOX_BINARIES(X, push_binary, k)
#define MOX_SUPER_PUSH_CONSTANT_1(X, k) MOX_CONSTANT_OPERATIONS(X, push_constant, k)
#define MOX_SUPER_FAMILY(X, family, ...) X(family, __VA_ARGS__)
#define MOX_SUPERINSTRUCTIONS(X)                                            \
  /* p = p op a, as a statement (x = x + 1) */                              \
  MOX_PLACE_READS(MOX_SUPER_PLACE_UPDATE_1, X)                              \
  MOX_PLACE_READS(MOX_SUPER_PLACE_CONSTANT_1, X)                            \
  /* p = a; p op= a (statements on a global or a local) */                  \
  MOX_PLACES(MOX_PUSH_KINDS, MOX_SUPER_PLACE_ASSIGN_1, X)                   \
  /* if a cmp b (loop and if conditions) */                                 \
  MOX_PUSH_PAIRS(MOX_SUPER_PAIR_COMPARE_1, X)                               \
  MOX_PLACES(MOX_PUSH_KINDS, MOX_SUPER_FAMILY, X, place_store)              \
  MOX_PUSH_PAIRS(MOX_SUPER_PAIR_BINARY_1, X)                                \
  /* a[i] */                                                                \
  MOX_PUSH_PAIRS(MOX_SUPER_FAMILY, X, pair_load)                            \
  MOX_PUSH_KINDS(MOX_SUPER_PUSH_COMPARE_1, X)                               \
  MOX_PLACES(MOX_SUPER_PLACE_STEP_1, X)                                     \
  MOX_COMPARES(X, compare)                                                  \
  /* the last step of p = (...) op v */                                     \
  MOX_PUSH_KINDS(MOX_SUPER_PUSH_BINARY_STORE_1, X)                          \
  MOX_PUSH_KINDS(MOX_SUPER_PUSH_BINARY_1, X)                                \
  MOX_PUSH_KINDS(MOX_SUPER_PUSH_CONSTANT_1, X)                              \
  MOX_BINARIES(X, assign_drop)                                              \
  MOX_PUSH_PAIRS(MOX_SUPER_FAMILY, X, pair)                                 \
  /* a local's address and its value: the start of p = p op (...); only   \
     this pair, as others would take a push a longer sequence starts with */ \
  X(place_pair, local_addr, local)                                          \
  /* the last step of p = (...) op (...) */                                 \
  MOX_BINARIES(X, binary_store)

// Names and opcodes of each family.
// place_update (p, k1, k2, b, b_assign): push_<p> a; push_<k1> x; push_<k2> v; <b>; assign_drop
//   ->  vm_mem[a] = x <b> v
#define MOX_SUPER_NAME_place_update(p, k1, k2, b, ba) p##_##k1##_##k2##_##b##_store
#define MOX_SUPER_OPS_place_update(p, k1, k2, b, ba) \
  op::push_##p, op::push_##k1, op::push_##k2, op::b, op::assign_drop
// place_constant (p, k, o, b): push_<p> a; push_<k> x; <o> n; assign_drop  ->  vm_mem[a] = x <b> n
#define MOX_SUPER_NAME_place_constant(p, k, o, b) p##_##k##_##o##_store
#define MOX_SUPER_OPS_place_constant(p, k, o, b) op::push_##p, op::push_##k, op::o, op::assign_drop
// place_assign (p, k, b, b_assign): push_<p> a; push_<k> v; b_assign; drop
#define MOX_SUPER_NAME_place_assign(p, k, b, ba) p##_##k##_##ba##_drop
#define MOX_SUPER_OPS_place_assign(p, k, b, ba) op::push_##p, op::push_##k, op::ba, op::drop
// pair_compare (k1, k2, c): push_<k1> a; push_<k2> b; cmp_<c>; jump_false t
#define MOX_SUPER_NAME_pair_compare(k1, k2, c) k1##_##k2##_##c##_jump_false
#define MOX_SUPER_OPS_pair_compare(k1, k2, c) op::push_##k1, op::push_##k2, op::cmp_##c, op::jump_false
// place_store (p, k): push_<p> a; push_<k> v; assign_drop
#define MOX_SUPER_NAME_place_store(p, k) p##_##k##_store
#define MOX_SUPER_OPS_place_store(p, k) op::push_##p, op::push_##k, op::assign_drop
// pair_binary (k1, k2, b, b_assign): push_<k1> a; push_<k2> b; b
#define MOX_SUPER_NAME_pair_binary(k1, k2, b, ba) k1##_##k2##_##b
#define MOX_SUPER_OPS_pair_binary(k1, k2, b, ba) op::push_##k1, op::push_##k2, op::b
// pair_load (k1, k2): push_<k1> a; push_<k2> i; load_indexed  ->  vm_mem[a + i]
#define MOX_SUPER_NAME_pair_load(k1, k2) k1##_##k2##_load_indexed
#define MOX_SUPER_OPS_pair_load(k1, k2) op::push_##k1, op::push_##k2, op::load_indexed
// push_compare (k, c): push_<k> b; cmp_<c>; jump_false t
#define MOX_SUPER_NAME_push_compare(k, c) k##_##c##_jump_false
#define MOX_SUPER_OPS_push_compare(k, c) op::push_##k, op::cmp_##c, op::jump_false
// place_step (p, s, d): push_<p> a; s; drop
#define MOX_SUPER_NAME_place_step(p, s, d) p##_##s##_drop
#define MOX_SUPER_OPS_place_step(p, s, d) op::push_##p, op::s, op::drop
// compare (c): cmp_<c>; jump_false t
#define MOX_SUPER_NAME_compare(c) c##_jump_false
#define MOX_SUPER_OPS_compare(c) op::cmp_##c, op::jump_false
// push_binary_store (k, b, b_assign): push_<k> v; <b>; assign_drop  ->  vm_mem[a] = x <b> v
#define MOX_SUPER_NAME_push_binary_store(k, b, ba) k##_##b##_store
#define MOX_SUPER_OPS_push_binary_store(k, b, ba) op::push_##k, op::b, op::assign_drop
// push_binary (k, b, b_assign): push_<k> b; b
#define MOX_SUPER_NAME_push_binary(k, b, ba) k##_##b
#define MOX_SUPER_OPS_push_binary(k, b, ba) op::push_##k, op::b
// push_constant (k, o, b): push_<k> a; o n
#define MOX_SUPER_NAME_push_constant(k, o, b) k##_##o
#define MOX_SUPER_OPS_push_constant(k, o, b) op::push_##k, op::o
// assign_drop (b, b_assign): b_assign; drop
#define MOX_SUPER_NAME_assign_drop(b, ba) ba##_drop
#define MOX_SUPER_OPS_assign_drop(b, ba) op::ba, op::drop
// pair (k1, k2): push_<k1> a; push_<k2> b
#define MOX_SUPER_NAME_pair(k1, k2) k1##_##k2
#define MOX_SUPER_OPS_pair(k1, k2) op::push_##k1, op::push_##k2
// place_pair (p, k): push_<p> a; push_<k> b
#define MOX_SUPER_NAME_place_pair(p, k) p##_##k
#define MOX_SUPER_OPS_place_pair(p, k) op::push_##p, op::push_##k
// binary_store (b, b_assign): <b>; assign_drop  ->  vm_mem[a] = x <b> v
#define MOX_SUPER_NAME_binary_store(b, ba) b##_store
#define MOX_SUPER_OPS_binary_store(b, ba) op::b, op::assign_drop

// The superinstruction's name for (family, arguments...).
#define MOX_SUPER_NAME(family, ...) MOX_SUPER_NAME_##family(__VA_ARGS__)

namespace super {

#define MOX_SUPER_ENUM(family, ...) MOX_SUPER_NAME(family, __VA_ARGS__),
enum : int { MOX_SUPERINSTRUCTIONS(MOX_SUPER_ENUM) count };
#undef MOX_SUPER_ENUM

// Entries of the decoded copy: 0 = not decoded, 1..255 = the plain
// instruction of that opcode (opcode 0 is entry other_entry), then the
// superinstructions.
constexpr uint32_t not_decoded = 0;
constexpr uint32_t other_entry = 256;  // opcode 0: does nothing, as 126..255
constexpr uint32_t first_entry = 257;
constexpr uint32_t entries = first_entry + count;

struct pattern {
  int length;      // instructions
  uint8_t ops[5];  // their opcodes
};

constexpr pattern make_pattern(std::initializer_list<int> ops) {
  pattern p{0, {}};
  for (int o : ops) p.ops[p.length++] = uint8_t(o);
  return p;
}
#define MOX_SUPER_PATTERN(family, ...) make_pattern({MOX_SUPER_OPS_##family(__VA_ARGS__)}),
inline constexpr pattern patterns[] = {MOX_SUPERINSTRUCTIONS(MOX_SUPER_PATTERN)};
#undef MOX_SUPER_PATTERN
static_assert(sizeof(patterns) / sizeof(patterns[0]) == count);

constexpr int operand_words(int opcode) {
  for (const auto &o : opcode_list)
    if (o.number == opcode) return o.operands;
  return 0;
}
// Word offset of instruction k of pattern p from the first one.
constexpr int offset_of(const pattern &p, int k) {
  int at = 0;
  for (int j = 0; j < k; j++) at += 1 + operand_words(p.ops[j]);
  return at;
}

// True when the instructions of superinstruction S start at `at`. Only the
// low byte of an instruction word is its opcode.
template <int S>
inline bool matches(const game_word *at) {
  constexpr pattern p = patterns[S];
  return [&]<size_t... k>(std::index_sequence<k...>) {
    return ((int(k) >= p.length || uint8_t(at[offset_of(p, int(k))]) == p.ops[k]) && ...);
  }(std::make_index_sequence<5>{});
}

// The entry for the instruction at `at` (which may be followed by up to 7
// readable words): the first superinstruction that starts there, or the
// plain instruction.
uint32_t decode_instruction(const game_word *at);

}  // namespace super
