#!/bin/sh
# Runs a game bundle (moxasm --bundle) in a clean Debian root that has none
# of the run-time's libraries: the minimal root debootstrap makes. Run by
# hand, as root, from the source folder after a build (it downloads the
# root's packages from a Debian mirror, a few minutes; the root is kept in
# ROOT for the next run):
#   sh scripts/check_bundle.sh [BUILD_DIR] [ROOT] [MIRROR]
set -eu
build=${1:-build}
root=${2:-/tmp/mox-bundle-root}
mirror=${3:-http://deb.debian.org/debian}
suite=bookworm

command -v debootstrap >/dev/null || { echo "debootstrap is missing: apt-get install debootstrap"; exit 1; }
[ -x "$build/moxasm" ] && [ -x "$build/mox" ] || { echo "no moxasm and mox in $build: build first"; exit 1; }
if [ ! -x "$root/bin/sh" ]; then
  debootstrap --variant=minbase "$suite" "$root" "$mirror"
fi
if chroot "$root" sh -c 'ls /usr/lib/*/libSDL-1.2.so.0' >/dev/null 2>&1; then
  echo "the root has SDL installed: it proves nothing"; exit 1
fi

rm -rf "$root/games"
mkdir -p "$root/games"
"$build/moxasm" examples/hello.mxs -o "$root/games/hello" --bundle
cp examples/demo.fpg examples/demo.fnt "$root/games/" 2>/dev/null || true
"$build/moxasm" examples/demo.mxs -o "$root/games/demo" --bundle
echo "bundle: $(du -sh "$root/games/hello" | cut -f1), $(ls "$root/games/hello/lib" | wc -l) libraries"

# The loader finds $ORIGIN, and a self-contained game its own file, through /proc.
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT

run() {  # a game in the root, headless
  chroot "$root" env -i SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_QUIET=1 "$@"
}
out=$(run /games/hello/hello)
echo "$out"
[ "$out" = "The sum of 1 to 100 is 5050" ] || { echo "FAILED: hello"; exit 1; }
# MOX_FRAMES ends the demo with status 26, the way every end but the game's own exit does.
run sh -c 'cd /games && MOX_FRAMES=48 MOX_UNPACED=1 demo/demo; [ $? = 26 ]' || { echo "FAILED: demo"; exit 1; }
echo "the bundles run in a clean $suite root"
