// Texts generated from the built-in table for the documentation, so the
// documents cannot drift from what the run-time offers.
#pragma once

#include <string>

namespace masm {

// The built-ins whose subsystem is not built yet, as a Markdown line
// ("`name` (number), ..."), in number order; "none" when every one is built.
std::string missing_builtins_line();

}  // namespace masm
