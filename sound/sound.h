// Sound effects, channels, music and CD audio. SDL_mixer is used only here.
// Depends on the core and on resources (sounds and songs are looked up as
// files and packfile members).
#pragma once

void init_sound();    // mark sound and song slots empty, start sound and CD (init step 25)
void sound_end();     // stop the mixer at shutdown
extern void (*process_sound)();  // plug-in hook point of the sound subsystem; null unless a plug-in has it
