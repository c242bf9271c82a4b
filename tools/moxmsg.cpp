// moxmsg append PROGRAM MESSAGES.txt [--cipher]   append a message table to PROGRAM
// moxmsg make MESSAGES.txt OUT [--cipher]         write the table alone
#include <cstdio>
#include <string>

#include "tools/lib/image.h"
#include "tools/lib/msgtable.h"

static int usage() {
  fprintf(stderr,
          "usage: moxmsg append PROGRAM MESSAGES.txt [--cipher]\n"
          "       moxmsg make MESSAGES.txt OUT [--cipher]\n");
  return 2;
}

int main(int argc, char **argv) {
  // Program name, command and two paths, plus an optional fifth argument that may only be
  // --cipher.
  if (argc < 4 || argc > 5) return usage();
  std::string cmd = argv[1];
  bool cipher = argc == 5 && std::string(argv[4]) == "--cipher";
  if (argc == 5 && !cipher) return usage();
  if (cmd != "append" && cmd != "make") return usage();
  // append names PROGRAM before MESSAGES and make names MESSAGES before OUT, so the two paths swap
  // places by command.
  std::string messages = cmd == "append" ? argv[3] : argv[2];
  std::string target = cmd == "append" ? argv[2] : argv[3];

  std::vector<uint8_t> text;
  if (!masm::read_file(messages, text)) {
    fprintf(stderr, "moxmsg: cannot read %s\n", messages.c_str());
    return 1;
  }
  std::vector<uint8_t> blob = masm::message_blob(std::string(text.begin(), text.end()), cipher);
  // The same table is built either way; append hands it to append_blob with PROGRAM, make writes
  // it as a file of its own.
  bool ok = cmd == "append" ? masm::append_blob(target, blob) : masm::write_file(target, blob);
  if (!ok) {
    fprintf(stderr, "moxmsg: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
