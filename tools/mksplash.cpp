// Writes the start-up picture of the run-time as a BMP file:
//   mksplash graphics/splash.bmp
#include <cstdio>

#include "tools/lib/splash_art.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksplash OUTPUT.bmp\n");
    return 2;
  }
  std::vector<uint8_t> bmp = splash_bmp();
  FILE *f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
