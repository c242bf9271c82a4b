// File handles, transfers in units, directories, patterns with a directory
// part, and memory blocks.
#include <sys/stat.h>

#include "tests/builtins_fixture.h"
#include "tests/resources_env.h"

using FilesTest = BuiltinsFileTest;
using restest::FileSafety;
namespace fs = std::filesystem;

namespace {
// Word index into vm_mem; the bytes of the transfer start at vm_memb + buf * 4.
constexpr int buf = 8000;  // data area used for transfers
}

TEST_F(FilesTest, HandlesAndModes) {
  write_file("a.txt", "hello");
  int name = cstr("a.txt"), r = cstr("r");
  // Handles are odd numbers given from the lowest free slot: 1, then 3, and after closing 1,
  // handle 1 again.
  EXPECT_EQ(call(builtin_fopen, {name, r}), 1);
  EXPECT_EQ(call(builtin_fopen, {name, r}), 3);
  EXPECT_EQ(call(builtin_fclose, {1}), 1);
  EXPECT_EQ(call(builtin_fopen, {name, r}), 1) << "the lowest free slot again";
  EXPECT_EQ(call(builtin_fclose, {2}), 0) << "even handles are ignored";
  EXPECT_EQ(call(builtin_fclose, {65}), 0);
  // Handle 5 is not open, so closing it raises 170, and the answer is 5.
  EXPECT_EQ(call_error(170, builtin_fclose, {5}), 5);
  EXPECT_EQ(call(builtin_fopen, {cstr("missing.txt"), r}), 0);
  // Mode "rt" raises 166; with the error ignored, the file still opens on the next free odd
  // handle, which is 5.
  EXPECT_EQ(call_error(166, builtin_fopen, {name, cstr("rt")}), 5) << "opening goes on when 166 is ignored";
  // Handle 0 closes every open file, which is why the loop below gets handles from 1 upward again.
  EXPECT_EQ(call(builtin_fclose, {0}), 0);
  // Slots run out after max_open_files handles (1, 3, ..., 2 * max_open_files - 1), and one more
  // open raises 169.
  for (int i = 0; i < max_open_files; i++) EXPECT_EQ(call(builtin_fopen, {name, r}), 2 * i + 1);
  EXPECT_EQ(call_error(169, builtin_fopen, {name, r}), 0);
  call(builtin_fclose, {0});

  // r+ opens for reading and writing.
  int h = call(builtin_fopen, {name, cstr("r+")});
  ASSERT_EQ(h, 1);
  // On a little-endian host the word's bytes are A, B, C, D. With a unit of 1 byte, writing 2
  // units replaces "he" with "AB", which gives "ABllo".
  vm_mem[buf] = 0x44434241;  // "ABCD"
  vm_mem[gw::unit_size] = 1;
  EXPECT_EQ(call(builtin_fwrite, {buf, 2, h}), 1);
  call(builtin_fclose, {h});
  EXPECT_EQ(read_file("a.txt"), "ABllo");
  EXPECT_EQ(call_error(170, builtin_fread, {buf, 1, 7}), 0);
}

TEST_F(FilesTest, LookupInExtensionDirectory) {
  mkdir("sav", 0777);
  write_file("sav/data.sav", "x");
  EXPECT_EQ(call(builtin_fopen, {cstr("data.sav"), cstr("r")}), 1);
  // A name with a directory part that does not exist is still found in sav/, here on handle 3.
  EXPECT_EQ(call(builtin_fopen, {cstr("some/where/data.sav"), cstr("r")}), 3);
}

