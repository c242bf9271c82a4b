// The texts generated from the run-time's tables (the README's lists, the
// reference pages, the include file) and the documents that carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/builtin_table.h"
#include "core/game_constants.h"
#include "core/settings.h"
#include "tools/lib/assembler.h"
#include "tools/lib/builtin_docs.h"
#include "tools/lib/instruction_docs.h"
#include "tools/lib/layout_docs.h"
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

std::map<int, std::string> message_table() {
  return masm::message_texts(read_text(MOX_SOURCE_DIR "/core/messages.txt"));
}

// The first line (counted from 1) at which two texts differ, and the two
// lines there; 0 when the texts are equal.
int first_different_line(const std::string &a, const std::string &b, std::string *line_a, std::string *line_b) {
  if (a == b) return 0;
  std::istringstream in_a(a), in_b(b);
  for (int line = 1;; line++) {
    const bool got_a = bool(std::getline(in_a, *line_a)), got_b = bool(std::getline(in_b, *line_b));
    if (!got_a) line_a->clear();
    if (!got_b) line_b->clear();
    if (got_a != got_b || *line_a != *line_b || !got_a) return line;
  }
}

// Each page in docs/reference is what moxref makes of the tables today.
TEST(Reference, PagesInDocsAreUpToDate) {
  const std::map<int, std::string> messages = message_table();
  for (const char *name : masm::reference_page_names) {
    const std::string path = std::string("docs/reference/") + name + ".md";
    const std::string page = masm::reference_page(name, messages);
    ASSERT_FALSE(page.empty()) << name;
    std::string was, now;
    const int line = first_different_line(read_text(MOX_SOURCE_DIR "/" + path), page, &was, &now);
    EXPECT_EQ(line, 0) << path << " is out of date at line " << line << ": \"" << was << "\" should be \"" << now
                       << "\"; run `build/moxref " << name << " -o " << path << "`";
  }
}

// The scroll-plane page names the tiling flags as the include file does,
// each with its value, so it cannot drift from the table.
TEST(Reference, PlanesPageGivesTheTilingFlagsOfTheTable) {
  std::string page = read_text(MOX_SOURCE_DIR "/docs/planes.md");
  std::replace(page.begin(), page.end(), '\n', ' ');
  for (const game_constant &f : tiling_flags) {
    const std::string entry = "`tile_" + std::string(f.name) + "` (" + std::to_string(f.value) + ")";
    EXPECT_NE(page.find(entry), std::string::npos) << "docs/planes.md lacks " << entry;
  }
}

// A text a description list may not hold in place of a description.
bool is_placeholder(const std::string &text) {
  static const std::regex placeholder(R"(^\s*$|TODO|TBD|FIXME|XXX|\?\?|^\.\.\.$)");
  return std::regex_search(text, placeholder) || text.find('\n') != std::string::npos;
}

int comma_separated_items(const std::string &list) { return int(std::count(list.begin(), list.end(), ',')) + 1; }

// Each built-in has a description, and its argument list names as many
// arguments as its count says.
TEST(Reference, EveryBuiltinIsDescribed) {
  int number = 0;
#define CHECK_BUILTIN_DOC(ident, arguments, result, errors, summary)                             \
  {                                                                                               \
    SCOPED_TRACE(#ident);                                                                         \
    EXPECT_FALSE(is_placeholder(summary));                                                        \
    const std::string args = arguments;                                                           \
    const int listed = args.empty() ? 0 : comma_separated_items(args);                            \
    EXPECT_EQ(listed, builtin_argument_counts[number]) << args;                                   \
    if (builtin_states[number] != builtin_state::none) {                                          \
      EXPECT_FALSE(is_placeholder(result));                                                       \
    }                                                                                             \
    number++;                                                                                     \
  }
  BUILTIN_DOCS(CHECK_BUILTIN_DOC)
#undef CHECK_BUILTIN_DOC
  EXPECT_EQ(number, num_builtins);
}

// Each instruction has a description, and where its counts are fixed the
// stack effect shows as many words taken and left as pops and pushes say.
TEST(Reference, EveryInstructionIsDescribed) {
  auto words = [](const std::string &side) {
    std::istringstream in(side);
    std::string word;
    int n = 0;
    while (in >> word) n++;
    return n;
  };
#define CHECK_INSTRUCTION_DOC(ident, pops, pushes, effect, summary)          \
  {                                                                         \
    SCOPED_TRACE(#ident);                                                   \
    EXPECT_FALSE(is_placeholder(summary));                                  \
    const std::string stack = effect;                                       \
    const size_t arrow = stack.find("->");                                  \
    if (stack == "--") {                                                    \
      EXPECT_EQ(pops, 0);                                                   \
      EXPECT_EQ(pushes, 0);                                                 \
    } else if (pops >= 0) {                                                 \
      ASSERT_NE(arrow, std::string::npos) << stack;                         \
      EXPECT_EQ(words(stack.substr(0, arrow)), pops) << stack;              \
      EXPECT_EQ(words(stack.substr(arrow + 2)), pushes) << stack;           \
    }                                                                       \
  }
  INSTRUCTION_DOCS(CHECK_INSTRUCTION_DOC)
#undef CHECK_INSTRUCTION_DOC
}

// The error numbers named as constants are those of the message table, and
// every error a built-in lists is one of them.
TEST(Reference, ErrorNumbersFollowTheMessageTable) {
  const std::map<int, std::string> messages = message_table();
  std::set<int> named, texted, listed;
  for (const game_constant &e : error_numbers) named.insert(e.value);
  for (const auto &[n, text] : messages)
    if (n >= 100 && !text.empty()) texted.insert(n);
  EXPECT_EQ(named, texted);
#define LIST_BUILTIN_ERRORS(ident, arguments, result, errors, summary) \
  {                                                                          \
    std::istringstream in(errors);                                           \
    for (std::string n; std::getline(in, n, ',');) listed.insert(std::stoi(n)); \
  }
  BUILTIN_DOCS(LIST_BUILTIN_ERRORS)
#undef LIST_BUILTIN_ERRORS
  for (int n : listed) EXPECT_TRUE(named.count(n)) << n;
}

// The include file assembles, and a game sees its names with their values.
TEST(Reference, IncludeFileAssembles) {
  const std::string source = masm::include_file() +
                             "process main\n"
                             "    push_const key_esc\n"
                             "    push_const error_file_not_found\n"
                             "    end_process\n";
  const masm::AsmResult r = masm::assemble(source, "game.mxs");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.symbols.at("key_esc"), 1);
  EXPECT_EQ(r.symbols.at("key_space"), 57);
  EXPECT_EQ(r.symbols.at("flag_mirror_y"), 2);
  EXPECT_EQ(r.symbols.at("signal_freeze_tree"), 103);
  EXPECT_EQ(r.symbols.at("align_centre"), 4);
  EXPECT_EQ(r.symbols.at("status_frozen"), 4);
  EXPECT_EQ(r.symbols.at("error_file_not_found"), 105);
}

// The message table source as the run-time reads it: a number sets the
// number of the next text, each text takes the next number.
TEST(Reference, MessageTextsAreNumberedAsTheRunTimeNumbersThem) {
  const std::map<int, std::string> texts =
      masm::message_texts("# a comment with \"quotes\" and 7\n5 \"first\"\n\"two\\nlines \\\"q\\\"\"\n9 \"last\"\n");
  const std::map<int, std::string> expected = {{5, "first"}, {6, "two lines \"q\""}, {9, "last"}};
  EXPECT_EQ(texts, expected);
}

}  // namespace
