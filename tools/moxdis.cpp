// moxdis IMAGE: print the listing of a game image (assembler source that
// assembles back into the same image).
#include <cstdio>
#include <string>

#include "tools/lib/disassembler.h"
#include "tools/lib/image.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: moxdis IMAGE\n");
    return 2;
  }
  std::vector<uint8_t> image;
  if (!masm::read_file(argv[1], image)) {
    fprintf(stderr, "moxdis: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string listing, error;
  if (!masm::disassemble(image, listing, error)) {
    fprintf(stderr, "moxdis: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  fputs(listing.c_str(), stdout);
  return 0;
}
