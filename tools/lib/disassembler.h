// Disassembler of game images. The listing is itself assembler source: it
// assembles back into the same image. Opcode and built-in names come from
// core/opcodes.h and core/builtin_table.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_map.h"

namespace masm {

// Listing of the image: loader and header, initial values of the
// predefined words, then every word from 1597 to the end of the body with
// labels, addresses, mnemonics and built-in names. With the image's source
// map, the author's names for blocks, labels, globals and locals where the
// listing can carry them (it still assembles into the same image). On a
// damaged image, false with a message.
bool disassemble(const std::vector<uint8_t> &image, std::string &listing, std::string &error,
                 const source_map *names = nullptr);

// The listing, or a one-line comment saying why there is none.
std::string disassemble(const std::vector<uint8_t> &image);

}  // namespace masm
