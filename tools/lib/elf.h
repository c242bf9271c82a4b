// The two things the assembler does to ELF files when it ships a game:
// finds where a program ends (what follows is appended data, such as the
// run-time's message table), and points a library's run path at its own
// folder. Either class and byte order; every field is checked against the
// bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace masm {

// Where the ELF file at the start of `exe` ends (its section header table
// comes last), 0 when `exe` is no ELF file or the end lies past its bytes.
// What follows is data appended to the program, such as its message table.
size_t elf_file_end(const std::vector<uint8_t> &exe);

// Points the run path of a shared library (DT_RUNPATH or DT_RPATH) at its
// own folder, "$ORIGIN", in place; true when it has none or it was done,
// false when it cannot be (not an ELF file, a run path shorter than that).
bool run_path_to_origin(std::vector<uint8_t> &lib);

}  // namespace masm
