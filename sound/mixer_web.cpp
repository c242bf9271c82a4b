// What the browser's SDL_mixer lacks. It plays chunks and songs through the
// browser's own audio and runs no effects on them: a registered effect is
// refused, and a channel's expiry is never asked for (effects.cpp plays a
// sound once or looped there).
#include <SDL/SDL_mixer.h>

extern "C" int Mix_RegisterEffect(int, Mix_EffectFunc_t, Mix_EffectDone_t, void *) { return 0; }
extern "C" int Mix_ExpireChannel(int, int) { return 0; }
