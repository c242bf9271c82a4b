#include "tools/lib/disassembler.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "core/builtin_table.h"
#include "core/core.h"
#include "core/layout.h"
#include "core/little_endian.h"
#include "core/opcodes.h"
#include "tools/lib/image.h"

namespace masm {

namespace {

bool is_target_operand(int op) {
  return op == op::jump || op == op::jump_false || op == op::case_eq || op == op::case_range ||
         op == op::clone || op == op::call_process;
}

bool is_builtin_operand(int op) { return op == op::call_builtin || op == op::call_builtin_drop; }

// Operands that are most often the address of a global.
bool is_address_operand(int op) {
  return op == op::push_const || op == op::push_global || op == op::push_const2 || op == op::push_const3 ||
         op == op::push_const4;
}

// Operands that are a word of the process record.
bool is_local_operand(int op) { return op == op::push_local || op == op::push_local_addr || op == op::param_to_local; }

// A name the listing can define and use: an identifier the assembler reads
// as one, not predefined, not a built-in's, and not of the listing's own
// "L<address>" form.
bool usable_name(const std::string &s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/')) return false;
  if (s[0] == 'L' && s.size() > 1 && s.find_first_not_of("0123456789", 1) == std::string::npos) return false;
  for (const layout_name &n : global_word_names)
    if (s == n.name) return false;
  for (const layout_name &n : record_word_names)
    if (s == n.name) return false;
  // A built-in's name would change what call_builtin NAME means.
  for (int i = 0; i < num_builtins; i++) {
    std::string b = fname[i];
    if (s == b || s == b.substr(0, b.find('/'))) return false;
  }
  return true;
}

// Number of opcodes: instruction words hold one of 1..this in their low byte.
constexpr int opcode_count = int(sizeof(opcode_list) / sizeof(opcode_list[0]));

std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%x", v);
  return b;
}

std::string quoted(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c >= 127) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else out += char(c);
  }
  return out + "\"";
}

// "name" or "name+offset" for a predefined word address.
std::string global_name(int a) {
  const layout_name *best = nullptr;
  for (const layout_name &n : global_word_names)
    if (n.word <= a) best = &n;
  if (!best) return std::to_string(a);
  return a == best->word ? best->name : std::string(best->name) + "+" + std::to_string(a - best->word);
}

struct Lister {
  const std::vector<int32_t> &w;
  int end;                // first word past the listing
  int tmpl_at, tmpl_end;  // the process record template, when it lies inside the listing
  std::map<int, int> code;  // instructions reached from the entry point: start -> words
  std::set<int> targets;    // jump, call and clone targets and the entry point
  std::set<int> labels;     // the targets that start a line
  std::map<int, std::string> names;        // the author's names of labels, from the source map
  std::map<int32_t, std::string> locals;   // the author's names of record words

  std::string label_name(int a) const {
    auto n = names.find(a);
    return n != names.end() ? n->second : "L" + std::to_string(a);
  }

  uint8_t byte_at(size_t b) const {
    uint8_t word[4];
    write_le32(word, uint32_t(w[b / 4]));
    return word[b % 4];
  }

  // Text of the zero-terminated string at word p, if it is one that ends
  // inside the listing.
  bool string_at(int64_t p, std::string &text) const {
    text.clear();
    if (p < code_start || p >= end) return false;
    for (size_t b = size_t(p) * 4; b < size_t(end) * 4; b++) {
      uint8_t c = byte_at(b);
      if (c == 0) return !text.empty();
      if ((c < 32 && c != '\n' && c != '\r' && c != '\t') || c == 127) return false;
      text += char(c);
    }
    return false;
  }

  // Does the run of n words from p swallow an instruction start, a target
  // or the template start?
  bool crosses(int p, int n) const {
    auto c = code.upper_bound(p);
    if (c != code.end() && c->first < p + n) return true;
    auto t = targets.upper_bound(p);
    if (t != targets.end() && *t < p + n) return true;
    return tmpl_at > p && tmpl_at < p + n;
  }

  // Words the instruction at p takes, or 0 when the word is not one. A
  // begin_process followed by the 0 word of a function takes that word too.
  int instruction_length(int p) const {
    int32_t v = w[p];
    if (v < 1 || v > opcode_count) return 0;
    int n = opcode_list[v - 1].operands;
    if (n < 0) {  // init_private: its end operand closes the data
      if (p + 1 >= end) return 0;
      int64_t e = w[p + 1];
      if (e < p + 2 || e > end) return 0;
      n = int(e - p - 1);
    }
    if (v == op::begin_process && p + 2 < end && w[p + 2] == 0) n = 2;
    if (p + 1 + n > end || (p >= tmpl_at && p < tmpl_end) || (tmpl_at > p && tmpl_at < p + 1 + n)) return 0;
    return 1 + n;
  }

