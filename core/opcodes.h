// The instruction set, written once.
//
// OPCODES(X) lists every opcode as X(number, identifier, "name", operand words).
// The interpreter's dispatch table, the opcode enum, the assembler and the
// disassembler are all generated from this list, so they cannot disagree.
// Operand words are inline words following the instruction word; the special
// count -1 marks init_private, whose operand is an end address and whose data
// words run up to it.
//
// Stack effects use "a b -> r": a was below b (b on top); both become r.
#pragma once

#define OPCODES(X)                                                             \
  /* words, stack and flow */                                                  \
  X(1, push_const, "push_const", 1)         /* -> imm */                       \
  X(2, assign, "assign", 0)                 /* a v -> v ; vm_mem[a] = v */        \
  X(3, bit_or, "bit_or", 0)                 /* a b -> a|b */                   \
  X(4, bit_xor, "bit_xor", 0)               /* a b -> a^b */                   \
  X(5, bit_and, "bit_and", 0)               /* a b -> a&b */                   \
  X(6, cmp_eq, "cmp_eq", 0)                 /* a b -> a==b */                  \
  X(7, cmp_ne, "cmp_ne", 0)                 /* a b -> a!=b */                  \
  X(8, cmp_gt, "cmp_gt", 0)                 /* a b -> a>b (signed) */          \
  X(9, cmp_lt, "cmp_lt", 0)                 /* a b -> a<b */                   \
  X(10, cmp_le, "cmp_le", 0)                /* a b -> a<=b */                  \
  X(11, cmp_ge, "cmp_ge", 0)                /* a b -> a>=b */                  \
  X(12, add, "add", 0)                      /* a b -> a+b (wraps) */           \
  X(13, subtract, "subtract", 0)            /* a b -> a-b */                   \
  X(14, mul, "mul", 0)                      /* a b -> a*b (low 32 bits) */     \
  X(15, quotient, "quotient", 0)            /* a b -> a/b (truncated) */       \
  X(16, remainder, "remainder", 0)          /* a b -> a%b (sign of a) */       \
  X(17, neg, "neg", 0)                      /* a -> -a */                      \
  X(18, load, "load", 0)                    /* a -> vm_mem[a] */                  \
  X(19, bit_not, "bit_not", 0)              /* a -> ~a */                      \
  X(20, local_addr, "local_addr", 0)        /* n -> n+id */                    \
  X(21, push_id, "push_id", 0)              /* -> id */                        \
  X(22, skip_word, "skip_word", 1)          /* operand skipped unread */       \
  X(23, jump, "jump", 1)                    /* vm_ip = target */                  \
  X(24, jump_false, "jump_false", 1)        /* v -> ; jump if bit 0 of v is 0*/\
  X(25, call_builtin, "call_builtin", 1)    /* args -> result */               \
  X(26, call_process, "call_process", 1)    /* args -> value of the call */    \
  X(27, end_process, "end_process", 0)      /* value of the call = id */       \
  X(28, drop, "drop", 0)                    /* a -> */                         \
  X(29, frame, "frame", 0)                  /* end the turn for this frame */  \
  X(30, param_count, "param_count", 1)      /* param_count = n */              \
  X(31, param_to_addr, "param_to_addr", 0)  /* a -> ; vm_mem[a] = next param */   \
  X(32, begin_process, "begin_process", 1)  /* process_type = type */          \
  X(33, init_private, "init_private", -1)   /* end, data... ; copy privates */ \
  X(34, case_eq, "case_eq", 1)              /* v c -> v ; jump if v != c */    \
  X(35, case_range, "case_range", 1)        /* v lo hi -> v ; jump if out */   \
  X(36, shr, "shr", 0)                      /* a n -> a>>n (arithmetic) */     \
  X(37, shl, "shl", 0)                      /* a n -> a<<n */                  \
  X(38, pre_inc, "pre_inc", 0)              /* a -> ++vm_mem[a] */                \
  X(39, post_inc, "post_inc", 0)            /* a -> vm_mem[a]++ */                \
  X(40, pre_dec, "pre_dec", 0)              /* a -> --vm_mem[a] */                \
  X(41, post_dec, "post_dec", 0)            /* a -> vm_mem[a]-- */                \
  X(42, add_assign, "add_assign", 0)        /* a v -> vm_mem[a] += v */           \
  X(43, subtract_assign, "subtract_assign", 0)                                 \
  X(44, mul_assign, "mul_assign", 0)                                           \
  X(45, quotient_assign, "quotient_assign", 0)                                 \
  X(46, remainder_assign, "remainder_assign", 0)                               \
  X(47, and_assign, "and_assign", 0)                                           \
  X(48, or_assign, "or_assign", 0)                                             \
  X(49, xor_assign, "xor_assign", 0)                                           \
  X(50, shr_assign, "shr_assign", 0)                                           \
  X(51, shl_assign, "shl_assign", 0)                                           \
  X(52, skip_private, "skip_private", 1)    /* vm_next_private_local += n */         \
  X(53, return_value, "return_value", 0)    /* v -> ; value of the call = v */ \
  X(54, clone, "clone", 1)                  /* copy the running process */     \
  X(55, frame_percent, "frame_percent", 0)  /* p -> ; frame with a percent */  \
  X(56, load_plugin, "load_plugin", 1)      /* name: string word index */      \
  X(57, call_plugin, "call_plugin", 1)      /* n: plug-in function number */   \
  X(58, nop, "nop", 0)                                                         \
  X(59, nop2, "nop2", 0)                    /* a second no-operation */        \
  /* fused forms of common sequences */                                        \
  X(60, push_const2, "push_const2", 2)      /* -> i1 i2 */                     \
  X(61, push_const3, "push_const3", 3)      /* -> i1 i2 i3 */                  \
  X(62, push_const4, "push_const4", 4)      /* -> i1 i2 i3 i4 */               \
  X(63, assign_drop, "assign_drop", 0)      /* a v -> ; vm_mem[a] = v */          \
  X(64, push_local_addr, "push_local_addr", 1) /* -> id+n */                   \
  X(65, push_global, "push_global", 1)      /* -> vm_mem[a] */                    \
  X(66, load_local, "load_local", 0)        /* n -> vm_mem[id+n] */               \
  X(67, push_local, "push_local", 1)        /* -> vm_mem[id+n] */                 \
  X(68, param_to_local, "param_to_local", 1) /* vm_mem[id+n] = next param */      \
  X(69, load_indexed, "load_indexed", 0)    /* a i -> vm_mem[a+i] */              \
  X(70, call_builtin_drop, "call_builtin_drop", 1) /* as call_builtin, drop */ \
  X(71, add_const, "add_const", 1)          /* a -> a+n */                     \
  X(72, load_offset, "load_offset", 1)      /* a -> vm_mem[a+n] */                \
  X(73, mul_const, "mul_const", 1)          /* a -> a*n */                     \
  X(74, index, "index", 1)                  /* a i -> a+i*n */                 \
  X(75, store_const, "store_const", 1)      /* a -> ; vm_mem[a] = n */            \
  X(76, subtract_const, "subtract_const", 1) /* a -> a-n */                    \
  X(77, quotient_const, "quotient_const", 1) /* a -> a/n */                    \
  /* bytes: (w, k) names vm_memb[w*4+k] */                                        \
  X(78, byte_load, "byte_load", 0)          /* w k -> b */                     \
  X(79, byte_assign, "byte_assign", 0)      /* w k v -> v&255 */               \
  X(80, byte_pre_inc, "byte_pre_inc", 0)                                       \
  X(81, byte_post_inc, "byte_post_inc", 0)                                     \
  X(82, byte_pre_dec, "byte_pre_dec", 0)                                       \
  X(83, byte_post_dec, "byte_post_dec", 0)                                     \
  X(84, byte_add_assign, "byte_add_assign", 0)                                 \
  X(85, byte_subtract_assign, "byte_subtract_assign", 0)                       \
  X(86, byte_mul_assign, "byte_mul_assign", 0)                                 \
  X(87, byte_quotient_assign, "byte_quotient_assign", 0)                       \
  X(88, byte_remainder_assign, "byte_remainder_assign", 0)                     \
  X(89, byte_and_assign, "byte_and_assign", 0)                                 \
  X(90, byte_or_assign, "byte_or_assign", 0)                                   \
  X(91, byte_xor_assign, "byte_xor_assign", 0)                                 \
  X(92, byte_shr_assign, "byte_shr_assign", 0)                                 \
  X(93, byte_shl_assign, "byte_shl_assign", 0)                                 \
  X(94, param_to_byte, "param_to_byte", 0)  /* w k -> ; byte = next param */   \
  /* strings */                                                                \
  X(95, string_assign, "string_assign", 0)  /* d s -> d */                     \
  X(96, string_pad, "string_pad", 0)        /* d i x -> d i x */               \
  X(97, string_append, "string_append", 0)  /* d s -> d */                     \
  X(98, string_concat, "string_concat", 0)  /* a b -> temporary */             \
  X(99, string_cut, "string_cut", 0)        /* a n -> temporary */             \
  X(100, string_cut_assign, "string_cut_assign", 0) /* d n -> d */             \
  X(101, string_len, "string_len", 0)       /* s -> n */                       \
  X(102, string_eq, "string_eq", 0)                                            \
  X(103, string_ne, "string_ne", 0)                                            \
  X(104, string_gt, "string_gt", 0)                                            \
  X(105, string_lt, "string_lt", 0)                                            \
  X(106, string_le, "string_le", 0)                                            \
  X(107, string_ge, "string_ge", 0)                                            \
  X(108, param_to_str, "param_to_str", 0)   /* d -> ; d = next param */        \
  /* 16-bit units: (w, k) names vm_memw[w*2+k] */                                 \
  X(109, short_load, "short_load", 0)                                          \
  X(110, short_assign, "short_assign", 0)                                      \
  X(111, short_pre_inc, "short_pre_inc", 0)                                    \
  X(112, short_post_inc, "short_post_inc", 0)                                  \
  X(113, short_pre_dec, "short_pre_dec", 0)                                    \
  X(114, short_post_dec, "short_post_dec", 0)                                  \
  X(115, short_add_assign, "short_add_assign", 0)                              \
  X(116, short_subtract_assign, "short_subtract_assign", 0)                    \
  X(117, short_mul_assign, "short_mul_assign", 0)                              \
  X(118, short_quotient_assign, "short_quotient_assign", 0)                    \
  X(119, short_remainder_assign, "short_remainder_assign", 0)                  \
  X(120, short_and_assign, "short_and_assign", 0)                              \
  X(121, short_or_assign, "short_or_assign", 0)                                \
  X(122, short_xor_assign, "short_xor_assign", 0)                              \
  X(123, short_shr_assign, "short_shr_assign", 0)                              \
  X(124, short_shl_assign, "short_shl_assign", 0)                              \
  X(125, param_to_short, "param_to_short", 0)

namespace op {
#define MOX_OP_ENUM(n, ident, name, operands) ident = n,
enum : int { OPCODES(MOX_OP_ENUM) };
#undef MOX_OP_ENUM
}  // namespace op

// Metadata of one opcode, for tools and tracing.
struct OpcodeInfo {
  int number;        // opcode value (low byte of the instruction word)
  const char *name;  // assembler mnemonic
  int operands;      // inline operand words; -1 for init_private
};

// All opcodes in numeric order.
inline constexpr OpcodeInfo opcode_list[] = {
#define MOX_OP_INFO(n, ident, name, operands) {n, name, operands},
    OPCODES(MOX_OP_INFO)
#undef MOX_OP_INFO
};
static_assert(sizeof(opcode_list) / sizeof(opcode_list[0]) == 125);
static_assert(opcode_list[124].number == 125);
