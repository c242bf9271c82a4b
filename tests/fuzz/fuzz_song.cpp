// load_song on any bytes with the mixer open on SDL's dummy audio driver:
// every song format the mixer reads (WAV, Ogg Vorbis, FLAC, tracker modules,
// MIDI), each song loaded, started and unloaded.
#include "fuzz_env.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzenv::start_with_dummy_audio();
  init_sound();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("f.song", data, size);
  const int slot = fuzzenv::call(builtin_load_song, {fuzzenv::str("f.song"), 0});
  fuzzenv::call(builtin_song, {slot});
  fuzzenv::call(builtin_unload_song, {slot});
  return 0;
}
