// Texts generated from the run-time's own tables for the documentation (the
// reference pages, the README's lists, the include file), so the documents
// cannot drift from what the run-time offers.
#pragma once

#include <map>
#include <string>

namespace masm {

// The built-ins whose subsystem is not built yet, as a Markdown line
// ("`name` (number), ..."), in number order; "none" when every one is built.
std::string missing_builtins_line();

// The run-time's environment settings as a Markdown table (header, rule and
// one row a setting, each line ending in a newline), from core/settings.h.
std::string settings_table();

// The include file of named constants games assemble with (mox.inc): one
// ".equ" line per key code, process flag, signal, alignment code, process
// status, shift-state bit and error number of core/game_constants.h, and
// nothing else.
std::string include_file();

// The texts of a message table source (core/messages.txt) by number; a
// line break inside a text becomes a space.
std::map<int, std::string> message_texts(const std::string &table);

// The names of the reference pages (docs/reference/NAME.md), and the page of
// a name as Markdown ("" for an unknown name). The pages are made from the
// built-in table, the opcode list, the memory layout, the named constants
// and their description lists; messages gives the error texts.
extern const char *const reference_page_names[5];
std::string reference_page(const std::string &name, const std::map<int, std::string> &messages);

}  // namespace masm
