#!/bin/bash
# The browser test: the web version (build-web/site, made by scripts/web.sh
# when it is missing) and the native one play the demo and Meteors with the
# same seed and the same scripted input, unpaced, and must show the same
# frames: the SHA-256 hashes of the captured frames (PCX pictures with the
# palette as shown) are compared, and so are the exit statuses. The folder
# is served on 127.0.0.1 by python3's web server; headless Chromium runs the
# page, driven through its DevTools port (tests/web/drive_browser.mjs); each
# game leaves a screenshot of the page in build-web/test/. A sound game's
# mix must hash alike in both (MOX_SOUND_HASH). Then the page's
# own features: a game of the player's own opened and dropped, scaling,
# 4:3, saves across a reload, full screen, Stop (tests/web/page_features.mjs).
#   bash scripts/web_test.sh
set -e
cd "$(dirname "$0")/.."
root=$PWD
[ -f build-web/site/mox.wasm ] || bash scripts/web.sh
bash scripts/install-deps.sh run web
[ -x build/mox ] || { cmake -S . -B build -G Ninja >/dev/null && cmake --build build --target mox examples; }
work=$root/build-web/test
rm -rf "$work" && mkdir -p "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1

# The site with three more games, which stop with an error: what the web
# build checks itself (the evaluation stack's ends, a frame stuck in a loop).
cp -r build-web/site "$work/site"
errors=(overflow "l: push_const 1
 jump l" "Error: Stack overflow!"
        underflow "l: drop
 jump l" "Error: Stack underflow!"
        stuck "l: jump l" "Error: A process ran [0-9.]* seconds without reaching frame")
