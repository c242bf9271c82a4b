// Files by numbered handles and directories.
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

// Slot i holds the stream of handle 2*i+1, so handles are always odd; a null slot is free, and
// fopen takes the lowest free slot.
FILE *bi_open_files[max_open_files];

void init_files() {
  for (auto &f : bi_open_files) f = nullptr;
  // Clears every handle slot and also drops any directory search left in progress.
  find_close();
}

int unit_size() {
  // The word at gw::unit_size gives the bytes per unit for reads, writes, seeks and lengths; a
  // value below 1 is forced to 1, so the divisions that round to units never see zero.
  if (vm_mem[gw::unit_size] < 1) vm_mem[gw::unit_size] = 1;
  return vm_mem[gw::unit_size];
}

// ===================================================================
// Handles
// ===================================================================

namespace {

// The stream of a handle, or null after error 170 (the result is r).
FILE *file_of(int n, int32_t h, int32_t r) {
  // A handle is valid only when it is odd, within 1..63 and its slot is open; for example 5 maps
  // to slot 2. Otherwise the result r is set and the error is reported.
  if ((h & 1) && h >= 1 && h <= 63 && bi_open_files[h / 2]) return bi_open_files[h / 2];
  builtin_return(n, r);
  game_error(game::error_invalid_file_handle);
  return nullptr;
}

// ext/rest, where ext is the extension without its dot; "" when there is
// no extension.
std::string ext_dir(const path_parts &p, const std::string &rest) {
  // p.ext keeps its dot, so a size above 1 means at least one letter after it; for "maps/a.map"
  // this gives "map/maps/a.map".
  return p.ext.size() > 1 ? p.ext.substr(1) + "/" + rest : std::string();
}

FILE *file_lookup(const std::string &name, const char *mode) {
  path_parts p = split_path(name);
  std::string base = p.name + p.ext;
  // Tries run in order and the first successful open wins: the name as given, then the name under
  // its extension directory (relative names only), then the bare name, then the bare name under
  // the extension directory. For "data/x.fpg" that is "data/x.fpg", "fpg/data/x.fpg", "x.fpg" and
  // "fpg/x.fpg". Empty tries are skipped.
  std::string tries[4] = {name, name[0] == '/' ? "" : ext_dir(p, name), base, ext_dir(p, base)};
  for (auto &t : tries)
    if (!t.empty())
      if (FILE *f = std::fopen(t.c_str(), mode)) return f;
  return nullptr;
}

}  // namespace

void builtin_fopen() {
  BUILTIN_ARGUMENTS(fopen);
  std::string name = string_at(args[1]);
  std::string mode = string_at(args[2]);
  args.result(0);
  // An unknown mode letter is reported, but the open still goes ahead.
  if (mode.find_first_not_of("wra+") != std::string::npos) game_error(game::error_invalid_file_mode);
  if (mode.find_first_of("wa+") != std::string::npos) packfile_del(name.c_str());
  mode += "b";
  // errno is cleared so the EMFILE test reflects only this open; an empty name fails with result 0
  // and no error.
  errno = 0;
  FILE *f = name.empty() ? nullptr : file_lookup(name, mode.c_str());
  if (!f) {
    if (errno == EMFILE) game_error(game::error_too_many_open_files);
    return;
  }
  for (int i = 0; i < max_open_files; i++)
    if (!bi_open_files[i]) {
      bi_open_files[i] = f;
      // The handle returned is odd, so slot 0 gives handle 1.
      vm_eval_stack[vm_sp] = 2 * i + 1;
      return;
    }
  // With every slot taken, the stream is closed here so it does not stay open without a handle.
  std::fclose(f);
  game_error(game::error_too_many_open_files);
}

void builtin_fclose() {
  BUILTIN_ARGUMENTS(fclose);
  int32_t h = args[1];
  // Handle 0 closes every open stream and returns 0.
  if (h == 0) {
    for (auto &f : bi_open_files)
      if (f) std::fclose(f), f = nullptr;
    return args.result(0);
  }
  // A malformed handle returns 0 without an error; only a well-formed handle whose slot is closed
  // reaches the error in file_of.
  if (!(h & 1) || h < 1 || h > 63) return args.result(0);
  FILE *f = file_of(args.number, h, h);
  if (!f) return;
  // The slot is freed before fclose, so the handle can be reused whatever fclose returns; the
  // result is 1 only when fclose succeeds.
  bi_open_files[h / 2] = nullptr;
  args.result(std::fclose(f) == 0);
}