TEST_F(FilesTest, TransfersCountInUnits) {
  struct {
    int file_bytes, unit, count;
    int want;        // result
    int want_error;  // 0 none
  } cases[] = {
      {38, 4, 10, 1, 0}, {35, 4, 10, 0, 127}, {40, 1, 40, 1, 0}, {10, 3, 4, 1, 0}, {10, 0, 10, 1, 0},
  };
  // Worked cases: 38 bytes read as 10 units of 4 succeeds, with 2 zero bytes at the end, while 35
  // bytes raises 127 and answers 0. 10 bytes in units of 3 succeeds with 2 zero bytes, and a unit
  // of 0 reads as 1.
  for (auto &c : cases) {
    write_file("f.bin", std::string(size_t(c.file_bytes), 'z'));
    // Filling with -1 makes every byte 0xFF, so zeros show where the read padded, and a 0xFF just
    // past count * unit shows nothing was written beyond it.
    std::fill(vm_mem + buf, vm_mem + buf + 20, -1);
    vm_mem[gw::unit_size] = c.unit;
    int h = call(builtin_fopen, {cstr("f.bin"), cstr("r")});
    int got = c.want_error ? call_error(c.want_error, builtin_fread, {buf, c.count, h})
                           : call(builtin_fread, {buf, c.count, h});
    EXPECT_EQ(got, c.want) << c.file_bytes << " bytes, unit " << c.unit;
    int unit = std::max(c.unit, 1);
    EXPECT_EQ(vm_mem[gw::unit_size], unit) << "a unit below 1 is raised to 1";
    if (c.want) {
      for (int i = 0; i < c.file_bytes; i++) EXPECT_EQ(vm_memb[buf * 4 + i], 'z');
      for (int i = c.file_bytes; i < c.count * unit; i++) EXPECT_EQ(vm_memb[buf * 4 + i], 0) << i;
      EXPECT_EQ(vm_memb[buf * 4 + c.count * unit], 0xFF) << "nothing past the transfer";
    }
    call(builtin_fclose, {0});
  }

  write_file("f.bin", std::string(10, 'q'));
  vm_mem[gw::unit_size] = 1;
  int h = call(builtin_fopen, {cstr("f.bin"), cstr("r")});
  call(builtin_fread, {buf, 5, h});
  vm_mem[gw::unit_size] = 4;
  // Positions are reported in the current unit: 5 bytes read is 2 units of 4. A length of 10 bytes
  // is 3 units. Seeking to unit 1 from the start puts the position at byte 4, which ftell reports
  // once the unit is 1 again.
  EXPECT_EQ(call(builtin_ftell, {h}), 2) << "5 bytes are 2 units, rounded up";
  EXPECT_EQ(call(builtin_filelength, {h}), 3);
  EXPECT_EQ(call(builtin_ftell, {h}), 2) << "filelength keeps the position";
  EXPECT_EQ(call(builtin_fseek, {h, 1, 0}), 0);
  vm_mem[gw::unit_size] = 1;
  EXPECT_EQ(call(builtin_ftell, {h}), 4);
  EXPECT_EQ(call_error(170, builtin_ftell, {3}), 0);
}

TEST_F(FilesTest, TransferRangesAreChecked) {
  write_file("f.bin", std::string(64, 'z'));
  vm_mem[gw::unit_size] = 4;
  int h = call(builtin_fopen, {cstr("f.bin"), cstr("r+")});
  // Address 0, a range crossing vm_record_area_end, a negative count, a count so large that count
  // * unit passes the int range, and a negative address are all refused. Writes raise 122 and
  // reads raise 125.
  EXPECT_EQ(call_error(122, builtin_fwrite, {0, 1, h}), 0);
  EXPECT_EQ(call_error(125, builtin_fread, {0, 1, h}), 0);
  EXPECT_EQ(call_error(125, builtin_fread, {vm_record_area_end - 1, 2, h}), 0);
  EXPECT_EQ(call_error(125, builtin_fread, {buf, -1, h}), 0);
  EXPECT_EQ(call_error(122, builtin_fwrite, {buf, INT32_MAX, h}), 0);
  EXPECT_EQ(call_error(125, builtin_fread, {-5, 1, h}), 0);
  EXPECT_EQ(call(builtin_fread, {vm_record_area_end - 2, 2, h}), 1) << "up to the end of the game's data";
  EXPECT_EQ(uint32_t(vm_mem[vm_record_area_end]), 0xdad00402u) << "the guard word after the game's data stays";
}

