// File lookup: search order, letter cases, backslashes, extension
// directories, the zip archive (made by Info-ZIP's zip) and the packfile.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "resources/formats.h"
#include "resources/identity.h"
#include "resources_env.h"
#include "core/builtin_table.h"

using namespace restest;

namespace {

// Contents of the file mox_open_file finds for `name` ("" when none).
std::string found(std::string name) {
  // name is a copy because mox_open_file may rewrite the buffer it gets, as
  // CallerStringGetsSlashesAndLongNamesAreSafe shows. unique_ptr calls fclose only for a non-null
  // stream, so a miss returns "" with nothing to close.
  std::unique_ptr<FILE, decltype(&std::fclose)> f(mox_open_file(name.data()), &std::fclose);
  if (!f) return "";
  std::string s;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) s.append(buf, n);
  return s;
}

class ResourcesLookup : public env {};

}  // namespace

TEST_F(ResourcesLookup, SearchOrderAndSpellings) {
  struct lookup_case {
    const char *what;
    std::vector<const char *> files;  // created in this order, each holding its own path
    const char *name;
    const char *expect;  // path whose contents are found, "" for none
  };
  // Together the cases expect this order: the name as given with backslashes made slashes, then
  // that path under the extension's directory, then the bare file name, then the bare name under
  // the extension's directory; the cases also accept upper- and lower-case spellings. A name
  // without an extension gets no extension directory, and a directory bearing the name is passed
  // over.
  const lookup_case cases[] = {
      {"as given first", {"GFX/Hero.FPG", "Hero.FPG"}, "GFX\\Hero.FPG", "GFX/Hero.FPG"},
      {"extension directory before the bare name", {"FPG/GFX/Hero.FPG", "Hero.FPG"}, "GFX/Hero.FPG", "FPG/GFX/Hero.FPG"},
      {"extension directory upper case", {"FPG/GFX/HERO.FPG"}, "GFX/Hero.FPG", "FPG/GFX/HERO.FPG"},
      {"bare name", {"Hero.FPG", "FPG/Hero.FPG"}, "GFX\\Hero.FPG", "Hero.FPG"},
      {"bare name upper case", {"HERO.FPG"}, "gfx/hero.fpg", "HERO.FPG"},
      {"bare name lower case", {"hero.fpg"}, "GFX\\HERO.FPG", "hero.fpg"},
      {"directory named after the extension", {"wav/boom.wav"}, "sounds/boom.wav", "wav/boom.wav"},
      {"working directory before the extension directory", {"wav/boom.wav", "boom.wav"}, "sounds/boom.wav", "boom.wav"},
      {"extension directory in lower case", {"fpg/hero.fpg"}, "GFX\\Hero.FPG", "fpg/hero.fpg"},
      {"no extension: no extension directory", {"data/README"}, "docs/README", ""},
      {"no extension: the bare name", {"README"}, "docs\\README", "README"},
      {"nothing matches", {"other.fpg"}, "hero.fpg", ""},
      {"a directory of the name is passed over", {"hero.fpg/x", "fpg/hero.fpg"}, "hero.fpg", "fpg/hero.fpg"},
  };
  for (const lookup_case &c : cases) {
    // Every case starts from an empty directory, and each file created holds its own path, so the
    // contents found name the path that opened; in "bare name", Hero.FPG wins over FPG/Hero.FPG.
    for (const auto &entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const char *f : c.files) put(f, std::string(f));
    EXPECT_EQ(found(c.name), c.expect) << c.what;
    EXPECT_STREQ(res_last_opened_path, c.expect) << c.what << ": full holds the path that opened";
  }
}

TEST_F(ResourcesLookup, CallerStringGetsSlashesAndLongNamesAreSafe) {
  put("hero.fpg", std::string("x"));
  // A writable array, since the call rewrites it in place to "A/B/Hero.Fpg"; it opens hero.fpg by
  // the bare name in lower case.
  char name[] = "A\\B\\Hero.Fpg";
  std::unique_ptr<FILE, decltype(&std::fclose)> f(mox_open_file(name), &std::fclose);
  EXPECT_TRUE(f);
  EXPECT_STREQ(name, "A/B/Hero.Fpg");
  EXPECT_EQ(found(""), "");
  // 400 + 4 = 404 characters: too long to try, so nothing opens and res_last_opened_path stays
  // empty.
  EXPECT_EQ(found(std::string(400, 'a') + ".fpg"), "") << "paths longer than full are not tried";
  EXPECT_EQ(res_last_opened_path[0], 0);
}

