// FLAC songs in the browser: its own decoder plays every kind, so none is
// decoded here.
#include "sound/sound.h"

bool flac_needs_decoding(const uint8_t *, size_t) { return false; }
bool decode_flac(const uint8_t *, size_t, std::vector<uint8_t> *, pcm_sound *) { return false; }
