// The table that binds built-in numbers to routines, generated from the
// built-in list: a ready number runs builtin_<name>, a number of a missing
// subsystem stops the game with "not available", the rest do nothing.
#include "core/builtin_table.h"
#include "core/core.h"
#include "engine/engine.h"

namespace {

void builtin_does_nothing() {}

#define MOX_BUILTIN_PTR_ready(id) &builtin_##id
#define MOX_BUILTIN_PTR_none(id) &builtin_does_nothing
#define MOX_BUILTIN_PTR_pending(id) &builtin_not_available
constexpr builtin_routine bound_routines[num_builtins] = {
#define MOX_BUILTIN_PTR(n, id, name, state, count) MOX_BUILTIN_PTR_##state(id),
    BUILTINS(MOX_BUILTIN_PTR)
#undef MOX_BUILTIN_PTR
};

}  // namespace

void bind_builtins() {
  for (int i = 0; i < num_builtins; i++) vm_builtin_routines[i] = bound_routines[i];
}
