// encode and the file converters, which write beside the original.
#include <zlib.h>

#include <random>

#include "tests/builtins_fixture.h"
#include "tests/resources_env.h"

using EncodeTest = BuiltinsFileTest;
using restest::FileSafety;
namespace fs = std::filesystem;

namespace {
// Word index into vm_mem used as scratch space; the same place seen as bytes starts at vm_memb +
// data * 4.
constexpr int data = 9000;

// Seeding mt19937 makes the noise the same on every run, and each byte keeps only the low 8 bits
// of a draw. Such bytes hardly compress, which the compression test relies on to see a file left
// alone.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, 0);
  for (auto &c : s) c = char(g());
  return s;
}
}  // namespace

TEST_F(EncodeTest, EncodeInMemory) {
  // With no password and 3 words, the stream starts 0x60 0x15 0xE1 (the
  // keyed stream set up with the number 3 and no key).
  std::memcpy(vm_memb + data * 4, "abc", 4);
  // The expected bytes are the plain bytes XORed with the stream bytes named above: 0x61 ^ 0x60 =
  // 0x01, 0x62 ^ 0x15 = 0x77 and 0x63 ^ 0xE1 = 0x82.
  EXPECT_EQ(call(builtin_encode, {data, 3, cstr("")}), 1);
  EXPECT_EQ(vm_memb[data * 4], 0x01);
  EXPECT_EQ(vm_memb[data * 4 + 1], 0x77);
  EXPECT_EQ(vm_memb[data * 4 + 2], 0x82);
  // Encoding with the same password a second time undoes the first, so the text reads "abc" again.
  call(builtin_encode, {data, 3, cstr("")});
  EXPECT_STREQ(text(data), "abc");

  // Each word gets its own value (i * 77), and a copy is kept to compare against after each round.
  for (int i = 0; i < 50; i++) vm_mem[data + i] = i * 77;
  std::vector<int32_t> plain(vm_mem + data, vm_mem + data + 50);
  int pw = cstr("secret");
  call(builtin_encode, {data, 50, pw});
  EXPECT_NE(std::vector<int32_t>(vm_mem + data, vm_mem + data + 50), plain);
  call(builtin_encode, {data, 50, cstr("other")});
  EXPECT_NE(std::vector<int32_t>(vm_mem + data, vm_mem + data + 50), plain);
  // Two passwords stacked are undone by applying them again in reverse order, which brings back
  // the plain words.
  call(builtin_encode, {data, 50, cstr("other")});
  call(builtin_encode, {data, 50, pw});
  EXPECT_EQ(std::vector<int32_t>(vm_mem + data, vm_mem + data + 50), plain);

  // Address 0, a range running past vm_record_area_end and a negative count each raise error 182
  // and answer 0.
  EXPECT_EQ(call_error(182, builtin_encode, {0, 1, pw}), 0);
  EXPECT_EQ(call_error(182, builtin_encode, {vm_record_area_end - 2, 5, pw}), 0);
  EXPECT_EQ(call_error(182, builtin_encode, {data, -1, pw}), 0);
  // A block from malloc is a valid target for its 4 words, but a fifth word runs past the block
  // and raises 182.
  int b = call(builtin_malloc, {4});
  EXPECT_EQ(call(builtin_encode, {b, 4, pw}), 1);
  EXPECT_EQ(call_error(182, builtin_encode, {b, 5, pw}), 0);
}

TEST_F(EncodeTest, EncodeAndDecodeFiles) {
  std::string plain = "The quick brown fox\n" + random_bytes(300, 1);
  write_file("a.dat", plain);
  write_file("b.dat", "");
  write_file("c.txt", "untouched");
  // The upper-case pattern still matches a.dat and b.dat, while c.txt does not match and must stay
  // as it was.
  int pattern = cstr("*.DAT"), pw = cstr("pw");
  EXPECT_EQ(call(builtin_encode_file, {pattern, pw}), 1);
  std::string enc = read_file("a.dat");
  // An encoded file is an 8-byte signature followed by a body the same length as the plain data,
  // so even the empty b.dat grows to 8 bytes.
  ASSERT_EQ(enc.size(), plain.size() + 8);
  EXPECT_EQ(enc.substr(0, 8), std::string("dj!\x1a\x0d\x0a\xff\x00", 8));
  EXPECT_EQ(read_file("b.dat").size(), 8u);
  EXPECT_EQ(read_file("c.txt"), "untouched");

  // The second run sees the signature and skips the file, so it stays byte for byte as it was.
  EXPECT_EQ(call(builtin_encode_file, {pattern, pw}), 1) << "already encoded: left alone";
  EXPECT_EQ(read_file("a.dat"), enc);

  // A wrong password still answers 1 and rewrites the body, so the encoded copy is written back
  // before the real decode.
  EXPECT_EQ(call(builtin_decode_file, {cstr("a.dat"), cstr("wrong")}), 1);
  EXPECT_NE(read_file("a.dat"), plain);
  write_file("a.dat", enc);
  EXPECT_EQ(call(builtin_decode_file, {pattern, pw}), 1);
  EXPECT_EQ(read_file("a.dat"), plain);
  EXPECT_EQ(read_file("b.dat"), "");
  EXPECT_EQ(call(builtin_decode_file, {pattern, pw}), 1) << "plain files: left alone";
  EXPECT_EQ(read_file("a.dat"), plain);
  // A pattern that matches nothing still answers 1.
  EXPECT_EQ(call(builtin_encode_file, {cstr("*.none"), pw}), 1);
  // After all the conversions, no file name in the folder contains a tilde.
  for (auto &e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().string().find('~'), std::string::npos) << e.path();
}