list=
for ((i = 0; i < ${#errors[@]}; i += 3)); do
  name=${errors[i]}
  mkdir -p "$work/site/games/$name"
  printf 'process main\n%s\n frame\n' "${errors[i + 1]}" >"$work/$name.mxs"
  build/moxasm "$work/$name.mxs" -o "$work/site/games/$name/$name.img" >/dev/null 2>&1  # warns, rightly
  list+=", {\"name\": \"$name\", \"image\": \"$name.img\", \"files\": [\"$name.img\"]}"
done
sed -i "s|^]}|$list]}|" "$work/site/games/games.json"

# The server, on a port the system chooses.
python3 -u -m http.server -b 127.0.0.1 -d "$work/site" 0 >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "web_test.sh: the web server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

passed=0 failed=0
# compare NAME FOLDER IMAGE FRAMES CAPTURE [INPUT_SCRIPT]
compare() {
  local name=$1 folder=$2 image=$3 frames=$4 capture=$5 input=$6
  local native=$work/$name-native
  mkdir -p "$native/frames" "$native/play"
  cp "$folder"/* "$native/play/"
  local status
  (cd "$native/play" && MOX_SEED=1 MOX_UNPACED=1 MOX_FRAMES=$frames MOX_CAPTURE="$native/frames" \
     MOX_CAPTURE_FRAMES=$capture MOX_INPUT=${input:+$root/$input} "$root/build/mox" "$image" >"$native/log" 2>&1) \
    && status=0 || status=$?
  { echo "status $status"; (cd "$native/frames" && sha256sum -- *.pcx); } >"$native/hashes"
  local address="http://127.0.0.1:$port/?game=$name&seed=1&unpaced=1&fresh=1&frames=$frames&capture=$capture"
  [ -z "$input" ] || address+="&input=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(open(sys.argv[1]).read()))' "$input")"
  local started=$SECONDS
  if node --experimental-websocket tests/web/drive_browser.mjs "$address" "$work/$name.png" 300 \
       >"$work/$name-web.hashes" 2>"$work/$name-web.err" &&
     diff <(grep -v '^page error' "$work/$name-web.hashes") "$native/hashes" >"$work/$name.diff"; then
    echo "PASS $name: $(grep -c pcx "$native/hashes") frames identical, $((SECONDS - started)) s in the browser"
    passed=$((passed + 1))
  else
    echo "FAIL $name (native and web hashes: $native/hashes, $work/$name-web.hashes)"
    cat "$work/$name-web.err" "$work/$name.diff" 2>/dev/null | head -20
    failed=$((failed + 1))
  fi
}

# Each game natively from a folder of its own files (Meteors writes its high score there).
mkdir -p "$work/demo-files" "$work/meteors-files"
cp build/examples/demo.img examples/demo.fpg examples/demo.fnt "$work/demo-files/"
compare demo "$work/demo-files" demo.img 240 1,30,60,120,240
cp build/examples/meteors/{meteors.img,meteors.fpg,shot.wav,boom.wav,tune.mod} "$work/meteors-files/"
compare meteors "$work/meteors-files" meteors.img 450 3,60,150,300 examples/meteors/play.txt
# The sound effects' mix: a game starts a WAV sound twice in one frame, the
# second time at half volume and half speed; the hash of the mix
# (MOX_SOUND_HASH) must be the native one, which the same game at full
# speed must not give (the speed effect ran). Paced, so the browser's audio
# runs for a while.
sound_game() {  # NAME SPEED
  printf '.global beep = 0\nprocess main\n push_const beep\n push_const2 "beep.wav", 0\n call_builtin load_pcm\n assign_drop\n push_global beep\n push_const2 256, 256\n call_builtin_drop sound\n push_global beep\n push_const2 128, %s\n call_builtin_drop sound\nl: frame\n jump l\n' "$2" >"$work/$1.mxs"
  build/moxasm "$work/$1.mxs" -o "$work/sound-files/$1.img" >/dev/null
}
mkdir -p "$work/sound-files" "$work/site/games/sound"
python3 - "$work/sound-files/beep.wav" <<'PY'
import struct, sys
data = bytes(96 + (i * 7) % 64 + (i // 300) * 3 for i in range(3000))  # 8-bit mono at 11025 Hz
fmt = struct.pack('<HHIIHH', 1, 1, 11025, 11025, 1, 8)
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<I', 16) + fmt
                               + b'data' + struct.pack('<I', len(data)) + data)
PY
sound_game sound 128
sound_game sound_full 256
cp "$work/sound-files/sound.img" "$work/sound-files/beep.wav" "$work/site/games/sound/"
python3 - "$work/site/games/games.json" <<'PY'
import json, sys
games = json.load(open(sys.argv[1]))
games['games'].append({'name': 'sound', 'image': 'sound.img', 'files': ['sound.img', 'beep.wav']})
json.dump(games, open(sys.argv[1], 'w'), indent=1)
PY
native_hash() {  # IMAGE
  (cd "$work/sound-files" && MOX_SOUND_HASH=4096 MOX_FRAMES=30 "$root/build/mox" "$1" 2>&1 | grep '^Sound hash' || true)
}
started=$SECONDS
node --experimental-websocket tests/web/drive_browser.mjs \
  "http://127.0.0.1:$port/?game=sound&fresh=1&frames=30&soundhash=4096" "$work/sound.png" 120 >"$work/sound-web.out" 2>&1 || true
web=$(grep '^Sound hash' "$work/sound.log" 2>/dev/null || true)
native=$(native_hash sound.img) full=$(native_hash sound_full.img)
if [ -n "$native" ] && [ "$web" = "$native" ] && [ "$full" != "$native" ] && [ -n "$full" ]; then
  echo "PASS sound: the mix hashes alike natively and in the browser ($native), $((SECONDS - started)) s"
  passed=$((passed + 1))
else
  echo "FAIL sound: browser \"$web\", native \"$native\", native at full speed \"$full\" (log: $work/sound.log)"
  failed=$((failed + 1))
fi

# stops NAME EXPECTED: the game ends with status 26 and the page shows the error.
stops() {
  local name=$1 expected=$2
  node --experimental-websocket tests/web/drive_browser.mjs "http://127.0.0.1:$port/?game=$name" \
    "$work/$name.png" 60 >"$work/$name-web.out" 2>&1 || true
  if grep -qx 'status 26' "$work/$name-web.out" && grep -q "^page error: $expected" "$work/$name-web.out"; then
    echo "PASS $name: the page shows \"$expected\""
    passed=$((passed + 1))
  else
    echo "FAIL $name: expected status 26 and \"$expected\" on the page, got:"
    head -5 "$work/$name-web.out"
    failed=$((failed + 1))
  fi
}
for ((i = 0; i < ${#errors[@]}; i += 3)); do stops "${errors[i]}" "${errors[i + 2]}"; done

# The page's own features (tests/web/page_features.mjs), with a game of the
# player's own that saves one word.
printf '.init unit_size = 4\n.global best = 0\nprocess main\n push_const best\n push_const 4242\n assign_drop
 push_const "own.sav"\n push_const2 best, 1\n call_builtin_drop save\n frame\n push_const2 "", 0
 call_builtin exit\n' >"$work/own.mxs"
build/moxasm "$work/own.mxs" -o "$work/own.img" >/dev/null
node --experimental-websocket tests/web/page_features.mjs "http://127.0.0.1:$port/" "$work/own.img" \
  >"$work/page_features.out" 2>&1 || true
cat "$work/page_features.out"
passes=$(grep -c '^PASS' "$work/page_features.out" || true)
failures=$(grep -c '^FAIL' "$work/page_features.out" || true)
passed=$((passed + passes))
failed=$((failed + failures))
[ "$passes" -gt 0 ] || failed=$((failed + 1))  # the driver itself failed
echo "Screenshots of the page: $work/demo.png, $work/meteors.png"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
