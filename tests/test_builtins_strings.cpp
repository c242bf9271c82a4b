// String built-ins, case tables, itoa and sort.
#include "tests/builtins_fixture.h"

using StringsTest = BuiltinsTest;

// A capacity of 10 holds ten characters; small numbers such as 65 and 33 act as one-character
// texts ('A', '!'), and 0 copies as the empty text.
TEST_F(StringsTest, CopyAndAppendRespectCapacity) {
  int s = str("xyz", 10);
  EXPECT_EQ(call(builtin_strcpy, {s, 65}), s);
  EXPECT_STREQ(text(s), "A");
  call(builtin_strcat, {s, 33});
  EXPECT_STREQ(text(s), "A!");
  call(builtin_strcpy, {s, 0});
  EXPECT_STREQ(text(s), "");

  call(builtin_strcpy, {s, cstr("0123456789")});  // exactly the capacity
  EXPECT_STREQ(text(s), "0123456789");
  // Once the text is full, each of these raises error 140, still returns the target and leaves the
  // text as it was, as the check below shows.
  EXPECT_EQ(call_error(140, builtin_strcat, {s, '!'}), s);
  EXPECT_EQ(call_error(140, builtin_strcpy, {s, cstr("0123456789A")}), s);
  EXPECT_EQ(call_error(140, builtin_strcat, {s, cstr("a")}), s);
  EXPECT_STREQ(text(s), "0123456789");

  call(builtin_strcpy, {s, cstr("ab")});
  call(builtin_strcat, {s, s});  // onto itself
  // The text appended is the source as it stood before the call, so "ab" grows once to "abab".
  EXPECT_STREQ(text(s), "abab");
}

// cstr gives texts with no descriptor word in front; every writer here refuses them with error
// 164, returns the target and leaves the text untouched.
TEST_F(StringsTest, TargetsWithoutDescriptorRaise164) {
  int c = cstr("hello");
  for (auto f : {builtin_strcpy, builtin_strcat, builtin_strset})
    EXPECT_EQ(call_error(164, f, {c, 'x'}), c);
  EXPECT_EQ(call_error(164, builtin_strdel, {c, 1, 1}), c);
  EXPECT_STREQ(text(c), "hello");
  EXPECT_EQ(call_error(164, builtin_strcpy, {0, 'x'}), 0);  // no word before index 0
  // A descriptor claiming more room than the image has is held to the image.
  int last = vm_mem_words - 2;
  vm_mem[last - 1] = int32_t(0xDADFFFFFu);
  call_error(140, builtin_strcpy, {last, cstr("this does not fit in two words")});
  // strset fills the whole capacity, so with this descriptor it would run past the image if the
  // capacity were not held to the image's end.
  call(builtin_strset, {last, 'q'});
  EXPECT_EQ(vm_mem[vm_mem_words], 0) << "the terminator after the image stays";
}

TEST_F(StringsTest, LengthCompareSearch) {
  int hello = cstr("hello"), empty = cstr("");
  // A number such as 65 reads as a one-character text, so its length is 1, and 0 also counts as
  // one character here.
  EXPECT_EQ(call(builtin_strlen, {65}), 1);
  EXPECT_EQ(call(builtin_strlen, {0}), 1);
  EXPECT_EQ(call(builtin_strlen, {empty}), 0);
  EXPECT_EQ(call(builtin_strlen, {hello}), 5);

  // Against "abc", the single character 'a' is the shorter text, so the result is positive; 'a'
  // against "a" is equal.
  EXPECT_GT(call(builtin_strcmp, {cstr("abc"), 'a'}), 0);
  EXPECT_EQ(call(builtin_strcmp, {'a', cstr("a")}), 0);
  EXPECT_LT(call(builtin_strcmp, {cstr("a"), cstr("\xa0")}), 0) << "bytes compare unsigned";

  // strchr finds the first of any given character ('l' at 2), strstr the whole text ("lo" at 3);
  // character 0 is found at the terminator, 5.
  EXPECT_EQ(call(builtin_strchr, {hello, cstr("lo")}), 2);
  EXPECT_EQ(call(builtin_strstr, {hello, cstr("lo")}), 3);
  EXPECT_EQ(call(builtin_strchr, {hello, 'z'}), -1);
  EXPECT_EQ(call(builtin_strchr, {hello, 0}), 5);
  EXPECT_EQ(call(builtin_strchr, {hello, cstr("xyz")}), -1);
  EXPECT_EQ(call(builtin_strstr, {hello, 'e'}), 1);
  EXPECT_EQ(call(builtin_strstr, {hello, cstr("hx")}), -1);
  EXPECT_EQ(call(builtin_strstr, {hello, cstr("")}), 0);
}

