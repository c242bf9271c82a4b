/*
 * Generates documentation text from the run-time's own tables: the built-ins still pending, the
 * settings as a Markdown table, and the include file. The include file has one .equ line per
 * constant, with the groups written in the order of constant_groups, each under its own prefix.
 */
#include "tools/lib/reference.h"

#include "core/builtin_table.h"
#include "core/game_constants.h"
#include "engine/settings.h"

namespace masm {

std::string missing_builtins_line() {
  std::string line;
  for (int i = 0; i < num_builtins; i++) {
    if (builtin_states[i] != builtin_state::pending) continue;
    if (!line.empty()) line += ", ";
    // Entries are built in index order and joined with a comma and a space, each index in
    // parentheses after the back-quoted name.
    line += "`" + std::string(fname[i]) + "` (" + std::to_string(i) + ")";
  }
  return line.empty() ? "none" : line;
}

std::string settings_table() {
  std::string table = "| variable | effect |\n|---|---|\n";
  for (const setting_entry &s : settings_list)
    table += "| `" + std::string(s.variable) + "=" + s.value + "` | " + s.effect + " |\n";
  return table;
}

namespace {

// The prefixes of the include file's names, one per list.
struct constant_group {
  const char *prefix;
  const game_constant *first;
  std::size_t count;
};

template <std::size_t N>
constexpr constant_group group(const char *prefix, const game_constant (&list)[N]) {
  return {prefix, list, N};
}

// A constant list reaches the include file only through an entry here, and the order of these
// entries is the order of its lines.
const constant_group constant_groups[] = {
    group("key_", key_codes),        group("flag_", process_flags),   group("signal_", signal_codes),
    group("align_", alignment_codes), group("status_", process_statuses), group("shift_", shift_bits),
    group("error_", error_numbers),
};

}  // namespace

std::string include_file() {
  std::string text;
  for (const constant_group &g : constant_groups)
    for (std::size_t i = 0; i < g.count; i++)
      text += ".equ " + std::string(g.prefix) + g.first[i].name + " = " + std::to_string(g.first[i].value) + "\n";
  return text;
}

}  // namespace masm
