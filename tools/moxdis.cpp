// moxdis IMAGE: print the listing of a game image (assembler source that
// assembles back into the same image), with the author's names when the
// image's source map (IMAGE without its extension + ".srcmap") is beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/source_map.h"
#include "tools/lib/disassembler.h"
#include "tools/lib/image.h"
#include "tools/lib/tool_help.h"

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return fputs(tool_help::moxdis, stdout), 0;
  if (argc != 2) {
    fputs(tool_help::moxdis, stderr);
    return 2;
  }
  std::vector<uint8_t> image, map_text;
  if (!masm::read_file(argv[1], image)) {
    fprintf(stderr, "moxdis: cannot read %s\n", argv[1]);
    return 1;
  }
  source_map names;
  bool named = masm::read_file(source_map_path(argv[1]), map_text) && map_text.size() <= source_map_max_bytes &&
               parse_source_map(reinterpret_cast<const char *>(map_text.data()), map_text.size(), names);
  std::string listing, error;
  if (!masm::disassemble(image, listing, error, named ? &names : nullptr)) {
    fprintf(stderr, "moxdis: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  fputs(listing.c_str(), stdout);
  return 0;
}
