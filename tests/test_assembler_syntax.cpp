// The assembler's structured forms, local labels, parameter headers and
// includes; the source map it writes, the disassembler's use of it, the
// run-time's error location line, and moxasm's self-contained file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/source_map.h"
#include "tests/harness.h"
#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

namespace {

// Assembles under the name "t.mxs", so every expected message in this file starts with "t.mxs:". A
// failed assembly is recorded but the result is still returned, so the caller's own comparisons
// run and report as well.
masm::AsmResult assembled(const std::string &src, const masm::AsmOptions &options = {}) {
  masm::AsmResult r = masm::assemble(src, "t.mxs", options);
  EXPECT_TRUE(r.ok) << r.error << "\n" << src;
  return r;
}

// Each form against the jumps and instructions written out by hand: the
// images must be the same, byte for byte.
TEST(AssemblerSyntax, FormsAndHeadersGiveTheImageOfTheWrittenOutCode) {
  // Each case pairs a source using the structured forms or a parameter header with the same
  // program written out using plain jumps, labels and param_ instructions. The labels e, done, t,
  // b are ordinary names here, so the two images match only if the forms expand to exactly these
  // jumps.
  struct Case {
    const char *what, *with_forms, *written_out;
  } cases[] = {
      {"if end", "process main\n push_global c\n if\n push_const 1\n drop\n end\n frame\n.global c\n",
       "process main\n push_global c\n jump_false e\n push_const 1\n drop\ne: frame\n.global c\n"},
      {"if else end",
       "process main\n push_global c\n if\n push_const 1\n else\n push_const 2\n end\n drop\n frame\n.global c\n",
       "process main\n push_global c\n jump_false e\n push_const 1\n jump done\ne: push_const 2\ndone: drop\n frame\n"
       ".global c\n"},
      {"while do end with break and continue",
       "process main\n while\n push_global c\n push_const 9\n cmp_lt\n do\n push_const c\n post_inc\n push_const 4\n"
       " cmp_eq\n if\n break\n end\n continue\n end\n frame\n.global c\n",
       "process main\n push_global c\n push_const 9\n cmp_lt\n jump_false done\nb: push_const c\n post_inc\n"
       " push_const 4\n cmp_eq\n jump_false e\n jump done\ne: jump t\nt: push_global c\n push_const 9\n cmp_ge\n"
       " jump_false b\ndone: frame\n.global c\n"},
      {"a while whose condition does not end in a comparison jumps back to it",
       "process main\n while\n push_global c\n do\n continue\n end\n frame\n.global c\n",
       "process main\nt: push_global c\n jump_false done\n jump t\n jump t\ndone: frame\n.global c\n"},
      {"a while with a label inside its condition jumps back to it",
       "process main\n while\n push_global c\n@m: push_const 9\n cmp_lt\n do\n jump @m\n end\n frame\n.global c\n",
       "process main\nt: push_global c\nm: push_const 9\n cmp_lt\n jump_false done\n jump m\n jump t\ndone: frame\n"
       ".global c\n"},
      {"a while whose condition names its own address jumps back to it",
       "process main\n while\n push_const $\n push_const 9\n cmp_lt\n do\n end\n frame\n",
       "process main\nt: push_const t\n push_const 9\n cmp_lt\n jump_false done\n jump t\ndone: frame\n"},
      {"nested loops: break leaves the inner one",
       "process main\n loop\n frame\n loop\n break\n end\n end\n",
       "process main\na: frame\nb: jump c\n jump b\nc: jump a\n"},
      {"local labels in two blocks",
       "process main\n@again: frame\n jump @again\nprocess other\n@again: frame\n jump @again\n",
       "process main\na: frame\n jump a\nprocess other\nb: frame\n jump b\n"},
      {"parameters: record word, public and private local, global, a new name",
       ".global g\n.local energy\n.private p\nprocess main(x, energy, p, g, speed)\n frame\n",
       ".global g\n.local energy\n.private p\n.private speed\nprocess main\n param_count 5\n param_to_local x\n"
       " param_to_local energy\n param_to_local p\n push_const g\n param_to_addr\n param_to_local speed\n frame\n"},
      {"predefined global as a parameter", "process main(fps)\n frame\n",
       "process main\n param_count 1\n push_const fps\n param_to_addr\n frame\n"},
      {"no parameters, a typed function, a new name shared by two blocks",
       "process main()\n frame\nfunction f(n) 7\n return_value\nprocess p(n)\n frame\n",
       ".private n\nprocess main\n param_count 0\n frame\nfunction f 7\n param_count 1\n param_to_local n\n"
       " return_value\nprocess p\n param_count 1\n param_to_local n\n frame\n"},
      {"a header without parentheses is unchanged", "process main 4\n frame\n", "process main 4\n frame\n"},
  };
  // Both sources of a case go through the same options, so any difference in the images comes from
  // the expansion alone.
  masm::AsmOptions options;
  options.refuse_faults = false;  // the expansions are compared; whether the blocks end is not the point here
  for (const Case &c : cases) {
    // Assembly failure is reported by assembled itself; the image comparison still runs on
    // whatever came back.
    masm::AsmResult with_forms = assembled(c.with_forms, options), written_out = assembled(c.written_out, options);
    EXPECT_EQ(with_forms.image, written_out.image) << c.what;
  }
}

// Each case must fail, and the message must name the file and the line of the offending form: the
// opener for an unclosed form, the stray word for end, else, do, break or continue.
TEST(AssemblerSyntax, UnbalancedFormsAndBadHeadersAreErrorsAtTheirLine) {
  struct Case {
    // The expected error is compared whole, including the file name and line prefix.
    const char *src, *error;
  } cases[] = {
      {"process main\n if\n frame\n", "t.mxs:2: 'if' is not closed with 'end' before the end of the source"},
      {"process main\n loop\n if\n end\nprocess b\n", "t.mxs:2: 'loop' is not closed with 'end' before the next block"},
      {"process main\n frame\n end\n", "t.mxs:3: 'end' without an open form"},
      {"process main\n else\n", "t.mxs:2: 'else' without an open form"},
      {"process main\n if\n else\n else\n end\n", "t.mxs:4: 'else' without 'if'"},
      {"process main\n while\n push_const 1\n end\n", "t.mxs:2: 'while' without 'do'"},
      {"process main\n loop\n do\n end\n", "t.mxs:3: 'do' without 'while'"},
      {"process main\n while\n do\n do\n end\n", "t.mxs:4: 'do' without 'while'"},
      {"process main\n break\n", "t.mxs:2: 'break' outside 'while' or 'loop'"},
      {"process main\n if\n continue\n end\n", "t.mxs:3: 'continue' outside 'while' or 'loop'"},
      {"process main\n if 1\n end\n", "t.mxs:2: 'if' stands alone on its line"},
      {"process main\n    loop\n        if\n            frame\n    end\n",
       "t.mxs:3: 'if' is not closed with 'end' (the 'end' of line 5 lines up with the 'loop' of line 2)"},
      {" loop\n", "t.mxs:1: 'loop' outside a process or function block"},
      {" jump @x\n", "t.mxs:1: local label '@x' outside a process or function block"},
      {"process a\n@x: frame\nprocess b\n jump @x\n", "t.mxs:4: unknown local label '@x' in block b"},
      {"process a\n@x: frame\n@x: frame\n", "t.mxs:3: duplicate label 'a@x'"},
      {"process p(a, a)\n", "t.mxs:1: parameter 'a' given twice"},
      {"process p(a\n", "t.mxs:1: missing ')' after the parameters"},
      {"process p(a b)\n", "t.mxs:1: expected ',' between parameters"},
      {"process p(1)\n", "t.mxs:1: expected a parameter name"},
      {".equ k = 1\nprocess p(k)\n", "t.mxs:2: parameter 'k' is not a variable"},
      {"process q\nprocess p(q)\n", "t.mxs:2: parameter 'q' is not a variable"},
  };
  // Calls assemble directly rather than assembled, because these sources are meant to fail and
  // assembled would flag that failure.
  for (const Case &c : cases) {
    masm::AsmResult r = masm::assemble(c.src, "t.mxs");
    EXPECT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error, c.error) << c.src;
  }
}

