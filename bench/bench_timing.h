// Helpers shared by the in-process benchmarks: CPU time of the process, the
// median of repetitions, and a small reproducible random generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

inline double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline uint32_t xorshift(uint32_t &x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
