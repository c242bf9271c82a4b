// save, load, the place of save files, unfinished saves cleaned up and
// never matched, and what writing aside keeps of the file it replaces.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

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

// Every writer of a file the game names writes it aside and renames it over
// the original; the original's permissions, owner and group carry over, a
// symbolic link keeps pointing at the file it names, and a file the user may
// not write (a plain open for writing fails) is refused and left untouched.
TEST_F(FileSafety, WritingAsideKeepsWhatTheUserSetOnTheFile) {
  vm_mem[gw::unit_size] = 4;
  const int map = call(builtin_new_map, {4, 4, 0, 0, 7});
  ASSERT_EQ(map, 1000);
  struct writer {
    const char *what;
    std::function<bool(const char *)> write;  // true: written
  };
  const writer writers[] = {
      {"save", [&](const char *n) { return call(builtin_save, {str(n), 9000, 10}) != 0; }},
      {"save_map", [&](const char *n) { return call(builtin_save_map, {0, map, str(n)}) == 1; }},
      {"save_pcx", [&](const char *n) { return call(builtin_save_pcx, {0, map, str(n)}) == 1; }},
      {"encode_file", [&](const char *n) { return call(builtin_encode_file, {str(n), str("pw")}) == 1; }},
  };
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  ASSERT_EQ(chmod(".", 0777), 0);  // the unprivileged user below creates files here
  struct stat st;
  for (const writer &w : writers) {
    SCOPED_TRACE(w.what);
    // Permission bits, owner and group survive; root may write a read-only
    // file, as a plain open lets it, and it stays read-only.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444)}) {
      put("kept.dat", std::string("original"));
      ASSERT_EQ(chmod("kept.dat", mode), 0);
      if (root) {
        ASSERT_EQ(chown("kept.dat", nobody, nobody), 0);
      }
      if (mode == 0444 && !root) continue;
      EXPECT_TRUE(w.write("kept.dat")) << std::oct << mode;
      EXPECT_NE(text("kept.dat"), "original");
      ASSERT_EQ(stat("kept.dat", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      if (root) {
        EXPECT_EQ(st.st_uid, nobody);
        EXPECT_EQ(st.st_gid, nobody);
      }
    }
    // A link is followed: its target gets the new content, the link stays.
    put("real/target.dat", std::string("original"));
    fs::remove("link.dat");
    fs::create_symlink("real/target.dat", "link.dat");
    EXPECT_TRUE(w.write("link.dat"));
    EXPECT_TRUE(fs::is_symlink("link.dat"));
    EXPECT_EQ(fs::read_symlink("link.dat"), "real/target.dat");
    EXPECT_NE(text("real/target.dat"), "original");
    EXPECT_TRUE(no_temporaries());
    // As a user who may not write the file (root runs this as nobody): the
    // write is refused and nothing is created; a file the user may write is
    // written.
    put("locked.dat", std::string("original"));
    put("open.dat", std::string("original"));
    ASSERT_EQ(chmod("locked.dat", 0444), 0);
    ASSERT_EQ(chmod("open.dat", 0666), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(3);
      const bool refused = !w.write("locked.dat") && text("locked.dat") == "original" && no_temporaries();
      const bool written = w.write("open.dat") && text("open.dat") != "original";
      _exit((refused ? 0 : 1) | (written ? 0 : 2));
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0) << "1: the read-only file was written, 2: the writable one was not, 3: no setuid";
  }
}
