// Message tables, the cipher and the sizes of the memory image.
#include <cstring>

#include "tests/harness.h"
#include "tools/lib/msgtable.h"

namespace {

std::string entry(int n) { return message_text[n] ? message_text[n] : "(none)"; }

void parse(std::string body) {
  std::vector<char> buf(body.begin(), body.end());
  buf.push_back(0);
  static std::vector<char> keep;  // message_text[] points into the buffer
  keep = buf;
  parse_messages(keep.data(), body.size());
}

TEST(Messages, TableSyntax) {
  parse("5 \"five\" \"six\"\r\n300 \"zero\"");
  EXPECT_EQ(entry(5), "five");
  EXPECT_EQ(entry(6), "six");
  EXPECT_EQ(entry(0), "zero");  // numbers above 255 count as 0

  parse("# a comment \"not a text\"\r\n10 \"a\\nb\\#c\\\"d\\\\\"\r\n20 \"cut\rstill outside\r\n30 \"x\"");
  EXPECT_EQ(entry(10), "a\r\nb\rc\"d\\");
  EXPECT_EQ(entry(20), "cut");  // a carriage return ends a text
  EXPECT_EQ(entry(30), "x");
  EXPECT_EQ(entry(21), "(none)");

  parse("255 \"last\" \"dropped\"");
  EXPECT_EQ(entry(255), "last");
  EXPECT_EQ(entry(0), "(none)");
}

TEST(Messages, EncipheredTableAndTheCipherVector) {
  // The plain and enciphered blobs of the same text give the same entries.
  for (bool enc : {false, true}) {
    std::vector<uint8_t> blob = masm::message_blob("7 \"seven\"\n\"eight\"\n", enc);
    std::string body(blob.begin(), blob.end() - 4);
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
  cipher_apply(abc, 3, nullptr);
  EXPECT_EQ(std::memcmp(abc, "abc", 3), 0);
}

TEST(Messages, TableAtTheEndOfAFile) {
  harness::TempDir dir;
  std::vector<uint8_t> file(100, 0xee);
  auto blob = masm::message_blob("101 \"key text\"\n", false);
  file.insert(file.end(), blob.begin(), blob.end());
  dir.write("prog", file);
  load_messages(dir.file("prog").c_str());
  EXPECT_EQ(entry(101), "key text");
  // Arbitrary last bytes that read as a length longer than the file: no table.
  dir.write("plain", std::vector<uint8_t>(64, 0x7f));
  load_messages(dir.file("plain").c_str());
  EXPECT_EQ(entry(101), "(none)");
}

TEST(MemoryImage, SizesLayoutAndRecords) {
  {
    harness::Game g("process main\n frame\n");
    EXPECT_EQ(record_area_end, 524288);  // no process limit: at least 0x80000 words
    EXPECT_EQ(mem[record_area_end], int32_t(0xdad00402u));
    EXPECT_EQ(mem[record_area_end + 258], int32_t(0xdad00402u));
    EXPECT_EQ(temp_strings[3], record_area_end + 775);
    EXPECT_EQ(root_id & 1, 1);
    EXPECT_EQ(record_len % 2, 0);
    EXPECT_EQ(mem[gw::argc], 1);
    EXPECT_STREQ(string_at(mem[gw::argv]), "game");
    EXPECT_EQ(mem[gw::argv + 1], 0);
    EXPECT_EQ(mem[gw::mouse + 2], -512);
    EXPECT_EQ(mem[gw::scroll + 10 * 9], 512);
    EXPECT_EQ(mem[gw::m7 + 7 * 3 + 5], 256);
    EXPECT_EQ(mem[record_template + 16], -1);
    EXPECT_EQ(mem[main_id + pr::saved_ip], mem[hdr::entry_ip]);
    EXPECT_EQ(mem[root_id + pr::child], main_id);
    // A temporary buffer takes 1027 characters.
    std::string long_text(1027, 'q');
    memcpy(string_at(temp_strings[0]), long_text.c_str(), 1028);
    EXPECT_EQ(string_capacity(temp_strings[0]), 1027);
  }
  {
    // A huge record: the image is capped at 0x200000 words; an odd number
    // of locals makes the record one word longer.
    harness::Game g(".local big[20000]\nprocess main\n frame\n");
    EXPECT_EQ(record_area_end, 0x200000);
    EXPECT_EQ(record_len, 39 + 20000 + 1);
  }
  {
    harness::Game g(".header process_limit = 4\nprocess main\n frame\n");
    EXPECT_EQ(record_area_end, mem[hdr::imem] + record_len * 5 + 2);
    EXPECT_EQ(root_id, mem[hdr::imem] | 1);
  }
}

}  // namespace
