// Compile-time comparison of two lists of names, for the tables that must
// follow another table entry by entry.
#pragma once

#include <cstddef>

namespace name_lists {

constexpr bool same_text(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

// True when both lists hold the same names in the same order.
template <std::size_t N, std::size_t M>
constexpr bool same_names(const char *const (&first)[N], const char *const (&second)[M]) {
  if (N != M) return false;
  for (std::size_t i = 0; i < N; i++)
    if (!same_text(first[i], second[i])) return false;
  return true;
}

}  // namespace name_lists
