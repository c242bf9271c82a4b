// Texts generated from the built-in table and the settings list for the documentation, so the
// documents cannot drift from what the run-time offers.
#pragma once

#include <string>

namespace masm {

// The built-ins whose subsystem is not built yet, as a Markdown line
// ("`name` (number), ..."), in number order; "none" when every one is built.
std::string missing_builtins_line();

// The run-time's environment settings as a Markdown table (header, rule and
// one row a setting, each line ending in a newline), from engine/settings.h.
std::string settings_table();

// The include file of named constants games assemble with (mox.inc): one
// ".equ" line per key code, process flag, signal, alignment code, process
// status, shift-state bit and error number of core/game_constants.h, and
// nothing else.
std::string include_file();

}  // namespace masm
