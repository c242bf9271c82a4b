// The export table shared with plug-ins.
#include <cstring>

#include "plugins/plugins.h"
#include "tests/harness.h"

namespace {

int count_entries() {
  int n = 0;
  for (mox_export_entry *e = export_table; e; e = e->next) n++;
  return n;
}

TEST(Exports, FirstValueStaysAndRemovalKeepsOtherNames) {
  harness::Game g("process main\n frame\n");
  // Earlier games of this test program registered their own image first.
  while (export_table) MOX_RemoveExport(export_table->name);
  register_exports();
  const char *saved_error = plugin_error;
  plugin_error = "No error";
  EXPECT_EQ(MOX_import("mem"), nullptr);  // no load attempted yet: imports answer null
  plugin_error = nullptr;
  EXPECT_EQ(MOX_import("mem"), static_cast<void *>(mem));
  EXPECT_EQ(MOX_import("sp"), static_cast<void *>(&sp));
  EXPECT_EQ(MOX_import("stack"), static_cast<void *>(eval_stack));
  EXPECT_EQ(MOX_import("no such name"), nullptr);
  EXPECT_EQ(std::strcmp(export_table->name, "key"), 0);  // the last of the start-up exports is the newest

  int a = 1, b = 2, c = 3;
  int before = count_entries();
  MOX_export("test_a", &a);
  EXPECT_EQ(MOX_export("test_a", &b)->value, &a);
  MOX_export("test_b", &b);
  MOX_export("test_c", &c);
  EXPECT_EQ(count_entries(), before + 3);
  MOX_RemoveExport("test_c");  // the newest: unlinked
  EXPECT_EQ(MOX_import("test_c"), nullptr);
  MOX_RemoveExport("test_a");  // an older one: the newest entry moves into it
  EXPECT_EQ(MOX_import("test_a"), nullptr);
  EXPECT_EQ(MOX_import("test_b"), &b);
  EXPECT_EQ(count_entries(), before + 1);
  MOX_RemoveExport("test_b");
  plugin_error = saved_error;
}

TEST(Exports, NumberedFunctionsOnlyAfterTheStartUpSearch) {
  int n0 = plugin_function_count;
  CNT_export("ignored", reinterpret_cast<void *>(&count_entries), 0);
  EXPECT_EQ(plugin_function_count, n0);
  testing::internal::CaptureStdout();
  CMP_export("first", reinterpret_cast<void *>(&count_entries), 2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(plugin_function_count, n0 + 1);
  EXPECT_EQ(plugin_functions[n0], reinterpret_cast<mox_fn>(&count_entries));
  EXPECT_EQ(out.rfind("first[" + std::to_string(n0) + "] ", 0), 0u);
  EXPECT_NE(out.find(" 2 \n"), std::string::npos);
}

}  // namespace
