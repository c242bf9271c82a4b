#!/bin/bash
# Regenerates the resource test fixtures with ImageMagick's convert and
# Info-ZIP's zip (Debian packages imagemagick and zip), and moxpng from the
# build for the FPG inside the archive. Usage: make_fixtures.sh BUILD_DIR
set -e
cd "$(dirname "$0")"
MOXPNG=${1:-../../build}/moxpng
IM=/usr/bin/convert
# 33 x 7, 16 colours: an odd width, short runs.
$IM -size 33x7 gradient:red-blue -colors 16 -type Palette im_odd33.pcx
$IM im_odd33.pcx -depth 8 rgb:im_odd33.rgb
# 150 x 4: long runs of one colour that the writer splits at 63.
$IM -size 150x4 xc:white -fill red -draw "rectangle 10,0 100,3" -fill blue -draw "point 120,2" \
    -type Palette im_runs.pcx
$IM im_runs.pcx -depth 8 rgb:im_runs.rgb
# 24-bit, three planes and no 256-colour palette: not a PCX the run-time reads.
$IM -size 9x3 gradient:red-blue -type TrueColor im_rgb.pcx
# The zip archive: a stored member, a deflated member, an FPG under fpg/.
tmp=$(mktemp -d)
mkdir -p "$tmp/fpg" "$tmp/txt"
printf 'stored member\n' > "$tmp/STORED.TXT"
for i in $(seq 1 200); do echo "line $i of a member that deflates well"; done > "$tmp/txt/Long.txt"
$IM -size 5x3 xc:red -fill blue -draw "point 2,1" -type Palette "$tmp/hero.png"
"$MOXPNG" fpg "$tmp/fpg/hero.fpg" "7=$tmp/hero.png@2,1" >/dev/null
rm -f data.zip
(cd "$tmp" && zip -q -0 "$OLDPWD/data.zip" STORED.TXT && zip -q -9 -r "$OLDPWD/data.zip" txt fpg)
rm -rf "$tmp"
# A true-colour PNG with alpha: red, blue, and one transparent pixel.
$IM -size 3x2 xc:red -fill blue -draw "point 1,0" -alpha set -fill '#00000000' -draw "color 2,1 point" \
    PNG32:im_rgba.png
