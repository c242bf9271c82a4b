// What a game maker needs to know about each instruction, in opcode order:
// INSTRUCTION_DOCS(X) lists X(identifier, pops, pushes, "stack effect",
// "what it does"). The identifiers are those of core/opcodes.h, in the same
// order (checked below). pops and pushes count the words the instruction
// takes off and leaves on the evaluation stack; -1 means the count depends on
// the operand or on the process (the arguments of a built-in, a process call
// or a plug-in function). The reference pages and the assembler's stack
// checks are made from this list.
//
// Stack effects read "a b -> r": a was below b (b on top), both are taken and
// r is left; [a] is the word at address a, id the running process, n, w, k
// the operands; "--" leaves the stack as it is.
#pragma once

#include "tools/lib/name_lists.h"
#include "core/opcodes.h"

#define INSTRUCTION_DOCS(X) \
  X(push_const, 0, 1, "-> n", "") \
  X(assign, 2, 1, "a v -> v", "") \
  X(bit_or, 2, 1, "a b -> a|b", "") \
  X(bit_xor, 2, 1, "a b -> a^b", "") \
  X(bit_and, 2, 1, "a b -> a&b", "") \
  X(cmp_eq, 2, 1, "a b -> a==b", "") \
  X(cmp_ne, 2, 1, "a b -> a!=b", "") \
  X(cmp_gt, 2, 1, "a b -> a>b", "") \
  X(cmp_lt, 2, 1, "a b -> a<b", "") \
  X(cmp_le, 2, 1, "a b -> a<=b", "") \
  X(cmp_ge, 2, 1, "a b -> a>=b", "") \
  X(add, 2, 1, "a b -> a+b", "") \
  X(subtract, 2, 1, "a b -> a-b", "") \
  X(mul, 2, 1, "a b -> a*b", "") \
  X(quotient, 2, 1, "a b -> a/b", "") \
  X(remainder, 2, 1, "a b -> a%b", "") \
  X(neg, 1, 1, "a -> -a", "") \
  X(load, 1, 1, "a -> [a]", "") \
  X(bit_not, 1, 1, "a -> ~a", "") \
  X(local_addr, 1, 1, "n -> id+n", "") \
  X(push_id, 0, 1, "-> id", "") \
  X(skip_word, 0, 0, "--", "") \
  X(jump, 0, 0, "--", "") \
  X(jump_false, 1, 0, "v ->", "") \
  X(call_builtin, -1, -1, "arguments -> result", "") \
  X(call_process, -1, 1, "arguments -> value of the call", "") \
  X(end_process, 0, 0, "--", "") \
  X(drop, 1, 0, "a ->", "") \
  X(frame, 0, 0, "--", "") \
  X(param_count, 0, 0, "--", "") \
  X(param_to_addr, 1, 0, "a ->", "") \
  X(begin_process, 0, 0, "--", "") \
  X(init_private, 0, 0, "--", "") \
  X(case_eq, 2, 1, "v c -> v", "") \
  X(case_range, 3, 1, "v low high -> v", "") \
  X(shr, 2, 1, "a n -> a>>n", "") \
  X(shl, 2, 1, "a n -> a<<n", "") \
  X(pre_inc, 1, 1, "a -> [a]+1", "") \
  X(post_inc, 1, 1, "a -> [a]", "") \
  X(pre_dec, 1, 1, "a -> [a]-1", "") \
  X(post_dec, 1, 1, "a -> [a]", "") \
  X(add_assign, 2, 1, "a v -> r", "") \
  X(subtract_assign, 2, 1, "a v -> r", "") \
  X(mul_assign, 2, 1, "a v -> r", "") \
  X(quotient_assign, 2, 1, "a v -> r", "") \
  X(remainder_assign, 2, 1, "a v -> r", "") \
  X(and_assign, 2, 1, "a v -> r", "") \
  X(or_assign, 2, 1, "a v -> r", "") \
  X(xor_assign, 2, 1, "a v -> r", "") \
  X(shr_assign, 2, 1, "a v -> r", "") \
  X(shl_assign, 2, 1, "a v -> r", "") \
  X(skip_private, 0, 0, "--", "") \
  X(return_value, 1, 0, "v ->", "") \
  X(clone, 0, 0, "--", "") \
  X(frame_percent, 1, 0, "p ->", "") \
  X(load_plugin, 0, 0, "--", "") \
  X(call_plugin, -1, -1, "depends on the function", "") \
  X(nop, 0, 0, "--", "") \
  X(nop2, 0, 0, "--", "") \
  X(push_const2, 0, 2, "-> n1 n2", "") \
  X(push_const3, 0, 3, "-> n1 n2 n3", "") \
  X(push_const4, 0, 4, "-> n1 n2 n3 n4", "") \
  X(assign_drop, 2, 0, "a v ->", "") \
  X(push_local_addr, 0, 1, "-> id+n", "") \
  X(push_global, 0, 1, "-> [a]", "") \
  X(load_local, 1, 1, "n -> [id+n]", "") \
  X(push_local, 0, 1, "-> [id+n]", "") \
  X(param_to_local, 0, 0, "--", "") \
  X(load_indexed, 2, 1, "a i -> [a+i]", "") \
  X(call_builtin_drop, -1, 0, "arguments ->", "") \
  X(add_const, 1, 1, "a -> a+n", "") \
  X(load_offset, 1, 1, "a -> [a+n]", "") \
  X(mul_const, 1, 1, "a -> a*n", "") \
  X(index, 2, 1, "a i -> a+i*n", "") \
  X(store_const, 1, 0, "a ->", "") \
  X(subtract_const, 1, 1, "a -> a-n", "") \
  X(quotient_const, 1, 1, "a -> a/n", "") \
  X(byte_load, 2, 1, "w k -> b", "") \
  X(byte_assign, 3, 1, "w k v -> r", "") \
  X(byte_pre_inc, 2, 1, "w k -> r", "") \
  X(byte_post_inc, 2, 1, "w k -> r", "") \
  X(byte_pre_dec, 2, 1, "w k -> r", "") \
  X(byte_post_dec, 2, 1, "w k -> r", "") \
  X(byte_add_assign, 3, 1, "w k v -> r", "") \
  X(byte_subtract_assign, 3, 1, "w k v -> r", "") \
  X(byte_mul_assign, 3, 1, "w k v -> r", "") \
  X(byte_quotient_assign, 3, 1, "w k v -> r", "") \
  X(byte_remainder_assign, 3, 1, "w k v -> r", "") \
  X(byte_and_assign, 3, 1, "w k v -> r", "") \
  X(byte_or_assign, 3, 1, "w k v -> r", "") \
  X(byte_xor_assign, 3, 1, "w k v -> r", "") \
  X(byte_shr_assign, 3, 1, "w k v -> r", "") \
  X(byte_shl_assign, 3, 1, "w k v -> r", "") \
  X(param_to_byte, 2, 0, "w k ->", "") \
  X(string_assign, 2, 1, "d s -> d", "") \
  X(string_pad, 3, 3, "d i x -> d i x", "") \
  X(string_append, 2, 1, "d s -> d", "") \
  X(string_concat, 2, 1, "a b -> t", "") \
  X(string_cut, 2, 1, "a n -> t", "") \
  X(string_cut_assign, 2, 1, "d n -> d", "") \
  X(string_len, 1, 1, "s -> n", "") \
  X(string_eq, 2, 1, "a b -> r", "") \
  X(string_ne, 2, 1, "a b -> r", "") \
  X(string_gt, 2, 1, "a b -> r", "") \
  X(string_lt, 2, 1, "a b -> r", "") \
  X(string_le, 2, 1, "a b -> r", "") \
  X(string_ge, 2, 1, "a b -> r", "") \
  X(param_to_str, 1, 0, "d ->", "") \
  X(short_load, 2, 1, "w k -> u", "") \
  X(short_assign, 3, 1, "w k v -> r", "") \
  X(short_pre_inc, 2, 1, "w k -> r", "") \
  X(short_post_inc, 2, 1, "w k -> r", "") \
  X(short_pre_dec, 2, 1, "w k -> r", "") \
  X(short_post_dec, 2, 1, "w k -> r", "") \
  X(short_add_assign, 3, 1, "w k v -> r", "") \
  X(short_subtract_assign, 3, 1, "w k v -> r", "") \
  X(short_mul_assign, 3, 1, "w k v -> r", "") \
  X(short_quotient_assign, 3, 1, "w k v -> r", "") \
  X(short_remainder_assign, 3, 1, "w k v -> r", "") \
  X(short_and_assign, 3, 1, "w k v -> r", "") \
  X(short_or_assign, 3, 1, "w k v -> r", "") \
  X(short_xor_assign, 3, 1, "w k v -> r", "") \
  X(short_shr_assign, 3, 1, "w k v -> r", "") \
  X(short_shl_assign, 3, 1, "w k v -> r", "") \
  X(param_to_short, 2, 0, "w k ->", "")

// The list above and the opcode list name the same instructions in the same order.
namespace instruction_docs_check {
#define MOX_INSTRUCTION_DOC_IDENTIFIER(ident, pops, pushes, effect, summary) #ident,
inline constexpr const char *documented[] = {INSTRUCTION_DOCS(MOX_INSTRUCTION_DOC_IDENTIFIER)};
#undef MOX_INSTRUCTION_DOC_IDENTIFIER
#define MOX_OPCODE_IDENTIFIER(number, ident, name, operands) #ident,
inline constexpr const char *listed[] = {OPCODES(MOX_OPCODE_IDENTIFIER)};
#undef MOX_OPCODE_IDENTIFIER
static_assert(name_lists::same_names(documented, listed), "INSTRUCTION_DOCS must list the opcodes in their order");
}  // namespace instruction_docs_check
