// Sound start-up and shutdown. Not built yet: no mixer is opened.
#include "sound/sound.h"

void init_sound() {}
void sound_end() {}
