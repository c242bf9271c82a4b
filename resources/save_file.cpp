// The files the game writes: the place a save file goes (a packfile member of
// the same name is deleted first), written aside and moved into place only
// when complete and on disk; and the splitting of a path into directory,
// name and extension.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool is_unfinished_save(const std::string &name) {
  size_t n = std::strlen(unfinished_save_suffix);
  return name.size() > n && name.compare(name.size() - n, n, unfinished_save_suffix) == 0;
}

namespace {

// Makes a rename inside `path`'s directory survive a power cut.
void sync_directory_of(const std::string &path) {
  std::string dir = split_path(path).dir;
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The file a plain open of `path` would write: symbolic links followed to
// their final target (which need not exist yet). Empty when the links go
// round in a circle.
std::string final_target(std::string path) {
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || size_t(n) >= link.size()) return path;  // changed under us: open it as it is
    link.resize(size_t(n));
    path = link[0] == '/' ? link : split_path(path).dir + link;
  }
  return {};
}

// Creates the file `place` + `suffix` for writing; a copy left unfinished
// there by an earlier run that was killed is replaced. Written aside (a
// suffix), the copy goes beside the file a link leads to and takes the
// existing file's permission bits, and owner and group where the user may
// give them; a file a plain open could not write for this user (read-only,
// a directory) is refused and nothing is created.
FILE *create_at(const std::string &place, const char *suffix, std::string &path) {
  const std::string target = *suffix ? final_target(place) : place;
  if (target.empty()) return nullptr;
  struct stat st;
  const bool replaces = *suffix && stat(target.c_str(), &st) == 0;
  if (replaces && (S_ISDIR(st.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
    return nullptr;
  FILE *f = std::fopen((target + suffix).c_str(), "wb");
  if (!f) return nullptr;
  if (replaces) {
    // Owner first: giving a file away clears its set-user-ID bits.
    if (fchown(fileno(f), st.st_uid, st.st_gid) != 0 && fchown(fileno(f), uid_t(-1), st.st_gid) != 0) {
      // not allowed: the copy stays the user's
    }
    fchmod(fileno(f), st.st_mode & 07777);
  }
  path = target;
  std::snprintf(res_last_opened_path, sizeof res_last_opened_path, "%s", place.c_str());
  return f;
}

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
  res_last_opened_path[0] = 0;
  // Unfinished copies of this name left by a killed run go, wherever the
  // save lands this time.
  if (*suffix)
    for (auto &t : tries) unlink((t + suffix).c_str());  // files only
  for (auto &t : tries)
    if (FILE *f = create_at(t, suffix, path)) return f;
  return nullptr;
}

}  // namespace

FILE *open_save_file(char *name) {
  std::string path;
  return save_open(name, "", path);
}

save_file::save_file(char *name) {
  f_ = save_open(name, unfinished_save_suffix, path_);
  if (f_) temp_ = path_ + unfinished_save_suffix;
}

save_file::save_file(const std::string &path, exact_place) {
  packfile_del(path.c_str());
  res_last_opened_path[0] = 0;
  f_ = create_at(path, unfinished_save_suffix, path_);
  if (f_) temp_ = path_ + unfinished_save_suffix;
}

save_file::~save_file() {
  if (f_) {
    std::fclose(f_);
    std::remove(temp_.c_str());
  }
}

bool save_file::commit() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0 && !std::ferror(f_) && fsync(fileno(f_)) == 0;
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(temp_.c_str());
  if (ok) sync_directory_of(path_);
  return ok;
}
