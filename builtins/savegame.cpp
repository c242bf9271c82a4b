// Saved games: save and load of a stretch of the game's data, and the place
// where save files go.
#include <cstring>
#include <memory>
#include <string>

#include "builtins/builtins.h"
#include "resources/resources.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

namespace {

constexpr const char *temp_suffix = ".mox~";  // a save file being written aside

struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// Creates the save file for `name` as ext/name.ext, else name.ext in the
// working directory, each with `suffix` added. The place (without suffix)
// goes to `path`; null when neither can be created.
FILE *save_open(char *name, const char *suffix, std::string &path) {
  packfile_del(name);
  for (char *c = name; *c; c++)
    if (*c == '\\') *c = '/';
  std::printf("Looking for save file: %s\n", name);
  char fullpath[4096];
  path_parts p = split_path(full_path(fullpath, name, sizeof fullpath));
  std::string base = p.name + p.ext;
  std::string tries[2] = {p.ext.size() > 1 ? p.ext.substr(1) + "/" + base : base, base};
  last_opened_path[0] = 0;
  for (auto &t : tries)
    if (FILE *f = std::fopen((t + suffix).c_str(), "wb")) {
      path = t;
      std::snprintf(last_opened_path, sizeof last_opened_path, "%s", t.c_str());
      return f;
    }
  return nullptr;
}

}  // namespace

FILE *open_save_file(char *name) {
  std::string path;
  return save_open(name, "", path);
}

save_file::save_file(char *name) {
  f_ = save_open(name, temp_suffix, path_);
  if (f_) temp_ = path_ + temp_suffix;
}

save_file::~save_file() {
  if (f_) {
    std::fclose(f_);
    std::remove(temp_.c_str());
  }
}

bool save_file::commit() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(temp_.c_str());
  return ok;
}

void builtin_save() {
  int32_t name = arg(3, 1), data = arg(3, 2), count = arg(3, 3);
  builtin_return(3, 0);
  int64_t unit = unit_size();
  int64_t bytes = int64_t(count) * unit;
  // Counted in words as the language defines it, and the bytes written must
  // stay inside the game's data as well whatever the unit is.
  if (data <= 8 || count < 0 || int64_t(data) + count > record_area_end || int64_t(data) * 4 + bytes > int64_t(record_area_end) * 4)
    return game_error(122);
  save_file f(string_at(name));
  if (!f.stream()) return;
  bool ok = int64_t(std::fwrite(memb + int64_t(data) * 4, size_t(unit), size_t(count), f.stream())) == count;
  if (f.commit() && ok) eval_stack[sp] = name;
}

void builtin_load() {
  int32_t name = arg(2, 1), data = arg(2, 2);
  builtin_return(2, 0);
  int64_t unit = unit_size();
  if (!valid_data(data)) return game_error(125);
  char *text = string_at(name);
  std::printf("loading data from: %s\n", text);
  file_ptr f(mox_open_file(text));
  if (!f) {
    std::printf("not found\n");
    return;
  }
  std::fseek(f.get(), 0, SEEK_END);
  long len = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_SET);
  int64_t whole = len < 0 ? 0 : len / 4 * 4;
  uint8_t *p = data_bytes(data, whole);
  if (!p) return game_error(125);
  int64_t units = whole / unit;
  if (int64_t(std::fread(p, size_t(unit), size_t(units), f.get())) < units) return game_error(127);
  eval_stack[sp] = name;
}
