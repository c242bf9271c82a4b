// The texts generated from the built-in table and the documents that carry
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/builtin_table.h"
#include "engine/settings.h"
#include "tools/lib/reference.h"

namespace {

std::string read_text(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The README's text between two markers, without surrounding blanks and
// newlines; fails the test when a marker is missing.
std::string readme_between(const std::string &open, const std::string &close) {
  const std::string readme = read_text(MOX_SOURCE_DIR "/README.md");
  size_t a = readme.find(open), b = readme.find(close);
  EXPECT_NE(a, std::string::npos) << open;
  EXPECT_NE(b, std::string::npos) << close;
  if (a == std::string::npos || b == std::string::npos || b < a) return "";
  std::string between = readme.substr(a + open.size(), b - a - open.size());
  size_t first = between.find_first_not_of(" \n"), last = between.find_last_not_of(" \n");
  return first == std::string::npos ? "" : between.substr(first, last - first + 1);
}

TEST(Reference, MissingBuiltinsFollowTheTable) {
  const std::string line = masm::missing_builtins_line();
  for (int i = 0; i < num_builtins; i++) {
    const std::string entry = "`" + std::string(fname[i]) + "` (" + std::to_string(i) + ")";
    EXPECT_EQ(line.find(entry) != std::string::npos, builtin_states[i] == builtin_state::pending) << entry;
  }
}

TEST(Reference, ReadmeCarriesTheGeneratedList) {
  // The list is one line, indented as the list item it belongs to.
  EXPECT_EQ(readme_between("<!-- missing built-ins -->", "<!-- end of missing built-ins -->"),
            masm::missing_builtins_line())
      << "README.md is out of date: put the output of `build/moxref missing` between its markers";
}

TEST(Reference, ReadmeCarriesTheSettingsTable) {
  std::string table = masm::settings_table();
  table.pop_back();  // the last newline
  EXPECT_EQ(readme_between("<!-- settings -->", "<!-- end of settings -->"), table)
      << "README.md is out of date: put the output of `build/moxref settings` between its markers";
}

// Every MOX_ variable the run-time's sources read is in the settings list,
// and every MOX_ variable of the list is read somewhere.
TEST(Reference, SettingsListMatchesTheSources) {
  std::set<std::string> read, listed;
  // A call with the variable's name as its one argument: getenv("MOX_...") and its helpers.
  const std::regex getenv_call(R"re(\w\("(MOX_[A-Z_]+)"\))re");
  for (const char *layer : {"core", "resources", "graphics", "input", "builtins", "sound", "pathfind", "animation",
                            "plugins", "engine"}) {
    const std::filesystem::path dir = std::filesystem::path(MOX_SOURCE_DIR) / layer;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename() == "settings.h") continue;
      const std::string text = read_text(entry.path().string());
      for (std::sregex_iterator m(text.begin(), text.end(), getenv_call), end; m != end; ++m)
        read.insert((*m)[1].str());
    }
  }
  for (const setting_entry &s : settings_list)
    if (std::string(s.variable).rfind("MOX_", 0) == 0) listed.insert(s.variable);
  EXPECT_EQ(read, listed);
}

}  // namespace
