// load_pcm on any bytes (WAV images, raw PCM) with the mixer open on SDL's
// dummy audio driver, and the sound file reader on its own.
#include "fuzz_env.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzenv::start_with_dummy_audio();
  init_sound();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pcm_sound s;
  const char *why = nullptr;
  if (read_sound_file(data, size, &s, &why) && s.bytes) fuzzenv::sink = s.data[s.bytes - 1];
  fuzzenv::write_file("f.wav", data, size);
  const int slot = fuzzenv::call(builtin_load_pcm, {fuzzenv::str("f.wav"), 0});
  fuzzenv::call(builtin_unload_pcm, {slot});
  return 0;
}
