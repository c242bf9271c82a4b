// Built-ins of this subsystem that are not built yet. Each entry makes the
// routine stop the game with a clear "not available" line; an entry is
// removed when its routine is written.
#include "runtime/mox.h"
#include "runtime/builtin_table.h"

#define MOX_PENDING(routine) \
  void bif::routine() { builtin_not_available(); }

// sound effects
MOX_PENDING(load_pcm)
MOX_PENDING(unload_pcm)
MOX_PENDING(_sound)
MOX_PENDING(stop_sound)
MOX_PENDING(change_sound)
MOX_PENDING(reset_sound)
MOX_PENDING(set_volume)
MOX_PENDING(is_playing_sound)
MOX_PENDING(change_channel)

// music and CD audio
MOX_PENDING(_play_cd)
MOX_PENDING(_stop_cd)
MOX_PENDING(load_song)
MOX_PENDING(unload_song)
MOX_PENDING(song)
MOX_PENDING(stop_song)
MOX_PENDING(set_song_pos)
MOX_PENDING(get_song_pos)
MOX_PENDING(get_song_line)
MOX_PENDING(is_playing_song)