// The Info-ZIP archive as "data.mox" and appended to a program file.
TEST_F(ResourcesLookup, ZipArchiveMembers) {
  const res::bytes zip = res::read_file(data_dir() / "data.zip");
  // Only the archive holds these names, so each hit comes from a member; docs\LONG.TXT is found
  // under txt/, so the extension-directory rule also applies inside the archive.
  put("data.mox", zip);
  EXPECT_EQ(found("Stored.txt"), "stored member\n") << "a stored member, by its name in any case";
  std::string long_txt = found("docs\\LONG.TXT");
  EXPECT_EQ(long_txt.size(), 7892u) << "a deflated member under txt/";
  EXPECT_EQ(long_txt.substr(0, 25), "line 1 of a member that d");
  EXPECT_EQ(found("nothing.txt"), "");
  std::string fpg = found("Hero.FPG");
  ASSERT_GT(fpg.size(), fmt::fpg_records) << "fpg/hero.fpg through the extension directory";
  EXPECT_EQ(fpg.substr(0, 3), "fpg");

  // Program file: anything, the game image, the archive, then the trailer.
  fs::remove("data.mox");
  // With data.mox gone only runtime.bin can answer. It holds 5000 filler bytes, the 300-byte game
  // image, the zip, and a 10-byte trailer: game size and zip size as little-endian words, then
  // "DX"; the zip starts at 5000 + 300 = 5300, the offset set below.
  res::bytes exe(5000, 0x55), game(300, 0x66);
  exe.insert(exe.end(), game.begin(), game.end());
  exe.insert(exe.end(), zip.begin(), zip.end());
  uint8_t trailer[10];
  write_le32(trailer, uint32_t(game.size()));
  write_le32(trailer + 4, uint32_t(zip.size()));
  trailer[8] = 'D', trailer[9] = 'X';
  exe.insert(exe.end(), trailer, trailer + 10);
  put("runtime.bin", exe);
  std::snprintf(vm_archive_program, sizeof vm_archive_program, "runtime.bin");
  vm_archive_offset = long(5000 + game.size());
  EXPECT_EQ(found("stored.txt"), "stored member\n");
  EXPECT_EQ(found("hero.fpg"), fpg);

  // Two streams stay readable whatever is read after them.
  char a[] = "stored.txt", b[] = "hero.fpg";
  // Both are opened before either is read, so a six-byte read from fa after fb was opened shows
  // that the second stream leaves the first intact.
  FILE *fa = mox_open_file(a), *fb = mox_open_file(b);
  ASSERT_TRUE(fa && fb);
  char buf[6] = {};
  EXPECT_EQ(std::fread(buf, 1, 6, fa), 6u);
  EXPECT_STREQ(std::string(buf, 6).c_str(), "stored");
  std::fclose(fa);
  std::fclose(fb);
}

TEST_F(ResourcesLookup, BrokenArchivesFindNothing) {
  res::bytes zip = res::read_file(data_dir() / "data.zip");
  struct broken {
    const char *what;
    res::bytes data;
  };
  res::bytes bad_crc = zip;
  // Zip local header: 30 fixed bytes, then the name (length at byte 26) and the extra field
  // (length at 28); their sum is where the first member's data starts, and one bit of its fourth
  // byte is flipped while the archive's structure stays whole.
  bad_crc[30 + read_le16(&zip[26]) + read_le16(&zip[28]) + 3] ^= 1;  // in the stored member's data
  const broken cases[] = {
      {"empty", {}},
      {"cut in half", res::bytes(zip.begin(), zip.begin() + long(zip.size() / 2))},
      {"not a zip", res::bytes(500, 'z')},
      {"member data changed", bad_crc},
  };
  for (const broken &c : cases) {
    put("data.mox", c.data);
    EXPECT_EQ(found("stored.txt"), "") << c.what;
  }
  // An appended archive whose offset lies past the file's end.
  put("runtime.bin", zip);
  std::snprintf(vm_archive_program, sizeof vm_archive_program, "runtime.bin");
  vm_archive_offset = 1 << 20;
  EXPECT_EQ(found("stored.txt"), "");
}