TEST_F(EncodeTest, CompressAndUncompressFiles) {
  std::string text_file;
  // Seven distinct lines repeated 200 times give text that compresses well.
  for (int i = 0; i < 200; i++) text_file += "line " + std::to_string(i % 7) + " of a repetitive text\n";
  std::string noise = random_bytes(5000, 2);
  write_file("t.log", text_file);
  write_file("n.log", noise);
  write_file("ten.log", "0123456789");
  write_file("empty.log", "");
  int pattern = cstr("*.log");
  EXPECT_EQ(call(builtin_compress_file, {pattern}), 1);
  std::string z = read_file("t.log");
  EXPECT_LT(z.size(), text_file.size());
  EXPECT_EQ(z.substr(0, 8), std::string("zx!\x1a\x0d\x0a\xff\x00", 8));
  // Bytes 8 to 11 after the signature hold the uncompressed length as a little-endian 32-bit
  // value.
  EXPECT_EQ(read_le32(reinterpret_cast<const uint8_t *>(z.data()) + 8), text_file.size());
  EXPECT_EQ(read_file("n.log"), noise) << "no gain: left alone";
  EXPECT_GT(read_file("ten.log").size(), 10u) << "files below 12 bytes are always compressed";

  std::string z_again = read_file("t.log");
  EXPECT_EQ(call(builtin_compress_file, {pattern}), 1);
  EXPECT_EQ(read_file("t.log"), z_again) << "already compressed: left alone";

  // Uncompressing brings back every file exactly, including the noise file that was never
  // compressed.
  EXPECT_EQ(call(builtin_uncompress_file, {pattern}), 1);
  EXPECT_EQ(read_file("t.log"), text_file);
  EXPECT_EQ(read_file("ten.log"), "0123456789");
  EXPECT_EQ(read_file("empty.log"), "");
  EXPECT_EQ(read_file("n.log"), noise);
}

TEST_F(EncodeTest, ConvertedFilesStayWhereTheOriginalWas) {
  write_file("x.dat", "0123456789");
  // A folder named like the extension exists, so the test can check the output is not put there.
  std::filesystem::create_directory("dat");
  EXPECT_EQ(call(builtin_compress_file, {cstr("x.dat")}), 1);
  EXPECT_GT(read_file("x.dat").size(), 10u);
  EXPECT_FALSE(std::filesystem::exists("dat/x.dat")) << "not moved into the folder named after the extension";
}

TEST_F(EncodeTest, CorruptCompressedFilesStayAsTheyWere) {
  std::string sig("zx!\x1a\x0d\x0a\xff\x00", 8);
  // "0123456789" compressed, announced as `announced` bytes.
  auto ten_digits_as = [&](uint32_t announced) {
    std::string length(4, 0);
    write_le32(reinterpret_cast<uint8_t *>(length.data()), announced);
    uLongf n = compressBound(10);
    std::string packed(n, 0);
    compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>("0123456789"), 10);
    return sig + length + packed.substr(0, n);
  };
  struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"stream garbage", sig + std::string("\x10\x00\x00\x00", 4) + "not a zlib stream"},
      {"lying length", sig + std::string("\xff\xff\xff\x7f", 4) + "x"},
      {"header cut short", sig + "ab"},
      {"length too large", ten_digits_as(200)},
      {"length too small", ten_digits_as(2)},
  };
  // Each corrupt input raises error 100 and answers 0, and the file must come back unchanged.
  for (auto &c : cases) {
    write_file("bad.z", c.bytes);
    EXPECT_EQ(call_error(100, builtin_uncompress_file, {cstr("bad.z")}), 0) << c.what;
    EXPECT_EQ(read_file("bad.z"), c.bytes) << c.what;
  }
}

TEST_F(FileSafety, ConvertersWriteBesideTheOriginal) {
  // A folder named after the extension holds an unrelated file of that name.
  put("txt/notes.txt", std::string("unrelated"));
  const std::string notes = "my notes, my notes, my notes, my notes, my notes, my notes";
  put("notes.txt", notes);
  // Encoding, decoding, compressing and uncompressing each leave the same-named file inside txt/
  // untouched.
  EXPECT_EQ(call(builtin_encode_file, {str("notes.txt"), str("pw")}), 1);
  EXPECT_EQ(text("txt/notes.txt"), "unrelated");
  EXPECT_EQ(text("notes.txt").substr(0, 3), "dj!");
  EXPECT_EQ(call(builtin_decode_file, {str("notes.txt"), str("pw")}), 1);
  EXPECT_EQ(text("notes.txt"), notes);
  EXPECT_EQ(call(builtin_compress_file, {str("notes.txt")}), 1);
  EXPECT_EQ(text("notes.txt").substr(0, 3), "zx!");
  EXPECT_EQ(call(builtin_uncompress_file, {str("notes.txt")}), 1);
  EXPECT_EQ(text("notes.txt"), notes);
  EXPECT_EQ(text("txt/notes.txt"), "unrelated");
}
