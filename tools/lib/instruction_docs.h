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

// Each row must give X exactly five arguments: the identifier, pops, pushes and two string
// literals. Longer descriptions are split into adjacent literals with no comma between them, and
// the compiler joins them into one. A stray comma would pass a sixth argument to every X and break
// every user. Every row but the last ends in a backslash, so a row appended at the end needs one
// added to the row before it. The net change in stack height is pushes minus pops: case_range
// takes 3 words and leaves 1, so the stack ends two words lower. string_pad lists 3 and 3, so
// three words must be present although the height does not change.
#define INSTRUCTION_DOCS(X)                                                                                            \
  X(push_const, 0, 1, "-> n", "Pushes the operand n.")                                                                 \
  X(assign, 2, 1, "a v -> v", "Stores v at address a and leaves v.")                                                   \
  X(bit_or, 2, 1, "a b -> a|b", "Bitwise or.")                                                                         \
  X(bit_xor, 2, 1, "a b -> a^b", "Bitwise exclusive or.")                                                              \
  X(bit_and, 2, 1, "a b -> a&b", "Bitwise and.")                                                                       \
  X(cmp_eq, 2, 1, "a b -> a==b", "1 when equal, else 0.")                                                              \
  X(cmp_ne, 2, 1, "a b -> a!=b", "1 when different, else 0.")                                                          \
  X(cmp_gt, 2, 1, "a b -> a>b", "1 when a > b (signed), else 0.")                                                      \
  X(cmp_lt, 2, 1, "a b -> a<b", "1 when a < b (signed), else 0.")                                                      \
  X(cmp_le, 2, 1, "a b -> a<=b", "1 when a <= b (signed), else 0.")                                                    \
  X(cmp_ge, 2, 1, "a b -> a>=b", "1 when a >= b (signed), else 0.")                                                    \
  X(add, 2, 1, "a b -> a+b", "Sum (wraps around at 32 bits).")                                                         \
  X(subtract, 2, 1, "a b -> a-b", "Difference.")                                                                       \
  X(mul, 2, 1, "a b -> a*b", "Product (low 32 bits).")                                                                 \
  X(quotient, 2, 1, "a b -> a/b", "Quotient, truncated towards 0.")                                                    \
  X(remainder, 2, 1, "a b -> a%b", "Remainder, with the sign of a.")                                                   \
  X(neg, 1, 1, "a -> -a", "Negation.")                                                                                 \
  X(load, 1, 1, "a -> [a]", "Reads the word at address a.")                                                            \
  X(bit_not, 1, 1, "a -> ~a", "Inverts all 32 bits.")                                                                  \
  X(local_addr, 1, 1, "n -> id+n", "Turns a record word offset into the address of that word of the running process.") \
  X(push_id, 0, 1, "-> id", "Pushes the running process's identifier.")                                                \
  X(skip_word, 0, 0, "--", "Skips its operand, which is never read.")                                                  \
  X(jump, 0, 0, "--", "Continues at the operand address.")                                                             \
  X(jump_false, 1, 0, "v ->",                                                                                          \
    "Jumps to the operand when bit 0 of v is 0: only bit 0 counts, so 2 is false and 3 is true; compare first "        \
    "(cmp_ne 0) to test a whole value.")                                                                               \
  X(call_builtin, -1, -1, "arguments -> result",                                                                       \
    "Runs the built-in named by the operand: its arguments, pushed first to last, are replaced by its one result "     \
    "(the none built-ins take and leave nothing).")                                                                    \
  X(call_process, -1, 1, "arguments -> value of the call",                                                             \
    "Starts a new process (or function) at the operand block with the pushed arguments; the caller goes on when the "  \
    "new one reaches its first frame or ends, with the value of the call: the new identifier, or a function's "        \
    "return value.")                                                                                                   \
  X(end_process, 0, 0, "--", "Ends the running process; the value of its call is its identifier.")                     \
  X(drop, 1, 0, "a ->", "Discards the top word.")                                                                      \
  X(frame, 0, 0, "--",                                                                                                 \
    "Ends the process's turn for this frame; it goes on from here next frame. Anything left on the stack before it "   \
    "is lost: the stack is cut back to the process's arguments.")                                                      \
  X(param_count, 0, 0, "--",                                                                                           \
    "Declares how many arguments the process takes; must come before the param_to_* instructions, or they read the "   \
    "wrong words and every process gets the same values.")                                                             \
  X(param_to_addr, 1, 0, "a ->", "Stores the next argument at address a.")                                             \
  X(begin_process, 0, 0, "--", "First word of every process or function block: sets the process type to the operand.") \
  X(init_private, 0, 0, "--",                                                                                          \
    "Copies the data words that follow into the process's private locals, then continues at the end address.")         \
  X(case_eq, 2, 1, "v c -> v", "Keeps v; jumps to the operand when v differs from c.")                                 \
  X(case_range, 3, 1, "v low high -> v", "Keeps v; jumps to the operand when v lies outside low..high.")               \
  X(shr, 2, 1, "a n -> a>>n", "Shifts right, keeping the sign.")                                                       \
  X(shl, 2, 1, "a n -> a<<n", "Shifts left.")                                                                          \
  X(pre_inc, 1, 1, "a -> [a]+1", "Adds 1 to the word at a and leaves the new value.")                                  \
  X(post_inc, 1, 1, "a -> [a]", "Adds 1 to the word at a and leaves the old value.")                                   \
  X(pre_dec, 1, 1, "a -> [a]-1", "Takes 1 from the word at a and leaves the new value.")                               \
  X(post_dec, 1, 1, "a -> [a]", "Takes 1 from the word at a and leaves the old value.")                                \
  X(add_assign, 2, 1, "a v -> r", "Adds v to the word at a and leaves the result.")                                    \
  X(subtract_assign, 2, 1, "a v -> r", "Takes v from the word at a and leaves the result.")                            \
  X(mul_assign, 2, 1, "a v -> r", "Multiplies the word at a by v and leaves the result.")                              \
  X(quotient_assign, 2, 1, "a v -> r", "Divides the word at a by v and leaves the result.")                            \
  X(remainder_assign, 2, 1, "a v -> r", "Replaces the word at a by its remainder by v and leaves it.")                 \
  X(and_assign, 2, 1, "a v -> r", "Ands the word at a with v and leaves the result.")                                  \
  X(or_assign, 2, 1, "a v -> r", "Ors the word at a with v and leaves the result.")                                    \
  X(xor_assign, 2, 1, "a v -> r", "Exclusive-ors the word at a with v and leaves the result.")                         \
  X(shr_assign, 2, 1, "a v -> r", "Shifts the word at a right by v and leaves the result.")                            \
  X(shl_assign, 2, 1, "a v -> r", "Shifts the word at a left by v and leaves the result.")                             \
  X(skip_private, 0, 0, "--", "Leaves the next n private locals as they are (after init_private).")                    \
  X(return_value, 1, 0, "v ->", "Ends the running process or function; the value of its call is v.")                   \
  X(clone, 0, 0, "--",                                                                                                 \
    "Makes a copy of the running process, which runs the code after this instruction when its turn comes; the "        \
    "original jumps to the operand.")                                                                                  \
  X(frame_percent, 1, 0, "p ->",                                                                                       \
    "Like frame, but counts p percent of a frame: 50 runs the process twice a frame, 200 every second frame.")         \
  X(load_plugin, 0, 0, "--",                                                                                           \
    "Loads the plug-in named by the string at the operand; a plug-in that does not load is ignored.")                  \
  X(call_plugin, -1, -1, "depends on the function",                                                                    \
    "Calls plug-in function n, which works on the stack itself; nothing happens if no plug-in registered it.")         \
  X(nop, 0, 0, "--", "Does nothing.")                                                                                  \
  X(nop2, 0, 0, "--", "Does nothing.")                                                                                 \
  X(push_const2, 0, 2, "-> n1 n2", "Pushes its two operands.")                                                         \
  X(push_const3, 0, 3, "-> n1 n2 n3", "Pushes its three operands.")                                                    \
  X(push_const4, 0, 4, "-> n1 n2 n3 n4", "Pushes its four operands.")                                                  \
  X(assign_drop, 2, 0, "a v ->", "Stores v at address a.")                                                             \
  X(push_local_addr, 0, 1, "-> id+n", "Pushes the address of local word n of the running process.")                    \
  X(push_global, 0, 1, "-> [a]", "Pushes the word at address a.")                                                      \
  X(load_local, 1, 1, "n -> [id+n]", "Reads local word n of the running process.")                                     \
  X(push_local, 0, 1, "-> [id+n]", "Pushes local word n of the running process.")                                      \
  X(param_to_local, 0, 0, "--", "Stores the next argument in local word n (after param_count).")                       \
  X(load_indexed, 2, 1, "a i -> [a+i]", "Reads the word at a + i.")                                                    \
  X(call_builtin_drop, -1, 0, "arguments ->", "Runs a built-in as call_builtin does and drops its result.")            \
  X(add_const, 1, 1, "a -> a+n", "Adds n.")                                                                            \
  X(load_offset, 1, 1, "a -> [a+n]", "Reads the word at a + n.")                                                       \
  X(mul_const, 1, 1, "a -> a*n", "Multiplies by n.")                                                                   \
  X(index, 2, 1, "a i -> a+i*n", "Address of element i of an array of n-word elements at a.")                          \
  X(store_const, 1, 0, "a ->", "Stores n at address a.")                                                               \
  X(subtract_const, 1, 1, "a -> a-n", "Takes n away.")                                                                 \
  X(quotient_const, 1, 1, "a -> a/n", "Divides by n, truncating.")                                                     \
  X(byte_load, 2, 1, "w k -> b", "Reads byte k of word w (bytes: w*4+k).")                                             \
  X(byte_assign, 3, 1, "w k v -> r", "Stores v in the byte and leaves it (0..255).")                                   \
  X(byte_pre_inc, 2, 1, "w k -> r", "Adds 1 to the byte and leaves the new value.")                                    \
  X(byte_post_inc, 2, 1, "w k -> r", "Adds 1 to the byte and leaves the old value.")                                   \
  X(byte_pre_dec, 2, 1, "w k -> r", "Takes 1 from the byte and leaves the new value.")                                 \
  X(byte_post_dec, 2, 1, "w k -> r", "Takes 1 from the byte and leaves the old value.")                                \
  X(byte_add_assign, 3, 1, "w k v -> r", "Adds v to the byte and leaves the result.")                                  \
  X(byte_subtract_assign, 3, 1, "w k v -> r", "Takes v from the byte and leaves the result.")                          \
  X(byte_mul_assign, 3, 1, "w k v -> r", "Multiplies the byte by v and leaves the result.")                            \
  X(byte_quotient_assign, 3, 1, "w k v -> r", "Divides the byte by v (unsigned) and leaves the result.")               \
  X(byte_remainder_assign, 3, 1, "w k v -> r", "Replaces the byte by its remainder by v (unsigned) and leaves it.")    \
  X(byte_and_assign, 3, 1, "w k v -> r", "Ands v into the byte and leaves the result.")                                \
  X(byte_or_assign, 3, 1, "w k v -> r", "Ors v into the byte and leaves the result.")                                  \
  X(byte_xor_assign, 3, 1, "w k v -> r", "Exclusive-ors v into the byte and leaves the result.")                       \
  X(byte_shr_assign, 3, 1, "w k v -> r", "Shifts the byte right by v and leaves the result.")                          \
  X(byte_shl_assign, 3, 1, "w k v -> r", "Shifts the byte left by v and leaves the result.")                           \
  X(param_to_byte, 2, 0, "w k ->", "Stores the next argument in the byte (a string's first character for a string).")  \
  X(string_assign, 2, 1, "d s -> d", "Copies the text of s into string d.")                                            \
  X(string_pad, 3, 3, "d i x -> d i x",                                                                                \
    "Prepares writing character i of string d: pads it with spaces up to i; the stack stays as it is.")                \
  X(string_append, 2, 1, "d s -> d", "Appends the text of s to string d.")                                             \
  X(string_concat, 2, 1, "a b -> t", "Temporary string holding a followed by b.")                                      \
  X(string_cut, 2, 1, "a n -> t", "Temporary copy of a with n characters cut from its end (n < 0 adds spaces).")       \
  X(string_cut_assign, 2, 1, "d n -> d", "Cuts n characters from the end of string d itself (n < 0 adds spaces).")     \
  X(string_len, 1, 1, "s -> n", "Length of a string; 1 for a character.")                                              \
  X(string_eq, 2, 1, "a b -> r", "1 when the strings are equal, else 0.")                                              \
  X(string_ne, 2, 1, "a b -> r", "1 when the strings differ, else 0.")                                                 \
  X(string_gt, 2, 1, "a b -> r", "1 when a sorts after b, else 0.")                                                    \
  X(string_lt, 2, 1, "a b -> r", "1 when a sorts before b, else 0.")                                                   \
  X(string_le, 2, 1, "a b -> r", "1 when a sorts before b or equals it, else 0.")                                      \
  X(string_ge, 2, 1, "a b -> r", "1 when a sorts after b or equals it, else 0.")                                       \
  X(param_to_str, 1, 0, "d ->", "Copies the next argument (a string, or a character) into string d.")                  \
  X(short_load, 2, 1, "w k -> u", "Reads 16-bit unit k of word w (units: w*2+k).")                                     \
  X(short_assign, 3, 1, "w k v -> r", "Stores v in the unit and leaves it (0..65535).")                                \
  X(short_pre_inc, 2, 1, "w k -> r", "Adds 1 to the unit and leaves the new value.")                                   \
  X(short_post_inc, 2, 1, "w k -> r", "Adds 1 to the unit and leaves the old value.")                                  \
  X(short_pre_dec, 2, 1, "w k -> r", "Takes 1 from the unit and leaves the new value.")                                \
  X(short_post_dec, 2, 1, "w k -> r", "Takes 1 from the unit and leaves the old value.")                               \
  X(short_add_assign, 3, 1, "w k v -> r", "Adds v to the unit and leaves the result.")                                 \
  X(short_subtract_assign, 3, 1, "w k v -> r", "Takes v from the unit and leaves the result.")                         \
  X(short_mul_assign, 3, 1, "w k v -> r", "Multiplies the unit by v and leaves the result.")                           \
  X(short_quotient_assign, 3, 1, "w k v -> r", "Divides the unit by v (unsigned) and leaves the result.")              \
  X(short_remainder_assign, 3, 1, "w k v -> r", "Replaces the unit by its remainder by v (unsigned) and leaves it.")   \
  X(short_and_assign, 3, 1, "w k v -> r", "Ands v into the unit and leaves the result.")                               \
  X(short_or_assign, 3, 1, "w k v -> r", "Ors v into the unit and leaves the result.")                                 \
  X(short_xor_assign, 3, 1, "w k v -> r", "Exclusive-ors v into the unit and leaves the result.")                      \
  X(short_shr_assign, 3, 1, "w k v -> r", "Shifts the unit right by v and leaves the result.")                         \
  X(short_shl_assign, 3, 1, "w k v -> r", "Shifts the unit left by v and leaves the result.")                          \
  X(param_to_short, 2, 0, "w k ->",                                                                                    \
    "Stores the next argument in the 16-bit unit (a string's first two characters for a string).")

