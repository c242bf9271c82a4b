// Operating-system shims of the file built-ins: the directory search with
// masks and attributes (in the directory the mask names, else the working
// directory), path splitting.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "resources/resources.h"

namespace {

struct find_entry {
  std::string name;
  bool dir;
};

// State of the search in progress.
std::string find_mask;
unsigned find_attr = 0;
std::vector<find_entry> find_list;
size_t find_pos = 0;

std::string lower_copy(const char *s) {
  std::string r(s);
  lower_case_ascii(r.data());
  return r;
}

}  // namespace

void find_close() {
  find_list.clear();
  find_pos = 0;
}

int dir_find_first(const char *mask, unsigned attribute, dir_entry *record) {
  // A mask with a directory part searches that directory for its last part.
  path_parts parts = split_path(mask);
  find_mask = lower_copy((parts.name + parts.ext).c_str());
  find_attr = attribute;
  find_close();
  const std::string dir = parts.dir.empty() ? "." : parts.dir;
  dirent **names = nullptr;
  int n = scandir(dir.c_str(), &names, nullptr, alphasort);
  for (int i = 0; i < n; i++) {
    struct stat st;
    bool is_dir = stat((dir + "/" + names[i]->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    find_list.push_back({names[i]->d_name, is_dir});
    std::free(names[i]);
  }
  std::free(names);
  return dir_find_next(record);
}

int dir_find_next(dir_entry *record) {
  while (find_pos < find_list.size()) {
    const find_entry &f = find_list[find_pos++];
    if (f.name[0] == '.' && f.name.compare(0, 2, "..") != 0) continue;
    if (is_unfinished_save(f.name)) continue;  // a save being written, or left by a killed run
    int attrib = -1;
    if (f.dir && find_attr == 16 && find_mask.find('*') != std::string::npos)
      attrib = 16;
    else if (!f.dir && find_attr == 0 && fnmatch(find_mask.c_str(), lower_copy(f.name.c_str()).c_str(), FNM_NOESCAPE) == 0)
      attrib = 0;
    if (attrib < 0) continue;
    std::snprintf(record->name, sizeof record->name, "%s", f.name.c_str());
    record->attrib = uint8_t(attrib);
    return 0;
  }
  return 1;
}

void split_path_into(const char *path, char *drive, char *dir, char *name, char *ext) {
  (void)drive;
  path_parts p = split_path(path);
  if (dir) std::memcpy(dir, p.dir.c_str(), p.dir.size() + 1);
  if (name) std::memcpy(name, p.name.c_str(), p.name.size() + 1);
  if (ext) std::memcpy(ext, p.ext.c_str(), p.ext.size() + 1);
}

char *full_path(char *target, const char *path, size_t size) {
  if (size) std::snprintf(target, size, "%s", path);
  return target;
}

int set_file_attributes(const char *, unsigned) { return 1; }