  // Follow the flow of control from the roots and record the instructions.
  void trace(std::vector<int> work) {
    targets.insert(work.begin(), work.end());
    while (!work.empty()) {
      int p = work.back();
      work.pop_back();
      while (p >= code_start && p < end && !code.count(p)) {
        int n = instruction_length(p);
        if (!n || crosses(p, n)) break;
        auto next = code.upper_bound(p);
        if (next != code.begin() && std::prev(next)->first + std::prev(next)->second > p) break;
        code[p] = n;
        int op = w[p];
        if (is_target_operand(op)) {
          targets.insert(w[p + n - 1]);
          work.push_back(w[p + n - 1]);
        }
        if (op == op::jump || op == op::end_process || op == op::return_value) break;
        p += n;
      }
    }
  }

  // Length of the line at p, its text and a note for the comment.
  int line_at(int p, std::string &text, std::string &note) const {
    text.clear();
    note.clear();
    if (p >= tmpl_at && p < tmpl_end) {
      text = ".word " + std::to_string(w[p]);
      note = p == tmpl_at ? "template" : "";
      for (const layout_name &n : record_word_names)
        if (n.word == p - tmpl_at) note += (note.empty() ? "" : " ") + std::string(n.name);
      return 1;
    }
    if (auto c = code.find(p); c != code.end()) {
      int n = c->second, op = w[p];
      if (op == op::begin_process) {
        text = std::string(n == 3 ? "function " : "process ") + label_name(p) + " " + std::to_string(w[p + 1]);
        return n;
      }
      text = opcode_list[op - 1].name;
      // init_private's end operand follows from its data and is not written.
      for (int k = op == op::init_private ? 2 : 1; k < n; k++) {
        int32_t v = w[p + k];
        text += k == 1 || (op == op::init_private && k == 2) ? " " : ", ";
        std::string s;
        if (is_target_operand(op) && labels.count(v)) text += label_name(v);
        else if (is_builtin_operand(op) && v >= 0 && v < num_builtins) text += fname[v];
        else if (is_address_operand(op) && names.count(v) && names.at(v)[0] != '@') text += names.at(v);
        else if (is_local_operand(op) && locals.count(v)) text += locals.at(v);
        else text += std::to_string(v);
        if ((op == op::push_const || op == op::load_plugin) && string_at(v, s)) note = quoted(s);
      }
      return n;
    }
    uint32_t u = uint32_t(w[p]);
    if ((u >> 20) == uint32_t(string_descriptor_tag)) {
      text = ".word " + hex(u);
      note = "string descriptor, capacity " + std::to_string((u & 0xFFFFF) + 1);
      return 1;
    }
    std::string s;
    if (string_at(p, s)) {
      int words = int(s.size() / 4 + 1);
      bool padded = true;
      for (size_t b = size_t(p) * 4 + s.size(); b < size_t(p + words) * 4; b++) padded = padded && byte_at(b) == 0;
      if (padded && !crosses(p, words)) {
        text = ".string " + quoted(s);
        return words;
      }
    }
    if (w[p] == 0) {
      int n = 1;
      while (p + n < end && w[p + n] == 0 && !crosses(p, n + 1)) n++;
      text = ".space " + std::to_string(n);
      return n;
    }
    text = ".word " + std::to_string(w[p]);
    return 1;
  }

};

}  // namespace

