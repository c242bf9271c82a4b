// The run-time program.
#include "runtime/mox.h"

int main(int argc, char **argv) { return mox_main(argc, argv); }
