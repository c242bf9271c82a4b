#include "tools/lib/assembler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>

#include "core/builtin_table.h"
#include "core/core.h"
#include "core/layout.h"
#include "core/little_endian.h"
#include "core/opcodes.h"
#include "tools/lib/builtin_docs.h"
#include "tools/lib/instruction_docs.h"

namespace masm {

namespace {

// ---------------------------------------------------------------- tokens

struct Tok {
  enum Kind { Ident, Num, Str, Punct, Directive } kind;
  std::string text;  // identifier, directive name, string contents or the punctuation character
  int64_t num = 0;
};
using Toks = std::vector<Tok>;

struct AsmFail {
  int line;
  std::string msg;
};

[[noreturn]] void fail(int line, const std::string &msg) { throw AsmFail{line, msg}; }

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/';
}

// The character after a backslash at s[i]; advances i past the escape.
int read_escape(const std::string &s, size_t &i, int line) {
  if (i >= s.size()) fail(line, "unfinished escape");
  char c = s[i++];
  switch (c) {
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case '0': return 0;
    case 'x': {
      int v = 0, digits = 0;
      while (digits < 2 && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
        char h = char(std::tolower(static_cast<unsigned char>(s[i++])));
        v = v * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        digits++;
      }
      if (!digits) fail(line, "\\x needs hexadecimal digits");
      return v;
    }
    default: return static_cast<unsigned char>(c);
  }
}

int64_t read_number(const std::string &s, size_t &i, int line) {
  int base = 10;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'b' || s[i + 1] == 'B')) base = 2, i += 2;
  int64_t v = 0;
  int digits = 0;
  while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) {
    char c = char(std::tolower(static_cast<unsigned char>(s[i])));
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
    if (d >= base || (c > '9' && c < 'a')) fail(line, "bad number");
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) fail(line, "number out of range");
    digits++;
    i++;
  }
  if (!digits) fail(line, "bad number");
  return v;
}

Toks lex(const std::string &s, int line) {
  Toks out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ';') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (c == '"') {
      std::string text;
      i++;
      while (true) {
        if (i >= s.size()) fail(line, "unterminated string");
        char d = s[i++];
        if (d == '"') break;
        text += d == '\\' ? char(read_escape(s, i, line)) : d;
      }
      out.push_back({Tok::Str, text});
    } else if (c == '\'') {
      i++;
      if (i >= s.size()) fail(line, "unterminated character literal");
      int v = s[i] == '\\' ? (i++, read_escape(s, i, line)) : static_cast<unsigned char>(s[i++]);
      if (i >= s.size() || s[i] != '\'') fail(line, "unterminated character literal");
      i++;
      out.push_back({Tok::Num, "", v});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      int64_t v = read_number(s, i, line);
      out.push_back({Tok::Num, "", v});
    } else if (ident_start(c) || (c == '.' && i + 1 < s.size() && ident_start(s[i + 1]))) {
      size_t start = i++;
      while (i < s.size() && ident_char(s[i])) i++;
      if (c == '.') out.push_back({Tok::Directive, s.substr(start + 1, i - start - 1)});
      else out.push_back({Tok::Ident, s.substr(start, i - start)});
    } else if (c == '@' && i + 1 < s.size() && ident_start(s[i + 1])) {  // a local label
      size_t start = i++;
      while (i < s.size() && ident_char(s[i])) i++;
      out.push_back({Tok::Ident, s.substr(start, i - start)});
    } else if (c == '$') {
      out.push_back({Tok::Ident, "$"});
      i++;
    } else if (std::string(":,=[]+-*()").find(c) != std::string::npos) {
      out.push_back({Tok::Punct, std::string(1, c)});
      i++;
    } else {
      fail(line, std::string("unexpected character '") + c + "'");
    }
  }
  return out;
}

bool is_punct(const Toks &t, size_t i, char c) {
  return i < t.size() && t[i].kind == Tok::Punct && t[i].text[0] == c;
}

// Split t[from..] at the commas outside parentheses.
std::vector<Toks> split_commas(const Toks &t, size_t from, int line) {
  std::vector<Toks> out;
  if (from >= t.size()) return out;
  out.emplace_back();
  int depth = 0;
  for (size_t i = from; i < t.size(); i++) {
    if (is_punct(t, i, '(')) depth++;
    if (is_punct(t, i, ')')) depth--;
    if (depth == 0 && is_punct(t, i, ',')) {
      if (out.back().empty()) fail(line, "missing operand");
      out.emplace_back();
    } else {
      out.back().push_back(t[i]);
    }
  }
  if (out.back().empty()) fail(line, "missing operand");
  return out;
}

// Zero-terminated text packed into little-endian words, padded with zeros
// to at least min_bytes.
std::vector<int32_t> pack_string(const std::string &text, size_t min_bytes = 0) {
  std::vector<uint8_t> bytes((std::max(text.size() + 1, min_bytes) + 3) / 4 * 4, 0);
  std::copy(text.begin(), text.end(), bytes.begin());
  std::vector<int32_t> w(bytes.size() / 4);
  for (size_t i = 0; i < w.size(); i++) w[i] = int32_t(read_le32(&bytes[4 * i]));
  return w;
}

const std::map<std::string, int> &mnemonic_table() {
  static const std::map<std::string, int> m = [] {
    std::map<std::string, int> r;
    for (const OpcodeInfo &o : opcode_list) r[o.name] = o.number;
    return r;
  }();
  return m;
}

const OpcodeInfo &opcode_info(int number) { return opcode_list[number - 1]; }

// Words each instruction takes off the stack and leaves on it, by opcode
// number - 1; -1 when that depends on the operand or the process.
struct StackEffect {
  int pops, pushes;
};
constexpr StackEffect stack_effects[] = {
#define MOX_STACK_EFFECT(ident, pops, pushes, effect, summary) {pops, pushes},
    INSTRUCTION_DOCS(MOX_STACK_EFFECT)
#undef MOX_STACK_EFFECT
};

bool takes_a_parameter(int opcode) {
  return opcode == op::param_to_local || opcode == op::param_to_addr || opcode == op::param_to_byte ||
         opcode == op::param_to_str || opcode == op::param_to_short;
}

// Built-ins by full name and, for the names with a slash, by the part
// before it ("load_pcm" for "load_pcm/wav").
const std::map<std::string, int> &builtin_table() {
  static const std::map<std::string, int> m = [] {
    std::map<std::string, int> r;
    for (int i = 0; i < num_builtins; i++) {
      std::string name = fname[i];
      r[name] = i;
      size_t slash = name.find('/');
      if (slash != std::string::npos) r.emplace(name.substr(0, slash), i);
    }
    return r;
  }();
  return m;
}

