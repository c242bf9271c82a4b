// The display in a real X server (Xvfb): the game's colour reaches the
// window, keys and the mouse reach the game, Ctrl+Alt+P writes a screenshot,
// the window shows exactly the frame the game composed, Alt+Enter switches
// to full screen with bars and back, and Ctrl+Esc ends the game. (The hot keys
// and quit keys are also tested headless through scripted input.) Skipped,
// with a message, when Xvfb cannot start.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace std::chrono_literals;

// Output of a shell command, trailing newline removed.
std::string sh(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct Xvfb {
  pid_t pid = -1;
  int pipe_fd = -1;     // kept open while the server runs: it writes its number in pieces
  std::string display;  // ":N", empty when it did not start
  // reset: the server resets whenever its last client leaves, as it does by
  // default, refusing connections for a moment.
  explicit Xvfb(bool reset = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      freopen("/dev/null", "w", stderr);
      // -noreset: the server resets when its last client leaves, and SDL's
      // second connection, made just after its first closed, would meet
      // the reset and be hung up on.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), reset ? "-reset" : "-noreset", "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    pipe_fd = fds[0];
    ssize_t n = read(pipe_fd, buf, sizeof buf - 1);  // the display number once it is ready
    if (n > 0 && buf[0] >= '0' && buf[0] <= '9') display = ":" + std::to_string(std::atoi(buf));
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (pipe_fd >= 0) close(pipe_fd);
  }
};

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;   // indices, or RGB triples for a screenshot
  std::vector<uint8_t> pal;  // 768 bytes, 8-bit components
};

Picture read_pcx(const std::string &path) {
  std::vector<uint8_t> f = harness::read_file(path);
  Picture p;
  if (f.size() < 128 + 769) return p;
  p.w = read_le16(&f[8]) - read_le16(&f[4]) + 1;
  p.h = read_le16(&f[10]) - read_le16(&f[6]) + 1;
  size_t i = 128;
  while (p.px.size() < size_t(p.w) * p.h && i < f.size() - 769) {
    int n = 1, v = f[i++];
    if (v >= 192) n = v & 63, v = f[i++];
    p.px.insert(p.px.end(), size_t(n), uint8_t(v));
  }
  p.pal.assign(f.end() - 768, f.end());
  return p;
}

// The window `win`, or the whole screen when win is "root".
Picture screenshot(const std::string &env, const std::string &win, const std::string &dir) {
  std::string xwd = dir + "/shot.xwd", rgb = dir + "/shot.rgb";
  const std::string which = win == "root" ? "-root" : "-id " + win;
  sh(env + "xwd -silent " + which + " -out " + xwd + " && convert xwd:" + xwd + " -depth 8 rgb:" + rgb);
  Picture p;
  std::string geo = win == "root" ? sh(env + "xdotool getdisplaygeometry | tr ' ' x")
                                  : sh(env + "xdotool getwindowgeometry " + win + " | sed -n 's/.*Geometry: //p'");
  std::sscanf(geo.c_str(), "%dx%d", &p.w, &p.h);
  p.px = harness::read_file(rgb);
  return p;
}

// The RGB triple at (x, y) of a screenshot, as one number.
int rgb_at(const Picture &p, int x, int y) {
  const uint8_t *s = &p.px[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
  return s[0] << 16 | s[1] << 8 | s[2];
}
// True once the server on `display` accepts clients (within five seconds).
bool accepts_clients(const std::string &display) {
  for (int i = 0; i < 50; i++) {
    if (!sh("DISPLAY=" + display + " xdotool getdisplaygeometry 2>/dev/null").empty()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// The settings that show a game in the window of the server on `display`.
std::map<std::string, std::string> in_window(const std::string &display) {
  return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"MOX_UNPACED", "0"}};
}

// Every start opens the same window: the scale comes from the desktop's size
// even when the program starts just as the server resets (its last client,
// here xdotool, has just left) and SDL's first try at the display fails.
TEST(DisplayXvfb, SameWindowEveryStart) {
  Xvfb x(true);
  if (x.display.empty()) GTEST_SKIP() << "Xvfb cannot start: the real-display test is skipped";
  if (sh("command -v xdotool").empty()) GTEST_SKIP() << "xdotool missing";
  ASSERT_TRUE(accepts_clients(x.display));
  std::map<std::string, std::string> env = in_window(x.display);
  env["MOX_FRAMES"] = "2";
  for (int start = 1; start <= 6; start++) {
    sh("DISPLAY=" + x.display + " xdotool getdisplaygeometry");
    harness::Run r = harness::run_game("process main\nl:\n    frame\n    jump l\n", {}, env);
    EXPECT_NE(r.raw.find("Set mode: 640,400\n"), std::string::npos) << "start " << start << ":\n" << r.raw;
  }
}

// Taps of Space and Esc, each pressed and released within a few
// milliseconds, are all seen by key(): the game counts the frames where
// Space is held and was not the frame before, and an Esc tap ends it with
// that count.
TEST(DisplayXvfb, NoKeyTapIsLost) {
  Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb cannot start: the real-display test is skipped";
  if (sh("command -v xdotool").empty()) GTEST_SKIP() << "xdotool missing";
  ASSERT_TRUE(accepts_clients(x.display));
  const char *game = R"(
.global taps = 0
.global was = 0
process main
loop:
    push_const 1
    call_builtin key
    jump_false play
    push_const ""
    push_global taps
    call_builtin exit
play:
    push_global was
    push_const 57
    call_builtin key
    cmp_lt
    jump_false same
    push_const taps
    pre_inc
    drop
same:
    push_const was
    push_const 57
    call_builtin key
    assign_drop
    frame
    jump loop
)";
  harness::Run r;
  std::map<std::string, std::string> settings = in_window(x.display);
  settings["MOX_FRAMES"] = "480";  // twenty seconds: an Esc tap lost fails the test, not the suite
  std::thread player([&] { r = harness::run_game(game, {}, settings); });
  const std::string env = "DISPLAY=" + x.display + " ";
  std::string win;
  for (int i = 0; i < 100 && win.empty(); i++) {
    std::this_thread::sleep_for(100ms);
    win = sh(env + "xdotool search --name '^MOX2015$' 2>/dev/null | head -1");
  }
  if (!win.empty()) {
    sh(env + "xdotool windowfocus " + win);
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 12; i++) sh(env + "xdotool key --delay 0 space sleep 0.15");
    sh(env + "xdotool key --delay 0 Escape");
  }
  player.join();
  ASSERT_FALSE(win.empty()) << "no window: " << r.raw;
  EXPECT_EQ(r.status, 12) << r.raw;
}