TEST_F(FilesTest, MemoryBlocks) {
  EXPECT_EQ(call_error(181, builtin_malloc, {0}), 0);
  // Block identifiers are odd and lie outside vm_mem's words. valid_data accepts b through b + 10
  // and refuses b + 11.
  int b = call(builtin_malloc, {10});
  ASSERT_NE(b, 0);
  EXPECT_EQ(b & 1, 1);
  EXPECT_FALSE(b >= 0 && b < vm_mem_words) << "a block never meets the image";
  EXPECT_TRUE(valid_data(b));
  EXPECT_TRUE(valid_data(b + 10));
  EXPECT_FALSE(valid_data(b + 11));
  EXPECT_EQ(data_index_or_zero(b + 3), b + 3);
  EXPECT_EQ(data_index_or_zero(0), 0);
  uint8_t *p = data_bytes(b, 40);
  ASSERT_TRUE(p);
  // The int64_t cast keeps b * 4 from overflowing an int, since b lies past the image.
  EXPECT_EQ(p, vm_memb + int64_t(b) * 4) << "mem[b] addresses the block";
  for (int i = 0; i < 40; i++) EXPECT_EQ(p[i], 0);
  // The block holds 40 bytes, so 41 bytes from b, or 24 bytes from word b + 5, would pass its end.
  EXPECT_FALSE(data_bytes(b, 41));
  EXPECT_FALSE(data_bytes(b + 5, 24));

  // Transfers into and out of the block.
  std::memcpy(p, "0123456789abcdefghijklmnopqrstuvwxyzABCD", 40);
  vm_mem[gw::unit_size] = 4;
  int h = call(builtin_fopen, {cstr("blk.bin"), cstr("w")});
  // Ten units of 4 bytes fill the block exactly; an eleventh unit passes its end and raises 122.
  EXPECT_EQ(call(builtin_fwrite, {b, 10, h}), 1);
  EXPECT_EQ(call_error(122, builtin_fwrite, {b, 11, h}), 0);
  call(builtin_fclose, {h});
  EXPECT_EQ(read_file("blk.bin"), "0123456789abcdefghijklmnopqrstuvwxyzABCD");

  EXPECT_EQ(call(builtin_free, {b}), 1);
  // Freeing the same block twice, or freeing 0, raises 180.
  EXPECT_EQ(call_error(180, builtin_free, {b}), 0);
  EXPECT_EQ(call_error(180, builtin_free, {0}), 0);
  EXPECT_FALSE(valid_data(b));

  // With b freed, all max_memory_blocks slots can be taken, and one more allocation raises 179.
  for (int i = 0; i < max_memory_blocks; i++) ASSERT_NE(call(builtin_malloc, {1}), 0) << i;
  EXPECT_EQ(call_error(179, builtin_malloc, {1}), 0);
}

TEST_F(FilesTest, DirectoryListing) {
  for (const char *n : {"b.sav", "A.SAV", ".hidden.sav", "c.txt", "averyveryverylongname.sav"}) write_file(n, "");
  mkdir("dir1", 0777);
  mkdir("dir2.sav", 0777);
  // Of the five .sav entries, the hidden file and the directory are left out. The three files come
  // back in byte order (A.SAV, averyvery..., b.sav), with the count in word 0, one string per word
  // after it, and a 0 word at the end.
  EXPECT_EQ(call(builtin_get_dirinfo, {cstr("*.sav"), 0}), 3);
  EXPECT_EQ(vm_mem[gw::dirinfo], 3);
  EXPECT_STREQ(text(vm_mem[gw::dirinfo + 1]), "A.SAV");
  EXPECT_STREQ(text(vm_mem[gw::dirinfo + 2]), "averyveryverylo") << "cut to the 16-byte entry";
  EXPECT_STREQ(text(vm_mem[gw::dirinfo + 3]), "b.sav");
  EXPECT_EQ(vm_mem[gw::dirinfo + 4], 0);
  // Attribute 16 lists every directory when the mask has a star, ".." too.
  EXPECT_EQ(call(builtin_get_dirinfo, {cstr("*.zzz"), 16}), 3);
  EXPECT_STREQ(text(vm_mem[gw::dirinfo + 1]), "..");
  EXPECT_STREQ(text(vm_mem[gw::dirinfo + 3]), "dir2.sav");
  // Attribute 2 lists nothing for this mask.
  EXPECT_EQ(call(builtin_get_dirinfo, {cstr("*.sav"), 2}), 0);
}