const std::map<std::string, int> &predefined_table() {
  static const std::map<std::string, int> m = [] {
    std::map<std::string, int> r;
    for (const layout_name &n : global_word_names) r[n.name] = n.word;
    for (const layout_name &n : record_word_names) r[n.name] = n.word;
    return r;
  }();
  return m;
}

// ---------------------------------------------------------------- assembler

// One word of the image whose value may wait for the second pass.
struct Word {
  int32_t value = 0;
  int line = 0;
  int here = 0;   // value of $: the address of the statement's first word
  int expr = -1;  // index into Assembler::exprs, -1 for a fixed value
};

struct Assembler {
  std::map<std::string, int64_t> syms;
  std::vector<Toks> exprs;
  std::vector<Word> code;  // words from code_start on
  int loc = code_start;
  std::map<std::string, int> pool_index;  // string literal -> pool entry
  std::vector<std::string> pool;
  std::vector<int> pool_addr;
  bool pass2 = false;

  std::optional<int64_t> loader;
  std::array<std::optional<Word>, header_words> header_set;
  std::vector<Word> public_values;  // template values of the game's public locals
  struct Private {
    std::string name;
    int offset, line;
  };
  std::vector<Private> privates;
  int private_words = 0;
  struct FieldValue {
    int line, here;
    Toks field;
    Word value;
  };
  std::vector<FieldValue> template_set;
  struct Init {
    int line, here;
    Toks addr;
    std::vector<Word> values;
  };
  std::vector<Init> inits;
  int blocks = 0;
  int first_block = -1;

  // Where each statement comes from: a "line" number in this assembler is an
  // index into positions (0: no statement), so that errors, warnings and the
  // source map can name the file of an included line.
  struct Position {
    int file, line;
  };
  std::vector<std::string> files;
  std::vector<Position> positions{{0, 0}};
  std::vector<std::string> include_dirs;
  bool refuse_faults = true;
  std::vector<std::string> open_files;  // the chain of .include being read, for loops
  std::vector<std::string> warnings;

  enum class Kind { label, block, global, local, private_local, constant };
  std::map<std::string, Kind> kinds;
  std::string block_name;  // the process or function block being assembled; "" before the first

  // Open structured forms, innermost last, and the count that names their
  // hidden labels ("#7.end" cannot be written in a source).
  struct Form {
    enum Type { if_then, if_else, while_loop, endless_loop } type;
    int number, line;
    bool has_do;
    int indent;  // column of the opening word, -1 when a label comes before it
    int condition_start = 0;  // while: the condition's first word
    int condition_end = -1;   // while: the word after it, when it is repeated at the end
  };
  std::vector<Form> forms;
  int form_count = 0;
  int line_indent = 0;  // column of the first character of the line being assembled

  // For the source map: the first word of each statement that emitted code
  // or data, and the blocks.
  struct LineStart {
    int address, position;
  };
  std::vector<LineStart> line_starts;
  struct BlockStart {
    int address;
    int64_t type;
    bool is_function;
    std::string name;
  };
  std::vector<BlockStart> block_starts;

  // Every instruction in address order, for the checks that warn.
  struct Emitted {
    int address, opcode, position;
  };
  std::vector<Emitted> instructions;
  bool block_has_param_count = false, block_warned_parameters = false;

  // ---- symbols

  void define(const std::string &name, int64_t value, int line, Kind kind) {
    if (name == "$" || predefined_table().count(name)) fail(line, "'" + name + "' is a predefined name");
    const char *what = kind == Kind::label || kind == Kind::block ? "label" : "symbol";
    if (!syms.emplace(name, value).second) fail(line, std::string("duplicate ") + what + " '" + name + "'");
    kinds[name] = kind;
  }

  std::string where(int position) const {
    const Position &p = positions[size_t(position)];
    return files[size_t(p.file)] + ":" + std::to_string(p.line);
  }

  void warn(int position, const std::string &message) { warnings.push_back(where(position) + ": warning: " + message); }

  // ---- expressions

  struct Ctx {
    int line;
    int64_t here;
  };

  int64_t checked(int64_t v, int line) {
    if (v < -(int64_t(1) << 33) || v > (int64_t(1) << 33)) fail(line, "value out of range");
    return v;
  }

  int64_t atom(const Toks &t, size_t &i, const Ctx &c) {
    if (i >= t.size()) fail(c.line, "missing value");
    const Tok &k = t[i++];
    switch (k.kind) {
      case Tok::Num: return k.num;
      case Tok::Str: {
        if (!pass2) fail(c.line, "string literal not allowed here");
        return pool_addr[pool_index.at(k.text)];
      }
      case Tok::Ident: {
        if (k.text == "$") return c.here;
        auto s = syms.find(k.text);
        if (s != syms.end()) return s->second;
        auto p = predefined_table().find(k.text);
        if (p != predefined_table().end()) return p->second;
        if (size_t at = k.text.find('@'); at != std::string::npos)
          fail(c.line, "unknown local label '" + k.text.substr(at) + "' in block " + k.text.substr(0, at));
        fail(c.line, "unknown symbol '" + k.text + "'" + (pass2 ? "" : " (define it before this line)"));
      }
      case Tok::Punct:
        if (k.text == "(") {
          int64_t v = sum(t, i, c);
          if (!is_punct(t, i, ')')) fail(c.line, "missing ')'");
          i++;
          return v;
        }
        if (k.text == "-") return -atom(t, i, c);
        fail(c.line, "unexpected '" + k.text + "'");
      case Tok::Directive: fail(c.line, "unexpected '." + k.text + "'");
    }
    return 0;
  }

  int64_t product(const Toks &t, size_t &i, const Ctx &c) {
    int64_t v = atom(t, i, c);
    while (is_punct(t, i, '*')) {
      i++;
      v = checked(v * atom(t, i, c), c.line);
    }
    return v;
  }

  int64_t sum(const Toks &t, size_t &i, const Ctx &c) {
    int64_t v = product(t, i, c);
    while (is_punct(t, i, '+') || is_punct(t, i, '-')) {
      bool plus = t[i++].text == "+";
      int64_t r = product(t, i, c);
      v = checked(plus ? v + r : v - r, c.line);
    }
    return v;
  }

