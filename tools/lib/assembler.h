// Assembler of game images from a text source (format: docs/assembler.md).
// Mnemonics come from core/opcodes.h and built-in names from
// core/builtin_table.h, so the assembler cannot disagree with the
// interpreter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/source_map.h"
#include "tools/lib/image.h"

namespace masm {

struct AsmOptions {
  // Searched, in order, for an .include file not found beside the file
  // that includes it.
  std::vector<std::string> include_dirs;
  // A call with the wrong number of arguments and a block that can run past
  // its last instruction stop the assembly; false makes them warnings, for
  // tests that give the run-time such images on purpose.
  bool refuse_faults = true;
};

struct AsmResult {
  bool ok = false;
  std::string error;                   // "file:line: message" when !ok
  std::vector<std::string> warnings;   // "file:line: warning: message"
  std::vector<uint8_t> image;          // the game image file
  std::string source_map;              // the text of the image's .srcmap file
  std::map<std::string, int> symbols;  // labels ("block@label" for local ones), globals, locals, process types, constants
};

// Assembles source; filename names it in messages and the source map, and
// its directory is where .include looks first.
AsmResult assemble(const std::string &source, const std::string &filename = "<source>", const AsmOptions &options = {});


}  // namespace masm
