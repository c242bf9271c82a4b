#!/bin/bash
# Builds the run-time, the tools and the test suite for another processor with
# Debian's cross compilers, runs the test suite under QEMU's user mode, and
# runs the sprites demo and Meteors headless (fixed seed, scripted input, no
# frame pacing) on both the host build and the cross build, comparing their
# captured frames byte for byte.
#
# Usage: scripts/cross.sh ARCH [ctest arguments...]   ARCH: aarch64 armhf i386 s390x
#   CROSS_STEPS="build tests frames" (the default) picks the steps; with ctest
#   arguments (-R NAME...) only the tests they select run (by default all
#   but the Debian package's, see below); CROSS_TARGETS="mox
#   examples" builds only those targets (enough for the frames).
#
# Everything lands in build-cross/ARCH:
#   apt/      an apt state of that architecture alone (its package lists and
#             downloads), kept apart from the host's
#   sysroot/  the needed -dev packages (SDL 1.2, SDL_mixer 1.2, minizip, zlib,
#             libpng, googletest's static libraries) and the run-time
#             libraries they need, unpacked with dpkg-deb -x. Installing the
#             foreign packages through multiarch would fight the host's newer
#             versions of the same packages.
#   build/    the build (toolchain.cmake beside it)
#   frames/   the captured frames of both builds
#   result.txt one line: architecture, tests passed, frames identical, date
#
# The programs of the cross build run through QEMU (QEMU_LD_PREFIX names the
# sysroot). The tests start programs themselves (mox, self-contained games),
# so the kernel must hand foreign programs to QEMU: qemu-user-static's binfmt
# entries, which a Debian machine registers at boot. Where they are missing
# (a container, a machine without systemd) this script registers them, the
# i386 one too, which Debian leaves out on x86-64 hosts.
set -e
cd "$(dirname "$0")/.."
root=$PWD
arch=$1
[ $# -gt 0 ] && shift
case "$arch" in
  aarch64) debarch=arm64 triple=aarch64-linux-gnu multiarch=aarch64-linux-gnu qemu=aarch64 ;;
  armhf) debarch=armhf triple=arm-linux-gnueabihf multiarch=arm-linux-gnueabihf qemu=arm ;;
  i386) debarch=i386 triple=i686-linux-gnu multiarch=i386-linux-gnu qemu=i386 ;;
  s390x) debarch=s390x triple=s390x-linux-gnu multiarch=s390x-linux-gnu qemu=s390x ;;
  *) echo "usage: scripts/cross.sh aarch64|armhf|i386|s390x [ctest arguments...]" >&2; exit 2 ;;
esac
steps=${CROSS_STEPS:-build tests frames}
B=$root/build-cross/$arch
S=$B/sysroot
mkdir -p "$B"
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
now() { date +%s; }
say() { echo "cross.sh $arch: $*"; }

# ---- the cross compiler and QEMU ----
bash scripts/install-deps.sh run tests
need=()
for p in g++-$triple qemu-user-static; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

# ---- the sysroot ----
# The packages the build includes or links, unpacked without their own
# dependencies (their headers stand alone) ...
dev_packages=(libsdl1.2-dev libsdl-mixer1.2-dev libflac-dev libogg-dev libminizip-dev zlib1g-dev libpng-dev libgtest-dev)
# ... and every library the programs load, with all it depends on.
run_packages=(libc6 libstdc++6 libgcc-s1 libsdl1.2debian libsdl-mixer1.2 libminizip1 zlib1g libpng16-16)
apt_state=$B/apt
aptopts=(-o "APT::Architecture=$debarch" -o "APT::Architectures::=$debarch"
  -o "Dir::State=$apt_state/state" -o "Dir::State::Status=$apt_state/state/status"
  -o "Dir::Cache=$apt_state/cache")
