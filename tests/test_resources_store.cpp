// The graphic store and its built-ins: FPG slots, maps, the graphic lookup
// and its errors, writers read back and on a full disk, load_pal, and
// malformed files.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "resources/formats.h"
#include "resources_env.h"
#include "core/builtin_table.h"

using namespace restest;

namespace {

class ResourcesStore : public env {
 protected:
  res::palette pal_ = ramp_palette(1);

  void fpg_file(const std::string &path, std::vector<res::image> images, const res::palette &pal) {
    res::collection c;
    c.pal = pal;
    c.images = std::move(images);
    put(path, res::write_fpg(c));
  }
  int load_fpg(const std::string &name) { return call(builtin_load_fpg, {str(name)}); }
  int load_map(const std::string &name) { return call(builtin_load_map, {str(name)}); }
  // width, height, pixels of a graphic
  static res::bytes pixels(uint8_t *rec) {
    // Copies width × height bytes from the record's pixel pointer; the size_t casts keep the
    // product out of int arithmetic, so a 33 × 7 graphic gives 231 bytes.
    return res::bytes(grf_pixels(rec), grf_pixels(rec) + size_t(grf_width(rec)) * size_t(grf_height(rec)));
  }
};


// A 48 KiB file system mounted on `dir` for the test (root only).
struct small_disk {
  std::string dir;
  bool mounted = false;
  explicit small_disk(const std::string &d) : dir(d) {
    fs::create_directories(dir);
    // Mounts only when running as root and the 48 KiB tmpfs mount succeeds; otherwise mounted
    // stays false and the destructor leaves dir alone.
    mounted = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=48k") == 0;
  }
  ~small_disk() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
  // Fills the disk with a file `name`.
  void fill(const std::string &name) const {
    FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::vector<char> block(512, 'f');
    // fflush after each 512-byte block makes a full disk show up here as a short write or a failed
    // flush, which ends the loop once the disk is full.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
};
}  // namespace

TEST_F(ResourcesStore, FpgSlotsAndGraphics) {
  fpg_file("a.fpg", {make_image(7, 5, 5), make_image(2, 2, 999, {{1, 0}})}, pal_);
  EXPECT_EQ(load_fpg("a.fpg"), 0);
  // The same file, named in another case, loads again into the next free slot, 1.
  EXPECT_EQ(load_fpg("A.FPG"), 1);
  uint8_t *rec = res_graphic(0, 5);
  ASSERT_TRUE(rec);
  EXPECT_GT(rec, res_graphic_slots[0].fpg) << "used in place inside the file image";
  EXPECT_LT(rec, res_graphic_slots[0].fpg + res_graphic_slots[0].fpg_len);
  EXPECT_EQ(pixels(rec), make_image(7, 5, 5).pixels);
  int cx, cy;
  grf_centre(rec, &cx, &cy);
  // make_image(7, 5, 5) has no control points, so the centre is the integer middle: 7 / 2 = 3 and
  // 5 / 2 = 2, giving 3 * 10 + 2.
  EXPECT_EQ(cx * 10 + cy, 32) << "no points: the middle, (3, 2)";
  grf_centre(res_graphic(1, 999), &cx, &cy);
  // The second graphic's first point, (1, 0), is its centre: 1 * 10 + 0.
  EXPECT_EQ(cx * 10 + cy, 10);
  EXPECT_EQ(std::memcmp(gfx_game_palette, pal_.data(), 768), 0) << "the first file gives the palette";
  EXPECT_EQ(gfx_palette_loaded, 1);

  call(builtin_unload_fpg, {0});
  EXPECT_EQ(res_graphic_slots[0].fpg, nullptr);
  EXPECT_EQ(load_fpg("a.fpg"), 0) << "the lowest free slot again";
  EXPECT_EQ(call(builtin_unload_fpg, {1}), 0);
  EXPECT_EQ(res_graphic_slots[1].grf, nullptr);
}

TEST_F(ResourcesStore, MapsLiveBesideTheFpgOfSlotZero) {
  fpg_file("a.fpg", {make_image(3, 3, 5)}, pal_);
  ASSERT_EQ(load_fpg("a.fpg"), 0);
  // The arguments are width, height, centre x, centre y and colour, as the error cases in
  // LookupAndBuiltInErrors show; map codes start at 1000.
  EXPECT_EQ(call(builtin_new_map, {4, 3, 1, 2, 9}), 1000);
  EXPECT_EQ(call(builtin_new_map, {1, 1, 0, 0, 0}), 1001);
  EXPECT_EQ(call(builtin_new_map, {1, 1, 0, 0, 0}), 1002);
  call(builtin_unload_map, {1001});
  EXPECT_EQ(call(builtin_new_map, {1, 1, 0, 0, 0}), 1003) << "codes go on upwards";
  uint8_t *m = res_graphic(0, 1000);
  ASSERT_TRUE(m);
  // Width 4 × height 3 gives 12 pixels of colour 9, and the centre (1, 2) gives 1 * 10 + 2 = 12
  // below.
  EXPECT_EQ(pixels(m), res::bytes(12, 9));
  int cx, cy;
  grf_centre(m, &cx, &cy);
  EXPECT_EQ(cx * 10 + cy, 12);
  call(builtin_unload_fpg, {0});
  // Unloading file 0 clears its FPG graphics, such as code 5, but the maps in codes 1000 and up
  // stay in slot 0's table.
  EXPECT_EQ(res_graphic_slots[0].grf[5], nullptr);
  EXPECT_EQ(res_graphic(0, 1000), m) << "unload_fpg of file 0 keeps the maps";
  EXPECT_EQ(call(builtin_unload_map, {5}), 5) << "other codes are ignored, the argument stays";

  // All 1000 codes in use: the map is refused, nothing is taken.
  for (int c = 1000; c < 2000; c++)
    if (!res_graphic_slots[0].grf[c]) res_graphic_slots[0].grf[c] = m;
  EXPECT_EQ(call(builtin_new_map, {1, 1, 0, 0, 0}), 0);
  EXPECT_GAME_ERROR(100, call(builtin_new_map, {1, 1, 0, 0, 0}));
  // Puts back the codes filled above; 1002 and 1003 hold their own maps and 1000 is m itself, so
  // those keep their entries.
  for (int c = 1000; c < 2000; c++)
    if (res_graphic_slots[0].grf[c] == m && c != 1000) res_graphic_slots[0].grf[c] = nullptr;
}

TEST_F(ResourcesStore, LookupAndBuiltInErrors) {
  fpg_file("a.fpg", {make_image(3, 3, 5)}, pal_);
  put("bad.fpg", std::string("not an fpg at all"));
  // With a directory at x.pcx and at pcx/x.pcx, save_pcx cannot create the file, which gives error
  // 123 below.
  fs::create_directories("x.pcx");  // directories where the save file would go
  fs::create_directories("pcx/x.pcx");
  ASSERT_EQ(load_fpg("a.fpg"), 0);
  EXPECT_EQ(res_graphic(0, 1000), nullptr);
  struct lookup_error {
    int file, graph, error;
  };
  // File numbers outside 0 to 63 give 109; codes 0 and 2000 give 110, as does 1000 in file 1; a
  // code in the empty slot 2 gives 111; a free code in the loaded file 0 gives 121.
  const lookup_error lookups[] = {{64, 1, 109}, {-1, 1, 109}, {1, 1000, 110}, {0, 0, 110},
                                  {0, 2000, 110}, {2, 5, 111}, {0, 6, 121}, {0, 1000, 121}};
  for (const lookup_error &l : lookups) {
    EXPECT_EQ(res_graphic(l.file, l.graph), nullptr);
    EXPECT_GAME_ERROR(l.error, res_graphic(l.file, l.graph));
  }
  struct call_error {
    const char *what;
    void (*routine)();
    std::vector<int32_t> args;
    int error;
  };
  const call_error calls[] = {
      {"fpg not found", builtin_load_fpg, {str("none.fpg")}, 105},
      {"no FPG signature", builtin_load_fpg, {str("bad.fpg")}, 106},
      {"map not found", builtin_load_map, {str("none.map")}, 143},
      {"neither MAP nor PCX", builtin_load_map, {str("bad.fpg")}, 144},
      {"unload of a free slot", builtin_unload_fpg, {5}, 109},
      {"unload outside the slots", builtin_unload_fpg, {64}, 109},
      {"map too wide", builtin_new_map, {32769, 1, 0, 0, 0}, 153},
      {"map without height", builtin_new_map, {1, 0, 0, 0, 0}, 153},
      {"colour 256", builtin_new_map, {1, 1, 0, 0, 256}, 154},
      {"centre outside", builtin_new_map, {10, 10, 10, 0, 0}, 155},
      {"save of a missing graphic", builtin_save_map, {0, 7, str("x.map")}, 121},
      {"save where nothing can be written", builtin_save_pcx, {0, 5, str("x.pcx")}, 123},
  };
  for (const call_error &c : calls) {
    // Pushes the arguments onto the evaluation stack and runs the built-in directly. After the
    // first run the top of the stack is its result, and vm_sp is reset so that the run under
    // EXPECT_GAME_ERROR starts from an empty stack.
    auto run = [&] {
      for (int32_t a : c.args) vm_eval_stack[++vm_sp] = a;
      c.routine();
    };
    run();
    EXPECT_EQ(vm_eval_stack[vm_sp], 0) << c.what << ": the neutral result";
    vm_sp = 0;
    EXPECT_GAME_ERROR(c.error, run()) << c.what;
  }
  EXPECT_EQ(res_graphic_slots[1].fpg, nullptr) << "failed loads take no slot";
  EXPECT_EQ(call(builtin_new_map, {32768, 1, 0, 0, 0}), 1000) << "the largest width is accepted";

  // Pointing every other slot at slot 0's image leaves no free slot, which gives 104; the slots
  // are emptied again afterwards.
  for (int i = 1; i < 64; i++) res_graphic_slots[i].fpg = res_graphic_slots[0].fpg;
  EXPECT_GAME_ERROR(104, load_fpg("a.fpg"));
  for (int i = 1; i < 64; i++) res_graphic_slots[i].fpg = nullptr;
}

TEST_F(ResourcesStore, WritersReadBack) {
  std::memcpy(gfx_game_palette, pal_.data(), 768);
  gfx_palette_loaded = 1;
  fpg_file("a.fpg", {make_image(33, 7, 5, {{3, 3}})}, pal_);
  ASSERT_EQ(load_fpg("a.fpg"), 0);
  const res::bytes px = make_image(33, 7, 5).pixels;
  EXPECT_EQ(call(builtin_save_map, {0, 5, str("out.map")}), 1);
  EXPECT_EQ(call(builtin_save_pcx, {0, 5, str("out.pcx")}), 1);
  int m = load_map("out.map"), p = load_map("out.pcx");
  ASSERT_EQ(m, 1000);
  ASSERT_EQ(p, 1001);
  for (int code : {m, p}) {
    uint8_t *rec = res_graphic(0, code);
    EXPECT_EQ(grf_width(rec), 33);
    EXPECT_EQ(grf_points(rec), 0) << "points are not saved";
    EXPECT_EQ(pixels(rec), px);
  }
  // The PCX writer's bytes for 5, 5, 200: header, runs, 12, palette x 4.
  std::memset(gfx_game_palette, 0, 768);
  // All colours are black except colour 1's first component, 63; the PCX palette stores it times
  // 4, so f[133 + 3] is 252.
  gfx_game_palette[3] = 63;
  // A 3 × 1 map of colour 5 whose last pixel is set to 200, so the row is 5, 5, 200.
  int tiny = call(builtin_new_map, {3, 1, 0, 0, 5});
  grf_pixels(res_graphic(0, tiny))[2] = 200;
  ASSERT_EQ(call(builtin_save_pcx, {0, tiny, str("tiny.pcx")}), 1);
  res::bytes f = res::read_file("tiny.pcx");
  ASSERT_EQ(f.size(), 128u + 4 + 1 + 768);
  // PCX run-length code: 194 is 0xC0 | 2, a run of two 5s; 200 is at least 0xC0, so it goes as a
  // run of one (193) followed by 200; 12 marks the palette that follows. Hence 128 + 4 + 1 + 768
  // bytes.
  EXPECT_EQ(res::bytes(f.begin() + 128, f.begin() + 133), (res::bytes{194, 5, 193, 200, 12}));
  EXPECT_EQ(f[133 + 3], 252);
  // PCX header words: x max at byte 8 is width − 1 = 2, and bytes per line at 66 is 3.
  EXPECT_EQ(read_le16(&f[8]), 2u);
  EXPECT_EQ(read_le16(&f[66]), 3u);
  // MAP: header words, the colour ranges, no points.
  ASSERT_EQ(call(builtin_save_map, {0, tiny, str("tiny.map")}), 1);
  f = res::read_file("tiny.map");
  ASSERT_EQ(f.size(), 1394u + 3);
  EXPECT_EQ(read_le32(&f[12]), 1u);
  EXPECT_EQ(f[816 + 36 * 2], 16);
  EXPECT_EQ(f[816 + 36 * 2 + 4], 32);
  // The pixels follow the 1394-byte head, so the third one, 200, is at 1394 + 2.
  EXPECT_EQ(f[1396], 200);
}

TEST_F(ResourcesStore, PaletteAdoptionAndLoadPal) {
  const res::palette other = ramp_palette(7);
  fpg_file("first.fpg", {make_image(2, 2, 1)}, pal_);
  put("second.map", res::write_map(make_image(2, 2), other));
  put("other.pal", [&] {
    res::bytes b(fmt::sig_pal.begin(), fmt::sig_pal.end());
    b.push_back(0);
    b.insert(b.end(), other.begin(), other.end());
    return b;
  }());
  put("pcx.pcx", res::write_pcx(make_image(4, 4), other));
  put("rgb.pcx", res::read_file(data_dir() / "im_rgb.pcx"));
  put("text.txt", std::string(2000, 't'));

  ASSERT_EQ(load_fpg("first.fpg"), 0);
  ASSERT_GE(load_map("second.map"), 1000) << "loaded: its palette was seen and passed over";
  EXPECT_EQ(std::memcmp(gfx_game_palette, pal_.data(), 768), 0) << "a later file keeps the palette";
  struct pal_case {
    const char *file;
    const res::palette *expect;
  };
  // Each load_pal replaces the palette with its file's, and alternating the files shows that every
  // call changes it; .pal, .fpg, .map and .pcx files all supply one.
  const pal_case cases[] = {{"other.pal", &other}, {"first.fpg", &pal_}, {"second.map", &other},
                            {"first.fpg", &pal_}, {"pcx.pcx", &other}};
  for (const pal_case &c : cases) {
    EXPECT_EQ(call(builtin_load_pal, {str(c.file)}), 1) << c.file;
    EXPECT_EQ(std::memcmp(gfx_game_palette, c.expect->data(), 768), 0) << c.file;
  }
  EXPECT_GAME_ERROR(102, call(builtin_load_pal, {str("none.pal")}));
  EXPECT_GAME_ERROR(103, call(builtin_load_pal, {str("text.txt")}));
  EXPECT_GAME_ERROR(103, call(builtin_load_pal, {str("rgb.pcx")}));
  EXPECT_GAME_ERROR(144, load_map("rgb.pcx"));
  // With gfx_forced_palette set, load_pal raises 183 and answers 0, and one call checks each of
  // these.
  gfx_forced_palette = 1;
  EXPECT_GAME_ERROR(183, call(builtin_load_pal, {str("other.pal")}));
  EXPECT_EQ(call(builtin_load_pal, {str("other.pal")}), 0);
}

// Malformed files give the loader's error and leave the store as it was.
TEST_F(ResourcesStore, MalformedFilesAreRefusedSafely) {
  const res::bytes map = res::write_map(make_image(8, 8, 1, {{1, 1}}), pal_);
  const res::bytes pcx = res::write_pcx(make_image(8, 8), pal_);
  struct bad_file {
    const char *what;
    res::bytes data;
    int error;
  };
  auto patched = [](res::bytes b, size_t at, unsigned v16) {
    write_le16(&b[at], v16);
    return b;
  };
  // For the PCX, the header words at 4 and 8 are taken as signed 16-bit: 32767 − (−32768) + 1 =
  // 65536 columns; 0xFFF0 at byte 10 is −16.
  const bad_file cases[] = {
      {"MAP one pixel short", res::bytes(map.begin(), map.end() - 1), 144},
      {"MAP wider than its data", patched(map, 8, 9), 144},
      {"MAP with more points than bytes", patched(map, 1392, 40000), 144},
      {"MAP head only", res::bytes(map.begin(), map.begin() + 900), 144},
      {"PCX claiming 65536 x 65536", patched(patched(pcx, 8, 0x7FFF), 4, 0x8000), 144},
      {"PCX with negative height", patched(pcx, 10, 0xFFF0), 144},
      {"PCX header only", res::bytes(pcx.begin(), pcx.begin() + 128), 0},
      {"PCX without palette", res::bytes(pcx.begin(), pcx.end() - 769), 0},
      {"empty file", {}, 144},
  };
  for (const bad_file &c : cases) {
    put("bad.map", c.data);
    int code = load_map("bad.map");
    // Any nonzero error field means the load must answer 0 and, when run again, raise 144. A zero
    // field means the file must load, and its map is then unloaded so the codes are free again.
    if (c.error) {
      EXPECT_EQ(code, 0) << c.what;
      EXPECT_GAME_ERROR(144, load_map("bad.map")) << c.what;
    } else {
      EXPECT_NE(code, 0) << c.what << ": decoded as far as its data goes";
      call(builtin_unload_map, {code});
    }
  }
  // Neither a refused file nor an unloaded one may leave a map in any code of slot 0.
  for (int c = 1000; c < 2000; c++) EXPECT_EQ(res_graphic_slots[0].grf[c], nullptr);
}

TEST_F(FileSafety, ImageWritersOnAFullDiskKeepTheOldFile) {
  small_disk disk(fs::current_path() / "disk");
  if (!disk.mounted) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // Working inside the 48 KiB mount, so every file below is written on the small disk.
  ASSERT_EQ(chdir("disk"), 0);
  put("pic.map", std::string("old map"));
  put("pic.pcx", std::string("old pcx"));
  int code = call(builtin_new_map, {100, 100, 0, 0, 7});
  ASSERT_EQ(code, 1000);
  disk.fill("filler");
  struct writer {
    void (*routine)();
    const char *name;
  };
  for (auto [routine, name] : {writer{builtin_save_map, "pic.map"}, writer{builtin_save_pcx, "pic.pcx"}}) {
    EXPECT_EQ(call(routine, {0, code, str(name)}), 0) << name << ": a failed write answers 0";
    EXPECT_GAME_ERROR(123, call(routine, {0, code, str(name)})) << name;
    // "pic.map" + 4 is "map", so the file must still read "old map", and likewise "old pcx".
    EXPECT_EQ(text(name), std::string("old ") + (name + 4)) << "the old file is whole";
    EXPECT_FALSE(exists(std::string(name) + ".mox~")) << "nothing left behind";
  }
  fs::remove("filler");
  EXPECT_EQ(call(builtin_save_map, {0, code, str("pic.map")}), 1) << "with room the save succeeds";
  // 1394 header bytes plus 100 × 100 pixels.
  EXPECT_EQ(res::read_file("pic.map").size(), 1394u + 100 * 100);
  ASSERT_EQ(chdir(".."), 0);
}
