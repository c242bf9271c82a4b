// Shared set-up of the resource fuzz targets: a small memory image and
// evaluation stack, errors ignored, standard output silenced, and a scratch
// working directory where each input is written as a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

namespace fuzzenv {

inline std::vector<int32_t> image(1 << 14), stack(eval_stack_len);
inline volatile unsigned sink;  // keeps the pixel reads

inline void start() {
  mem = image.data();
  memb = reinterpret_cast<uint8_t *>(mem);
  memw = reinterpret_cast<uint16_t *>(mem);
  mem_words = int(image.size()) - 16;
  eval_stack = stack.data();
  ignore_errors = 1;
  char dir[] = "/tmp/moxfuzzXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  init_graphic_store();
}

inline void write_file(const char *name, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(name, "wb");
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Word index of a string argument.
inline int str(const char *s) {
  std::strcpy(reinterpret_cast<char *>(memb + 400), s);
  return 100;
}

inline int32_t call(void (*routine)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) eval_stack[++sp] = a;
  routine();
  return eval_stack[sp];
}

// Reads every pixel of a graphic, so a record that points outside its
// buffer shows under the address sanitizer.
inline unsigned touch(uint8_t *rec) {
  unsigned s = 0;
  uint8_t *px = grf_pixels(rec);
  for (size_t i = 0, n = size_t(grf_width(rec)) * size_t(grf_height(rec)); i < n; i++) s += px[i];
  return s;
}

}  // namespace fuzzenv
