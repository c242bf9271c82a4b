// Test set-up for the resource tests: a scratch image (string arguments,
// built-in calls), a fresh graphic store and palette, and a scratch working
// directory; a check of the errors a built-in raises.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/core.h"
#include "tests/scratch_image.h"
#include "tools/lib/resimage.h"

namespace restest {

namespace fs = std::filesystem;

inline fs::path data_dir() { return fs::path(MOX_SOURCE_DIR) / "tests" / "data"; }

class env : public ::testing::Test, public scratch_image {
 protected:
  fs::path old_cwd_, dir_;

  env() : scratch_image(1 << 16) {}

  void SetUp() override {
    vm_ignore_errors = 1;
    init_graphic_store();
    std::memset(gfx_game_palette, 0, sizeof gfx_game_palette);
    gfx_palette_loaded = 0;
    gfx_forced_palette = 0;
    res_packfile_entries = 0;
    res_packfile[0] = 0;
    vm_archive_offset = 0;
    vm_archive_program[0] = 0;
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("mox_res_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    res_packfile_entries = 0;
    EXPECT_EQ(unbalanced, 0) << "a built-in leaves exactly one result";
  }

  static void put(const std::string &path, const res::bytes &data) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    res::write_file(path, data);
  }
  static void put(const std::string &path, const std::string &text) { put(path, res::bytes(text.begin(), text.end())); }
};

// The set-up above with a file's contents as text and its existence, for the
// tests that check the user's files stay whole.
class FileSafety : public env {
 protected:
  static std::string text(const std::string &path) {
    res::bytes b = res::read_file(path);
    return std::string(b.begin(), b.end());
  }
  static bool exists(const std::string &path) { return fs::exists(path); }
};

// The statement must stop the game with error n.
#define EXPECT_GAME_ERROR(n, statement)                          \
  EXPECT_EXIT(                                                   \
      {                                                          \
        vm_ignore_errors = 0;                                       \
        dup2(2, 1);                                              \
        statement;                                               \
        std::fflush(stdout);                                     \
        std::_Exit(0);                                           \
      },                                                         \
      ::testing::ExitedWithCode(26), ::testing::ContainsRegex("Error " + std::to_string(n) + " "))

// A palette whose colour i is (i % 64, (i / 4) % 64, 63 - i % 64).
inline res::palette ramp_palette(int shift = 0) {
  res::palette p{};
  for (int i = 0; i < 256; i++) {
    int c = (i + shift) % 256;
    p[3 * i] = uint8_t(c % 64), p[3 * i + 1] = uint8_t((c / 4) % 64), p[3 * i + 2] = uint8_t(63 - c % 64);
  }
  return p;
}

inline res::image make_image(int w, int h, int code = 1, std::initializer_list<res::point> pts = {}) {
  res::image img;
  img.code = code, img.w = w, img.h = h, img.points = pts;
  img.pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < img.pixels.size(); i++) img.pixels[i] = uint8_t((i * 7 + size_t(code)) % 256);
  return img;
}

}  // namespace restest
