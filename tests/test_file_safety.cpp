// The user's files stay whole: writers that fail leave the old file, the file
// converters write beside the original, patterns with a directory part look
// there, unfinished save files are cleaned up and never matched; a damaged
// game image says what is wrong; a game stuck in a loop can still be closed.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "builtins/builtins.h"
#include "core/builtin_table.h"
#include "core/image_format.h"
#include "harness.h"
#include "resources_env.h"

using namespace restest;

namespace {

// Fixture for the file tests; its two helpers let a test check a builtin's effect on disk, either
// as a file's whole contents read as a string or as whether a path exists.
class FileSafety : public env {
 protected:
  static std::string text(const std::string &path) {
    res::bytes b = res::read_file(path);
    return std::string(b.begin(), b.end());
  }
  static bool exists(const std::string &path) { return fs::exists(path); }
};

// A 48 KiB file system mounted on `dir` for the test (root only).
struct small_disk {
  std::string dir;
  bool mounted = false;
  // The directory is created before mounting, so it exists even without root; `mounted` is true
  // only when the effective user is root and the 48k tmpfs mount succeeds, and the tests skip
  // otherwise.
  explicit small_disk(const std::string &d) : dir(d) {
    fs::create_directories(dir);
    mounted = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=48k") == 0;
  }
  // A lazy detach unmounts even while something inside is still open.
  ~small_disk() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
  // Fills the disk with a file `name`.
  void fill(const std::string &name) const {
    FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::vector<char> block(512, 'f');
    // Writes and flushes 512-byte blocks until a write or a flush fails, which is when the 48k
    // disk has no room left; the empty body is all the loop needs.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
};

}  // namespace

TEST_F(FileSafety, ImageWritersOnAFullDiskKeepTheOldFile) {
  small_disk disk(fs::current_path() / "disk");
  if (!disk.mounted) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // The test moves into the small disk so that every relative name below is written on it.
  ASSERT_EQ(chdir("disk"), 0);
  put("pic.map", std::string("old map"));
  put("pic.pcx", std::string("old pcx"));
  // The map is made in memory before the disk is filled, so only the writes meet the full disk.
  int code = call(builtin_new_map, {100, 100, 0, 0, 7});
  ASSERT_EQ(code, 1000);
  disk.fill("filler");
  struct writer {
    void (*routine)();
    const char *name;
  };
  // Each writer is called twice on the full disk: once to see it answer 0, once to see game error
  // 123. `name + 4` skips "pic.", so the old contents expected are "old map" and "old pcx".
  for (auto [routine, name] : {writer{builtin_save_map, "pic.map"}, writer{builtin_save_pcx, "pic.pcx"}}) {
    EXPECT_EQ(call(routine, {0, code, str(name)}), 0) << name << ": a failed write answers 0";
    EXPECT_GAME_ERROR(123, call(routine, {0, code, str(name)})) << name;
    EXPECT_EQ(text(name), std::string("old ") + (name + 4)) << "the old file is whole";
    EXPECT_FALSE(exists(std::string(name) + ".mox~")) << "nothing left behind";
  }
  fs::remove("filler");
  EXPECT_EQ(call(builtin_save_map, {0, code, str("pic.map")}), 1) << "with room the save succeeds";
  // A 100 x 100 map gives 10000 bytes plus 1394 further bytes.
  EXPECT_EQ(res::read_file("pic.map").size(), 1394u + 100 * 100);
  // Leaving the disk before `disk` is destroyed keeps the working directory off the unmounted
  // tmpfs.
  ASSERT_EQ(chdir(".."), 0);
}

TEST_F(FileSafety, ConvertersWriteBesideTheOriginal) {
  // A folder named after the extension holds an unrelated file of that name.
  put("txt/notes.txt", std::string("unrelated"));
  const std::string notes = "my notes, my notes, my notes, my notes, my notes, my notes";
  put("notes.txt", notes);
  EXPECT_EQ(call(builtin_encode_file, {str("notes.txt"), str("pw")}), 1);
  EXPECT_EQ(text("txt/notes.txt"), "unrelated");
  // The first three bytes tell the encoded file ("dj!") and the compressed one ("zx!") from plain
  // text, and they show the result replaced notes.txt itself rather than the file in txt/.
  EXPECT_EQ(text("notes.txt").substr(0, 3), "dj!");
  EXPECT_EQ(call(builtin_decode_file, {str("notes.txt"), str("pw")}), 1);
  EXPECT_EQ(text("notes.txt"), notes);
  EXPECT_EQ(call(builtin_compress_file, {str("notes.txt")}), 1);
  EXPECT_EQ(text("notes.txt").substr(0, 3), "zx!");
  EXPECT_EQ(call(builtin_uncompress_file, {str("notes.txt")}), 1);
  EXPECT_EQ(text("notes.txt"), notes);
  EXPECT_EQ(text("txt/notes.txt"), "unrelated");
}

TEST_F(FileSafety, PatternsWithADirectoryLookThere) {
  put("sub/a.tmp", std::string("a"));
  put("sub/B.TMP", std::string("b"));
  put("sub/keep.txt", std::string("k"));
  put("top.tmp", std::string("t"));
  const std::string big(4000, 'z');
  put("sub/big.txt", big);
  // The count of 2 includes B.TMP, so the match ignores case, and top.tmp in the working directory
  // is not counted.
  EXPECT_EQ(call(builtin_get_dirinfo, {str("sub/*.tmp"), 0}), 2);
  EXPECT_EQ(call(builtin_get_fileinfo, {str("sub/b.tmp")}), 1) << "found in its directory in another case";
  EXPECT_EQ(call(builtin_compress_file, {str("sub/big.txt")}), 1);
  EXPECT_EQ(text("sub/big.txt").substr(0, 3), "zx!");
  // Given a pattern, the uncompressing builtin restores big.txt; keep.txt matches too but holds
  // plain text.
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

TEST_F(FileSafety, UnfinishedSavesAreCleanedUpAndNeverMatched) {
  // Left by runs killed while saving: one in the working directory, one in
  // the folder named after the extension.
  put("game.sav.mox~", std::string("half"));
  put("sav/other.sav.mox~", std::string("half"));
  put("notes.txt", std::string("plain text, plain text, plain text"));
  // Neither leftover ".mox~" file is counted by the pattern.
  EXPECT_EQ(call(builtin_get_dirinfo, {str("*"), 0}), 1) << "only notes.txt";
  EXPECT_EQ(call(builtin_encode_file, {str("*"), str("pw")}), 1);
  EXPECT_EQ(text("game.sav.mox~"), "half") << "never picked up by a pattern";
  // With 4 stored at gw::unit_size, saving 10 of them from 9000 gives the 40-byte files checked
  // below.
  mem[gw::unit_size] = 4;
  for (int i = 0; i < 10; i++) mem[9000 + i] = i * 3;
  // game.sav now lands in sav/, and the copy left in the working directory goes.
  EXPECT_NE(call(builtin_save, {str("game.sav"), 9000, 10}), 0);
  EXPECT_FALSE(exists("game.sav.mox~"));
  EXPECT_EQ(res::read_file("sav/game.sav").size(), 40u);
  EXPECT_NE(call(builtin_save, {str("other.sav"), 9000, 10}), 0);
  EXPECT_FALSE(exists("sav/other.sav.mox~"));
  EXPECT_EQ(res::read_file("sav/other.sav").size(), 40u);
}

TEST(DamagedImage, SaysWhatIsWrongOnStandardError) {
  masm::AsmResult a = harness::assemble("process main\n  push_const 0\n  push_const 0\n  call_builtin exit\n");
  ASSERT_TRUE(a.ok);
  struct damage {
    const char *what;
    std::vector<uint8_t> image;
    const char *cause;
  };
  // Damage starts past the header, which is found from the image's kind byte, so the header stays
  // readable. `cut` loses the last 6 bytes; `flipped` has every third byte from body + 2 XORed
  // with 0x5A.
  const size_t body = image_format::header_at(a.image[image_format::kind_at]) + image_format::header_bytes;
  ASSERT_GT(a.image.size(), body + 8);
  std::vector<uint8_t> cut(a.image.begin(), a.image.end() - 6), flipped = a.image;
  for (size_t i = body + 2; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
  const damage cases[] = {{"cut short", cut, "corrupt or cut short"}, {"bytes changed", flipped, "corrupt or cut short"}};
  for (const damage &d : cases) {
    harness::TempDir dir;
    dir.write("game.img", d.image);
    // The shell sends the game's standard error to err.txt; the binary's path is quoted for the
    // shell.
    std::string cmd = std::string("'") + MOX_BINARY + "' game.img 2>err.txt";
    harness::Run r = harness::run_program({"/bin/sh", "-c", cmd}, {}, dir.path);
    // Both kinds of damage end with status 26, the language's "Out of memory!" line on standard
    // output and the cause on standard error.
    EXPECT_EQ(r.status, 26) << d.what;
    EXPECT_NE(r.out.find("Out of memory!"), std::string::npos) << d.what << ": the line the language gives";
    std::vector<uint8_t> err = harness::read_file(dir.file("err.txt"));
    EXPECT_NE(std::string(err.begin(), err.end()).find(d.cause), std::string::npos) << d.what;
  }
}

TEST(StuckGame, EndsOnTheUsersQuitRequest) {
  masm::AsmResult a = harness::assemble("process main\nloop:\n  jump loop\n");
  ASSERT_TRUE(a.ok);
  harness::TempDir dir;
  dir.write("game.img", a.image);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MOX_NO_SPLASH", "1", 1);
    execl(MOX_BINARY, MOX_BINARY, "game.img", static_cast<char *>(nullptr));
    _exit(127);
  }
  // Once SDL catches SIGINT (Ctrl+C in the terminal), it turns it into a
  // quit request; the game is in its loop by then.
  auto catches_sigint = [pid] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    return false;
  };
  // Polls up to 300 x 50 ms = 15 s for SIGINT to be caught, then waits 200 ms more before sending
  // it.
  for (int i = 0; i < 300 && !catches_sigint(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGINT);
  int st = 0;
  bool ended = false;
  // Polls without blocking for up to 15 s; a game still running after that is killed and reaped so
  // that no process outlives the test.
  for (int i = 0; i < 300 && !ended; i++) {
    ended = waitpid(pid, &st, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  ASSERT_TRUE(ended) << "the stuck game did not end within 15 s";
  ASSERT_TRUE(WIFEXITED(st)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(st), 26) << "the status of a game closed by the user";
}
