// The run-time program.
#include "engine/engine.h"

int main(int argc, char **argv) { return mox_main(argc, argv); }