namespace {

// The author's names from the source map, where the listing can carry them:
// at line starts, each name once, and a local label ("@name") only where
// its definition and every jump to it lie in the block of that name.
void take_names(Lister &l, const source_map &map) {
  std::set<std::string> used;
  auto take = [&](int a, const std::string &name) {
    if (!l.labels.count(a) || l.names.count(a) || !usable_name(name) || !used.insert(name).second) return;
    l.names[a] = name;
  };
  for (const source_block &b : map.blocks)
    if (l.code.count(b.address) && l.w[size_t(b.address)] == op::begin_process) take(b.address, b.name);
  for (const source_symbol &s : map.symbols)
    if ((s.kind == source_symbol::global || s.kind == source_symbol::label) && s.name.find('@') == std::string::npos)
      take(s.value, s.name);

  // The block each line is listed in, and the jumps into each address.
  std::map<int, std::string> block_of;
  std::map<int, std::set<std::string>> jumps_from;
  std::string block;
  std::string text, note;
  for (int p = code_start; p < l.end;) {
    auto c = l.code.find(p);
    if (c != l.code.end() && l.w[size_t(p)] == op::begin_process) block = l.names.count(p) ? l.names.at(p) : "";
    block_of[p] = block;
    if (c != l.code.end() && is_target_operand(l.w[size_t(p)])) jumps_from[l.w[size_t(p + c->second - 1)]].insert(block);
    p += l.line_at(p, text, note);
  }
  std::map<std::string, std::set<std::string>> locals_of_block;
  for (const source_symbol &s : map.symbols) {
    size_t at = s.name.find('@');
    if (s.kind != source_symbol::label || at == std::string::npos || !l.labels.count(s.value) || l.names.count(s.value))
      continue;
    std::string owner = s.name.substr(0, at), local = s.name.substr(at + 1);
    auto from = jumps_from.find(s.value);
    bool inside = block_of[s.value] == owner && !owner.empty() &&
                  (from == jumps_from.end() || (from->second.size() == 1 && *from->second.begin() == owner));
    if (inside && usable_name(local) && locals_of_block[owner].insert(local).second) l.names[s.value] = "@" + local;
  }
  for (const source_symbol &s : map.symbols)
    if ((s.kind == source_symbol::local || s.kind == source_symbol::private_local) && !l.locals.count(s.value) &&
        usable_name(s.name) && used.insert(s.name).second)
      l.locals[s.value] = s.name;
}

}  // namespace

bool disassemble(const std::vector<uint8_t> &file, std::string &out, std::string &error, const source_map *map) {
  Image img;
  if (!parse_image(file, img, error)) return false;
  const std::vector<int32_t> &w = img.words;
  int end = int(w.size());
  const auto &h = img.header;
  Lister l{w, end, -1, -1, {}, {}, {}, {}, {}};
  if (h[hdr::iloc] >= code_start && h[hdr::iloc] < end) {
    l.tmpl_at = h[hdr::iloc];
    l.tmpl_end = int(std::min<int64_t>(end, int64_t(l.tmpl_at) + std::max(0, h[hdr::iloc_pub_len])));
  }
  l.trace({h[hdr::entry_ip]});
  std::string text, note;
  if (map) {  // the named addresses start lines of their own
    for (const source_block &b : map->blocks) l.targets.insert(b.address);
    for (const source_symbol &s : map->symbols)
      if (s.kind == source_symbol::global || s.kind == source_symbol::label) l.targets.insert(s.value);
  }
  for (int p = code_start; p < end; p += l.line_at(p, text, note))
    if (l.targets.count(p)) l.labels.insert(p);
  if (map) take_names(l, *map);

  out.clear();
  out += "; game image, loader code " + hex(img.loader) + ", header at byte " + std::to_string(img.header_offset) +
         ", " + std::to_string(end) + " words\n";
  uint8_t c = img.loader;
  out += ".loader " + (c >= 33 && c < 127 && c != '\'' && c != '\\' ? std::string("'") + char(c) + "'" : hex(c)) + "\n";
  for (int k = 0; k < header_words; k++) {
    std::string name = std::to_string(k);
    for (const layout_name &n : header_word_names)
      if (n.word == k) name = n.name;
    std::string value = std::to_string(h[k]);
    if (k == hdr::entry_ip && l.labels.count(h[k])) value = l.label_name(h[k]);
    out += ".header " + name + " = " + value + "\n";
  }
  for (int a = body_first_word; a < std::min(end, code_start); a++)
    if (w[a]) out += ".init " + global_name(a) + " = " + std::to_string(w[a]) + "\n";
  for (const auto &[offset, name] : l.locals) out += ".equ " + name + " = " + std::to_string(offset) + "\n";

  for (int p = code_start; p < end;) {
    int n = l.line_at(p, text, note);
    bool block = text.rfind("process ", 0) == 0 || text.rfind("function ", 0) == 0;
    if (l.labels.count(p) && !block) out += l.label_name(p) + ":\n";
    std::string line = (block ? "" : "    ") + text;
    if (line.size() < 40) line.resize(40, ' ');
    out += line + " ; " + std::to_string(p) + (note.empty() ? "" : "  " + note) + "\n";
    p += n;
  }
  return true;
}

std::string disassemble(const std::vector<uint8_t> &image) {
  std::string listing, error;
  if (!disassemble(image, listing, error)) return "; cannot disassemble: " + error + "\n";
  return listing;
}

}  // namespace masm
