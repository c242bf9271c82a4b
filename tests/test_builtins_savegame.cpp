// save, load, the place of save files, and unfinished saves cleaned up and
// never matched.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "resources/resources.h"
#include "tests/builtins_fixture.h"
#include "tests/resources_env.h"

using SaveTest = BuiltinsFileTest;
using restest::FileSafety;
namespace fs = std::filesystem;

namespace {
constexpr int data = 9000;

bool no_temporaries() {
  for (auto &e : std::filesystem::recursive_directory_iterator("."))
    if (e.path().string().find('~') != std::string::npos) return false;
  return true;
}
}  // namespace

TEST_F(SaveTest, RoundTripInUnits) {
  for (int i = 0; i < 10; i++) vm_mem[data + i] = i * 1000003 - 7;
  vm_mem[gw::unit_size] = 4;
  int name = cstr("game.sav");
  EXPECT_EQ(call(builtin_save, {name, data, 10}), name);
  EXPECT_EQ(read_file("game.sav").size(), 40u);
  std::vector<int32_t> want(vm_mem + data, vm_mem + data + 10);
  std::fill(vm_mem + data, vm_mem + data + 10, 0);
  EXPECT_EQ(call(builtin_load, {name, data}), name);
  EXPECT_EQ(std::vector<int32_t>(vm_mem + data, vm_mem + data + 10), want);

  // Saving again replaces the file completely and leaves nothing aside.
  EXPECT_EQ(call(builtin_save, {name, data, 3}), name);
  EXPECT_EQ(read_file("game.sav").size(), 12u);
  EXPECT_TRUE(no_temporaries());

  // A unit below 1 counts as 1 and is stored back.
  vm_mem[gw::unit_size] = -3;
  EXPECT_EQ(call(builtin_save, {name, data, 5}), name);
  EXPECT_EQ(vm_mem[gw::unit_size], 1);
  EXPECT_EQ(read_file("game.sav").size(), 5u);
}

TEST_F(SaveTest, SaveFilesGoToTheExtensionDirectory) {
  vm_mem[gw::unit_size] = 4;
  call(builtin_save, {cstr("saves\\game.sav"), data, 1});
  EXPECT_TRUE(std::filesystem::exists("game.sav")) << "no sav directory: the working directory";
  mkdir("sav", 0777);
  call(builtin_save, {cstr("other/dir/game.sav"), data, 2});
  EXPECT_EQ(read_file("sav/game.sav").size(), 8u) << "the name's own directory is never used";
  // load finds it there through the file lookup.
  int name = cstr("sav/game.sav");
  EXPECT_EQ(call(builtin_load, {name, data}), name);

  // open_save_file leaves the place in res_last_opened_path and turns backslashes around.
  char n[] = "a\\b\\x.sav";
  FILE *f = open_save_file(n);
  ASSERT_TRUE(f);
  std::fclose(f);
  EXPECT_STREQ(n, "a/b/x.sav");
  EXPECT_STREQ(res_last_opened_path, "sav/x.sav");
}

TEST_F(SaveTest, RangesAndMissingFiles) {
  vm_mem[gw::unit_size] = 4;
  int name = cstr("g.sav");
  EXPECT_EQ(call_error(122, builtin_save, {name, 5, 2}), 0) << "inside the header";
  EXPECT_EQ(call_error(122, builtin_save, {name, vm_record_area_end - 1, 2}), 0);
  EXPECT_EQ(call_error(122, builtin_save, {name, data, -1}), 0);
  vm_mem[gw::unit_size] = 8;
  EXPECT_EQ(call_error(122, builtin_save, {name, vm_record_area_end - 10, 6}), 0) << "6 units of 8 bytes pass the end";
  EXPECT_FALSE(std::filesystem::exists("g.sav"));

  testing::internal::CaptureStdout();
  EXPECT_EQ(call(builtin_load, {cstr("none.sav"), data}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not found"), std::string::npos);
  EXPECT_EQ(call_error(125, builtin_load, {name, 0}), 0);

  write_file("big.sav", std::string(40, 'x'));
  EXPECT_EQ(call_error(125, builtin_load, {cstr("big.sav"), vm_record_area_end - 5}), 0);

  // A 10-byte file with unit 1 loads its first 8 bytes.
  write_file("ten.sav", "0123456789");
  vm_mem[gw::unit_size] = 1;
  vm_mem[data + 2] = -1;
  int ten = cstr("ten.sav");
  EXPECT_EQ(call(builtin_load, {ten, data}), ten);
  EXPECT_EQ(std::string(text(data), 8), "01234567");
  EXPECT_EQ(vm_mem[data + 2], -1);

  // Into a memory block.
  int b = call(builtin_malloc, {2});
  EXPECT_EQ(call(builtin_load, {ten, b}), ten);
  EXPECT_EQ(std::memcmp(data_bytes(b, 8), "01234567", 8), 0);
  EXPECT_EQ(call_error(125, builtin_load, {cstr("big.sav"), b}), 0) << "10 words do not fit a block of 2";
}

TEST_F(SaveTest, FailedSaveKeepsTheOldFile) {
  vm_mem[gw::unit_size] = 4;
  write_file("keep.sav", "old content");
  int name = cstr("keep.sav");
  // In a child whose files may not grow past 16 bytes, a save of 400 bytes
  // fails half way: it answers 0 and the old file stays as it was.
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = 16;
        setrlimit(RLIMIT_FSIZE, &lim);
        int r = call(builtin_save, {name, data, 100});
        std::exit(r == 0 && read_file("keep.sav") == "old content" && no_temporaries() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A place that cannot be created: result 0, no error.
  std::filesystem::create_directory("new.sav.mox~");
  EXPECT_EQ(call(builtin_save, {cstr("new.sav"), data, 1}), 0);
}

TEST_F(FileSafety, UnfinishedSavesAreCleanedUpAndNeverMatched) {
  // Left by runs killed while saving: one in the working directory, one in
  // the folder named after the extension.
  put("game.sav.mox~", std::string("half"));
  put("sav/other.sav.mox~", std::string("half"));
  put("notes.txt", std::string("plain text, plain text, plain text"));
  EXPECT_EQ(call(builtin_get_dirinfo, {str("*"), 0}), 1) << "only notes.txt";
  EXPECT_EQ(call(builtin_encode_file, {str("*"), str("pw")}), 1);
  EXPECT_EQ(text("game.sav.mox~"), "half") << "never picked up by a pattern";
  vm_mem[gw::unit_size] = 4;
  for (int i = 0; i < 10; i++) vm_mem[9000 + i] = i * 3;
  // game.sav now lands in sav/, and the copy left in the working directory goes.
  EXPECT_NE(call(builtin_save, {str("game.sav"), 9000, 10}), 0);
  EXPECT_FALSE(exists("game.sav.mox~"));
  EXPECT_EQ(res::read_file("sav/game.sav").size(), 40u);
  EXPECT_NE(call(builtin_save, {str("other.sav"), 9000, 10}), 0);
  EXPECT_FALSE(exists("sav/other.sav.mox~"));
  EXPECT_EQ(res::read_file("sav/other.sav").size(), 40u);
}