TEST_F(StringsTest, CaseTables) {
  // Bytes 0x83 and 0xa0 upper-case to 'A' and 152 to 'Y', while 0xa4, 0x87 and 0x8e have no other
  // case and stay.
  int s = cstr("a\xa4o\x83\x87z");
  EXPECT_EQ(call(builtin_strupr, {s}), s);
  EXPECT_STREQ(text(s), "A\xa4O" "A\x87Z");
  EXPECT_EQ(call(builtin_strupr, {160}), 65);
  EXPECT_EQ(call(builtin_strupr, {152}), 'Y');
  EXPECT_EQ(call(builtin_strupr, {164}), 164);
  EXPECT_EQ(call(builtin_strupr, {' '}), ' ');
  EXPECT_EQ(call(builtin_strlwr, {142}), 142);
  EXPECT_EQ(call(builtin_strlwr, {'Q'}), 'q');
  int t = cstr("MiX\x8e");
  call(builtin_strlwr, {t});
  EXPECT_STREQ(text(t), "mix\x8e");
  // Every byte maps as the tables say and no other byte changes.
  for (int c = 1; c < 256; c++) {
    int u = call(builtin_strupr, {c});
    bool letter = c >= 'a' && c <= 'z';
    bool accent = u != c && !letter;
    if (letter) {
      EXPECT_EQ(u, c - 32);
    }
    if (accent) {
      EXPECT_TRUE(std::string("AEIOUY").find(char(u)) != std::string::npos) << c;
    }
  }
}

TEST_F(StringsTest, SetAndDelete) {
  // strset fills all of the capacity, 4 here, with the first character of its argument, past the
  // old length of 2.
  int s = str("ab", 4);
  call(builtin_strset, {s, cstr("xyz")});
  EXPECT_EQ(std::string(text(s), 4), "xxxx");

  // strdel removes b characters at the front and e at the end, a negative count adding that many
  // spaces; {2, -3} on "hello" drops "he" and appends three spaces, while {0, -6} would give 11
  // characters, past the capacity of 10.
  struct {
    int b, e;
    const char *want;  // null: error 140, unchanged
    int cap;
  } cases[] = {
      {2, -3, "llo   ", 10},     {3, 3, nullptr, 10},   {5, 0, "", 10},          {0, 0, "hello", 10},
      {-2, 0, "  hello", 10},    {0, 2, "hel", 10},     {1, 1, "ell", 10},       {-1, -1, " hello ", 10},
      {6, -3, "   ", 10},        {0, -6, nullptr, 10},  {INT32_MIN, 0, nullptr, 10},
      // Removing more than there is and then adding: n - b - e is 3, but the
      // text would become 6 spaces, past the capacity of 5.
      {8, -6, nullptr, 5},
  };
  for (auto &c : cases) {
    // Each case starts from a fresh "hello" with its own capacity, so a refused case cannot affect
    // the next.
    int t = str("hello", c.cap);
    if (c.want) {
      EXPECT_EQ(call(builtin_strdel, {t, c.b, c.e}), t);
      EXPECT_STREQ(text(t), c.want) << c.b << "," << c.e;
    } else {
      EXPECT_EQ(call_error(140, builtin_strdel, {t, c.b, c.e}), t) << c.b << "," << c.e;
      EXPECT_STREQ(text(t), "hello");
    }
  }
}

TEST_F(StringsTest, ItoaRotatesTemporaryBuffers) {
  // INT32_MIN gives the longest text, eleven characters, and the first call takes the first
  // temporary buffer.
  int first = call(builtin_itoa, {INT32_MIN});
  EXPECT_STREQ(text(first), "-2147483648");
  EXPECT_EQ(first, vm_temp_strings[0]);
  int got[4] = {first};
  for (int i = 1; i < 4; i++) got[i] = call(builtin_itoa, {i * 7});
  EXPECT_STREQ(text(got[3]), "21");
  EXPECT_EQ(call(builtin_itoa, {0}), first) << "the fifth call takes the first buffer again";
  EXPECT_STREQ(text(first), "0");
}

namespace {
constexpr int sort_base = 8000;
}

