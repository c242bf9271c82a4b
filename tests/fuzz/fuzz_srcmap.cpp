// Source maps of any bytes: read from beside a game image as the run-time
// does (and the error location line asked for), then parsed on their own
// and looked up at every address they name, around them and at the ends.
#include <string>

#include "core/source_map.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("game.srcmap", data, size);
  load_source_map("game.img");
  print_error_location();
  source_map map;
  parse_source_map(reinterpret_cast<const char *>(data), size, map);
  unsigned sum = unsigned(map.files.size() + map.symbols.size());
  auto look = [&](int64_t address) {
    if (const source_line *l = source_line_at(map, address)) sum += unsigned(map.files.at(size_t(l->file)).size());
    if (const source_block *b = source_block_at(map, address)) sum += unsigned(b->name.size());
  };
  for (const source_line &l : map.lines) look(int64_t(l.address) + 1);
  for (const source_block &b : map.blocks) {
    look(b.address);
    look(int64_t(b.address) - 1);
    if (const source_block *t = source_block_of_type(map, b.type)) sum += unsigned(t->name.size());
  }
  look(INT32_MIN);
  look(INT32_MAX);
  for (const source_symbol &s : map.symbols) sum += unsigned(s.name.size());
  fuzzenv::sink = sum;
  return 0;
}