namespace {

// SetUp copies these nine words into vm_mem, so game_identity(vm_mem) and
// identity_fold(header_words) see the same words; any test that changes one restores it, because
// later fixtures copy the array again.
int32_t header_words[9] = {1, 100, 200, 10, 0, 5, 7, 0, 3000};

res::bytes packfile_for(uint32_t id, const std::vector<res::pack_member> &members) {
  // find_packfile picks files by the second head word: a.dat below, made with identity + 1, is
  // passed over.
  return res::make_packfile({0x11111111u, id}, members);
}

class ResourcesPackfile : public env {
 protected:
  void SetUp() override {
    env::SetUp();
    for (int i = 0; i < 9; i++) vm_mem[i] = header_words[i];
  }
  std::string member(const char *name) {
    // Returns the member's bytes, or "#" and read_packfile's result otherwise: the tests expect #0
    // for an empty member, #-1 when no entry matches and #-2 when an entry's place or sizes are
    // refused. The buffer is freed and the pointer nulled after each read.
    int n = read_packfile(name);
    if (n <= 0) return "#" + std::to_string(n);
    std::string s(reinterpret_cast<char *>(res_packfile_member), size_t(n));
    std::free(res_packfile_member);
    res_packfile_member = nullptr;
    return s;
  }
};

}  // namespace

TEST_F(ResourcesPackfile, FoundByTheGameIdentity) {
  uint32_t identity = game_identity(vm_mem);
  EXPECT_EQ(identity, identity_fold(header_words));
  header_words[3]++;
  EXPECT_NE(identity_fold(header_words), identity) << "the process limit enters the identity";
  header_words[3]--;
  // a.dat names another game; b.dat and c.dat both match, and b.dat, first in the listing, is
  // chosen and recorded as an absolute path.
  put("a.dat", packfile_for(identity + 1, {{"hero.fpg", {'w', 'r', 'o', 'n', 'g'}}}));
  put("b.dat", packfile_for(identity, {{"gfx/hero.fpg", {'r', 'i', 'g', 'h', 't'}}, {"EMPTY.TXT", {}}}));
  put("c.dat", packfile_for(identity, {{"hero.fpg", {'t', 'h', 'i', 'r', 'd'}}}));
  find_packfile();
  EXPECT_EQ(fs::path(res_packfile), fs::current_path() / "b.dat") << "the first file of the listing that names the game";
  EXPECT_EQ(res_packfile_entries, 2);
  EXPECT_EQ(member("graphics\\hero.fpg"), "right") << "directory ignored, case folded";
  EXPECT_EQ(member("Empty.txt"), "#0");
  EXPECT_EQ(member("other.fpg"), "#-1");
}

TEST_F(ResourcesPackfile, TheGameWritingAFileEndsThePackfileMember) {
  uint32_t identity = game_identity(vm_mem);
  put("game.dat", packfile_for(identity, {{"SCORE.SAV", {'p', 'a', 'c', 'k'}}, {"HERO.FPG", {'h'}}}));
  put("score.sav", std::string("disk"));
  find_packfile();
  ASSERT_EQ(res_packfile_entries, 2);
  uint8_t *img;
  size_t len;
  char name[] = "score.sav";
  ASSERT_TRUE(res_fetch(name, 105, &img, &len));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(img), len), "pack") << "the packfile comes first";
  std::free(img);
  packfile_del("Saves\\SCORE.sav");
  ASSERT_TRUE(res_fetch(name, 105, &img, &len));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(img), len), "disk");
  std::free(img);
  // The deletion is kept in the packfile itself.
  res_packfile_entries = 0;
  // The count is cleared and the file scanned again, so the entries checked below come from the
  // rewritten file, not from the table in memory.
  find_packfile();
  EXPECT_EQ(member("score.sav"), "#-1");
  EXPECT_EQ(member("hero.fpg"), "h");
}

