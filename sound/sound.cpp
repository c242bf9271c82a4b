// Sound start-up and shutdown, and the CD built-ins. Not built yet: no mixer
// is opened.
#include "sound/sound.h"
#include "core/builtin_table.h"
#include "core/core.h"

void init_sound() {}
void sound_end() {}

void (*process_sound)() = nullptr;

// No CD audio: nothing is ever playing.
void builtin_is_playing_cd() { builtin_return(0, 0); }
