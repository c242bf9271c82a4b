// Assembler of game images from a text source (format: docs/assembler.md).
// Mnemonics come from core/opcodes.h and built-in names from
// core/builtin_table.h, so the assembler cannot disagree with the
// interpreter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/image.h"

namespace masm {

struct AsmResult {
  bool ok = false;
  std::string error;                   // "file:line: message" when !ok
  std::vector<uint8_t> image;          // the game image file
  std::map<std::string, int> symbols;  // labels, globals, locals, process types, constants
};

AsmResult assemble(const std::string &source, const std::string &filename = "<source>");

}  // namespace masm
