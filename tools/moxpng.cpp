// moxpng: converts graphics between PNG and the MAP, PCX and FPG formats.
//
//   moxpng IN OUT                    one graphic: PNG, MAP, PCX <-> PNG, MAP, PCX
//   moxpng fpg OUT.FPG [-p PAL] CODE=IN[@X,Y]... ...   graphics into one FPG
//   moxpng unfpg IN.FPG DIR          each graphic of an FPG to DIR/CODE.png
//   moxpng info FILE                 sizes, codes and points
//
// The output format follows OUT's extension. With -p, every graphic of an
// FPG is remapped to the palette of file PAL (any format above); without
// it the first graphic's palette is the collection's and the others are
// remapped to it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/lib/resimage.h"
#include "tools/lib/tool_help.h"

namespace {

std::string extension(const std::string &path) {
  size_t dot = path.rfind('.');
  std::string e = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char &c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

res::bytes encode(const std::string &path, const res::image &img, const res::palette &pal) {
  std::string e = extension(path);
  if (e == "png") return res::write_png(img, pal);
  if (e == "map") return res::write_map(img, pal);
  if (e == "pcx") return res::write_pcx(img, pal);
  throw std::runtime_error(path + ": the output must end in .png, .map or .pcx");
}

// CODE=FILE@X,Y@X,Y...: the graphic of FILE under CODE, with these points
// replacing the file's own.
res::collection graphic_arg(const std::string &a) {
  size_t eq = a.find('=');
  if (eq == std::string::npos) throw std::runtime_error(a + ": expected CODE=FILE[@X,Y...]");
  size_t at = a.find('@', eq);
  res::collection c = res::read_any(res::read_file(a.substr(eq + 1, at == std::string::npos ? std::string::npos : at - eq - 1)));
  if (c.images.size() != 1) throw std::runtime_error(a + ": holds more than one graphic");
  res::image &img = c.images[0];
  img.code = std::atoi(a.substr(0, eq).c_str());
  if (at != std::string::npos) {
    img.points.clear();
    while (at != std::string::npos) {
      int x, y;
      if (std::sscanf(a.c_str() + at + 1, "%d,%d", &x, &y) != 2) throw std::runtime_error(a + ": bad point");
      img.points.push_back({int16_t(x), int16_t(y)});
      at = a.find('@', at + 1);
    }
  }
  return c;
}

int make_fpg(const std::string &path, int argc, char **argv) {
  res::collection out;
  bool have_pal = false;
  int i = 0;
  if (i + 1 < argc && std::string(argv[i]) == "-p") {
    out.pal = res::read_any(res::read_file(argv[i + 1])).pal;
    have_pal = true;
    i += 2;
  }
  for (; i < argc; i++) {
    res::collection c = graphic_arg(argv[i]);
    if (!have_pal) out.pal = c.pal, have_pal = true;
    res::remap(c.images[0], c.pal, out.pal);
    out.images.push_back(std::move(c.images[0]));
  }
  if (out.images.empty()) throw std::runtime_error("no graphics given");
  res::write_file(path, res::write_fpg(out));
  std::printf("%s: %zu graphics\n", path.c_str(), out.images.size());
  return 0;
}

void info(const std::string &path) {
  res::collection c = res::read_any(res::read_file(path));
  for (const res::image &img : c.images) {
    std::printf("code %d: %d x %d, %zu points", img.code, img.w, img.h, img.points.size());
    for (const res::point &p : img.points) std::printf(" (%d,%d)", p.x, p.y);
    std::printf("%s%s\n", img.description.empty() ? "" : " ", img.description.c_str());
  }
}

int usage() {
  std::fputs(tool_help::moxpng, stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    if (argc == 2 && std::string(argv[1]) == "--help") return std::fputs(tool_help::moxpng, stdout), 0;
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    if (cmd == "fpg") {
      if (argc < 4) return usage();
      return make_fpg(argv[2], argc - 3, argv + 3);
    }
    if (cmd == "unfpg" && argc == 4) {
      res::collection c = res::read_fpg(res::read_file(argv[2]));
      for (const res::image &img : c.images)
        res::write_file(std::string(argv[3]) + "/" + std::to_string(img.code) + ".png", res::write_png(img, c.pal));
      std::printf("%zu graphics\n", c.images.size());
      return 0;
    }
    if (cmd == "info" && argc == 3) return info(argv[2]), 0;
    if (argc != 3) return usage();
    res::collection c = res::read_any(res::read_file(argv[1]));
    if (c.images.size() != 1) throw std::runtime_error("an FPG holds several graphics: use unfpg");
    res::write_file(argv[2], encode(argv[2], c.images[0], c.pal));
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "moxpng: %s\n", e.what());
    return 1;
  }
}
