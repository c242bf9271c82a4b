// How a built-in's routine reads its arguments and leaves its result with
// the argument count of the built-in list (core/builtin_table.h), so no
// routine writes the count again:
//
//   void builtin_put() {
//     BUILTIN_ARGUMENTS(put);
//     put_background(args[1], args[2], args[3], args[4], 0, 100, 0, 0);
//     args.result(args[1]);
//   }
//
// The accessor is an empty object whose calls inline to the same stack
// accesses as arg(n, i) and builtin_return(n, v).
#pragma once

#include <cstdint>

#include "core/builtin_table.h"
#include "core/core.h"

// The arguments of a running built-in that takes `count` of them.
template <int count>
struct builtin_arguments {
  static constexpr int number = count;  // how many arguments the built-in takes
  // Argument i, counted from 1 (the deepest on the stack).
  int32_t &operator[](int i) const { return arg(count, i); }
  // Drops the arguments and leaves v as the built-in's result.
  void result(int32_t v) const { builtin_return(count, v); }
};

// Declares `args`, the arguments of built-in `vm_id` (its identifier in the
// built-in list), inside the routine builtin_<id>.
#define BUILTIN_ARGUMENTS(id) constexpr builtin_arguments<builtin_argument_count_##id> args{}
