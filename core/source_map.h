// The source map the assembler writes beside a game image ("game.img" ->
// "game.srcmap"): where each address of the code comes from, and the names
// the author gave to blocks, labels and variables. The run-time reads it to
// say where an error happened, the disassembler to print the names.
//
// Text, one record a line, fields separated by one space, the name last:
//   mox source map 1                     first line
//   file N PATH                          source files, numbered from 0 in order
//   line ADDRESS FILE LINE               the statement whose code starts at ADDRESS
//   block ADDRESS TYPE process|function NAME
//   label ADDRESS NAME                   "block@name" for a local label
//   global ADDRESS NAME
//   local OFFSET NAME                    a public local (record word offset)
//   private OFFSET NAME
// The map is outside input: a line that does not parse is skipped, sizes
// are bounded, and the tables are sorted after reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct source_line {
  int32_t address, file, line;
};
struct source_block {
  int32_t address, type;
  bool is_function;
  std::string name;
};
struct source_symbol {
  enum kind_type { label, global, local, private_local } kind;
  int32_t value;
  std::string name;
};
struct source_map {
  std::vector<std::string> files;
  std::vector<source_line> lines;     // by address
  std::vector<source_block> blocks;   // by address
  std::vector<source_symbol> symbols; // in the map's order
};

constexpr size_t source_map_max_bytes = size_t(64) << 20;  // larger files are not read

// Parse a map of len bytes; false (and an empty map) when it does not start
// with the "mox source map 1" line.
bool parse_source_map(const char *text, size_t len, source_map &out);

// The statement and the block whose code holds address; null when none does.
const source_line *source_line_at(const source_map &map, int64_t address);
const source_block *source_block_at(const source_map &map, int64_t address);
// The first block of a process type; null when none has it.
const source_block *source_block_of_type(const source_map &map, int64_t type);

// The map file beside an image: the image path without its extension, then ".srcmap".
inline std::string source_map_path(const std::string &image_path) {
  size_t name = image_path.rfind('/');
  name = name == std::string::npos ? 0 : name + 1;
  size_t dot = image_path.rfind('.');
  return image_path.substr(0, dot != std::string::npos && dot > name ? dot : image_path.size()) + ".srcmap";
}