// The include search tries the including file's own directory first, then each include directory
// in the order listed.
TEST(AssemblerSyntax, IncludeLooksBesideTheFileThenInTheDirectories) {
  // The temporary directory holds three sibling folders, and only src holds the main source.
  harness::TempDir dir;
  mkdir(dir.file("src").c_str(), 0755);
  mkdir(dir.file("lib").c_str(), 0755);
  mkdir(dir.file("other").c_str(), 0755);
  // Writes a text file into the temporary directory under a relative path.
  auto put = [&](const std::string &name, const std::string &text) {
    dir.write(name, std::vector<uint8_t>(text.begin(), text.end()));
  };
  // consts.inc beside the source wins over the one in lib; keys.inc is only in lib.
  put("src/consts.inc", ".equ ten = 10\n.include \"keys.inc\"\n");
  put("lib/consts.inc", ".equ ten = 11\n");
  put("lib/keys.inc", ".equ key_a = 30\n");
  // The unknown symbol on this file's second line checks that errors in an included file carry
  // that file's path and line, not the includer's.
  put("other/broken.inc", ".equ fine = 1\n  push_const nowhere\n");
  // A file that includes itself must be refused rather than read again and again.
  put("src/loop.inc", ".include \"loop.inc\"\n");
  masm::AsmOptions options;
  // other comes before lib, so broken.inc is found in other, and keys.inc, which other lacks, is
  // found in lib.
  options.include_dirs = {dir.file("other"), dir.file("lib")};
  const std::string main = dir.file("src/game.mxs");

  // The main source never names lib, but keys.inc comes in through src/consts.inc; k = 10 + 30
  // only if both lookups resolve to the expected files.
  masm::AsmResult r = masm::assemble(".include \"consts.inc\"\n.global k = ten + key_a\n", main, options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.symbols.at("ten"), 10);
  EXPECT_EQ(r.symbols.at("key_a"), 30);
  // Included files are numbered from 1 in the order they are first read, the main source being
  // file 0, so consts.inc is 1 and keys.inc, read from inside it, is 2.
  EXPECT_NE(r.source_map.find("file 1 " + dir.file("src/consts.inc") + "\n"), std::string::npos);
  EXPECT_NE(r.source_map.find("file 2 " + dir.file("lib/keys.inc") + "\n"), std::string::npos);

  struct Case {
    std::string src, error;
  } cases[] = {
      {"\n.include \"absent.inc\"\n", main + ":2: cannot find the include file 'absent.inc'"},
      {".include \"broken.inc\"\nprocess main\n", dir.file("other/broken.inc") + ":2: unknown symbol 'nowhere'"},
      {".include \"loop.inc\"\n", dir.file("src/loop.inc") + ":1: 'loop.inc' includes itself"},
      {".include keys.inc\n", main + ":1: .include takes one file name in quotes"},
  };
  // Each message must be exact, including which path is reported: main for the missing and badly
  // written include, the included file for errors found inside it.
  for (const Case &c : cases) EXPECT_EQ(masm::assemble(c.src, main, options).error, c.error) << c.src;
}