TEST(DisplayXvfb, KeysMouseScreenshotAndTheComposedFrame) {
  Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb cannot start: the real-display test is skipped";
  if (sh("for t in xdotool xwd convert; do command -v $t; done | wc -l") != "3") GTEST_SKIP() << "xdotool, xwd or convert missing";

  // Colour 0 shows the input: red while A is held, green = the mouse x.
  masm::AsmResult a = harness::assemble(R"(
process main
loop:
    push_const 0
    push_const 30
    call_builtin key
    push_const 63
    mul
    push_global mouse
    push_const 40
    call_builtin_drop set_color
    frame
    jump loop
)");
  harness::TempDir dir;
  dir.write("game.img", a.image);
  std::string env = "DISPLAY=" + x.display + " ";
  bool ready = false;
  for (int i = 0; i < 50 && !ready; i++) {
    ready = !sh(env + "xdotool getdisplaygeometry 2>/dev/null").empty();
    if (!ready) std::this_thread::sleep_for(100ms);
  }
  if (!ready) GTEST_SKIP() << "Xvfb started on " << x.display << " but accepts no clients: " << sh(env + "xdotool getdisplaygeometry 2>&1");

  pid_t game = fork();
  if (game == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    freopen("out.txt", "w", stdout);
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MOX_NO_SPLASH", "1", 1);
    setenv("MOX_SCALE", "2", 1);
    setenv("MOX_CAPTURE", dir.path.c_str(), 1);
    setenv("MOX_CAPTURE_FRAMES", "30", 1);
    unsetenv("MOX_UNPACED");
    execl(MOX_BINARY, MOX_BINARY, "game.img", static_cast<char *>(nullptr));
    _exit(127);
  }
  auto stop_game = [&] {
    if (game > 0) kill(game, SIGKILL), waitpid(game, nullptr, 0), game = -1;
  };

  std::string win;
  for (int i = 0; i < 100 && win.empty(); i++) {
    std::this_thread::sleep_for(100ms);
    win = sh(env + "xdotool search --name '^MOX2015$' 2>/dev/null | head -1");
  }
  if (win.empty()) {
    stop_game();
    FAIL() << "no window: " << sh("cat " + dir.file("out.txt"));
  }
  for (int i = 0; i < 100 && !std::ifstream(dir.file("frame00030.pcx")); i++) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(200ms);

  // The window shows the composed frame, each pixel twice as wide and high.
  Picture frame = read_pcx(dir.file("frame00030.pcx"));
  Picture shot = screenshot(env, win, dir.path);
  ASSERT_EQ(frame.w, 320);
  ASSERT_EQ(frame.h, 200);
  ASSERT_EQ(shot.w, 640);
  ASSERT_EQ(shot.h, 400);
  ASSERT_EQ(shot.px.size(), 640u * 400u * 3u);
  int wrong = 0;
  for (int y = 0; y < 400; y++)
    for (int xx = 0; xx < 640; xx++) {
      int idx = frame.px[size_t(y / 2) * 320 + size_t(xx / 2)];
      const uint8_t *s = &shot.px[(size_t(y) * 640 + size_t(xx)) * 3];
      for (int k = 0; k < 3; k++) wrong += s[k] != frame.pal[idx * 3 + k];
    }
  EXPECT_EQ(wrong, 0) << "the screen differs from the composed frame";
  EXPECT_EQ(shot.px[2], 40 * 4) << "colour 0 as the game set it";

  // A held key and the mouse reach the game, in game pixels.
  sh(env + "xdotool windowfocus " + win + " mousemove --window " + win + " 74 40 keydown a");
  std::this_thread::sleep_for(500ms);
  shot = screenshot(env, win, dir.path);
  sh(env + "xdotool keyup a");
  ASSERT_EQ(shot.px.size(), 640u * 400u * 3u);
  EXPECT_EQ(shot.px[0], 63 * 4) << "key(_a) answered 1";
  EXPECT_EQ(shot.px[1], 37 * 4) << "mouse.x = 74 / 2";

  // Ctrl+Alt+P: a screenshot of the frame buffer.
  sh(env + "xdotool keydown ctrl keydown alt keydown p sleep 0.3 keyup p keyup alt keyup ctrl");
  for (int i = 0; i < 30 && harness::read_file(dir.file("SNAP0000.PCX")).size() < 128 + 769; i++)
    std::this_thread::sleep_for(100ms);
  Picture snap = read_pcx(dir.file("SNAP0000.PCX"));
  EXPECT_EQ(snap.w, 320);
  EXPECT_EQ(snap.h, 200);
  EXPECT_EQ(snap.px, std::vector<uint8_t>(320 * 200, 0));

  // sdl12-compat (reporting 1.2.50 and later) turns a video-mode switch into
  // SDL2's desktop full screen without placing the window: full screen is
  // the one setting not to use there, so it is not checked.
  const SDL_version *linked = SDL_Linked_Version();
  if (linked->major == 1 && linked->minor == 2 && linked->patch >= 50) {
    std::printf("full screen not checked under sdl12-compat\n");
  } else {
    // Alt+Enter: full screen at the desktop's size without a mode change, the
    // game at the largest whole scale (3: 960 x 600 on 1024 x 768) between
    // bars of 32 and 84 pixels of the darkest colour; the mouse maps back
    // through them. Alt+Enter again: the window as before.
    const int game_colour = 0x00a0 | (37 * 4) << 8;  // colour 0 with mouse.x = 37
    sh(env + "xdotool keydown alt keydown Return sleep 0.3 keyup Return keyup alt mousemove 183 144");
    Picture full;
    for (int i = 0; i < 30; i++) {  // until the game shows mouse.x = (183 - 32) / 3
      std::this_thread::sleep_for(100ms);
      full = screenshot(env, "root", dir.path);
      if (full.px.size() == 1024u * 768u * 3u && rgb_at(full, 500, 400) == (0x00a0 | (50 * 4) << 8)) break;
    }
    ASSERT_EQ(full.px.size(), 1024u * 768u * 3u);
    EXPECT_EQ(rgb_at(full, 500, 400), 0x00a0 | (50 * 4) << 8) << "mouse.x through the bars and the scale";
    const int bar = rgb_at(full, 0, 0);
    EXPECT_EQ(bar, 0) << "bars of the darkest colour";
    struct Edge {
      int x, y;
      bool game;
    } edges[] = {{31, 400, false}, {32, 400, true},   {991, 400, true}, {992, 400, false},
                 {500, 83, false}, {500, 84, true},   {500, 683, true}, {500, 684, false},
                 {1023, 767, false}, {32, 84, true}, {991, 683, true}};
    for (const Edge &e : edges)
      EXPECT_EQ(rgb_at(full, e.x, e.y), e.game ? 0x00a0 | (50 * 4) << 8 : bar) << e.x << "," << e.y;

    sh(env + "xdotool keydown alt keydown Return sleep 0.3 keyup Return keyup alt");
    std::this_thread::sleep_for(300ms);
    sh(env + "xdotool mousemove --window " + win + " 74 40");
    for (int i = 0; i < 30; i++) {
      std::this_thread::sleep_for(100ms);
      shot = screenshot(env, win, dir.path);
      if (shot.px.size() == 640u * 400u * 3u && rgb_at(shot, 0, 0) == game_colour) break;
    }
    EXPECT_EQ(shot.w, 640);
    EXPECT_EQ(shot.h, 400);
    ASSERT_EQ(shot.px.size(), 640u * 400u * 3u);
    EXPECT_EQ(rgb_at(shot, 0, 0), game_colour) << "mouse.x = 74 / 2 in the window again";

  }

  // Ctrl+Esc ends the game (after the closing fade) with status 26.
  sh(env + "xdotool keydown ctrl keydown Escape sleep 0.3 keyup Escape keyup ctrl");
  int status = -1;
  for (int i = 0; i < 50; i++) {
    std::this_thread::sleep_for(100ms);
    if (waitpid(game, &status, WNOHANG) == game) {
      game = -1;
      break;
    }
  }
  stop_game();
  ASSERT_TRUE(WIFEXITED(status)) << "the game did not end";
  EXPECT_EQ(WEXITSTATUS(status), 26);
}

}  // namespace
