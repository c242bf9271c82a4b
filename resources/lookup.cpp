// Finding a resource file: the name as given, a directory named after the
// extension, the bare name, letter cases, then the zip archive of game data
// (appended to the program's own file, or "data.mox"). Also the whole-file
// fetch shared by the loaders.
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "core/checks.h"
#include "core/core.h"

char res_last_opened_path[145] = "";
uint8_t *res_zip_member = nullptr;
long res_zip_member_len = 0;

namespace {

constexpr size_t full_max = sizeof res_last_opened_path - 1;

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

void slashes(char *name) {
  for (char *p = name; *p; p++)
    if (*p == '\\') *p = '/';
}

// Base name and extension text (after the first dot of the base name).
struct name_parts {
  std::string base, ext;
};
name_parts split(const std::string &n) {
  name_parts p;
  size_t slash = n.rfind('/');
  p.base = slash == std::string::npos ? n : n.substr(slash + 1);
  size_t dot = p.base.find('.');
  if (dot != std::string::npos) p.ext = p.base.substr(dot + 1);
  return p;
}

// Opens `path` for reading, recording it in `res_last_opened_path`. Paths that do not fit
// `res_last_opened_path` are not tried; a directory of that name does not count as found.
FILE *try_open(const std::string &path) {
  if (path.size() > full_max) return nullptr;
  std::memcpy(res_last_opened_path, path.c_str(), path.size() + 1);
  FILE *f = std::fopen(res_last_opened_path, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// ---- the zip archive as a window of a file ----
// minizip reads the archive through these calls, which confine it to
// [base, base + size) of the file: every offset stored in the archive counts
// from base.
struct zip_window {
  FILE *f;
  uint64_t base, size, pos;
};

voidpf ZCALLBACK win_open(voidpf opaque, const void *, int) { return opaque; }
uLong ZCALLBACK win_read(voidpf, voidpf stream, void *buf, uLong n) {
  auto *w = static_cast<zip_window *>(stream);
  if (w->pos >= w->size) return 0;
  uint64_t k = std::min<uint64_t>(n, w->size - w->pos);
  if (fseeko(w->f, off_t(w->base + w->pos), SEEK_SET) != 0) return 0;
  size_t got = std::fread(buf, 1, size_t(k), w->f);
  w->pos += got;
  return uLong(got);
}
uLong ZCALLBACK win_write(voidpf, voidpf, const void *, uLong) { return 0; }
ZPOS64_T ZCALLBACK win_tell(voidpf, voidpf stream) { return static_cast<zip_window *>(stream)->pos; }
long ZCALLBACK win_seek(voidpf, voidpf stream, ZPOS64_T off, int origin) {
  auto *w = static_cast<zip_window *>(stream);
  uint64_t from = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? w->pos : w->size;
  if (off > w->size || from + off > w->size) return -1;
  w->pos = from + off;
  return 0;
}
int ZCALLBACK win_close(voidpf, voidpf) { return 0; }
int ZCALLBACK win_error(voidpf, voidpf stream) { return std::ferror(static_cast<zip_window *>(stream)->f); }

// The open archive of one lookup.
struct zip_archive {
  zip_window win{};
  unzFile zip = nullptr;
  ~zip_archive() {
    if (zip) unzClose(zip);
    if (win.f) std::fclose(win.f);
  }
  bool open() {
    const char *path = vm_archive_offset ? vm_archive_program : "data.mox";
    win.f = std::fopen(path, "rb");
    if (!win.f || fseeko(win.f, 0, SEEK_END) != 0) return false;
    off_t end = ftello(win.f);
    if (vm_archive_offset) end -= 10;  // the image trailer
    if (end < off_t(vm_archive_offset)) return false;
    win.base = uint64_t(vm_archive_offset);
    win.size = uint64_t(end) - win.base;
    zlib_filefunc64_def fn{};
    fn.zopen64_file = win_open;
    fn.zread_file = win_read;
    fn.zwrite_file = win_write;
    fn.ztell64_file = win_tell;
    fn.zseek64_file = win_seek;
    fn.zclose_file = win_close;
    fn.zerror_file = win_error;
    fn.opaque = &win;
    zip = unzOpen2_64(path, &fn);
    return zip != nullptr;
  }
};

// A read-only stream that owns its bytes and frees them when closed, so a
// stream stays valid whatever member is read after it.
struct owned_bytes {
  uint8_t *data;
  size_t len, pos;
};
ssize_t owned_read(void *c, char *buf, size_t n) {
  auto *o = static_cast<owned_bytes *>(c);
  size_t k = std::min(n, o->len - o->pos);
  std::memcpy(buf, o->data + o->pos, k);
  o->pos += k;
  return ssize_t(k);
}
int owned_seek(void *c, off64_t *off, int whence) {
  auto *o = static_cast<owned_bytes *>(c);
  int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(o->pos) : int64_t(o->len);
  int64_t to = from + *off;
  if (to < 0) return -1;
  o->pos = size_t(std::min<int64_t>(to, int64_t(o->len)));
  *off = to;
  return 0;
}
int owned_close(void *c) {
  auto *o = static_cast<owned_bytes *>(c);
  std::free(o->data);
  delete o;
  return 0;
}

}  // namespace

long zip_read_member(const char *path) {
  diagnostic("moxz open file: %s\n", path);
  zip_archive a;
  bool ok = a.open();
  diagnostic("loaded zip: %x %s %ld\n", unsigned(uintptr_t(a.zip)), vm_archive_offset ? vm_archive_program : "data.mox",
              vm_archive_offset);
  diagnostic("Looking for %s\n", path);
  if (!ok) return 0;
  if (unzGoToFirstFile(a.zip) != UNZ_OK || unzLocateFile(a.zip, path, 2) != UNZ_OK ||
      unzOpenCurrentFile(a.zip) != UNZ_OK)
    return 0;
  diagnostic("FOUND IT!\n");
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(a.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return 0;
  // The buffer grows with the bytes actually inflated, up to the size the
  // member claims, so a lying size field costs nothing.
  const uint64_t size = info.uncompressed_size;
  std::free(res_zip_member);
  res_zip_member = nullptr;
  res_zip_member_len = 0;
  uint8_t *buf = nullptr;
  uint64_t got = 0, cap = 0;
  for (;;) {
    if (got == cap) {
      cap = std::min<uint64_t>(size, std::max<uint64_t>(cap * 2, 65536));
      if (cap > size_t(-1) / 2 || cap >= (uint64_t(1) << 31)) break;
      auto *nb = static_cast<uint8_t *>(std::realloc(buf, size_t(cap ? cap : 1)));
      if (!nb) break;
      buf = nb;
    }
    if (got == size) break;
    int r = unzReadCurrentFile(a.zip, buf + got, unsigned(cap - got));
    if (r <= 0) break;
    got += uint64_t(r);
  }
  bool crc_ok = unzCloseCurrentFile(a.zip) == UNZ_OK;
  if (!buf || got != size || !crc_ok) {
    std::free(buf);
    return 0;
  }
  res_zip_member = buf;
  res_zip_member_len = long(got);
  diagnostic("Read %ld of %ld byte\n", res_zip_member_len, res_zip_member_len);
  return res_zip_member_len;
}

FILE *zip_open_stream(char *name) {
  slashes(name);
  name_parts p = split(name);
  long len = zip_read_member(p.base.c_str());
  if (len == 0 && !p.ext.empty()) len = zip_read_member((p.ext + "/" + p.base).c_str());
  if (len == 0) return nullptr;
  auto *o = new owned_bytes{res_zip_member, size_t(len), 0};
  cookie_io_functions_t io{owned_read, nullptr, owned_seek, owned_close};
  FILE *f = fopencookie(o, "rb", io);
  if (!f) {
    delete o;
    return nullptr;
  }
  diagnostic("zipptr %x, len: %ld\n", unsigned(uintptr_t(res_zip_member)), len);
  res_zip_member = nullptr;  // the stream owns the bytes now
  res_zip_member_len = 0;
  return f;
}

FILE *mox_open_file(char *name) {
  note_failed_lookup("");  // only this lookup's failure is told with an error
  if (!name || !*name) return nullptr;
  slashes(name);
  const std::string n = name;
  const name_parts p = split(n);
  const std::string ext_dir = p.ext.empty() ? "" : p.ext + "/";
  const std::string in_ext = (n[0] == '/' ? p.ext : ext_dir) + n;
  const std::string candidates[] = {
      n, in_ext, upper(in_ext), p.base, upper(p.base), lower(p.base), ext_dir + p.base, lower(ext_dir + p.base),
  };
  for (const std::string &c : candidates)
    if (FILE *f = try_open(c)) return f;
  if (FILE *f = zip_open_stream(name)) {
    std::snprintf(res_last_opened_path, sizeof res_last_opened_path, "%s", n.c_str());
    return f;
  }
  diagnostic("failed to load %s\n", lower(ext_dir + p.base).c_str());
  res_last_opened_path[0] = 0;
  // What was tried, each path once, for the error that may follow.
  std::string tried = "file \"" + n + "\" not found; looked for";
  std::vector<std::string> paths;
  for (const std::string &c : candidates)
    if (c.size() <= full_max && std::find(paths.begin(), paths.end(), c) == paths.end()) paths.push_back(c);
  for (size_t i = 0; i < paths.size(); i++) tried += (i ? ", " : " ") + paths[i];
  tried += std::string(" and in the archive ") + (vm_archive_offset ? vm_archive_program : "data.mox");
  note_failed_lookup(tried);
  return nullptr;
}

int res_fetch(char *name, int notfound_error, uint8_t **image, size_t *len, bool trace, int nomem_error) {
  if (res_packfile_entries) {
    int r = read_packfile(name);
    if (r == -2) return game_error(game::error_out_of_memory), 0;
    if (r == 0) return game_error(game::error_damaged_file), 0;
    if (r > 0) {
      *image = res_packfile_member;
      *len = size_t(r);
      res_packfile_member = nullptr;
      return 1;
    }
  }
  if (trace) diagnostic("fpg wanted is [%s]\n", name);
  FILE *f = mox_open_file(name);
  if (!f) return game_error(notfound_error), 0;
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::fseek(f, 0, SEEK_SET);
  auto *buf = size >= 0 ? static_cast<uint8_t *>(std::malloc(size ? size_t(size) : 1)) : nullptr;
  if (!buf) {
    std::fclose(f);
    return game_error(nomem_error), 0;
  }
  size_t got = std::fread(buf, 1, size_t(size), f);
  std::fclose(f);
  if (trace) {
    diagnostic("ptr is %x\n", unsigned(uintptr_t(buf)));
    diagnostic("read %zu bytes of %ld\n", got, size);
    diagnostic("fpg pointer is %x\n", unsigned(uintptr_t(buf)));
  }
  *image = buf;
  *len = got;
  return 1;
}