TEST_F(FilesTest, FileInfo) {
  write_file("Data.Bin", std::string(10, 'x'));
  vm_mem[gw::unit_size] = 4;
  // The lower-case name finds Data.Bin. Word 1 holds the full name in capitals, words 132 and 136
  // hold its name and extension parts, and word 138 is 3, which is 10 bytes in units of 4, rounded
  // up.
  EXPECT_EQ(call(builtin_get_fileinfo, {cstr("data.bin")}), 1);
  EXPECT_STREQ(reinterpret_cast<char *>(vm_mem + gw::fileinfo + 1), "DATA.BIN");
  EXPECT_STREQ(reinterpret_cast<char *>(vm_mem + gw::fileinfo + 132), "DATA");
  EXPECT_STREQ(reinterpret_cast<char *>(vm_mem + gw::fileinfo + 136), ".BIN");
  EXPECT_EQ(vm_mem[gw::fileinfo + 138], 3);
  EXPECT_GE(vm_mem[gw::fileinfo + 141], 2020);
  EXPECT_EQ(vm_mem[gw::fileinfo + 145], 0);
  EXPECT_EQ(call(builtin_get_fileinfo, {cstr("nothing.bin")}), 0);
}

TEST_F(FilesTest, DirectoriesChdirMkdirRemove) {
  int path = str("a/b/", 16);
  testing::internal::CaptureStdout();
  // Each missing level is created and printed in turn, and the slash at the end is removed from
  // the game's string in place.
  EXPECT_EQ(call(builtin_mkdir, {path}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mkdir a\nmkdir a/b\n");
  EXPECT_STREQ(text(path), "a/b") << "the last slash goes";
  EXPECT_TRUE(std::filesystem::is_directory("a/b"));

  EXPECT_EQ(call(builtin_chdir, {cstr("a")}), 1);
  EXPECT_EQ(call(builtin_chdir, {cstr("nowhere")}), 0);
  EXPECT_EQ(call(builtin_chdir, {cstr("..")}), 1);
  // setdrive with 3 answers 0.
  EXPECT_EQ(call(builtin_setdrive, {3}), 0);

  for (const char *n : {"x1.tmp", "X2.TMP", "keep.txt"}) write_file(n, "");
  mkdir("d.tmp", 0777);
  // Matching ignores case, so X2.TMP goes along with x1.tmp.
  EXPECT_EQ(call(builtin_remove, {cstr("*.tmp")}), 0);
  EXPECT_FALSE(std::filesystem::exists("x1.tmp"));
  EXPECT_FALSE(std::filesystem::exists("X2.TMP"));
  EXPECT_FALSE(std::filesystem::exists("d.tmp")) << "empty matching directories go too";
  EXPECT_TRUE(std::filesystem::exists("keep.txt"));
}

TEST_F(FileSafety, PatternsWithADirectoryLookThere) {
  put("sub/a.tmp", std::string("a"));
  put("sub/B.TMP", std::string("b"));
  put("sub/keep.txt", std::string("k"));
  put("top.tmp", std::string("t"));
  const std::string big(4000, 'z');
  put("sub/big.txt", big);
  // The pattern's directory is searched, so both sub/a.tmp and sub/B.TMP are counted.
  EXPECT_EQ(call(builtin_get_dirinfo, {str("sub/*.tmp"), 0}), 2);
  EXPECT_EQ(call(builtin_get_fileinfo, {str("sub/b.tmp")}), 1) << "found in its directory in another case";
  EXPECT_EQ(call(builtin_compress_file, {str("sub/big.txt")}), 1);
  EXPECT_EQ(text("sub/big.txt").substr(0, 3), "zx!");
  // A pattern with a directory part also reaches the compressed file inside sub.
  EXPECT_EQ(call(builtin_uncompress_file, {str("sub/*.txt")}), 1);
  EXPECT_EQ(text("sub/big.txt"), big);
  call(builtin_remove, {str("sub/*.tmp")});
  EXPECT_FALSE(exists("sub/a.tmp"));
  EXPECT_FALSE(exists("sub/B.TMP"));
  EXPECT_TRUE(exists("sub/keep.txt"));
  EXPECT_TRUE(exists("top.tmp")) << "the working directory is not the pattern's";
  fs::create_directories("sub/empty.tmp");
  call(builtin_remove, {str("sub/*")});
  EXPECT_FALSE(exists("sub/empty.tmp")) << "empty directories matching the pattern go";
}