  // A whole token list as one value that fits a word (signed or unsigned).
  int64_t eval(const Toks &t, const Ctx &c) {
    size_t i = 0;
    int64_t v = sum(t, i, c);
    if (i != t.size()) fail(c.line, "unexpected '" + (t[i].kind == Tok::Num ? std::to_string(t[i].num) : t[i].text) + "'");
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) fail(c.line, "value out of range");
    return v;
  }

  int32_t word_value(const Word &w) {
    return w.expr < 0 ? w.value : int32_t(uint32_t(eval(exprs[w.expr], {w.line, w.here})));
  }

  // A value for the second pass; string literals in it go into the pool.
  Word later(const Toks &t, int line, int here) {
    for (const Tok &k : t)
      if (k.kind == Tok::Str && pool_index.emplace(k.text, int(pool.size())).second) pool.push_back(k.text);
    exprs.push_back(t);
    return Word{0, line, here, int(exprs.size() - 1)};
  }

  Word fixed(int64_t v, int line) { return Word{int32_t(uint32_t(v)), line, 0, -1}; }

  void emit(const Word &w) {
    code.push_back(w);
    loc++;
  }

  // ---- statements

  // NAME or NAME[count] at t[i]; returns the count (1 for a single word).
  int64_t name_and_count(const Toks &t, size_t &i, int line, std::string &name, bool &is_array) {
    if (i >= t.size() || t[i].kind != Tok::Ident) fail(line, "expected a name");
    name = t[i++].text;
    is_array = false;
    if (!is_punct(t, i, '[')) return 1;
    i++;
    size_t close = i;
    while (close < t.size() && !is_punct(t, close, ']')) close++;
    if (close == t.size()) fail(line, "missing ']'");
    int64_t n = eval(Toks(t.begin() + long(i), t.begin() + long(close)), {line, loc});
    if (n < 1 || n > 1 << 22) fail(line, "bad size " + std::to_string(n));
    i = close + 1;
    is_array = true;
    return n;
  }

  // "= v1, v2, ..." at t[i] (or nothing): the value lists, at most n of them.
  std::vector<Toks> initial_values(const Toks &t, size_t i, int line, int64_t n) {
    if (i == t.size()) return {};
    if (!is_punct(t, i, '=')) fail(line, "expected '='");
    auto v = split_commas(t, i + 1, line);
    if (v.empty()) fail(line, "missing value after '='");
    if (int64_t(v.size()) > n) fail(line, "too many initial values");
    return v;
  }

  void declare_private(const std::string &name, int64_t words, int line) {
    define(name, 0, line, Kind::private_local);
    privates.push_back({name, private_words, line});
    private_words += int(words);
  }

  void emit_op(int opcode, int line, const std::vector<Word> &operands = {}) {
    note_instruction(opcode, line);
    emit(fixed(opcode, line));
    for (const Word &w : operands) emit(w);
  }

  void note_instruction(int opcode, int line) {
    instructions.push_back({loc, opcode, line});
    if (opcode == op::begin_process) block_has_param_count = block_warned_parameters = false;
    if (opcode == op::param_count) block_has_param_count = true;
    if (takes_a_parameter(opcode) && !block_has_param_count && !block_warned_parameters) {
      block_warned_parameters = true;
      warn(line, std::string("'") + opcode_info(opcode).name + "' with no param_count before it in block " +
                     (block_name.empty() ? "(none)" : block_name) +
                     ": the parameters are not counted and every process reads the same values");
    }
  }

  Word symbol_word(const std::string &name, int line) { return later(Toks{{Tok::Ident, name}}, line, loc); }

  // The instructions that take the next parameter into the variable NAME.
  void parameter(const std::string &name, int line) {
    for (const layout_name &n : record_word_names)
      if (name == n.name) return emit_op(op::param_to_local, line, {fixed(n.word, line)});
    for (const layout_name &n : global_word_names)
      if (name == n.name) return emit_op(op::push_const, line, {fixed(n.word, line)}), emit_op(op::param_to_addr, line);
    auto k = kinds.find(name);
    if (k == kinds.end()) {
      declare_private(name, 1, line);
      k = kinds.find(name);
    }
    if (k->second == Kind::local || k->second == Kind::private_local)
      return emit_op(op::param_to_local, line, {symbol_word(name, line)});
    if (k->second == Kind::global) return emit_op(op::push_const, line, {symbol_word(name, line)}), emit_op(op::param_to_addr, line);
    fail(line, "parameter '" + name + "' is not a variable");
  }

  // "(a, b)" at t[i]: the parameter names.
  std::vector<std::string> parameter_list(const Toks &t, size_t &i, int line) {
    std::vector<std::string> names;
    i++;
    while (!is_punct(t, i, ')')) {
      if (i >= t.size()) fail(line, "missing ')' after the parameters");
      if (!names.empty()) {
        if (!is_punct(t, i, ',')) fail(line, "expected ',' between parameters");
        i++;
      }
      if (i >= t.size() || t[i].kind != Tok::Ident || t[i].text.find('@') != std::string::npos)
        fail(line, "expected a parameter name");
      for (const std::string &n : names)
        if (n == t[i].text) fail(line, "parameter '" + n + "' given twice");
      names.push_back(t[i++].text);
    }
    i++;
    return names;
  }

  void block(const Toks &t, size_t i, int line, bool is_function) {
    if (i >= t.size() || t[i].kind != Tok::Ident) fail(line, "expected a name");
    std::string name = t[i++].text;
    if (name.find('@') != std::string::npos) fail(line, "a block name cannot be a local label");
    close_forms("the next block");
    bool has_parameters = is_punct(t, i, '(');
    std::vector<std::string> names;
    if (has_parameters) names = parameter_list(t, i, line);
    int64_t type = blocks + 1;
    if (i < t.size()) type = eval(Toks(t.begin() + long(i), t.end()), {line, loc});
    define(name, loc, line, Kind::block);
    define(name + ".type", type, line, Kind::constant);
    if (first_block < 0) first_block = loc;
    blocks++;
    block_name = name;
    block_starts.push_back({loc, type, is_function, name});
    note_instruction(op::begin_process, line);
    emit(fixed(op::begin_process, line));
    emit(fixed(type, line));
    if (is_function) emit(fixed(0, line));  // the function marker at entry + 2
    if (!has_parameters) return;
    emit_op(op::param_count, line, {fixed(int64_t(names.size()), line)});
    for (const std::string &n : names) parameter(n, line);
  }

  // ---- structured forms

  static const char *form_word(Form::Type type) {
    switch (type) {
      case Form::if_then: return "if";
      case Form::if_else: return "else";
      case Form::while_loop: return "while";
      case Form::endless_loop: return "loop";
    }
    return "";
  }

  std::string hidden_label(int number, const char *part) { return "#" + std::to_string(number) + "." + part; }

  void jump_to(int opcode, int number, const char *part, int line) {
    emit_op(opcode, line, {symbol_word(hidden_label(number, part), line)});
  }

  void place(int number, const char *part, int line) { define(hidden_label(number, part), loc, line, Kind::label); }

  // A form still open where it must be closed.
  void close_forms(const std::string &before) {
    if (!forms.empty())
      fail(forms.back().line, std::string("'") + form_word(forms.back().type) + "' is not closed with 'end' before " + before);
  }

  // The innermost while or loop, for break and continue.
  const Form &enclosing_loop(const std::string &word, int line) {
    for (auto f = forms.rbegin(); f != forms.rend(); ++f)
      if (f->type == Form::while_loop || f->type == Form::endless_loop) return *f;
    fail(line, "'" + word + "' outside 'while' or 'loop'");
  }

  static bool is_form_word(const std::string &w) {
    return w == "if" || w == "else" || w == "end" || w == "while" || w == "do" || w == "loop" || w == "break" ||
           w == "continue";
  }

  // An 'end' that lines up with an open form further out than the innermost
  // one: the innermost was left open, and is named at its own line rather
  // than where the forms run out.
  void check_end_lines_up(int indent, int line) {
    const Form &inner = forms.back();
    if (indent < 0 || inner.indent < 0 || inner.indent == indent) return;
    for (auto f = forms.rbegin() + 1; f != forms.rend(); ++f)
      if (f->indent == indent)
        fail(inner.line, std::string("'") + form_word(inner.type) + "' is not closed with 'end' (the 'end' of line " +
                             std::to_string(positions[size_t(line)].line) + " lines up with the '" +
                             form_word(f->type) + "' of line " + std::to_string(positions[size_t(f->line)].line) +
                             ")");
  }

  void structured(const std::string &word, int line, int indent) {
    if (block_name.empty()) fail(line, "'" + word + "' outside a process or function block");
    if (word == "if") {
      forms.push_back({Form::if_then, ++form_count, line, false, indent});
      jump_to(op::jump_false, form_count, "else", line);
    } else if (word == "while") {
      forms.push_back({Form::while_loop, ++form_count, line, false, indent, loc});
    } else if (word == "loop") {
      forms.push_back({Form::endless_loop, ++form_count, line, false, indent});
      place(form_count, "top", line);
    } else if (word == "break" || word == "continue") {
      const Form &f = enclosing_loop(word, line);
      jump_to(op::jump, f.number, word == "break" ? "end" : "top", line);
    } else {
      if (forms.empty()) fail(line, "'" + word + "' without an open form");
      Form &f = forms.back();
      if (word == "else") {
        if (f.type != Form::if_then) fail(line, "'else' without 'if'");
        jump_to(op::jump, f.number, "end", line);
        place(f.number, "else", line);
        f.type = Form::if_else;
      } else if (word == "do") {
        if (f.type != Form::while_loop || f.has_do) fail(line, "'do' without 'while'");
        // A condition that can run again is repeated after the body, its
        // comparison turned round, so a turn ends in one conditional jump
        // instead of a jump back and the test. Otherwise the loop jumps back
        // to the condition.
        if (condition_can_repeat(f.condition_start)) f.condition_end = loc;
        else define(hidden_label(f.number, "top"), f.condition_start, line, Kind::label);
        jump_to(op::jump_false, f.number, "end", line);
        if (f.condition_end >= 0) place(f.number, "body", line);
        f.has_do = true;
      } else {  // end
        check_end_lines_up(indent, line);
        if (f.type == Form::while_loop && !f.has_do) fail(f.line, "'while' without 'do'");
        if (f.type == Form::while_loop && f.condition_end >= 0) {
          place(f.number, "top", line);
          repeat_condition(f);
          jump_to(op::jump_false, f.number, "body", line);
        } else if (f.type == Form::while_loop || f.type == Form::endless_loop) {
          jump_to(op::jump, f.number, "top", line);
        }
        if (f.type == Form::if_then) place(f.number, "else", line);
        place(f.number, "end", line);
        forms.pop_back();
      }
    }
  }

  // Instructions a while's condition may hold to be repeated at the loop's
  // end: values and operations on them, nothing that jumps, calls or stores.
  static bool repeatable(int opcode) {
    switch (opcode) {
      case op::push_const: case op::push_const2: case op::push_const3: case op::push_const4: case op::push_global:
      case op::push_local: case op::push_local_addr: case op::push_id: case op::load: case op::load_local:
      case op::load_indexed: case op::load_offset: case op::local_addr: case op::index: case op::add_const:
      case op::subtract_const: case op::mul_const: case op::quotient_const: case op::bit_or: case op::bit_xor:
      case op::bit_and: case op::add: case op::subtract: case op::mul: case op::quotient: case op::remainder:
      case op::neg: case op::bit_not: case op::shr: case op::shl: case op::cmp_eq: case op::cmp_ne: case op::cmp_gt:
      case op::cmp_lt: case op::cmp_le: case op::cmp_ge:
        return true;
      default:
        return false;
    }
  }

  // The comparison that is 1 where `opcode` gives 0.
  static int turned_round(int opcode) {
    switch (opcode) {
      case op::cmp_eq: return op::cmp_ne;
      case op::cmp_ne: return op::cmp_eq;
      case op::cmp_gt: return op::cmp_le;
      case op::cmp_le: return op::cmp_gt;
      case op::cmp_lt: return op::cmp_ge;
      case op::cmp_ge: return op::cmp_lt;
      default: return -1;
    }
  }

  // The instructions from address `start` to `end`: all of them, or none
  // when something else (data words) lies there.
  std::vector<Emitted> instructions_between(int start, int end) const {
    auto first = std::lower_bound(instructions.begin(), instructions.end(), start,
                                  [](const Emitted &e, int a) { return e.address < a; });
    std::vector<Emitted> found;
    int at = start;
    for (auto e = first; e != instructions.end() && e->address < end; ++e) {
      if (e->address != at) return {};
      found.push_back(*e);
      at += 1 + opcode_info(e->opcode).operands;
    }
    return at == end ? found : std::vector<Emitted>{};
  }

  // Whether the condition from `start` to loc can run again at the loop's
  // end: repeatable instructions ending in a comparison, no label inside
  // it, no operand that names its own address ($).
  bool condition_can_repeat(int start) {
    const std::vector<Emitted> list = instructions_between(start, loc);
    if (list.empty() || turned_round(list.back().opcode) < 0) return false;
    for (const Emitted &e : list)
      if (!repeatable(e.opcode)) return false;
    for (int a = start; a < loc; a++) {
      const Word &w = code[size_t(a - code_start)];
      if (w.expr >= 0)
        for (const Tok &k : exprs[size_t(w.expr)])
          if (k.kind == Tok::Ident && k.text == "$") return false;
    }
    for (const auto &[name, kind] : kinds)
      if ((kind == Kind::label || kind == Kind::block) && syms[name] > start && syms[name] < loc) return false;
    return true;
  }

  // The condition of while form f once more at loc, its comparison turned
  // round; the source map names the condition's own lines.
  void repeat_condition(const Form &f) {
    const int shift = loc - f.condition_start;
    std::vector<LineStart> starts;
    for (const LineStart &l : line_starts)
      if (l.address >= f.condition_start && l.address < f.condition_end) starts.push_back({l.address + shift, l.position});
    line_starts.insert(line_starts.end(), starts.begin(), starts.end());
    int at = f.condition_start;
    for (const Emitted &e : instructions_between(f.condition_start, f.condition_end)) {
      const int words = 1 + opcode_info(e.opcode).operands;
      const int opcode = at + words == f.condition_end ? turned_round(e.opcode) : e.opcode;
      note_instruction(opcode, e.position);
      emit(fixed(opcode, e.position));
      for (int k = 1; k < words; k++) {
        const Word operand = code[size_t(at + k - code_start)];
        emit(operand);
      }
      at += words;
    }
  }

  // Local labels take the name of their block: "@loop" in block ship is
  // the symbol "ship@loop".
  void localize(Toks &t, int line) {
    for (Tok &k : t)
      if (k.kind == Tok::Ident && k.text[0] == '@') {
        if (block_name.empty()) fail(line, "local label '" + k.text + "' outside a process or function block");
        k.text = block_name + k.text;
      }
  }

  void instruction(const Toks &t, size_t i, int line) {
    const std::string &m = t[i].text;
    auto it = mnemonic_table().find(m);
    if (it == mnemonic_table().end()) fail(line, "unknown mnemonic '" + m + "'");
    const OpcodeInfo &info = opcode_info(it->second);
    std::vector<Toks> ops = split_commas(t, i + 1, line);
    int here = loc;
    note_instruction(info.number, line);
    if (info.operands < 0) {  // init_private: the data words, then the end address
      emit(fixed(info.number, line));
      emit(fixed(here + 2 + int64_t(ops.size()), line));
      for (const Toks &o : ops) emit(later(o, line, here));
      return;
    }
    if (int(ops.size()) != info.operands)
      fail(line, "'" + m + "' takes " + std::to_string(info.operands) + " operand" +
                     (info.operands == 1 ? "" : "s") + ", got " + std::to_string(ops.size()));
    emit(fixed(info.number, line));
    for (const Toks &o : ops) {
      if ((info.number == op::call_builtin || info.number == op::call_builtin_drop) && o.size() == 1 &&
          o[0].kind == Tok::Ident && !syms.count(o[0].text)) {
        auto b = builtin_table().find(o[0].text);
        if (b == builtin_table().end()) fail(line, "unknown built-in '" + o[0].text + "'");
        emit(fixed(b->second, line));
      } else {
        emit(later(o, line, here));
      }
    }
  }

  void directive(const Toks &t, size_t i, int line) {
    const std::string d = t[i++].text;
    auto rest = [&] { return Toks(t.begin() + long(i), t.end()); };
    if (d == "word") {
      int here = loc;
      for (const Toks &o : split_commas(t, i, line)) emit(later(o, line, here));
    } else if (d == "space") {
      int64_t n = eval(rest(), {line, loc});
      if (n < 0 || n > 1 << 22) fail(line, "bad size " + std::to_string(n));
      for (int64_t k = 0; k < n; k++) emit(fixed(0, line));
    } else if (d == "string") {
      if (i + 1 != t.size() || t[i].kind != Tok::Str) fail(line, ".string takes one string literal");
      for (int32_t w : pack_string(t[i].text)) emit(fixed(w, line));
    } else if (d == "global") {
      std::string name;
      bool is_array;
      int64_t n = name_and_count(t, i, line, name, is_array);
      std::vector<Toks> v = initial_values(t, i, line, n);
      define(name, loc, line, Kind::global);
      int here = loc;
      for (int64_t k = 0; k < n; k++) emit(k < int64_t(v.size()) ? later(v[k], line, here) : fixed(0, line));
    } else if (d == "strvar") {
      std::string name;
      bool is_array;
      int64_t cap = name_and_count(t, i, line, name, is_array);
      if (!is_array) fail(line, ".strvar needs a capacity: .strvar NAME[capacity]");
      if (cap > 0xFFFFF + 1) fail(line, "string capacity too large");
      std::string text;
      if (i < t.size()) {
        if (!is_punct(t, i, '=') || i + 2 != t.size() || t[i + 1].kind != Tok::Str)
          fail(line, "expected '= \"text\"'");
        text = t[i + 1].text;
        if (int64_t(text.size()) > cap) fail(line, "initial text longer than the capacity");
      }
      emit(fixed((int64_t(string_descriptor_tag) << 20) | (cap - 1), line));
      define(name, loc, line, Kind::global);
      for (int32_t w : pack_string(text, size_t(cap) + 1)) emit(fixed(w, line));
    } else if (d == "local") {
      std::string name;
      bool is_array;
      int64_t n = name_and_count(t, i, line, name, is_array);
      std::vector<Toks> v = initial_values(t, i, line, n);
      define(name, record_fixed_words + int64_t(public_values.size()), line, Kind::local);
      for (int64_t k = 0; k < n; k++)
        public_values.push_back(k < int64_t(v.size()) ? later(v[k], line, loc) : fixed(0, line));
    } else if (d == "private") {
      std::string name;
      bool is_array;
      int64_t n = name_and_count(t, i, line, name, is_array);
      if (i != t.size()) fail(line, "private locals have no template value (initialise them with init_private)");
      declare_private(name, n, line);
    } else if (d == "equ") {
      if (i >= t.size() || t[i].kind != Tok::Ident || !is_punct(t, i + 1, '='))
        fail(line, "expected .equ NAME = value");
      define(t[i].text, eval(Toks(t.begin() + long(i) + 2, t.end()), {line, loc}), line, Kind::constant);
    } else if (d == "loader") {
      loader = eval(rest(), {line, loc});
      if (*loader < 0 || *loader > 255) fail(line, "the loader code is one byte");
    } else if (d == "header") {
      if (i >= t.size() || !is_punct(t, i + 1, '=')) fail(line, "expected .header FIELD = value");
      int field = -1;
      if (t[i].kind == Tok::Num && t[i].num < header_words) field = int(t[i].num);
      for (const layout_name &h : header_word_names)
        if (t[i].kind == Tok::Ident && t[i].text == h.name) field = h.word;
      if (field < 0) fail(line, "unknown header field '" + (t[i].kind == Tok::Num ? std::to_string(t[i].num) : t[i].text) + "'");
      header_set[field] = later(Toks(t.begin() + long(i) + 2, t.end()), line, loc);
    } else if (d == "template") {
      size_t eq = i;
      while (eq < t.size() && !is_punct(t, eq, '=')) eq++;
      if (eq == i || eq + 1 >= t.size()) fail(line, "expected .template FIELD = value");
      template_set.push_back({line, loc, Toks(t.begin() + long(i), t.begin() + long(eq)),
                              later(Toks(t.begin() + long(eq) + 1, t.end()), line, loc)});
    } else if (d == "init") {
      size_t eq = i;
      while (eq < t.size() && !is_punct(t, eq, '=')) eq++;
      if (eq == i || eq + 1 >= t.size()) fail(line, "expected .init ADDRESS = value, ...");
      Init in{line, loc, Toks(t.begin() + long(i), t.begin() + long(eq)), {}};
      for (const Toks &v : split_commas(t, eq + 1, line)) in.values.push_back(later(v, line, loc));
      inits.push_back(std::move(in));
    } else {
      fail(line, "unknown directive '." + d + "'");
    }
  }

  void statement(Toks t, int line) {
    localize(t, line);
    size_t i = 0;
    while (i + 1 < t.size() && t[i].kind == Tok::Ident && is_punct(t, i + 1, ':')) {
      define(t[i].text, loc, line, Kind::label);
      i += 2;
    }
    if (i == t.size()) return;
    if (t[i].kind == Tok::Directive) return directive(t, i, line);
    if (t[i].kind != Tok::Ident) fail(line, "expected a mnemonic");
    if (is_form_word(t[i].text)) {
      if (i + 1 != t.size()) fail(line, "'" + t[i].text + "' stands alone on its line");
      return structured(t[i].text, line, i == 0 ? line_indent : -1);
    }
    if (t[i].text == "process" || t[i].text == "function") return block(t, i + 1, line, t[i].text == "function");
    instruction(t, i, line);
  }

  // ---- source files

  // The file an .include names: beside the including file, then in each
  // include directory. "" when none opens.
  std::string find_include(const std::string &name, const std::string &includer, std::vector<uint8_t> &text) {
    if (name.empty()) return "";
    std::vector<std::string> candidates;
    if (name[0] == '/') {
      candidates.push_back(name);
    } else {
      size_t slash = includer.rfind('/');
      candidates.push_back(slash == std::string::npos ? name : includer.substr(0, slash + 1) + name);
      for (const std::string &d : include_dirs)
        if (!d.empty()) candidates.push_back(d + (d.back() == '/' ? "" : "/") + name);
    }
    for (const std::string &c : candidates)
      if (read_file(c, text)) return c;
    return "";
  }

  void include(const Toks &t, int line) {
    if (t.size() != 2 || t[1].kind != Tok::Str) fail(line, ".include takes one file name in quotes");
    std::vector<uint8_t> text;
    std::string path = find_include(t[1].text, files[size_t(positions[size_t(line)].file)], text);
    if (path.empty()) fail(line, "cannot find the include file '" + t[1].text + "'");
    for (const std::string &f : open_files)
      if (f == path) fail(line, "'" + t[1].text + "' includes itself");
    if (open_files.size() >= 32) fail(line, "includes nested too deeply");
    feed(std::string(text.begin(), text.end()), path);
  }

  // Assemble the lines of one file.
  void feed(const std::string &source, const std::string &filename) {
    int file = int(files.size());
    files.push_back(filename);
    open_files.push_back(filename);
    std::istringstream in(source);
    std::string text;
    for (int number = 1; std::getline(in, text); number++) {
      positions.push_back({file, number});
      int line = int(positions.size() - 1);
      Toks t = lex(text, line);
      line_indent = 0;
      for (char ch : text.substr(0, text.find_first_not_of(" \t")))
        line_indent = ch == '\t' ? (line_indent / 8 + 1) * 8 : line_indent + 1;
      if (!t.empty() && t[0].kind == Tok::Directive && t[0].text == "include") {
        include(t, line);
        continue;
      }
      int start = loc;
      statement(std::move(t), line);
      if (loc > start && (line_starts.empty() || line_starts.back().address < start)) line_starts.push_back({start, line});
    }
    open_files.pop_back();
  }

  // ---- second pass and output

  // The map from addresses to the source and the symbols by kind (format:
  // docs/assembler.md). Hidden labels and block types are left out.
  std::string source_map() const {
    std::string out = "mox source map 1\n";
    for (size_t f = 0; f < files.size(); f++) out += "file " + std::to_string(f) + " " + files[f] + "\n";
    for (const BlockStart &b : block_starts)
      out += "block " + std::to_string(b.address) + " " + std::to_string(b.type) +
             (b.is_function ? " function " : " process ") + b.name + "\n";
    for (const LineStart &l : line_starts) {
      const Position &p = positions[size_t(l.position)];
      out += "line " + std::to_string(l.address) + " " + std::to_string(p.file) + " " + std::to_string(p.line) + "\n";
    }
    for (const auto &[name, kind] : kinds) {
      if (name[0] == '#') continue;
      const char *word = kind == Kind::label           ? "label"
                         : kind == Kind::global        ? "global"
                         : kind == Kind::local         ? "local"
                         : kind == Kind::private_local ? "private"
                                                       : nullptr;
      if (word) out += std::string(word) + " " + std::to_string(syms.at(name)) + " " + name + "\n";
    }
    return out;
  }

  // ---- the checks on the finished code

  // "line 12" for a statement of the file of `relative_to`, else "file:12".
  std::string line_name(int position, int relative_to) const {
    const Position &p = positions[size_t(position)];
    if (p.file == positions[size_t(relative_to)].file) return "line " + std::to_string(p.line);
    return where(position);
  }

  // The operand word of an instruction (0 past the end of the image).
  static int32_t operand_of(const std::vector<int32_t> &mem, const Emitted &e) {
    return size_t(e.address) + 1 < mem.size() ? mem[size_t(e.address) + 1] : 0;
  }

  static std::string values(size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

  // A value on the stack as the checks follow it: the call whose arguments
  // it lay just below, when it was pushed as part of that call (-1: none),
  // and whether the stack has come back down to it since it was pushed
  // (then it belongs to no later call).
  struct Slot {
    int below_call = -1;
    bool settled = false;
  };
  // What is known where an instruction starts: whether any path reaches it,
  // the stack from the block's entry (or its last frame) when the depth is
  // the same on every path, and the statement of the first path that came.
  struct Flow {
    bool reached = false, known = false;
    std::vector<Slot> stack;
    int from = 0;
  };

  struct CodeChecks {
    std::map<int64_t, int> parameters_of_block;  // entry -> its param_count operand
    std::map<int64_t, std::string> block_names;  // entry -> name
    std::map<int, size_t> instruction_at;        // address -> index into instructions
    std::vector<Flow> flows;                     // by index into instructions
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::pair<int, std::string>> warnings;
  };

  // The name of what call instruction `call` calls, and how many values it takes.
  std::string callee(const CodeChecks &c, const std::vector<int32_t> &mem, size_t call, int &takes) const {
    int32_t operand = operand_of(mem, instructions[call]);
    if (instructions[call].opcode == op::call_process) {
      takes = c.parameters_of_block.at(operand);
      return c.block_names.at(operand);
    }
    takes = builtin_argument_counts[operand];
    return fname[operand];
  }

  static std::string arguments(int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

  // Values left on the stack at `position`: the extra arguments of a call
  // when they were pushed with it (an error at that call), else a warning.
  void left_over(CodeChecks &c, const std::vector<int32_t> &mem, const std::vector<Slot> &slots, int position,
                 const std::string &warning) {
    std::map<int, int> extra;  // call -> its extra arguments among the slots
    for (const Slot &s : slots)
      if (s.below_call >= 0) extra[s.below_call]++;
    for (const auto &[call, n] : extra) {
      int takes;
      std::string name = callee(c, mem, size_t(call), takes);
      c.errors.push_back({instructions[size_t(call)].position,
                          "'" + name + "' takes " + arguments(takes) + ", got " + std::to_string(takes + n)});
    }
    if (extra.empty()) c.warnings.push_back({position, warning});
  }

  // A path from the instruction at `from_position` reaches instruction
  // `target` with the stack of `out`.
  void arrive(CodeChecks &c, const std::vector<int32_t> &mem, std::vector<size_t> &work, size_t target,
              const Flow &out, int from_position) {
    Flow &f = c.flows[target];
    if (!f.reached) {
      f = out;
      f.reached = true;
      f.from = from_position;
      work.push_back(target);
      return;
    }
    if (!f.known) return;
    if (out.known && out.stack.size() == f.stack.size()) return;
    if (out.known) {
      const std::vector<Slot> &deeper = out.stack.size() > f.stack.size() ? out.stack : f.stack;
      size_t shallow = std::min(out.stack.size(), f.stack.size());
      int at = instructions[target].position;
      left_over(c, mem, std::vector<Slot>(deeper.begin() + long(shallow), deeper.end()), at,
                "paths with different stacks meet here: " + values(f.stack.size()) + " coming from " +
                    line_name(f.from, at) + ", " + values(out.stack.size()) + " from " + line_name(from_position, at));
    }
    f.known = false;
    work.push_back(target);
  }

  // The stack after instruction i of a known stack: its effect, with the
  // argument count of a built-in or of a block with declared parameters.
  void take_effect(CodeChecks &c, const std::vector<int32_t> &mem, size_t i, Flow &out) {
    const Emitted &e = instructions[i];
    const int32_t operand = operand_of(mem, e);
    StackEffect effect = stack_effects[e.opcode - 1];
    bool counted_call = false;
    if (e.opcode == op::call_builtin || e.opcode == op::call_builtin_drop) {
      bool known = operand >= 0 && operand < num_builtins;
      effect = known ? StackEffect{builtin_argument_counts[operand],
                                   e.opcode == op::call_builtin && builtin_leaves_result[operand] ? 1 : 0}
                     : StackEffect{-1, -1};
      counted_call = known;
    } else if (e.opcode == op::call_process) {
      auto p = c.parameters_of_block.find(operand);
      effect = p != c.parameters_of_block.end() ? StackEffect{p->second, 1} : StackEffect{-1, -1};
      counted_call = p != c.parameters_of_block.end();
    }
    if (!out.known) return;
    if (effect.pops < 0 || effect.pushes < 0) {
      out.known = false;
      return;
    }
    std::vector<Slot> &stack = out.stack;
    const size_t depth = stack.size(), pops = size_t(effect.pops);
    if (depth < pops) {
      if (counted_call) {
        int takes;
        std::string name = callee(c, mem, i, takes);
        c.errors.push_back({e.position, "'" + name + "' takes " + arguments(takes) + ", got " + std::to_string(depth)});
      } else {
        c.warnings.push_back({e.position, "'" + std::string(opcode_info(e.opcode).name) + "' takes " + values(pops) +
                                              " from the stack, which holds " + std::to_string(depth) + " here"});
      }
      out.known = false;
      return;
    }
    if (counted_call)  // the values pushed with the arguments, in case they are never used
      for (size_t k = depth - pops; k-- > 0 && !stack[k].settled && stack[k].below_call < 0;)
        stack[k].below_call = int(i);
    stack.resize(depth - pops);
    if (pops > 0 && !stack.empty()) stack.back().settled = true;
    stack.resize(stack.size() + size_t(effect.pushes));
  }

  // Follows the stack through every path of each block from its entry: a
  // call of a built-in or of a block with declared parameters given another
  // number of values, and a block that can run past its last instruction,
  // are errors; values left before frame, end_process or return_value, an
  // instruction taking more than the stack holds, and paths that meet with
  // different stacks are warnings. After an instruction whose effect cannot
  // be told (a plug-in call, a call of a block without declared
  // parameters) the stack is not followed until the next frame. Also warns
  // of call_builtin with a number outside the table.
  void check_code(const std::vector<int32_t> &mem) {
    CodeChecks c;
    for (const BlockStart &b : block_starts) {
      size_t at = size_t(b.address) + (b.is_function ? 3 : 2);
      if (at + 1 < mem.size() && mem[at] == op::param_count) c.parameters_of_block[b.address] = mem[at + 1];
      c.block_names[b.address] = b.name;
    }
    for (size_t i = 0; i < instructions.size(); i++) c.instruction_at[instructions[i].address] = i;
    c.flows.resize(instructions.size());
    const int exit_builtin = builtin_table().at("exit");

    for (const Emitted &e : instructions) {
      const int32_t operand = operand_of(mem, e);
      if ((e.opcode == op::call_builtin || e.opcode == op::call_builtin_drop) &&
          (operand < 0 || operand >= num_builtins))
        warn(e.position, std::string("'") + opcode_info(e.opcode).name + " " + std::to_string(operand) +
                             "': no built-in has this number (they are 0 to " + std::to_string(num_builtins - 1) + ")");
    }

    for (size_t b = 0; b < block_starts.size(); b++) {
      const BlockStart &block = block_starts[b];
      const size_t first = c.instruction_at.at(block.address);
      const int end = b + 1 < block_starts.size() ? block_starts[b + 1].address : loc;
      // The instruction that starts at address a of this block, if any.
      auto in_block = [&](int64_t a) -> std::optional<size_t> {
        auto it = c.instruction_at.find(int(a));
        if (a < block.address || a >= end || it == c.instruction_at.end()) return std::nullopt;
        return it->second;
      };
      std::vector<size_t> work;
      arrive(c, mem, work, first, Flow{false, true, {}, 0}, instructions[first].position);
      while (!work.empty()) {
        const size_t i = work.back();
        work.pop_back();
        const Emitted &e = instructions[i];
        const int32_t operand = operand_of(mem, e);
        const std::string name = opcode_info(e.opcode).name;
        Flow out = c.flows[i];
        std::vector<int64_t> jumps;
        bool falls = true;
        int64_t next = e.address + 1 + opcode_info(e.opcode).operands;
        switch (e.opcode) {
          case op::begin_process:
            next = e.address + (block.is_function ? 3 : 2);
            break;
          case op::frame:
          case op::frame_percent:
          case op::end_process:
          case op::return_value: {
            // The stack is cut back here: what is left on it is lost.
            const bool frame = e.opcode == op::frame || e.opcode == op::frame_percent;
            if (e.opcode != op::frame && e.opcode != op::end_process) take_effect(c, mem, i, out);
            if (out.known && !out.stack.empty())
              left_over(c, mem, out.stack, e.position,
                        values(out.stack.size()) + " left on the stack " +
                            (frame                           ? "before '" + name + "', which drops it"
                             : e.opcode == op::end_process ? "at '" + name + "'"
                                                           : "below the value of '" + name + "'"));
            if (frame) out = Flow{true, true, {}, 0};
            else falls = false;
            break;
          }
          case op::jump:
          case op::init_private:  // continues after its data words
            jumps.push_back(operand);
            falls = false;
            break;
          default:
            take_effect(c, mem, i, out);
            if (e.opcode == op::jump_false || e.opcode == op::case_eq || e.opcode == op::case_range ||
                e.opcode == op::clone)
              jumps.push_back(operand);
            if ((e.opcode == op::call_builtin || e.opcode == op::call_builtin_drop) && operand == exit_builtin)
              falls = false;
        }
        // A jump out of the block is the author's; one to the block's end or
        // into its data runs past its last instruction, as falling off does.
        if (falls) jumps.push_back(next);
        for (int64_t target : jumps) {
          if (auto t = in_block(target)) arrive(c, mem, work, *t, out, e.position);
          else if (target >= block.address && target <= end)
            c.errors.push_back({e.position, "block " + block.name + " can run past its last instruction here (end "
                                            "it with end_process, return_value, a jump or a loop)"});
        }
      }
    }
    // In source order, the first error stops the assembly.
    if (!refuse_faults) c.warnings.insert(c.warnings.end(), c.errors.begin(), c.errors.end()), c.errors.clear();
    std::stable_sort(c.warnings.begin(), c.warnings.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[position, message] : c.warnings) warn(position, message);
    if (!c.errors.empty()) {
      auto first = std::min_element(c.errors.begin(), c.errors.end(),
                                    [](const auto &a, const auto &b) { return a.first < b.first; });
      fail(first->first, first->second);
    }
  }

  std::vector<uint8_t> finish(std::map<std::string, int> &symbols) {
    close_forms("the end of the source");
    pass2 = true;
    // Private locals follow the public ones.
    int pub_len = record_fixed_words + int(public_values.size());
    for (const Private &p : privates) syms[p.name] = pub_len + p.offset;

    // String literals, then the process record template.
    for (const std::string &s : pool) {
      pool_addr.push_back(loc);
      for (int32_t w : pack_string(s)) emit(fixed(w, 0));
    }
    bool own_template = !header_set[hdr::iloc];
    int template_at = loc;
    if (own_template) {
      std::vector<int32_t> tmpl(size_t(pub_len), 0);
      tmpl[pr::status] = st_alive;
      tmpl[pr::drawn_box_x1] = -1;
      tmpl[pr::size] = 100;
      for (size_t k = 0; k < public_values.size(); k++) tmpl[record_fixed_words + k] = word_value(public_values[k]);
      for (const FieldValue &f : template_set) {
        int64_t field = eval(f.field, {f.line, f.here});
        if (field < 0 || field >= pub_len)
          fail(f.line, "template word " + std::to_string(field) + " is not a public local (0 to " +
                           std::to_string(pub_len - 1) + ")");
        tmpl[size_t(field)] = word_value(f.value);
      }
      for (int32_t w : tmpl) emit(fixed(w, 0));
    } else {
      for (const Word &v : public_values)
        if (v.expr >= 0) fail(v.line, "local values have no effect when .header iloc is given");
      if (!template_set.empty()) fail(template_set[0].line, ".template has no effect when .header iloc is given");
    }
    int end = loc;

    std::vector<int32_t> mem(size_t(end), 0);
    for (size_t k = 0; k < code.size(); k++) mem[code_start + k] = word_value(code[k]);
    for (const Init &in : inits) {
      int64_t a = eval(in.addr, {in.line, in.here});
      if (a < body_first_word || a + int64_t(in.values.size()) > code_start)
        fail(in.line, ".init writes only the predefined words (" + std::to_string(body_first_word) + " to " +
                          std::to_string(code_start - 1) + ")");
      for (size_t k = 0; k < in.values.size(); k++) mem[size_t(a) + k] = word_value(in.values[k]);
    }
    check_code(mem);

    std::array<int32_t, header_words> header{};
    auto main_sym = syms.find("main");
    header[hdr::entry_ip] = main_sym != syms.end() ? int32_t(main_sym->second)
                            : first_block >= 0      ? first_block
                                                    : code_start;
    header[hdr::iloc] = template_at;
    header[hdr::iloc_priv_len] = private_words;
    header[hdr::iloc_pub_len] = pub_len;
    header[hdr::imem] = end;
    header[hdr::body_len] = (end - body_first_word) * 4;
    for (int k = 0; k < header_words; k++)
      if (header_set[k]) header[k] = word_value(*header_set[k]);

    for (const auto &[name, value] : syms)
      if (name[0] != '#') symbols[name] = int(value);
    return build_image(uint8_t(loader.value_or(image_format::kind_near)), header,
                       std::vector<int32_t>(mem.begin() + body_first_word, mem.end()));
  }
};

}  // namespace

AsmResult assemble(const std::string &source, const std::string &filename, const AsmOptions &options) {
  AsmResult r;
  Assembler a;
  a.include_dirs = options.include_dirs;
  a.refuse_faults = options.refuse_faults;
  try {
    a.feed(source, filename);
    r.image = a.finish(r.symbols);
    r.ok = !r.image.empty();
    if (!r.ok) r.error = filename + ": the image body does not compress";
    else r.source_map = a.source_map();
  } catch (const AsmFail &f) {
    r.error = a.where(f.line) + ": " + f.msg;
    r.symbols.clear();
  }
  r.warnings = std::move(a.warnings);
  return r;
}


}  // namespace masm
