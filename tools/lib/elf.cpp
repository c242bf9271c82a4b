/*
 * Reads the headers of ELF files of either 32- or 64-bit class and either byte order, through a
 * reader that checks every access against the bytes present. elf_file_end takes the section header
 * table's offset, entry size and count, and returns the byte just past that table.
 * run_path_to_origin walks the program headers to collect the dynamic segment and the loaded
 * segments. It then scans the dynamic entries for the string table address and the run-path
 * offset, maps that address to a file offset through the loaded segment containing it, and
 * overwrites the run path in place. The reader holds only a reference, so the byte vector must
 * outlive it.
 */
#include "tools/lib/elf.h"

#include <string>

namespace masm {

namespace {

// The fields of an ELF file of either class and byte order; every read is
// checked against the bytes present (a field past them reads as all ones).
struct elf_reader {
  const std::vector<uint8_t> &bytes;
  bool ok = false, wide = false, little = true;
  explicit elf_reader(const std::vector<uint8_t> &b) : bytes(b) {
    // 52 bytes is a 32-bit ELF header; a 64-bit one also needs 64 bytes, which the next check
    // requires.
    if (b.size() < 52 || b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') return;
    wide = b[4] == 2, little = b[5] == 1;
    ok = (b[4] == 1 || wide) && (b[5] == 1 || b[5] == 2) && (!wide || b.size() >= 64);
  }
  uint64_t field(uint64_t at, int n) const {
    // Testing at > size first keeps size - at from wrapping; the all-ones result then fails the
    // callers' size checks.
    if (at > bytes.size() || bytes.size() - at < uint64_t(n)) return ~uint64_t(0);
    uint64_t v = 0;
    // Byte i (little-endian) or n-1-i (big-endian) lands at shift 8*i, so big-endian bytes 12 34
    // with n=2 give 0x1234.
    for (int i = 0; i < n; i++) v |= uint64_t(bytes[size_t(at) + size_t(little ? i : n - 1 - i)]) << (8 * i);
    return v;
  }
  uint64_t word(uint64_t at) const { return field(at, wide ? 8 : 4); }  // an address, offset or size
};

}  // namespace

size_t elf_file_end(const std::vector<uint8_t> &exe) {
  const elf_reader e(exe);
  if (!e.ok) return 0;
  const uint64_t table = e.word(e.wide ? 40 : 32);
  const uint64_t entry = e.field(e.wide ? 58 : 46, 2), count = e.field(e.wide ? 60 : 48, 2);
  // Both factors are 16-bit reads, so the product cannot overflow, and comparing against size -
  // table avoids overflowing table + product.
  if (table == 0 || table > exe.size() || entry * count > exe.size() - table) return 0;
  return size_t(table + entry * count);
}

bool run_path_to_origin(std::vector<uint8_t> &lib) {
  const elf_reader e(lib);
  if (!e.ok) return false;
  const uint64_t headers = e.word(e.wide ? 32 : 28);
  const uint64_t entry = e.field(e.wide ? 54 : 42, 2), count = e.field(e.wide ? 56 : 44, 2);
  const int w = e.wide ? 8 : 4;
  uint64_t dynamic = 0, dynamic_size = 0;
  struct segment {
    uint64_t offset, address, size;
  };
  std::vector<segment> loaded;
  for (uint64_t i = 0; i < count && i < 4096; i++) {
    const uint64_t h = headers + i * entry;
    const uint64_t type = e.field(h, 4);
    // p_offset, p_vaddr and p_filesz sit at 4, 8 and 16 in the 32-bit layout and at 8, 16 and 32
    // in the 64-bit one.
    const segment s{e.word(h + (e.wide ? 8 : 4)), e.word(h + (e.wide ? 16 : 8)), e.word(h + (e.wide ? 32 : 16))};
    if (type == 2) dynamic = s.offset, dynamic_size = s.size;  // PT_DYNAMIC
    if (type == 1) loaded.push_back(s);                        // PT_LOAD
  }
  if (!dynamic) return true;
  uint64_t strtab = ~uint64_t(0), path = ~uint64_t(0);
  for (uint64_t d = dynamic; d + 2 * uint64_t(w) <= dynamic + dynamic_size; d += 2 * uint64_t(w)) {
    const uint64_t tag = e.word(d), value = e.word(d + uint64_t(w));
    if (tag == 0) break;                     // DT_NULL
    if (tag == 5) strtab = value;            // DT_STRTAB (an address)
    if (tag == 15 || tag == 29) path = value;  // DT_RPATH, DT_RUNPATH
  }
  if (path == ~uint64_t(0)) return true;
  for (const segment &s : loaded) {
    if (strtab < s.address || strtab - s.address >= s.size) continue;
    const uint64_t at = s.offset + (strtab - s.address) + path;
    static const char origin[] = "$ORIGIN";
    uint64_t end = at;
    while (end < lib.size() && lib[size_t(end)]) end++;
    // The old string must end with a zero inside the file and be at least as long as "$ORIGIN", so
    // its length never grows; "/opt/lib" becomes "$ORIGIN" plus one zero.
    if (end >= lib.size() || end - at < sizeof origin - 1) return false;
    for (uint64_t k = at; k < end; k++) lib[size_t(k)] = k - at < sizeof origin - 1 ? uint8_t(origin[k - at]) : 0;
    return true;
  }
  // The string table address lies in no loaded segment.
  return false;
}

}  // namespace masm
