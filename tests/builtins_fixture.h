// A hand-made memory image for calling built-ins directly: globals, temporary
// string buffers, two process records, an evaluation stack, and helpers to
// push arguments, place strings and check the errors a built-in raises.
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

class BuiltinsTest : public ::testing::Test {
 protected:
  static constexpr int image_words = 0x80000;  // record_area_end, the smallest a loaded game gets
  static constexpr int self = 2001;          // record of the running process
  static constexpr int other = 2101;         // another process record
  std::vector<int32_t> storage, stack;
  int next_string = 5000;  // where str() places the next string variable

  void SetUp() override {
    record_area_end = image_words;
    mem_words = record_area_end + tail_words;
    storage.assign(size_t(mem_words) + 16, 0);
    stack.assign(eval_stack_len, 0);
    mem = storage.data();
    memb = reinterpret_cast<uint8_t *>(mem);
    memw = reinterpret_cast<uint16_t *>(mem);
    for (int i = 0; i < 4; i++) {
      temp_strings[i] = record_area_end + 1 + 258 * i;
      mem[temp_strings[i] - 1] = int32_t(0xdad00402);
    }
    next_temp_string = 0;
    eval_stack = stack.data();
    sp = 0;
    id = self;
    root_id = self;
    last_id = other;
    mem[self] = self;
    mem[other] = other;
    ignored_error_count = 0;
    ignore_errors = 0;
    current_builtin = 0;
    init_memory_blocks();
    init_files();
  }

  void TearDown() override {
    eval_stack[++sp] = 0;
    builtin_fclose();  // closes every handle
    sp = 0;
    init_memory_blocks();
  }

  // Pushes the arguments, runs the built-in and answers its one result.
  int32_t call(void (*f)(), std::initializer_list<int32_t> args) {
    int base = sp;
    for (int32_t a : args) eval_stack[++sp] = a;
    f();
    EXPECT_EQ(sp, base + 1) << "a built-in leaves exactly one result";
    return eval_stack[sp--];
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
    ignored_error_numbers[ignored_error_count++] = n;
    int32_t r = call(f, args);
    ignored_error_count--;
    return r;
  }

  // A string variable of capacity cap holding s; answers its word index.
  int str(const char *s, int cap = 64) {
    int at = next_string + 1;
    next_string += cap / 4 + 3;
    mem[at - 1] = int32_t(0xDAD00000u | uint32_t(cap - 1));
    std::memcpy(memb + at * 4, s, std::strlen(s) + 1);
    return at;
  }
  // A string constant (no descriptor).
  int cstr(const char *s) {
    int at = next_string + 1;
    next_string += int(std::strlen(s)) / 4 + 3;
    std::memcpy(memb + at * 4, s, std::strlen(s) + 1);
    return at;
  }
  const char *text(int at) { return reinterpret_cast<const char *>(memb + int64_t(at) * 4); }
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
