// Message tables: the tool that writes them (plain and enciphered) and
// appends them to a program, the run-time that reads them, and the cipher.
#include <cstdio>
#include <cstring>

#include "core/cipher.h"
#include "core/little_endian.h"
#include "tests/harness.h"
#include "tools/lib/image.h"
#include "tools/lib/msgtable.h"

namespace {

// Returns "(none)" for a null entry, so an empty slot can be compared as a string like a filled
// one.
std::string entry(int n) { return vm_message_text[n] ? vm_message_text[n] : "(none)"; }

// Copies the text into a zero-ended buffer and passes its length without the zero. The buffer is
// static because the parsed entries point into it. Each call replaces it, so only the entries from
// the latest parse may be read.
void parse(std::string body) {
  std::vector<char> buf(body.begin(), body.end());
  buf.push_back(0);
  static std::vector<char> keep;  // vm_message_text[] points into the buffer
  keep = buf;
  parse_messages(keep.data(), body.size());
}

TEST(Messages, TableSyntax) {
  // A text with no number of its own takes the number after the previous text, so "six" lands at
  // 6.
  parse("5 \"five\" \"six\"\r\n300 \"zero\"");
  EXPECT_EQ(entry(5), "five");
  EXPECT_EQ(entry(6), "six");
  EXPECT_EQ(entry(0), "zero");  // numbers above 255 count as 0

  // The text inside quotes on a comment line is ignored. The escapes are read like this:
  // backslash-n becomes CR LF, backslash-# becomes a lone CR, and backslash before a quote or a
  // backslash gives that character.
  parse("# a comment \"not a text\"\r\n10 \"a\\nb\\#c\\\"d\\\\\"\r\n20 \"cut\rstill outside\r\n30 \"x\"");
  EXPECT_EQ(entry(10), "a\r\nb\rc\"d\\");
  EXPECT_EQ(entry(20), "cut");  // a carriage return ends a text
  EXPECT_EQ(entry(30), "x");
  // The part after the CR that ended entry 20 is not read as a further text, so 21 stays empty.
  EXPECT_EQ(entry(21), "(none)");

  parse("255 \"last\" \"dropped\"");
  EXPECT_EQ(entry(255), "last");
  // Entry 0 is empty: the number after 255 does not wrap round to 0, and the "zero" from the first
  // parse is gone.
  EXPECT_EQ(entry(0), "(none)");
}

TEST(Messages, EncipheredTableAndTheCipherVector) {
  // The plain and enciphered blobs of the same text give the same entries.
  for (bool enc : {false, true}) {
    std::vector<uint8_t> blob = masm::message_blob("7 \"seven\"\n\"eight\"\n", enc);
    // The last 4 bytes of a blob are its length word, so they are cut off before parsing.
    std::string body(blob.begin(), blob.end() - 4);
    // Only the enciphered blob starts with the 4-byte marker, and parse_messages still gives the
    // same entries for it.
    EXPECT_EQ(body.substr(0, 4) == std::string("Zk!\0", 4), enc);
    parse(body);
    EXPECT_EQ(entry(7), "seven");
    EXPECT_EQ(entry(8), "eight");
  }
  uint8_t abc[3] = {'a', 'b', 'c'};
  cipher_apply(abc, 3, nullptr);
  EXPECT_EQ(abc[0], 0x01);
  EXPECT_EQ(abc[1], 0x77);
  EXPECT_EQ(abc[2], 0x82);
  // Applying the cipher a second time restores "abc", because each call enciphers with the same
  // stream.
  cipher_apply(abc, 3, nullptr);
  EXPECT_EQ(std::memcmp(abc, "abc", 3), 0);
}

TEST(Messages, TableAtTheEndOfAFile) {
  harness::TempDir dir;
  std::vector<uint8_t> file(100, 0xee);
  auto blob = masm::message_blob("101 \"key text\"\n", false);
  file.insert(file.end(), blob.begin(), blob.end());
  dir.write("prog", file);
  // Finds the table by the length word at the very end of the file, past the 100 filler bytes.
  load_messages(dir.file("prog").c_str());
  EXPECT_EQ(entry(101), "key text");
  // Arbitrary last bytes that read as a length longer than the file: no table.
  dir.write("plain", std::vector<uint8_t>(64, 0x7f));
  load_messages(dir.file("plain").c_str());
  // A failed load also empties the table, so the entry from the previous file is gone.
  EXPECT_EQ(entry(101), "(none)");
}

TEST(Cipher, KnownStreamAndInvolution) {
  uint8_t s[mox_cipher::state_len];
  mox_cipher::cipher_init(s, 3, nullptr);
  EXPECT_EQ(mox_cipher::cipher_next_byte(s), 0x60);
  EXPECT_EQ(mox_cipher::cipher_next_byte(s), 0x15);
  EXPECT_EQ(mox_cipher::cipher_next_byte(s), 0xE1);
  uint8_t abc[3] = {'a', 'b', 'c'};
  // coder starts its own stream rather than going on from the three bytes already drawn. Each
  // output byte is the input XOR the stream: 'a' (0x61) ^ 0x60 = 0x01, 'b' (0x62) ^ 0x15 = 0x77,
  // 'c' (0x63) ^ 0xE1 = 0x82.
  mox_cipher::coder(s, abc, 3, nullptr);
  EXPECT_EQ(abc[0], 0x01);
  EXPECT_EQ(abc[1], 0x77);
  EXPECT_EQ(abc[2], 0x82);
  mox_cipher::coder(s, abc, 3, nullptr);
  EXPECT_EQ(std::string(abc, abc + 3), "abc");

  // Only the first 127 key characters count; the length enters the state.
  std::string long_key(127, 'k');
  uint8_t a[8] = {}, b[8] = {}, c[8] = {};
  mox_cipher::coder(s, a, 8, long_key.c_str());
  mox_cipher::coder(s, b, 8, (long_key + "xyz").c_str());
  EXPECT_EQ(0, memcmp(a, b, 8));
  // The buffers start at zero, so a and b hold the raw stream for length 8. Starting instead with
  // length 9 and the same key gives a different stream.
  mox_cipher::cipher_init(s, 9, long_key.c_str());
  for (uint8_t &x : c) x = mox_cipher::cipher_next_byte(s);
  EXPECT_NE(0, memcmp(a, c, 8));
}

TEST(MessageTable, PlainAndEncipheredBlobs) {
  const std::string text = "# comment\n5 \"five\"\r\n\"six\"\n";
  // message_blob turns each lone LF into CR LF and keeps an existing CR LF as it is.
  const std::string body = "# comment\r\n5 \"five\"\r\n\"six\"\r\n";

  std::vector<uint8_t> plain = masm::message_blob(text, false);
  ASSERT_EQ(plain.size(), body.size() + 4);
  EXPECT_EQ(std::string(plain.begin(), plain.end() - 4), body);
  // Plain blob: the body, then the body's size as a 32-bit little-endian word.
  EXPECT_EQ(read_le32(&plain[plain.size() - 4]), body.size());

  std::vector<uint8_t> secret = masm::message_blob(text, true);
  ASSERT_EQ(secret.size(), body.size() + 8);
  // The enciphered blob puts the marker before the body, and its length word counts the marker
  // too.
  EXPECT_EQ(read_le32(&secret[secret.size() - 4]), body.size() + 4);
  EXPECT_EQ(0, memcmp(secret.data(), "Zk!\0", 4));
  std::vector<uint8_t> rest(secret.begin() + 4, secret.end() - 4);
  EXPECT_NE(std::string(rest.begin(), rest.end()), body);
  uint8_t s[mox_cipher::state_len];
  // Deciphering what follows the marker with this key gives back the plain body.
  mox_cipher::coder(s, rest.data(), int(rest.size()), "ropu");
  EXPECT_EQ(std::string(rest.begin(), rest.end()), body);
}

TEST(MessageTable, AppendIsDoneOnce) {
  std::string path = testing::TempDir() + "moxmsg_append_test.bin";
  ASSERT_TRUE(masm::write_file(path, {'p', 'r', 'o', 'g'}));
  std::vector<uint8_t> blob = masm::message_blob("1 \"x\"\n", false);
  ASSERT_TRUE(masm::append_blob(path, blob));
  // The second append leaves the file unchanged, as the expected contents show.
  ASSERT_TRUE(masm::append_blob(path, blob));
  std::vector<uint8_t> file;
  ASSERT_TRUE(masm::read_file(path, file));
  std::vector<uint8_t> expect = {'p', 'r', 'o', 'g'};
  expect.insert(expect.end(), blob.begin(), blob.end());
  EXPECT_EQ(file, expect);
  // Appending to a missing file fails rather than creating it.
  EXPECT_FALSE(masm::append_blob(path + ".missing", blob));
  std::remove(path.c_str());
}

}  // namespace