# A sysroot made from other package lists is made again.
wanted_packages="${dev_packages[*]} / ${run_packages[*]}"
if [ ! -e "$S/.complete" ] || [ "$(cat "$S/.complete")" != "$wanted_packages" ]; then
  say "making the sysroot in $S"
  rm -rf "$S" && mkdir -p "$apt_state/state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/debs"
  : > "$apt_state/state/status"
  apt-get "${aptopts[@]}" update -qq
  # Every package the libraries need, to the end of the chain; virtual
  # packages (<name>) are provided by one of the real ones listed too.
  mapfile -t closure < <(apt-cache "${aptopts[@]}" depends --recurse --no-recommends --no-suggests \
    --no-conflicts --no-breaks --no-replaces --no-enhances "${run_packages[@]}" | grep -v '^[ <]' | sort -u)
  # The essential tools (shells, perl, ...) come along through package
  # scripts' dependencies: a sysroot needs no programs. Nor the sound fonts
  # (hundreds of MB) a MIDI player may use, nor the second choices of
  # alternatives, which would overwrite the first ones' libraries
  # (sdl12-compat's libSDL-1.2.so.0, JACK 1's libjack.so.0).
  keep=()
  for p in "${closure[@]}"; do
    case "$p" in
      debconf|debianutils|dpkg|perl-base|sensible-utils|init-system-helpers|adduser|passwd|libpam*|\
        *-common|tar|coreutils|bash|dash|base-files|lsb-base|sysvinit-utils|libc-bin|ucf|dbus*|systemd*|\
        util-linux*|login|mount|procps|libsystemd-shared|gcc-12-base|readline-common|install-info|\
        *-soundfont*|libsdl1.2-compat*|libjack0|libelogind0) ;;
      *) keep+=("$p") ;;
    esac
  done
  (cd "$apt_state/debs" && apt-get "${aptopts[@]}" download -qq "${dev_packages[@]}" "${keep[@]}")
  for deb in "$apt_state"/debs/*.deb; do dpkg-deb -x "$deb" "$S"; done
  ls "$apt_state/debs" > "$S/.packages"
  rm -f "$apt_state"/debs/*.deb
  # Absolute links (libz.so -> /lib/...) made relative, so that they point
  # into the sysroot.
  find "$S" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$S$target")" "$link"
  done
  say "sysroot of $(wc -l < "$S/.packages") packages"
  echo "$wanted_packages" > "$S/.complete"
fi

# ---- QEMU for the programs of the build ----
export QEMU_LD_PREFIX=$S
qemu_bin=/usr/bin/qemu-$qemu-static
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  say "mounting binfmt_misc"
  $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-$qemu ]; then
  say "registering $qemu_bin for $arch programs"
  if [ -e /usr/lib/binfmt.d/qemu-$qemu.conf ]; then
    entry=$(cat /usr/lib/binfmt.d/qemu-$qemu.conf)
  else
    # qemu's own i386 entry (the one Debian's package skips on x86-64).
    entry=":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00"
    entry+=":\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff"
    entry+=":$qemu_bin:F"
  fi
  echo "$entry" | $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
fi

# ---- the build ----
tc=$B/toolchain.cmake
cat > "$tc" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $triple-gcc)
set(CMAKE_CXX_COMPILER $triple-g++)
set(CMAKE_FIND_ROOT_PATH $S)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE $multiarch)
# The libraries' own dependencies are found in the sysroot at link time
# (PulseAudio's private library lies in a folder of its own).
set(cross_link "-Wl,-rpath-link,$S/lib/$multiarch:$S/usr/lib/$multiarch:$S/usr/lib/$multiarch/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "\${cross_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "\${cross_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "\${cross_link}")
set(CMAKE_CROSSCOMPILING_EMULATOR $qemu_bin)
TOOLCHAIN
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1
log=$B/timings.txt
if [[ " $steps " = *" build "* ]]; then
  t0=$(now)
  PKG_CONFIG_LIBDIR=$S/usr/lib/$multiarch/pkgconfig:$S/usr/share/pkgconfig PKG_CONFIG_SYSROOT_DIR=$S \
    cmake -S . -B "$B/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$tc" \
    "${launcher[@]}" >/dev/null
  nice -n 10 cmake --build "$B/build" -j2 ${CROSS_TARGETS:+--target $CROSS_TARGETS}
  file "$B/build/mox" | sed 's/,.*//'
  echo "build $(( $(now) - t0 )) s" >> "$log"
