// The run-time program in a web page. The page puts the game's files in
// place and starts main with the game's arguments. The message table, which
// natively ends the program file, is a file of its own here.
#include "engine/engine.h"

int main(int argc, char **argv) {
  static char program[] = "/mox/messages";
  if (argc > 0) argv[0] = program;
  return mox_main(argc, argv);
}