TEST_F(ResourcesPackfile, StaysTheSameFileAfterTheGameChangesDirectory) {
  uint32_t identity = game_identity(vm_mem);
  const res::bytes pack = packfile_for(identity, {{"SCORE.SAV", {'p'}}});
  put("game.dat", pack);
  find_packfile();
  ASSERT_EQ(res_packfile_entries, 1);
  // Another directory holds an unrelated file of the packfile's name.
  put("elsewhere/game.dat", res::bytes(200, 'x'));
  // Here a relative "game.dat" would be the unrelated file; the deletion must go to the absolute
  // path recorded by find_packfile.
  ASSERT_EQ(chdir("elsewhere"), 0);
  packfile_del("score.sav");
  EXPECT_EQ(res::read_file("game.dat"), res::bytes(200, 'x')) << "the unrelated file is untouched";
  ASSERT_EQ(chdir(".."), 0);
  res_packfile_entries = 0;
  find_packfile();
  EXPECT_EQ(member("score.sav"), "#-1") << "the deletion went to the real packfile";
}

TEST_F(ResourcesPackfile, LyingDirectoriesAreRefused) {
  uint32_t identity = game_identity(vm_mem);
  // Each lie patches a fresh copy of this one-member file at byte at: 20 is the entry count, and
  // the first entry begins at 24, with the member offset, stream length and inflated length at 16,
  // 20 and 24 into it.
  const res::bytes good = packfile_for(identity, {{"A.BIN", res::bytes(2000, 'a')}});
  struct lie {
    const char *what;
    size_t at;
    uint32_t value;
    int npack;   // entries read
    int result;  // read_packfile("a.bin")
  };
  const lie lies[] = {
      {"entry count past the end", 20, 1000, 0, -1},
      {"negative entry count", 20, uint32_t(-1), 0, -1},
      {"member offset past the end", 24 + 16, 1u << 30, 1, -2},
      {"negative offset", 24 + 16, uint32_t(-5), 1, -2},
      {"stream length past the end", 24 + 20, 1u << 20, 1, -2},
      {"inflated length beyond any stream", 24 + 24, 0x7FFFFFFF, 1, -2},
      {"inflated length too short", 24 + 24, 1999, 1, -2},
      {"inflated length too long", 24 + 24, 2001, 1, -2},
  };
  for (const lie &l : lies) {
    res::bytes f = good;
    write_le32(&f[l.at], l.value);
    put("game.dat", f);
    res_packfile_entries = 0;
    find_packfile();
    // A bad count drops every entry, so the read finds nothing (-1); a bad entry field keeps the
    // entry listed but refuses the read (-2). 1999 and 2001 both fail, so the inflated length must
    // equal the 2000 bytes.
    EXPECT_EQ(res_packfile_entries, l.npack) << l.what;
    EXPECT_EQ(member("a.bin"), l.result == -1 ? "#-1" : "#-2") << l.what;
  }
}

TEST_F(ResourcesPackfile, ToolMakesPackfilesForTheGameImage) {
  // A game image file: code byte 'j', header at byte 602 with option bits
  // that the loader clears before the identity is taken.
  res::bytes image(700, 0);
  image[2] = 'j';
  for (int i = 0; i < 9; i++) write_le32(&image[602 + 4 * size_t(i)], uint32_t(header_words[i]));
  write_le32(&image[602], uint32_t(header_words[0] | 0x200 | 0x80));
  EXPECT_EQ(res::game_image_identity(image), game_identity(vm_mem));
  EXPECT_THROW(res::game_image_identity(res::bytes(700, 0)), std::runtime_error);
  EXPECT_THROW(res::make_packfile({1}, {{"a_very_long_name.fpg", {}}}), std::runtime_error);
  // x.fpg clashes with X.FPG once directories and case are dropped, as lookups drop them, so the
  // pair is refused.
  EXPECT_THROW(res::make_packfile({1}, {{"a/x.fpg", {}}, {"X.FPG", {}}}), std::runtime_error);
}