void builtin_fread() {
  BUILTIN_ARGUMENTS(fread);
  int32_t data = args[1], count = args[2];
  FILE *f = file_of(args.number, args[3], 0);
  if (!f) return;
  args.result(0);
  // Computed in 64 bits so that count times unit cannot overflow.
  int64_t unit = unit_size(), bytes = int64_t(count) * unit;
  uint8_t *p = count < 0 ? nullptr : data_bytes(data, bytes);
  if (!p) return game_error(game::error_read_outside_memory);
  int64_t got = int64_t(std::fread(p, 1, size_t(bytes), f));
  // A partly read last unit still counts. With unit 4, count 3 and 9 bytes read, (9+3)/4 is 3,
  // which passes, and the 3 missing bytes are zeroed below.
  if ((got + unit - 1) / unit < count) return game_error(game::error_cannot_read_file);
  std::memset(p + got, 0, size_t(bytes - got));
  vm_eval_stack[vm_sp] = 1;
}

void builtin_fwrite() {
  BUILTIN_ARGUMENTS(fwrite);
  int32_t data = args[1], count = args[2];
  FILE *f = file_of(args.number, args[3], 0);
  if (!f) return;
  args.result(0);
  int64_t unit = unit_size();
  uint8_t *p = count < 0 ? nullptr : data_bytes(data, int64_t(count) * unit);
  if (!p) return game_error(game::error_write_outside_memory);
  // Writes count whole units, so a partly written unit counts as a failure.
  if (int64_t(std::fwrite(p, size_t(unit), size_t(count), f)) < count) return game_error(game::error_cannot_write_file);
  vm_eval_stack[vm_sp] = 1;
}

void builtin_fseek() {
  BUILTIN_ARGUMENTS(fseek);
  FILE *f = file_of(args.number, args[1], 0);
  if (!f) return;
  // The offset is in units; origin goes to fseek unchanged, and fseek's result is ignored.
  long off = long(args[2]) * unit_size();
  int origin = args[3];
  args.result(0);
  std::fseek(f, off, origin);
}

namespace {
int32_t file_units(long bytes) {
  long unit = unit_size();
  // Rounds a partial unit up: with unit 4, 10 bytes give 3. A negative position, as from a failed
  // ftell, gives 0.
  return bytes < 0 ? 0 : int32_t((bytes + unit - 1) / unit);
}
}  // namespace

void builtin_ftell() {
  BUILTIN_ARGUMENTS(ftell);
  FILE *f = file_of(args.number, args[1], 0);
  if (!f) return;
  args.result(file_units(std::ftell(f)));
}

void builtin_filelength() {
  BUILTIN_ARGUMENTS(filelength);
  FILE *f = file_of(args.number, args[1], 0);
  if (!f) return;
  // The current position is saved and restored, so measuring the length does not move the file.
  long pos = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  long len = std::ftell(f);
  std::fseek(f, pos, SEEK_SET);
  args.result(file_units(len));
}

// ===================================================================
// Directories
// ===================================================================

namespace {
constexpr int dirinfo_slots = 1025;
constexpr int dirname_bytes = 16;
constexpr int dirname_entries = (tail_words - dirnames_offset) * 4 / dirname_bytes;  // 1021
}  // namespace

void builtin_get_dirinfo() {
  BUILTIN_ARGUMENTS(get_dirinfo);
  std::string mask = string_at(args[1]);
  unsigned attr = unsigned(args[2]);
  // Clears the pointer words after the count word, so stale pointers from an earlier call are
  // gone.
  std::fill(vm_mem + gw::dirinfo + 1, vm_mem + gw::dirinfo + 1 + dirinfo_slots, 0);
  int table = vm_record_area_end + dirnames_offset;
  // Names sit in 16-byte cells starting at word `table`, and pointer word n holds table + 4*n.
  auto *names = reinterpret_cast<char(*)[dirname_bytes]>(vm_memb + int64_t(table) * 4);
  int n = 0;
  dir_entry f;
  for (int r = dir_find_first(mask.c_str(), attr, &f); r == 0 && n < dirname_entries; r = dir_find_next(&f)) {
    size_t len = std::min(std::strlen(f.name), size_t(dirname_bytes - 1));  // longer names are cut
    std::memcpy(names[n], f.name, len);
    names[n][len] = 0;
    vm_mem[gw::dirinfo + 1 + n] = table + n * (dirname_bytes / 4);
    n++;
  }
  // Sorting moves names between cells while the pointer words stay in cell order, so pointer k
  // ends up on the k-th name in sorted order.
  std::qsort(names, size_t(n), dirname_bytes,
             [](const void *a, const void *b) { return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); });
  vm_mem[gw::dirinfo] = n;
  args.result(n);
}

namespace {
// Copies s into the fileinfo words from w, cut to fit `words` words.
void fileinfo_text(int w, int words, const std::string &s) {
  // snprintf cuts and terminates within words*4 bytes, so the name field, for example, keeps at
  // most 15 letters.
  std::snprintf(reinterpret_cast<char *>(vm_mem + gw::fileinfo + w), size_t(words) * 4, "%s", s.c_str());
}
}  // namespace

