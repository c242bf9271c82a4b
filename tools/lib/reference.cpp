#include "tools/lib/reference.h"

#include "core/builtin_table.h"
#include "engine/settings.h"

namespace masm {

std::string missing_builtins_line() {
  std::string line;
  for (int i = 0; i < num_builtins; i++) {
    if (builtin_states[i] != builtin_state::pending) continue;
    if (!line.empty()) line += ", ";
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

}  // namespace masm
