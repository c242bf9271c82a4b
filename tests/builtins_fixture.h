// Built-ins called directly on a scratch image with two process records,
// and a check of the errors a built-in raises.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "tests/scratch_image.h"

class BuiltinsTest : public ::testing::Test, public scratch_image {
 protected:
  static constexpr int self = 2001;   // record of the running process
  static constexpr int other = 2101;  // another process record

  // vm_record_area_end as large as the smallest a loaded game gets
  BuiltinsTest() : scratch_image(0x80000) {}

  void SetUp() override {
    vm_id = self;
    vm_root_id = self;
    vm_last_id = other;
    vm_mem[self] = self;
    vm_mem[other] = other;
    vm_current_builtin = 0;
    init_memory_blocks();
    init_files();
  }

  void TearDown() override {
    call(builtin_fclose, {0});  // closes every handle
    init_memory_blocks();
    EXPECT_EQ(unbalanced, 0) << "a built-in leaves exactly one result";
  }

  // Checks that the call stops the game with error n, then runs it again
  // with n ignored and answers the result it goes on with.
  int32_t call_error(int n, void (*f)(), std::initializer_list<int32_t> args) {
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          call(f, args);
          std::exit(0);
        },
        ::testing::ExitedWithCode(26), "Error " + std::to_string(n) + " ");
    vm_ignored_error_numbers[vm_ignored_error_count++] = n;
    int32_t r = call(f, args);
    vm_ignored_error_count--;
    return r;
  }
};

// A fixture that works in a fresh empty directory and returns afterwards.
class BuiltinsFileTest : public BuiltinsTest {
 protected:
  std::filesystem::path old, dir;
  void SetUp() override {
    BuiltinsTest::SetUp();
    old = std::filesystem::current_path();
    char tmpl[] = "/tmp/mox_builtins_XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    BuiltinsTest::TearDown();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  static void write_file(const std::string &name, const std::string &bytes) {
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string read_file(const std::string &name) {
    std::string r;
    if (FILE *f = std::fopen(name.c_str(), "rb")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) r.append(buf, n);
      std::fclose(f);
    }
    return r;
  }
};
