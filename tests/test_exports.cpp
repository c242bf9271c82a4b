// The export table shared with plug-ins.
#include <cstring>

#include "plugins/plugins.h"
#include "tests/harness.h"

namespace {

int count_entries() {
  int n = 0;
  for (mox_export_entry *e = plug_export_table; e; e = e->next) n++;
  return n;
}

TEST(Exports, FirstValueStaysAndRemovalKeepsOtherNames) {
  harness::Game g("process main\n frame\n");
  // Earlier games of this test program registered their own image first.
  while (plug_export_table) MOX_RemoveExport(plug_export_table->name);
  register_exports();
  const char *saved_error = plug_error;
  plug_error = "No error";
  EXPECT_EQ(MOX_import("mem"), nullptr);  // no load attempted yet: imports answer null
  plug_error = nullptr;
  EXPECT_EQ(MOX_import("mem"), static_cast<void *>(vm_mem));
  EXPECT_EQ(MOX_import("sp"), static_cast<void *>(&vm_sp));
  EXPECT_EQ(MOX_import("stack"), static_cast<void *>(vm_eval_stack));
  EXPECT_EQ(MOX_import("no such name"), nullptr);
  EXPECT_EQ(std::strcmp(plug_export_table->name, "key"), 0);  // the last of the start-up exports is the newest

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
  plug_error = saved_error;
}

// Numbered plug-in functions leave their mark when the game calls them.
std::string calls;
void plugin_a() { calls += 'a'; }
void plugin_b() { calls += 'b'; }
void plugin_c() { calls += 'c'; }
void *fn(void (*f)()) { return reinterpret_cast<void *>(f); }

TEST(Exports, PlugInFunctionsAreNumberedInTurnUntilTheTableIsFull) {
  const int n0 = vm_plugin_function_count;
  testing::internal::CaptureStdout();  // registrations are traced
  CNT_export("ignored", fn(plugin_c), 0);  // the start-up search's registrar numbers nothing
  EXPECT_EQ(vm_plugin_function_count, n0);
  CMP_export("a", fn(plugin_a), 0);
  CMP_export("b", fn(plugin_b), 2);
  EXPECT_EQ(vm_plugin_function_count, n0 + 2);
  while (vm_plugin_function_count < max_plugin_functions) CMP_export("filler", fn(plugin_c), 0);
  CMP_export("one too many", fn(plugin_a), 0);  // refused: the table is full
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(vm_plugin_function_count, max_plugin_functions);

  // The game calls them by number; numbers outside the table do nothing.
  std::string game = "process main\n";
  for (int n : {n0 + 1, n0, max_plugin_functions - 1, max_plugin_functions, -1})
    game += " call_plugin " + std::to_string(n) + "\n";
  calls.clear();
  harness::Game g(game + " frame\n");
  EXPECT_EQ(plug_registrar, &CMP_export) << "after start-up plug-ins register numbered functions";
  g.frames(1);
  EXPECT_EQ(calls, "bac");

  for (int n = n0; n < max_plugin_functions; n++) vm_plugin_functions[n] = nullptr;
  vm_plugin_function_count = n0;
}

}  // namespace
