// Saved games: save and load of a stretch of the game's data.
#include <cstring>
#include <memory>
#include <string>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/checks.h"
#include "core/core.h"

namespace {

struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

}  // namespace

void builtin_save() {
  BUILTIN_ARGUMENTS(save);
  int32_t name = args[1], data = args[2], count = args[3];
  args.result(0);
  int64_t unit = unit_size();
  int64_t bytes = int64_t(count) * unit;
  // Counted in words as the language defines it, and the bytes written must
  // stay inside the game's data as well whatever the unit is.
  if (data <= 8 || count < 0 || int64_t(data) + count > vm_record_area_end || int64_t(data) * 4 + bytes > int64_t(vm_record_area_end) * 4)
    return game_error(game::error_write_outside_memory);
  save_file f(string_at(name));
  if (!f.stream()) return;
  bool ok = int64_t(std::fwrite(vm_memb + int64_t(data) * 4, size_t(unit), size_t(count), f.stream())) == count;
  if (f.commit() && ok) vm_eval_stack[vm_sp] = name;
}

void builtin_load() {
  BUILTIN_ARGUMENTS(load);
  int32_t name = args[1], data = args[2];
  args.result(0);
  int64_t unit = unit_size();
  if (!valid_data(data)) return game_error(game::error_read_outside_memory);
  char *text = string_at(name);
  diagnostic("loading data from: %s\n", text);
  file_ptr f(mox_open_file(text));
  if (!f) {
    diagnostic("not found\n");
    note_failed_lookup("");  // no error: nothing to say later
    return;
  }
  std::fseek(f.get(), 0, SEEK_END);
  long len = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_SET);
  int64_t whole = len < 0 ? 0 : len / 4 * 4;
  uint8_t *p = data_bytes(data, whole);
  if (!p) return game_error(game::error_read_outside_memory);
  int64_t units = whole / unit;
  if (int64_t(std::fread(p, size_t(unit), size_t(units), f.get())) < units) return game_error(game::error_cannot_read_file);
  vm_eval_stack[vm_sp] = name;
}
