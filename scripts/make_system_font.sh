#!/bin/bash
# Regenerates graphics/font_06x08.cpp, the system font, from the public-domain
# 5 x 8 "fixed" bitmap font of the X11 misc fonts (Debian package xfonts-base,
# file 5x8-ISO8859-1.pcf.gz; converted to BDF with pcf2bdf). Each 5-pixel
# glyph sits at the left of a 6 x 8 cell on the font's baseline.
set -e
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pcf2bdf -o "$tmp/5x8.bdf" /usr/share/fonts/X11/misc/5x8-ISO8859-1.pcf.gz
cmake --build build --target bdf2fnt >/dev/null
./build/bdf2fnt "$tmp/5x8.bdf" "$tmp/font.cpp" --packed-6x8
{
  echo "// The system font: 256 characters of 6 x 8 pixels, one bit per pixel, rows"
  echo "// of 6 bits one after another, most significant bit first."
  echo "//"
  echo "// Derived from the public-domain 5 x 8 \"fixed\" font of the X11 misc fonts"
  echo "// (\"Public domain font.  Share and enjoy.\"; Debian package xfonts-base,"
  echo "// 5x8-ISO8859-1.pcf.gz) by scripts/make_system_font.sh: each glyph sits at"
  echo "// the left of its 6 x 8 cell, on the font's baseline."
  sed -n '/^#include/,$p' "$tmp/font.cpp"
} > graphics/font_06x08.cpp
