// moxpack: makes a packfile of resource files for one to three games, or
// lists one.
//
//   moxpack -o OUT.DAT -g GAME [-g GAME2 ...] FILE...
//   moxpack -l PACKFILE
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/formats.h"
#include "tools/lib/resimage.h"
#include "tools/lib/tool_help.h"

namespace {

int usage() {
  std::fputs(tool_help::moxpack, stderr);
  return 2;
}

// Reads a packfile's 24-byte header (three game identities at offsets 8, 12 and 16, the entry
// count at 20) and prints one line per 28-byte entry after it.
int list(const std::string &path) {
  res::bytes d = res::read_file(path);
  if (!fmt::has_signature(d.data(), d.size(), fmt::sig_dat) || d.size() < 24) throw std::runtime_error("not a packfile");
  uint32_t n = read_le32(d.data() + 20);
  std::printf("games %08x %08x %08x, %u entries\n", read_le32(d.data() + 8), read_le32(d.data() + 12),
              read_le32(d.data() + 16), n);
  // The count is followed only as far as whole entries fit: with 80 bytes, entries 0 and 1 end at
  // 52 and 80, and entry 2 would end at 108, so the loop stops.
  for (uint32_t i = 0; i < n && 24 + 28 * size_t(i + 1) <= d.size(); i++) {
    const uint8_t *e = d.data() + 24 + 28 * size_t(i);
    // A name of up to 15 bytes leads each entry; a zero first byte prints as deleted, then the
    // values at offsets 24 and 20 follow.
    std::printf("%-15.15s %10u %10u bytes%s\n", e[0] ? reinterpret_cast<const char *>(e) : "(deleted)",
                read_le32(e + 24), read_le32(e + 20), "");
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    std::string out;
    std::vector<uint32_t> ids;
    std::vector<res::pack_member> members;
    for (int i = 1; i < argc; i++) {
      std::string a = argv[i];
      if (a == "--help" && argc == 2) return std::fputs(tool_help::moxpack, stdout), 0;
      // -l lists at once and ignores any other arguments.
      if (a == "-l" && i + 1 < argc) return list(argv[i + 1]);
      if (a == "-o" && i + 1 < argc) {
        out = argv[++i];
      } else if (a == "-g" && i + 1 < argc) {
        // The whole game image is read only to take its identity; the first one given is the one
        // reported after writing.
        ids.push_back(res::game_image_identity(res::read_file(argv[++i])));
      } else if (!a.empty() && a[0] == '-') {
        return usage();
      } else {
        members.push_back({a, res::read_file(a)});
      }
    }
    if (out.empty() || ids.empty() || members.empty()) return usage();
    res::write_file(out, res::make_packfile(ids, members));
    std::printf("%s: %zu files for game %08x\n", out.c_str(), members.size(), ids[0]);
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "moxpack: %s\n", e.what());
    return 1;
  }
}