fi

# ---- the test suite under QEMU ----
tests_passed="not run"
if [[ " $steps " = *" tests "* ]]; then
  t0=$(now)
  set +e
  # Without arguments, all but the Debian package's test: dpkg-shlibdeps
  # looks for the programs' libraries among the host's installed packages.
  selection=("$@")
  [ $# -gt 0 ] || selection=(-E '^Package[.]')
  (cd "$B/build" && nice -n 10 ctest -j2 --timeout 900 --output-on-failure "${selection[@]}") 2>&1 | tee "$B/ctest.log"
  set -e
  summary=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$B/ctest.log" | tail -1)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  [ -n "$total" ] && tests_passed="$((total - failed))/$total"
  tests_passed+=" (ctest ${selection[*]})"
  echo "tests $(( $(now) - t0 )) s: $tests_passed" >> "$log"
fi

# ---- the demo and Meteors, host build against cross build ----
# Unpaced, so that a slow emulated machine draws every frame the host draws.
frames_identical="not run"
if [[ " $steps " = *" frames "* ]]; then
  t0=$(now)
  if [ ! -e build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  fi
  nice -n 10 cmake --build build -j2 --target mox examples >/dev/null
  F=$B/frames
  rm -rf "$F" && mkdir -p "$F"
  play() {  # play BUILD_FOLDER NAME: both games of that build, frames into $F/NAME
    local b=$1 out=$F/$2 dir
    mkdir -p "$out/demo" "$out/meteors"
    (cd examples && MOX_QUIET=1 MOX_UNPACED=1 MOX_FRAMES=240 MOX_CAPTURE="$out/demo" MOX_CAPTURE_FRAMES=1,30,60,120,240 \
      "$b/mox" "$b/examples/demo.img" >"$out/demo.log" 2>&1; echo "exit status $?" >> "$out/demo.log")
    dir=$(mktemp -d)
    cp "$b"/examples/meteors/{meteors.img,meteors.fpg,shot.wav,boom.wav,tune.mod} "$dir"
    (cd "$dir" && MOX_QUIET=1 MOX_UNPACED=1 MOX_SEED=1 MOX_INPUT="$root/examples/meteors/play.txt" MOX_FRAMES=2000 \
      MOX_CAPTURE="$out/meteors" MOX_CAPTURE_FRAMES=3,60,150,300,600,1000,1500 \
      "$b/mox" meteors.img >"$out/meteors.log" 2>&1; echo "exit status $?" >> "$out/meteors.log")
    cp "$dir/meteors.hi" "$out/meteors.hi" 2>/dev/null || true
    rm -rf "$dir"
  }
  set +e  # the games end with status 26 (or an error): it is logged and compared
  play "$root/build" host
  play "$B/build" "$arch"
  set -e
  same=0 all=0
  for f in $(cd "$F/host" && find . -name '*.pcx' | sort); do
    all=$((all + 1))
    if cmp -s "$F/host/$f" "$F/$arch/$f"; then same=$((same + 1)); else say "frame $f differs"; fi
  done
  for f in demo.log meteors.log meteors.hi; do
    cmp -s "$F/host/$f" "$F/$arch/$f" || say "$f differs from the host's (in $F)"
  done
  for f in examples/demo.img examples/meteors/meteors.img examples/meteors/meteors.fpg; do
    cmp -s "build/$f" "$B/build/$f" || say "the cross build's $f differs from the host's"
  done
  frames_identical="$same/$all"
  echo "frames $(( $(now) - t0 )) s: $frames_identical identical" >> "$log"
fi
line="| $arch | $tests_passed | $frames_identical | $(date -u +%Y-%m-%d) |"
echo "$line" > "$B/result.txt"
say "$line"
