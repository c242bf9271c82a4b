#!/bin/bash
# Writes the seed corpus of every fuzz target into tests/fuzz/corpus/KIND:
# small well-formed files made by the project's own writers and tools.
# Usage: scripts/make_fuzz_corpus.sh BUILD_DIR   (a build with the tools)
set -e
cd "$(dirname "$0")/.."
B=$(cd "${1:?usage: make_fuzz_corpus.sh BUILD_DIR}" && pwd)
C=tests/fuzz/corpus
D=tests/data
for k in image fpg map pcx palette packfile zip calculate decoders fnt load messages trailer srcmap input_script song; do
  rm -rf $C/$k && mkdir -p $C/$k
done
for src in examples/*.mxs bench/w1/w1a.mxs; do
  $B/moxasm $src -o $C/image/$(basename $src .mxs).img
  mv $C/image/$(basename $src .mxs).srcmap $C/srcmap/
done
$B/moxpng $D/im_odd33.pcx $C/map/odd.map >/dev/null
cp $D/im_odd33.pcx $D/im_runs.pcx $C/pcx/
cp $D/im_runs.pcx $C/map/
$B/moxpng fpg $C/fpg/two.fpg 1=$D/im_odd33.pcx@3,3 2=$D/im_runs.pcx >/dev/null
cp $C/fpg/two.fpg $C/map/odd.map $D/im_runs.pcx $C/palette/
cp $D/data.zip $C/zip/
cp examples/demo.fnt $C/fnt/
T=$(mktemp -d)
trap 'rm -rf $T' EXIT
# A packfile for a game image whose header words are all zero (the fuzz
# targets' memory image).
printf '\0\0j' > $T/game.img && head -c 700 /dev/zero >> $T/game.img
(cd $T && printf 'member' > a.txt && $B/moxpack -o packfile.dat -g game.img a.txt >/dev/null)
cp $T/packfile.dat $C/packfile/game.dat
# calculate: texts; decoders: a first byte choosing the reader (odd: compressed,
# even: enciphered), then the file.
printf '2+3*4' > $C/calculate/a.txt
printf '(0x1F << 2) mod sqrt 16 - -.5 xor not pi' > $C/calculate/b.txt
printf '\001zx!\032\r\n\377\000\005\000\000\000\170\234' > $C/decoders/z.bin
printf '\000dj!\032\r\n\377\000secret' > $C/decoders/e.bin
# load: a unit size (first byte) and saved words.
printf '\004\000\000\000\001\000\000\000\002\000\000\000\377\377\377\377' > $C/load/words.sav
printf '\001abc' > $C/load/short.sav
# messages: the default table at the end of a small program file, plain and
# enciphered.
printf 'program bytes' > $C/messages/plain && $B/moxmsg append $C/messages/plain core/messages.txt >/dev/null
printf 'program bytes' > $C/messages/ciphered && $B/moxmsg append $C/messages/ciphered core/messages.txt --cipher >/dev/null
# trailer: a stand-in program, a game image, a zip archive and the trailer.
printf 'stand-in program' > $T/runtime
$B/moxasm examples/hello.mxs -o $C/trailer/plain --self-contained $T/runtime >/dev/null
$B/moxasm examples/hello.mxs -o $C/trailer/zipped --self-contained $T/runtime --zip $D/data.zip >/dev/null
rm -f $C/trailer/*.srcmap
# input_script: every kind of event by name, and lines to skip.
printf '# every kind of event\n1 mouse 10 20\n2 press lshift\n2 press a\n3 release a\n3 release lshift\n4 tap 1\n5 button 1 down\n6 button 1 up\n7 press 29\n7 press 46\n8 release 46\n8 release 29\n9 press 58\n10 close\n' > $C/input_script/all.txt
printf '3 press 30\r\n0 press 1\n2 mouse -70000 99999\n4 button 9 up\n5 jump\n' > $C/input_script/bad.txt
# song: one short tone in each format the mixer plays songs from (sox writes
# the WAV, FLAC and Ogg Vorbis ones), a four-channel tracker module with one
# square-wave sample and one note, and a one-note MIDI file.
sox -n -r 8000 -c 2 -b 16 $C/song/tone.wav synth 0.02 sine 440
sox -n -r 8000 -c 1 $C/song/tone.flac synth 0.05 sine 440
sox -n -r 8000 -c 1 $C/song/tone.ogg synth 0.05 sine 440
{
  head -c 42 /dev/zero && printf '\000\100\000\100\000\000\000\001'  # title, sample 1: 64 words, volume 64
  for i in $(seq 30); do head -c 28 /dev/zero && printf '\000\001'; done    # samples 2..31: empty
  printf '\001\177' && head -c 128 /dev/zero && printf 'M.K.\001\254\020\000'  # one pattern; its first note
  head -c 1020 /dev/zero
  for i in $(seq 8); do printf 'dddddddd\234\234\234\234\234\234\234\234'; done
} > $C/song/tone.mod
printf 'MThd\000\000\000\006\000\000\000\001\000\140MTrk\000\000\000\017\000\300\000\000\220\074\144\140\200\074\100\000\377\057\000' > $C/song/note.mid
du -sh $C
