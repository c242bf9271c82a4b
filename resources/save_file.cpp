// The files the game writes: the place a save file goes (a packfile member of
// the same name is deleted first), written aside and moved into place only
// when complete; and the splitting of a path into directory, name and
// extension.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "resources/resources.h"

path_parts split_path(const std::string &path) {
  size_t base = path.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = path.find('.', base);
  if (dot == std::string::npos) dot = path.size();
  return {path.substr(0, base), path.substr(base, dot - base), path.substr(dot)};
}

namespace {

constexpr const char *temp_suffix = ".mox~";  // a save file being written aside

// Creates the save file for `name` as ext/name.ext, else name.ext in the
// working directory, each with `suffix` added. The place (without suffix)
// goes to `path`; null when neither can be created.
FILE *save_open(char *name, const char *suffix, std::string &path) {
  packfile_del(name);
  for (char *c = name; *c; c++)
    if (*c == '\\') *c = '/';
  diagnostic("Looking for save file: %s\n", name);
  path_parts p = split_path(name);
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