void builtin_get_fileinfo() {
  BUILTIN_ARGUMENTS(get_fileinfo);
  std::string name = string_at(args[1]);
  args.result(0);
  struct stat st;
  if (name.empty()) return;
  if (stat(name.c_str(), &st) != 0) {
    // Not under that spelling: look for it in the working directory
    // without regard to letter case (the mask may hold wildcards).
    dir_entry f;
    std::string found = split_path(name).dir;
    // found starts as the mask's directory and the matched name is appended to it; attribute 0
    // matches only non-directories.
    if (dir_find_first(name.c_str(), 0, &f) != 0 || stat((found += f.name).c_str(), &st) != 0) return;
    name = found;
  }
  char path[4096];
  full_path(path, name.c_str(), sizeof path);
  // Upper-cased before splitting, so every text field of the record is upper case.
  upper_case_ascii(path);
  path_parts p = split_path(path);
  fileinfo_text(1, 64, path);
  vm_mem[gw::fileinfo + 65] = 0;  // no drive letters here
  fileinfo_text(67, 65, p.dir);
  fileinfo_text(132, 4, p.name);
  fileinfo_text(136, 2, p.ext);
  int64_t unit = unit_size();
  // The size is rounded up to whole units, like file_units.
  vm_mem[gw::fileinfo + 138] = int32_t((int64_t(st.st_size) + unit - 1) / unit);
  std::tm t{};
  // Modification time in local time, with month counted from 1 and the full year.
  localtime_r(&st.st_mtime, &t);
  vm_mem[gw::fileinfo + 139] = t.tm_mday;
  vm_mem[gw::fileinfo + 140] = t.tm_mon + 1;
  vm_mem[gw::fileinfo + 141] = t.tm_year + 1900;
  vm_mem[gw::fileinfo + 142] = t.tm_hour;
  vm_mem[gw::fileinfo + 143] = t.tm_min;
  vm_mem[gw::fileinfo + 144] = t.tm_sec / 2 * 2;  // the record keeps seconds in steps of 2
  vm_mem[gw::fileinfo + 145] = S_ISDIR(st.st_mode) ? 16 : 0;
  vm_eval_stack[vm_sp] = 1;
}

void builtin_setdrive() {
  BUILTIN_ARGUMENTS(setdrive);
  args.result(0);
}

void builtin_chdir() {
  BUILTIN_ARGUMENTS(chdir);
  args.result(chdir(string_at(args[1])) == 0);
}

void builtin_mkdir() {
  BUILTIN_ARGUMENTS(mkdir);
  char *path = string_at(args[1]);
  size_t len = std::strlen(path);
  if (len && path[len - 1] == '/') path[--len] = 0;
  std::string s = path;
  auto make = [](const std::string &d) {
    diagnostic("mkdir %s\n", d.c_str());
    ::mkdir(d.c_str(), 0777);
  };
  // Creates each prefix that ends before a '/', skipping a leading '/' and any '/' after ':';
  // failures such as an existing directory are ignored. "a/b/c" makes "a", "a/b" and then "a/b/c".
  // The trailing '/' removed above keeps the last directory from being made twice.
  for (size_t i = 0; i < s.size(); i++)
    if (s[i] == '/' && i > 0 && s[i - 1] != ':') make(s.substr(0, i));
  if (!s.empty()) make(s);
  args.result(0);
}

void builtin_remove() {
  BUILTIN_ARGUMENTS(remove);
  std::string pattern = string_at(args[1]);
  args.result(0);
  path_parts parts = split_path(pattern);
  const std::string &dir = parts.dir;
  // The mask's directory is kept apart so that found names can be joined back onto it.
  std::string lower = parts.name + parts.ext;  // names found are matched without the directory
  lower_case_ascii(lower.data());
  dir_entry f;
  for (int r = dir_find_first(pattern.c_str(), 0, &f); r == 0; r = dir_find_next(&f))
    std::remove((dir + f.name).c_str());
  // With attribute 16, the search yields every directory whenever the mask holds '*', so fnmatch
  // picks the names that actually match; rmdir removes only empty directories.
  for (int r = dir_find_first(pattern.c_str(), 16, &f); r == 0; r = dir_find_next(&f)) {
    std::string n = f.name;
    lower_case_ascii(n.data());
    if (fnmatch(lower.c_str(), n.c_str(), FNM_NOESCAPE) == 0) rmdir((dir + f.name).c_str());
  }
}

// Fixed results.
void builtin_flush() {
  BUILTIN_ARGUMENTS(flush);
  args.result(0);
}
void builtin_memory_free() {
  BUILTIN_ARGUMENTS(memory_free);
  args.result(0);
}
