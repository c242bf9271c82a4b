#!/bin/bash
# Makes the Debian package of the build in $1, unpacks it into a scratch
# folder with dpkg -x and runs the demo from there headless; the installed
# program must still carry its message table, the installed assembler
# must make images it runs, and the tools' manual pages must be there.
set -e
build=$(cd "$1" && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/mox_*.deb)
dpkg-deb --info "$deb" | grep -q '^ Depends: .*libsdl' || { echo "no SDL dependency in $deb"; dpkg-deb --info "$deb"; exit 1; }
dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for f in bin/mox bin/moxasm bin/moxpng share/man/man1/mox.1 share/doc/mox/README.md share/mox/examples/demo.img \
         share/mox/examples/demo.fpg share/mox/examples/demo.fnt share/mox/include/mox.inc \
         share/doc/mox/reference/builtins.md share/man/man1/moxasm.1 share/man/man1/moxdis.1 \
         share/man/man1/moxpng.1 share/man/man1/moxpack.1; do
  [ -e "$usr/$f" ] || { echo "missing in the package: /usr/$f"; exit 1; }
done
# The tools' pages are made from their --help: the installed moxasm's usage is on its page.
usage=$("$usr/bin/moxasm" --help | sed -n 's/^usage: //p' | sed 's/-/\\-/g')
grep -qF "$usage" "$usr/share/man/man1/moxasm.1" || { echo "moxasm.1 lacks the usage line '$usage'"; exit 1; }
"$usr/bin/mox" --version | grep -q '^mox [0-9]'

# The demo, from its installed folder, for 60 frames with two captured.
mkdir "$scratch/frames"
set +e
(cd "$usr/share/mox/examples" && MOX_FRAMES=60 MOX_UNPACED=1 MOX_QUIET=1 MOX_CAPTURE="$scratch/frames" \
  MOX_CAPTURE_FRAMES=1,60 "$usr/bin/mox" demo.img >"$scratch/demo.log" 2>&1)
status=$?
set -e
[ $status = 26 ] || { echo "demo ended with $status"; cat "$scratch/demo.log"; exit 1; }
[ -s "$scratch/frames/frame00060.pcx" ] || { echo "the demo showed no 60th frame"; cat "$scratch/demo.log"; exit 1; }

# A game error's text comes from the message table appended to the program.
printf 'process main\n push_const 200\n call_builtin key\n push_const 0\n call_builtin exit\n' >"$scratch/err.mxs"
"$usr/bin/moxasm" "$scratch/err.mxs" -o "$scratch/err.img" >/dev/null
set +e
out=$(cd "$scratch" && "$usr/bin/mox" err.img 2>&1)
set -e
expected="Invalid key code."
echo "$out" | grep -qF "$expected" || { echo "no message text '$expected' in: $out"; exit 1; }
echo "package ok: $(basename "$deb")"