TEST_F(StringsTest, SortOrders) {
  // keys reads word 0 of each record; fill writes the key there and key * 10 + w into each later
  // word w, so key 3 with size 2 holds 3, 31.
  auto keys = [&](int n, int size) {
    std::vector<int32_t> r;
    for (int i = 0; i < n; i++) r.push_back(vm_mem[sort_base + i * size]);
    return r;
  };
  auto fill = [&](std::vector<int32_t> v, int size) {
    for (size_t i = 0; i < v.size(); i++)
      for (int w = 0; w < size; w++) vm_mem[sort_base + int(i) * size + w] = w ? v[i] * 10 + w : v[i];
  };
  fill({3, 1, 2}, 2);
  // Arguments are base, words per record, count, key offset, kind and direction; direction 1 sorts
  // descending and the base is returned.
  EXPECT_EQ(call(builtin_sort, {sort_base, 2, 3, 0, 0, 1}), sort_base);
  EXPECT_EQ(keys(3, 2), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(vm_mem[sort_base + 1], 31) << "records move whole";
  // These keys differ by 4,000,000,000, more than 32 bits hold, yet direction 0 must still put the
  // negative one first.
  fill({2000000000, -2000000000}, 1);
  call(builtin_sort, {sort_base, 1, 2, 0, 0, 0});
  EXPECT_EQ(keys(2, 1), (std::vector<int32_t>{-2000000000, 2000000000}));

  // Kind 1: strings inside the records, at key offset 1 of 4-word records.
  const char *names[] = {"pear", "apple", "fig"};
  for (int i = 0; i < 3; i++) {
    // Word 0 keeps each record's first position and words 1 to 3 its name, so apple, fig, pear
    // reads as 1, 2, 0.
    vm_mem[sort_base + i * 4] = i;
    std::strcpy(reinterpret_cast<char *>(vm_mem + sort_base + i * 4 + 1), names[i]);
  }
  call(builtin_sort, {sort_base, 4, 3, 1, 1, 0});
  EXPECT_EQ(keys(3, 4), (std::vector<int32_t>{1, 2, 0}));
  call(builtin_sort, {sort_base, 4, 3, 1, 1, 1});
  EXPECT_EQ(keys(3, 4), (std::vector<int32_t>{0, 2, 1}));

  // Kind 2: string indices in the key word.
  int idx[] = {cstr("b"), cstr("c"), cstr("a")};
  // Kind 2 orders by the texts the key words name, a, b, c, not by the index values themselves.
  for (int i = 0; i < 3; i++) vm_mem[sort_base + i] = idx[i];
  call(builtin_sort, {sort_base, 1, 3, 0, 2, 0});
  EXPECT_EQ(keys(3, 1), (std::vector<int32_t>{idx[2], idx[0], idx[1]}));

  // Another kind sorts nothing.
  fill({3, 1, 2}, 1);
  call(builtin_sort, {sort_base, 1, 3, 0, 7, 0});
  EXPECT_EQ(keys(3, 1), (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(StringsTest, ShuffleRepeatsWithTheSeed) {
  std::vector<int32_t> start;
  for (int i = 0; i < 50; i++) start.push_back(i / 2);  // pairs of equal keys
  // Seeding 99 before each run starts the generator from the same state, so both shuffles must
  // agree.
  auto shuffle = [&] {
    for (size_t i = 0; i < start.size(); i++) vm_mem[sort_base + i] = start[i];
    call(builtin_rand_seed, {99});
    call(builtin_sort, {sort_base, 1, 50, 0, 0, -1});
    return std::vector<int32_t>(vm_mem + sort_base, vm_mem + sort_base + 50);
  };
  auto a = shuffle(), b = shuffle();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, start);
  for (int i = 0; i < 50; i += 2) EXPECT_EQ(a[i], a[i + 1]) << "equal keys stay together";

  // A shuffle takes 256 steps of the generator even with nothing to sort,
  // as 64 calls of rand (4 steps each) do.
  call(builtin_rand_seed, {5});
  call(builtin_sort, {sort_base, 1, 0, 0, 0, 2});
  int32_t after_shuffle = call(builtin_rand, {0, 1000000});
  call(builtin_rand_seed, {5});
  for (int i = 0; i < 64; i++) call(builtin_rand, {0, 1});
  EXPECT_EQ(call(builtin_rand, {0, 1000000}), after_shuffle);
}

TEST_F(StringsTest, SortRangesAreChecked) {
  EXPECT_EQ(call_error(122, builtin_sort, {vm_record_area_end - 5, 2, 10, 0, 0, 0}), vm_record_area_end - 5);
  EXPECT_EQ(call_error(122, builtin_sort, {0, 1, 3, 0, 0, 0}), 0);
  EXPECT_EQ(call_error(122, builtin_sort, {sort_base, 2, 3, 2, 0, 0}), sort_base) << "key outside the record";
  // 2^20 words per record times 2^12 records is 2^32 words, which wraps in 32 bits; it must still
  // be refused.
  EXPECT_EQ(call_error(122, builtin_sort, {sort_base, 1 << 20, 1 << 12, 0, 0, 0}), sort_base);
  EXPECT_EQ(call_error(122, builtin_sort, {sort_base, INT32_MAX, INT32_MAX, 0, 0, 0}), sort_base);
}