// The list above and the opcode list name the same instructions in the same order.
namespace instruction_docs_check {
// Turns one row into its identifier as a string literal followed by a comma and drops the other
// four arguments: X(push_const, 0, 1, "-> n", "Pushes the operand n.") becomes "push_const",. A
// trailing comma after the last element is allowed in a brace initializer, so the last row needs
// no special case.
#define MOX_INSTRUCTION_DOC_IDENTIFIER(ident, pops, pushes, effect, summary) #ident,
// The array length is deduced from the number of rows, so adding a row here changes its size with
// no other edit. Being inline constexpr, the array is one entity shared by every file that
// includes this header, and it can be used inside the static_assert below.
inline constexpr const char *documented[] = {INSTRUCTION_DOCS(MOX_INSTRUCTION_DOC_IDENTIFIER)};
#undef MOX_INSTRUCTION_DOC_IDENTIFIER
// OPCODES passes four arguments per opcode and only the identifier is kept. A row is therefore
// matched by name alone: the number, name and operands of core/opcodes.h are never compared with
// pops and pushes here. Each helper macro is undefined straight after use, so neither name leaks
// into the files that include this header.
#define MOX_OPCODE_IDENTIFIER(number, ident, name, operands) #ident,
// Built the same way as documented, so both arrays hold bare identifier strings of the same form
// for same_names to compare.
inline constexpr const char *listed[] = {OPCODES(MOX_OPCODE_IDENTIFIER)};
#undef MOX_OPCODE_IDENTIFIER
// Evaluated at compile time in every file that includes this header. When same_names reports that
// the two arrays differ, the build stops with this message. An opcode added to OPCODES without a
// row at the matching place here cannot compile, nor can a row added here alone.
static_assert(name_lists::same_names(documented, listed), "INSTRUCTION_DOCS must list the opcodes in their order");
}  // namespace instruction_docs_check
