// The game's packfile: a file of zlib-compressed members found in the
// working directory at start-up by the game's identity. Its members are
// served before files on disk until the game writes a file of that name.
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "resources/formats.h"
#include "resources/identity.h"
#include "resources/resources.h"
#include "core/core.h"

char res_packfile[4097] = "";
packdir_entry *res_packfile_dir = nullptr;
int res_packfile_entries = 0;
uint8_t *res_packfile_member = nullptr;

namespace {

struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

constexpr long pack_head = 24;  // signature, version, three identities, count
// zlib never inflates more than about 1032 bytes per stored byte.
constexpr uint64_t max_inflate_ratio = 1032;

long file_length(FILE *f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return n;
}

// Reads the directory of `name` when it is a packfile of the game `h`.
// Only regular files are opened: opening a named pipe or a device found in
// the game's folder could wait forever.
bool try_packfile(const char *name, uint32_t h) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  file_ptr f(std::fopen(name, "rb"));
  if (!f) return false;
  uint8_t head[pack_head];
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
  if (std::memcmp(head, fmt::sig_dat.data(), 7) != 0) return false;
  int32_t n = int32_t(read_le32(head + 20));
  if (n <= 0) return false;
  if (read_le32(head + 8) != h && read_le32(head + 12) != h && read_le32(head + 16) != h) return false;
  // It is the game's packfile; a directory that the file cannot hold is
  // not read (no packfile).
  long size = file_length(f.get());
  if (size < pack_head || uint64_t(n) * sizeof(packdir_entry) > uint64_t(size - pack_head)) return true;
  std::fseek(f.get(), pack_head, SEEK_SET);
  auto *dir = static_cast<packdir_entry *>(std::malloc(size_t(n) * sizeof(packdir_entry)));
  if (!dir) return true;
  for (int i = 0; i < n; i++) {
    uint8_t raw[28];
    if (std::fread(raw, 1, sizeof raw, f.get()) != sizeof raw) {
      std::free(dir);
      return true;
    }
    std::memcpy(dir[i].name, raw, 16);
    dir[i].name[15] = 0;
    dir[i].offset = int32_t(read_le32(raw + 16));
    dir[i].len1 = int32_t(read_le32(raw + 20));
    dir[i].len2 = int32_t(read_le32(raw + 24));
  }
  // Kept with its absolute path: the game may change directory later, and
  // a file of the same name elsewhere is not the packfile.
  char *absolute = realpath(name, nullptr);
  if (!absolute || std::strlen(absolute) >= sizeof res_packfile) {
    std::free(absolute);
    std::free(dir);
    return true;
  }
  std::snprintf(res_packfile, sizeof res_packfile, "%s", absolute);
  std::free(absolute);
  std::free(res_packfile_dir);
  res_packfile_dir = dir;
  res_packfile_entries = n;
  return true;
}

int find_member(const char *name) {
  char key[16];
  if (!packfile_member_name(name, key)) return -1;
  for (int i = 0; i < res_packfile_entries; i++)
    if (res_packfile_dir[i].name[0] && std::strncmp(res_packfile_dir[i].name, key, 16) == 0) return i;
  return -1;
}

}  // namespace

uint32_t game_identity(const game_word *words9) { return identity_fold(words9); }

void find_packfile() {
  uint32_t h = game_identity(vm_mem);
  struct dirent **list = nullptr;
  int n = scandir(".", &list, nullptr, alphasort);
  bool found = false;
  for (int i = 0; i < n; i++) {
    const char *name = list[i]->d_name;
    // "*.*": names with a dot, no directories
    if (!found && std::strchr(name, '.') && std::strcmp(name, ".") && std::strcmp(name, ".."))
      found = try_packfile(name, h);
    std::free(list[i]);
  }
  std::free(list);
}

bool packfile_member_name(const char *name, char out[16]) {
  const char *base = name;
  for (const char *p = name; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  size_t n = std::strlen(base);
  if (n == 0 || n > 15) return false;
  for (size_t i = 0; i < n; i++) out[i] = char(std::toupper(static_cast<unsigned char>(base[i])));
  std::memset(out + n, 0, 16 - n);
  return true;
}

int read_packfile(const char *name) {
  if (res_packfile_entries == 0) return -1;
  int i = find_member(name);
  if (i < 0) return -1;
  const packdir_entry &d = res_packfile_dir[i];
  if (d.len2 == 0) return 0;
  if (d.len2 < 0 || d.len1 <= 0 || d.offset < 0 || uint64_t(d.len2) > uint64_t(d.len1) * max_inflate_ratio)
    return -2;
  file_ptr f(std::fopen(res_packfile, "rb"));
  if (!f) return -1;
  long size = file_length(f.get());
  if (size < 0 || int64_t(d.offset) + d.len1 > size) return -2;
  std::unique_ptr<uint8_t, decltype(&std::free)> out(static_cast<uint8_t *>(std::malloc(size_t(d.len2))),
                                                     &std::free);
  std::unique_ptr<uint8_t, decltype(&std::free)> stream(static_cast<uint8_t *>(std::malloc(size_t(d.len1))),
                                                        &std::free);
  if (!out || !stream) return -2;
  if (std::fseek(f.get(), d.offset, SEEK_SET) != 0 ||
      std::fread(stream.get(), 1, size_t(d.len1), f.get()) != size_t(d.len1))
    return -2;
  uLongf got = uLongf(d.len2);
  if (uncompress(out.get(), &got, stream.get(), uLong(d.len1)) != Z_OK || got != uLongf(d.len2)) return -2;
  res_packfile_member = out.release();
  return d.len2;
}

void packfile_del(const char *name) {
  int i = find_member(name);
  if (i < 0) return;
  file_ptr f(std::fopen(res_packfile, "r+b"));
  if (!f) return;
  res_packfile_dir[i].name[0] = 0;
  if (std::fseek(f.get(), pack_head, SEEK_SET) != 0) return;
  for (int k = 0; k < res_packfile_entries; k++) {
    uint8_t raw[28];
    std::memcpy(raw, res_packfile_dir[k].name, 16);
    write_le32(raw + 16, uint32_t(res_packfile_dir[k].offset));
    write_le32(raw + 20, uint32_t(res_packfile_dir[k].len1));
    write_le32(raw + 24, uint32_t(res_packfile_dir[k].len2));
    std::fwrite(raw, 1, sizeof raw, f.get());
  }
}
