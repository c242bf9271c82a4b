// The texts generated from the built-in table and the documents that carry
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/builtin_table.h"
#include "tools/lib/reference.h"

namespace {

std::string read_text(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Reference, MissingBuiltinsFollowTheTable) {
  const std::string line = masm::missing_builtins_line();
  for (int i = 0; i < num_builtins; i++) {
    const std::string entry = "`" + std::string(fname[i]) + "` (" + std::to_string(i) + ")";
    EXPECT_EQ(line.find(entry) != std::string::npos, builtin_states[i] == builtin_state::pending) << entry;
  }
}

TEST(Reference, ReadmeCarriesTheGeneratedList) {
  const std::string readme = read_text(MOX_SOURCE_DIR "/README.md");
  const std::string open = "<!-- missing built-ins -->", close = "<!-- end of missing built-ins -->";
  size_t a = readme.find(open), b = readme.find(close);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  std::string between = readme.substr(a + open.size(), b - a - open.size());
  // The list is one line, indented as the list item it belongs to.
  size_t first = between.find_first_not_of(" \n"), last = between.find_last_not_of(" \n");
  between = first == std::string::npos ? "" : between.substr(first, last - first + 1);
  EXPECT_EQ(between, masm::missing_builtins_line()) << "README.md is out of date: put the output of `build/moxref missing` between its markers";
}

}  // namespace
