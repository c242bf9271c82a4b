// Start-up entry points of the general built-ins. Not built yet.
#include "builtins/builtins.h"

void init_random(unsigned) {}
void init_memory_blocks() {}
void init_files() {}
