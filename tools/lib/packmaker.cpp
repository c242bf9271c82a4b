// Packfiles for the packfile tool and the tests.
#include <zlib.h>

#include <cstring>
#include <set>
#include <stdexcept>

#include "core/image_format.h"
#include "resources/formats.h"
#include "resources/identity.h"
#include "tools/lib/resimage.h"

namespace res {

// Finds where the game image starts and gets its identity from the bytes from there to the end.
// When a trailer can be read from the file's last trailer_bytes, the image starts at the offset it
// gives; otherwise it starts at byte 0.
uint32_t game_image_identity(const bytes &d) {
  size_t start = 0;
  // A run-time with a game appended ends with a trailer.
  image_format::trailer t;
  if (d.size() >= image_format::trailer_bytes &&
      image_format::read_trailer(d.data() + d.size() - image_format::trailer_bytes, d.size(), &t))
    start = size_t(image_format::image_offset(t, d.size()));
  uint32_t id;
  if (!identity_of_image(d.data() + start, d.size() - start, &id)) throw std::runtime_error("not a game image");
  return id;
}

// Layout: a 24-byte head (signature, three identities at 8, 12 and 16, member count at 20), then a
// 28-byte directory entry per member, then each member's zlib data in member order.
bytes make_packfile(const std::vector<uint32_t> &ids, const std::vector<pack_member> &members) {
  if (ids.empty() || ids.size() > 3) throw std::runtime_error("a packfile serves one to three games");
  if (members.empty()) throw std::runtime_error("a packfile needs at least one member");
  const size_t dir_at = 24, entry = 28;
  bytes out(dir_at + entry * members.size(), 0);
  std::memcpy(out.data(), fmt::sig_dat.data(), fmt::sig_dat.size());
  // With fewer than three ids the last one repeats, so {A, B} fills the slots A, B, B.
  for (size_t i = 0; i < 3; i++) write_le32(out.data() + 8 + 4 * i, ids[std::min(i, ids.size() - 1)]);
  write_le32(out.data() + 20, uint32_t(members.size()));
  std::set<std::string> seen;
  for (size_t i = 0; i < members.size(); i++) {
    const pack_member &m = members[i];
    // With no slash or backslash, npos + 1 wraps to 0 and the whole name is kept; "gfx/a.fpg" is
    // stored as "A.FPG".
    std::string base = m.name.substr(m.name.find_last_of("/\\") + 1);
    for (char &c : base)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (base.empty() || base.size() > 15) throw std::runtime_error("member name " + base + " needs 1 to 15 characters");
    if (!seen.insert(base).second) throw std::runtime_error("member " + base + " appears twice");
    uLongf zlen = compressBound(uLong(m.data.size()));
    bytes z(zlen);
    if (compress2(z.data(), &zlen, m.data.data(), uLong(m.data.size()), Z_BEST_COMPRESSION) != Z_OK)
      throw std::runtime_error("cannot compress " + m.name);
    uint8_t *e = out.data() + dir_at + entry * i;
    std::memcpy(e, base.data(), base.size());
    // Each entry holds the name at 0 (zero-padded) and the data offset at 16, followed by the
    // compressed and plain sizes. The offset is the output size before this member's data is
    // appended.
    write_le32(e + 16, uint32_t(out.size()));
    write_le32(e + 20, uint32_t(zlen));
    write_le32(e + 24, uint32_t(m.data.size()));
    out.insert(out.end(), z.begin(), z.begin() + long(zlen));
  }
  return out;
}

}  // namespace res
