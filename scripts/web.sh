#!/bin/bash
# Builds the web version of the run-time into build-web/site/, a folder any
# static web server can serve: the page, mox.js and mox.wasm, and the demo
# and Meteors as playable games. Everything comes from Debian's packages:
# the compiler (emscripten, whose own ports would download and so are not
# used), and zlib with its minizip, built here from Debian's source package.
# The native build in build/ makes the games (moxasm, moxpng).
#   bash scripts/web.sh          build the site
#   bash scripts/web.sh serve    build it, then serve it on http://127.0.0.1:8000/
set -e
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh run web
out=$root/build-web
mkdir -p "$out"
JOBS=$(nproc)

# This emscripten finds its JavaScript modules (acorn) only there.
export NODE_PATH=/usr/share/nodejs
export EM_CACHE=${EM_CACHE:-$out/em-cache}
if [ ! -d "$EM_CACHE" ]; then
  # A writable copy of the libraries that come prebuilt with the package.
  cp -r /usr/share/emscripten/cache "$EM_CACHE" 2>/dev/null || mkdir -p "$EM_CACHE"
fi

# ---- zlib and minizip, from Debian's source package, built with emcc ----
prefix=$out/prefix
if [ ! -f "$prefix/lib/libminizip.a" ]; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # Source packages come from where the binary ones come from.
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
    list=/etc/apt/sources.list.d/debian.sources
    if [ -f "$list" ]; then
      sed 's/^Types: deb$/Types: deb-src/' "$list" | $SUDO tee /etc/apt/sources.list.d/mox-web-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/mox-web-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
  fi
  src=$out/src
  rm -rf "$src" && mkdir -p "$src"
  # The security archive may lack the sources of its own versions: then the
  # release's version.
  (cd "$src" && { apt-get source -qq zlib >/dev/null 2>&1 || apt-get source -qq zlib/"$(. /etc/os-release && echo "$VERSION_CODENAME")"; })
  z=$(find "$src" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  [ -n "$z" ] || { echo "web.sh: apt-get source zlib gave no source folder" >&2; exit 1; }
  mkdir -p "$prefix/include/minizip" "$prefix/lib" "$src/obj"
  objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$z/$f.c" -o "$src/obj/$f.o"
    objs+=("$src/obj/$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
  objs=()
  for f in ioapi unzip zip; do
    emcc -O2 -DHAVE_UNISTD_H -I"$z" -c "$z/contrib/minizip/$f.c" -o "$src/obj/mz_$f.o"
    objs+=("$src/obj/mz_$f.o")
  done
  emar rcs "$prefix/lib/libminizip.a" "${objs[@]}"
  cp "$z"/contrib/minizip/{ioapi,unzip,zip}.h "$prefix/include/minizip/"
fi

# ---- the games and the message table, made by the native build ----
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS" --target mox moxmsg examples

# ---- the run-time for the browser ----
emcmake cmake -S . -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_TESTS=OFF \
  -DMOX_WEB_PREFIX="$prefix" >/dev/null
cmake --build "$out/wasm" -j "$JOBS" --target mox

# ---- the site ----
site=$out/site
rm -rf "$site"
mkdir -p "$site/games/demo" "$site/games/meteors"
cp web/index.html web/page.js web/style.css "$out/wasm/mox.js" "$out/wasm/mox.wasm" "$site/"
build/moxmsg make core/messages.txt "$site/messages.bin"
cp build/examples/demo.img examples/demo.fpg examples/demo.fnt "$site/games/demo/"
m=build/examples/meteors
cp $m/meteors.img $m/meteors.srcmap $m/meteors.fpg $m/shot.wav $m/boom.wav $m/tune.mod "$site/games/meteors/"
cat > "$site/games/games.json" <<'JSON'
{"games": [
  {"name": "meteors", "title": "Meteors", "image": "meteors.img",
   "files": ["meteors.img", "meteors.srcmap", "meteors.fpg", "shot.wav", "boom.wav", "tune.mod"]},
  {"name": "demo", "title": "Sprites demo", "image": "demo.img", "files": ["demo.img", "demo.fpg", "demo.fnt"]}
]}
JSON
echo "The web version is in $site: serve that folder (python3 -m http.server -d $site) and open the page."
if [ "$1" = serve ]; then
  echo "Serving on http://127.0.0.1:8000/ (Ctrl+C stops)"
  exec python3 -m http.server -b 127.0.0.1 -d "$site" 8000
fi