// The traps the assembler warns about, and code that must not warn.
TEST(AssemblerSyntax, WarningsForUncountedParametersStrayValuesAndUnknownBuiltins) {
  // Shared tail of the uncounted-parameter warning; each case prefixes it with the instruction
  // that triggered it.
  const std::string uncounted = "' with no param_count before it in block main: the parameters are not counted and every "
                                "process reads the same values";
  // warnings holds every warning expected for the case, in order; an empty list means the source
  // must assemble without any.
  struct Case {
    const char *what, *src;
    std::vector<std::string> warnings;
  } cases[] = {
      {"parameters without param_count, once a block", "process main\n param_to_local x\n param_to_local y\n frame\n end_process\n",
       {"t.mxs:2: warning: 'param_to_local" + uncounted}},
      {"param_to_addr too", "process main\n push_const fps\n param_to_addr\n frame\n end_process\n",
       {"t.mxs:3: warning: 'param_to_addr" + uncounted}},
      {"counted by hand", "process main\n param_count 1\n param_to_local x\n frame\n end_process\n", {}},
      {"counted by the header", "process main(x)\n frame\n end_process\n", {}},
      {"a value before frame", "process main\n push_const 1\n frame\n end_process\n",
       {"t.mxs:3: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"the value of a call not dropped", "process main\n push_const 3\n call_process ship\n frame\n end_process\nprocess ship(a)\n frame\n end_process\n",
       {"t.mxs:4: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"the value of a call dropped", "process main\n push_const 3\n call_process ship\n drop\n frame\n end_process\nprocess ship(a)\n frame\n end_process\n",
       {}},
      {"a built-in's result", "process main\n push_const 1\n call_builtin key\n frame\n end_process\n",
       {"t.mxs:4: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"a built-in's result dropped", "process main\n push_const 1\n call_builtin_drop key\n frame\n end_process\n", {}},
      {"frame_percent takes its percentage", "process main\n push_const 100\n frame_percent\n end_process\n", {}},
      {"a value before frame_percent", "process main\n push_const2 7, 100\n frame_percent\n end_process\n",
       {"t.mxs:3: warning: 1 value left on the stack before 'frame_percent', which drops it"}},
      {"a value left by an if body", "process main\n push_const 1\n if\n push_const 2\n end\n frame\n end_process\n",
       {"t.mxs:6: warning: paths with different stacks meet here: 0 values coming from line 3, 1 value from line 4"}},
      {"once a turn of a loop", "process main\n loop\n push_const 1\n frame\n end\n",
       {"t.mxs:4: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"followed through a jump", "process main\n push_const 1\n jump l\n push_const 2\nl: frame\n end_process\n",
       {"t.mxs:5: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"nor after a call of a block without declared parameters",
       "process main\n call_process ship\n frame\n end_process\nprocess ship\n frame\n end_process\n", {}},
      {"a built-in number outside the table", "process main\n call_builtin 200\n call_builtin_drop -1\n frame\n end_process\n",
       {"t.mxs:2: warning: 'call_builtin 200': no built-in has this number (they are 0 to 165)",
        "t.mxs:3: warning: 'call_builtin_drop -1': no built-in has this number (they are 0 to 165)"}},
  };
  // assembled also checks that every case assembles; warnings are reported in r.warnings and never
  // make r.ok false.
  for (const Case &c : cases) {
    masm::AsmResult r = assembled(c.src);
    EXPECT_EQ(r.warnings, c.warnings) << c.what;
  }
}

// The stack followed through every path of a block: where paths meet,
// around loops, past exit, and values a block leaves when it ends.
TEST(AssemblerChecks, StackDepthsAreFollowedThroughEveryPath) {
  // These sources all assemble; each case checks only the warnings from following the stack depth
  // through branches, loops and calls.
  struct Case {
    const char *what, *src;
    std::vector<std::string> warnings;
  } cases[] = {
      {"else leaves more than if",
       "process main\n push_global c\n if\n push_const 1\n else\n push_const2 1, 2\n end\n drop\n frame\n"
       " end_process\n.global c\n",
       {"t.mxs:8: warning: paths with different stacks meet here: 1 value coming from line 5, 2 values from line 6"}},
      {"a loop that grows the stack every turn", "process main\n loop\n push_const 1\n end\n",
       {"t.mxs:3: warning: paths with different stacks meet here: 0 values coming from line 1, 1 value from line 4"}},
      {"a while whose condition is balanced and body is not",
       "process main\n while\n push_global c\n do\n push_const 1\n frame\n end\n end_process\n.global c\n",
       {"t.mxs:6: warning: 1 value left on the stack before 'frame', which drops it"}},
      {"more values taken than the stack holds", "process main\n push_const 1\n add\n drop\n drop\n drop\n end_process\n",
       {"t.mxs:3: warning: 'add' takes 2 values from the stack, which holds 1 here"}},
      {"exit does not return, even inside an if",
       "process main\n push_global c\n if\n push_const2 0, 0\n call_builtin exit\n end\n frame\n end_process\n"
       ".global c\n",
       {}},
      {"a value left at end_process", "process main\n push_const 1\n call_builtin key\n end_process\n",
       {"t.mxs:4: warning: 1 value left on the stack at 'end_process'"}},
      {"a value below the one returned",
       "process main\n call_process f\n drop\n end_process\nfunction f()\n push_const2 1, 2\n return_value\n",
       {"t.mxs:7: warning: 1 value left on the stack below the value of 'return_value'"}},
      {"a value pushed before a call and used after it",
       ".strvar m[9]\nprocess main\n push_const m\n push_const 5\n call_process f\n call_builtin itoa\n string_append\n"
       " drop\n end_process\nfunction f(n)\n push_local n\n return_value\n",
       {}},
      {"both ends of a clone, a case and a loop with break",
       "process main\n clone c\n push_const 1\n drop\nc: push_const2 2, 2\n case_eq skip\n drop\n loop\n frame\n"
       " break\n end\n end_process\nskip: drop\n end_process\n",
       {}},
      {"a plug-in call stops the following until the next frame",
       "process main\n call_plugin 3\n drop\n frame\n push_const 1\n frame\n end_process\n",
       {"t.mxs:6: warning: 1 value left on the stack before 'frame', which drops it"}},
  };
  // Every case must still assemble, since the stack checks report as warnings here, not errors.
  for (const Case &c : cases) {
    masm::AsmResult r = assembled(c.src);
    EXPECT_EQ(r.warnings, c.warnings) << c.what;
  }
}

// What the code cannot mean: a built-in or a block with declared parameters
// given another number of values, and a block that runs on past its end.
TEST(AssemblerChecks, WrongArgumentCountsAndBlocksRunningPastTheirEndAreErrors) {
  // Shared tail of the run-past-the-end error; the expected messages prefix it with the line of
  // the last reachable instruction and the block name.
  const std::string past = " can run past its last instruction here (end it with end_process, return_value, a jump or "
                           "a loop)";
  // ship declares three parameters and loops forever, so it never runs past its end, and only the
  // argument count in main can fail.
  const char *ship = "process ship(a, b, c)\n loop\n frame\n end\n";
  // std::string fields let the cases be built by concatenating ship and past onto the sources.
  struct Case {
    std::string src, error;
  } cases[] = {
      {"process main\n push_const \"a.wav\"\n call_builtin_drop load_pcm\n end_process\n",
       "t.mxs:3: 'load_pcm/wav' takes 2 arguments, got 1"},
      {"process main\n push_const4 0, 0, 0, 0\n call_builtin_drop write\n end_process\n",
       "t.mxs:3: 'write' takes 5 arguments, got 4"},
      {"process main\n push_const2 1, 0\n call_builtin key\n drop\n frame\n end_process\n",
       "t.mxs:3: 'key' takes 1 argument, got 2"},
      {std::string("process main\n push_const4 1, 2, 3, 4\n call_process ship\n drop\n loop\n frame\n end\n") + ship,
       "t.mxs:3: 'ship' takes 3 arguments, got 4"},
      {std::string("process main\n push_const2 1, 2\n call_process ship\n drop\n end_process\n") + ship,
       "t.mxs:3: 'ship' takes 3 arguments, got 2"},
      {std::string("process main\n push_const 9\n push_const3 1, 2, 3\n call_process ship\n end_process\n") + ship,
       "t.mxs:4: 'ship' takes 3 arguments, got 4"},
      {"process main\n frame\n", "t.mxs:2: block main" + past},
      {"process main\n frame\nprocess other\n end_process\n", "t.mxs:2: block main" + past},
      {"process main\n push_global c\n if\n end_process\n end\n.global c\n", "t.mxs:3: block main" + past},
      {"process main\n frame\n.string \"data\"\n", "t.mxs:2: block main" + past},
  };
  // Each case must fail to assemble, with the exact message; the argument counts and fall-through
  // checks are errors here, not warnings.
  for (const Case &c : cases) {
    masm::AsmResult r = masm::assemble(c.src, "t.mxs");
    EXPECT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error, c.error) << c.src;
  }
}

// Both blocks define a local label @again, so names in the map and the listing have to keep the
// two apart; main passes 3 to ship's one parameter and drops the result.
const char *const named_game = R"(.global score = 0
.strvar title[8] = "ships"
.local energy = 5
process main()
    push_const 3
    call_process ship
    drop
@again:
    push_const score
    post_inc
    drop
    frame
    jump @again
process ship(speed)
@again:
    push_local speed
    push_const title
    drop
    drop
    frame
    jump @again
)";

// The map is parsed back from the assembler's own text and checked for the two blocks, instruction
// lines and named symbols.
TEST(SourceMap, AddressesToLinesBlocksAndTheNamesByKind) {
  masm::AsmResult r = assembled(named_game);
  source_map map;
  // The map text is parsed from its data pointer and byte length, not as a null-terminated string.
  ASSERT_TRUE(parse_source_map(r.source_map.data(), r.source_map.size(), map));
  ASSERT_EQ(map.files, std::vector<std::string>{"t.mxs"});
  // Block addresses are compared with the assembler's symbol table, not with fixed numbers.
  const int ship = r.symbols.at("ship");
  ASSERT_EQ(map.blocks.size(), 2u);
  EXPECT_EQ(map.blocks[1].address, ship);
  EXPECT_EQ(map.blocks[1].name, "ship");
  // Type 2 here matches the "process ship 2" header that the disassembler later writes for this
  // block.
  EXPECT_EQ(map.blocks[1].type, 2);
  // The line of an instruction from any of its words; blocks from their entry.
  const int push_local_at = r.symbols.at("ship@again");
  for (int a : {push_local_at, push_local_at + 1}) {
    ASSERT_NE(source_line_at(map, a), nullptr);
    EXPECT_EQ(source_line_at(map, a)->line, 16);
    EXPECT_EQ(source_block_at(map, a)->name, "ship");
  }
  EXPECT_EQ(source_line_at(map, ship + 2)->line, 14);  // param_count of the header
  EXPECT_EQ(source_block_of_type(map, 2)->address, ship);
  // An address below every block must give no block rather than the nearest one after it.
  EXPECT_EQ(source_block_at(map, 100), nullptr);
  // The label entry's address comes from the symbol table; the expected text is one whole line of
  // the map.
  const std::string local_label = "label " + std::to_string(r.symbols.at("main@again")) + " main@again\n";
  for (const std::string &line : {std::string("global 1597 score\n"), std::string("local 39 energy\n"),
                                  std::string("private 40 speed\n"), local_label})
    EXPECT_NE(r.source_map.find(line), std::string::npos) << line;
}

// A while expansion repeats its condition after the body; the repeated words must point back to
// the condition's own source lines, not to the end that produced them.
TEST(SourceMap, AWhileConditionRepeatedAfterTheBodyKeepsItsLines) {
  masm::AsmResult r = assembled(
      "process main\n while\n  push_global c\n  push_const 9\n  cmp_lt\n do\n  frame\n end\n end_process\n.global c\n");
  source_map map;
  ASSERT_TRUE(parse_source_map(r.source_map.data(), r.source_map.size(), map));
  // The body's frame, then the condition again: push_global (2 words),
  // push_const (2), the comparison and the jump back.
  const int frame_at = r.symbols.at("main") + 2 + 2 + 2 + 1 + 2;
  EXPECT_EQ(source_line_at(map, frame_at)->line, 7);
  const int lines[] = {3, 3, 4, 4, 5, 5, 5};
  for (int k = 0; k < 7; k++) EXPECT_EQ(source_line_at(map, frame_at + 1 + k)->line, lines[k]) << "word " << k;
  EXPECT_EQ(source_line_at(map, frame_at + 8)->line, 9);  // end_process
}

TEST(SourceMap, MalformedLinesAreSkipped) {
  // The signature line ends in \r\n, so a carriage return before the newline must be accepted
  // there.
  std::string good = "mox source map 1\r\nfile 0 a.mxs\nline 1600 0 3\nblock 1597 1 process main\nglobal 1700 g\n";
  source_map map;
  ASSERT_TRUE(parse_source_map(good.data(), good.size(), map));
  EXPECT_EQ(map.lines.size(), 1u);
  EXPECT_EQ(map.blocks.size(), 1u);
  EXPECT_EQ(map.symbols.size(), 1u);
  // Each entry is appended alone to the good map; a bad line must be dropped without making the
  // whole parse fail.
  const char *skipped[] = {
      "file 5 b.mxs",                  // files are numbered in order
      "line 1601 1 4",                 // a file the map does not name
      "line 1601 0 -4",                // a negative line
      "line 99999999999 0 4",          // beyond a word
      "line 1601 0",                   // a field missing
      "line 1601 0 4 5",               // one too many
      "block 1610 2 thread t",         // neither process nor function
      "block 1610 2 process ",         // no name
      "global 1700 g\x01",             // a control character
      "label x1 name",                 // not a number
      "whatever 1 2 3",
  };
  // The same map object is reused for every parse, so each parse must replace earlier contents,
  // not add to them.
  for (const char *line : skipped) {
    std::string text = good + line + "\n";
    ASSERT_TRUE(parse_source_map(text.data(), text.size(), map)) << line;
    // 1 file + 1 line + 1 block + 1 symbol from the good text; any accepted bad line would make it
    // 5.
    EXPECT_EQ(map.files.size() + map.lines.size() + map.blocks.size() + map.symbols.size(), 4u) << line;
  }
  // A name of 300 characters is rejected like the other bad lines, leaving only the one global.
  std::string long_name = good + "global 1 " + std::string(300, 'n') + "\n";
  ASSERT_TRUE(parse_source_map(long_name.data(), long_name.size(), map));
  EXPECT_EQ(map.symbols.size(), 1u);
  // Without the signature line the text is not a map at all, and the parse fails.
  std::string no_signature = "file 0 a.mxs\n";
  EXPECT_FALSE(parse_source_map(no_signature.data(), no_signature.size(), map));
  // A failed parse still leaves the map empty, not holding the previous parse's entries.
  EXPECT_TRUE(map.files.empty());
  // Only an extension on the file name is replaced; the dot in the directory name "dir.d" is left
  // alone.
  EXPECT_EQ(source_map_path("dir.d/game.img"), "dir.d/game.srcmap");
  EXPECT_EQ(source_map_path("dir.d/game"), "dir.d/game.srcmap");
}

// The listing uses the map's names for blocks, labels and variables, and assembling it again must
// give the original image.
TEST(Disassembler, ListingWithTheAuthorsNamesAssemblesIntoTheSameImage) {
  masm::AsmResult r = assembled(named_game);
  source_map map;
  ASSERT_TRUE(parse_source_map(r.source_map.data(), r.source_map.size(), map));
  std::string listing, error;
  // The map is passed by pointer; the listing is written into listing, and any failure text into
  // error.
  ASSERT_TRUE(masm::disassemble(r.image, listing, error, &map)) << error;
  // Each piece must appear somewhere in the listing: the entry point by name, ship's header, the
  // local label, variables by name and the local given as an .equ.
  for (const char *text : {".header entry_ip = main\n", "process ship 2", "call_process ship", "@again:\n",
                           "jump @again", "push_const score", "push_const title", "param_to_local speed",
                           "push_local speed", ".equ energy = 39\n", "score:\n"})
    EXPECT_NE(listing.find(text), std::string::npos) << text << "\n" << listing;
  // " L1" would be a generated label name, so its absence shows that the map's own names replaced
  // every generated one.
  EXPECT_EQ(listing.find(" L1"), std::string::npos) << listing;
  // A different file name is used, so the image comparison does not depend on the source name.
  masm::AsmResult again = masm::assemble(listing, "listing.mxs");
  ASSERT_TRUE(again.ok) << again.error << "\n" << listing;
  EXPECT_EQ(again.image, r.image);

  // A map that lies (names on data, a jump into another block's local
  // label, names the listing cannot use) still gives a listing of the same image.
  std::string lying = r.source_map + "label 1598 exit\nlabel 1599 L1600\nlabel " +
                      std::to_string(r.symbols.at("ship@again")) + " main@again\nglobal 1602 x\n";
  // Parsing into the same map object replaces the earlier contents with the real map plus the
  // false entries.
  ASSERT_TRUE(parse_source_map(lying.data(), lying.size(), map));
  ASSERT_TRUE(masm::disassemble(r.image, listing, error, &map)) << error;
  // The listing must still reassemble to the same bytes, however the disassembler treats names it
  // cannot use.
  again = masm::assemble(listing, "listing.mxs");
  ASSERT_TRUE(again.ok) << again.error << "\n" << listing;
  EXPECT_EQ(again.image, r.image);
}

// The run-time's error line, then with a map beside the image one line
// naming the process, its block and the source line, under both dispatch
// builds; a file not found adds the file and the places looked to that line.
// A memory fault is found where the hardware stops the instruction; the goto
// build names the first line of a fused sequence (goto_line).
TEST(ErrorLocation, OneLineAfterTheErrorWhenTheMapIsBesideTheImage) {
  // line is the source line expected from the switch build and also from the goto build when
  // goto_line is 0; file is the lookup text, empty when none is expected.
  struct Case {
    const char *what, *code, *error;
    int line, goto_line = 0;
    std::string file = "";  // what a failed lookup adds
  } cases[] = {
      {"a game error in a built-in", " push_const \"missing.fpg\"\n call_builtin_drop load_fpg\n",
       "Error 105 (load_fpg) File not found.\n\n", 10, 0,
       "file \"missing.fpg\" not found; looked for missing.fpg, fpg/missing.fpg, FPG/MISSING.FPG, MISSING.FPG and "
       "in the archive data.mox"},
      {"invalid memory access", " push_const 1\n push_global 0x7fffffff\n", "Error: Invalid memory access!\n", 10, 9},
      {"a store far past the image", " push_const 3\n push_const2 0x10000000, 1\n assign_drop\n",
       "Error: Invalid memory access!\n", 11},
      {"a fused statement", " push_const 0\n push_const 0x10000000\n push_const 5\n add_assign\n drop\n",
       "Error: Invalid memory access!\n", 12, 10},
      {"a load in a loop that walks off the image",
       "again:\n push_local_addr speed\n push_const 0x2000\n add_assign\n drop\n push_local speed\n load\n drop\n"
       " jump again\n",
       "Error: Invalid memory access!\n", 15},
      {"invalid jump", " push_const 1\n jump 0x7ffffff0\n", "Error: Invalid jump!\n", 10},
  };
  for (const Case &c : cases) {
    std::string src = std::string("process main()\n push_const 4\n call_process ship\n loop\n frame\n end\n") +
                      "process ship(speed)\n frame\n" + c.code + " frame\n end_process\n";
    // The source is named game.mxs, which the error line must repeat.
    masm::AsmResult a = masm::assemble(src, "game.mxs");
    ASSERT_TRUE(a.ok) << a.error;
    harness::TempDir dir;
    // Only the image is written at first, so this run has no map to consult.
    dir.write("game.img", a.image);
    // MOX_QUIET is set for every run, and the run's directory is the temporary one, where game.img
    // was written.
    harness::Run plain = harness::run_program({MOX_BINARY, "game.img"}, {{"MOX_QUIET", "1"}}, dir.path);
    // Every case expects exit status 26, with and without a map.
    EXPECT_EQ(plain.status, 26) << c.what;
    // Without a map the output is only the error text, plus the lookup detail on its own line
    // indented by two spaces when a file was not found.
    EXPECT_EQ(plain.out, c.error + (c.file.empty() ? "" : "  " + c.file + "\n")) << c.what;

    // The map is written under the name source_map_path gives for game.img, so the run-time finds
    // it beside the image.
    dir.write("game.srcmap", std::vector<uint8_t>(a.source_map.begin(), a.source_map.end()));
    // Each case runs under both values of MOX_SWITCH; "0" is the run that uses goto_line when a
    // case sets one.
    for (const char *dispatch : {"0", "1"}) {
      const int line = *dispatch == '0' && c.goto_line ? c.goto_line : c.line;
      harness::Run located =
          harness::run_program({MOX_BINARY, "game.img"}, {{"MOX_QUIET", "1"}, {"MOX_SWITCH", dispatch}}, dir.path);
      EXPECT_EQ(located.status, 26) << c.what;
      std::smatch m;
      // rfind with a start position of 0 only matches at the beginning, so this checks that the
      // output starts with the error text.
      ASSERT_TRUE(located.out.rfind(c.error, 0) == 0) << located.out;
      std::string rest = located.out.substr(strlen(c.error));
      // With a map, the lookup detail is appended after "; " at the end of the location line
      // instead of on a line of its own.
      if (!c.file.empty()) {
        const std::string tail = "; " + c.file + "\n";
        ASSERT_GT(rest.size(), tail.size()) << rest;
        EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail) << c.what;
        // The newline is put back after the tail is removed, so the location line can be matched
        // with the same pattern as in the other cases.
        rest = rest.substr(0, rest.size() - tail.size()) + "\n";
      }
#ifndef NDEBUG
      // Unoptimised, the interpreter keeps pc in memory, not in a register
      // the fault handler sees: a memory fault names only the process.
      if (c.error == std::string("Error: Invalid memory access!\n") &&
          std::regex_match(rest, m, std::regex("  in process ship \\(id ([0-9]+)\\)\n")))
        continue;
#endif
      // The process id may be any number; the block name, the file name and the line must be
      // exact.
      EXPECT_TRUE(std::regex_match(rest, m, std::regex("  in process ship \\(id ([0-9]+)\\), block ship, game\\.mxs:" +
                                                       std::to_string(line) + "\n")))
          << c.what << ", MOX_SWITCH=" << dispatch << ": " << rest;
    }
  }
}

// The shipped include file is found beside moxasm's build folder.
TEST(Moxasm, SelfContainedGameIsAnExecutableFileWithItsMapBeside) {
  // The source includes mox.inc without naming a directory, so moxasm must find it without an
  // include directory being given.
  harness::TempDir dir;
  std::string src = ".include \"mox.inc\"\nprocess main()\n push_const \"self-contained\"\n push_const key_3\n"
                    " call_builtin exit\n";
  dir.write("game.mxs", std::vector<uint8_t>(src.begin(), src.end()));
  // moxasm is given the run-time binary to build into the output, and game is written next to
  // game.mxs in the temporary directory.
  harness::Run made = harness::run_program({std::string(MOX_BUILD_DIR) + "/moxasm", "game.mxs", "-o", "game",
                                            "--self-contained", MOX_BINARY},
                                           {}, dir.path);
  ASSERT_EQ(made.status, 0) << made.raw;
  // umask can only be read by setting it, so it is set to 0 and then at once restored to the value
  // it returned.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("game").c_str(), &st), 0);
  // The output file must be executable: with a umask of 022, 0755 & ~022 gives 0755.
  EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
  // The map must be written beside the output file as game.srcmap.
  EXPECT_EQ(stat(dir.file("game.srcmap").c_str(), &st), 0);
  // The file runs on its own, without the image being passed on the command line.
  harness::Run run = harness::run_program({dir.file("game")}, {}, dir.path);
  EXPECT_EQ(run.status, 4);  // the scan code of the 3 key
  // The string pushed before key_3 is expected as the output, with a newline after it.
  EXPECT_EQ(run.out, "self-contained\n");
}

}  // namespace
