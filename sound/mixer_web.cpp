// The chunk half of the mixer's interface for the browser build. The
// browser's SDL_mixer plays chunks through the browser's own audio and runs
// no effects, so the sound effects are mixed here instead, in passes of 1024
// frames at 44100 Hz that a timer of the page queues on the browser's audio
// (SDL's own audio timers would keep the program from ending), pass for pass
// as the native mixer does: eight
// channels, each chunk's piece handed to the channel's effects (the speed
// effect of effects.cpp), mixed at the channel's volume with clipping, then
// the post-mix hook (the player's volume and the capture). Songs stay with
// the browser's mixer (Mix_LoadMUS_RW, Mix_PlayMusic, ...), which these
// definitions leave alone: its JavaScript functions are linked only for the
// names no C++ code defines.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "sound/sound.h"

namespace {

constexpr int mixer_channels = 8;  // the native mixer's default count
constexpr int full_volume = 128;

struct effect {
  Mix_EffectFunc_t run;
  Mix_EffectDone_t done;
  void *data;
};

struct channel_state {
  Mix_Chunk *chunk = nullptr;
  const uint8_t *samples = nullptr;  // the next byte of the chunk to play
  int playing = 0;                   // bytes of the chunk left in this round
  int looping = 0;                   // rounds after this one; -1: for ever
  int volume = full_volume;
  uint32_t expire = 0;               // SDL ticks after which the channel stops; 0: never
  std::vector<effect> effects;
};

channel_state channels[mixer_channels];
void (*post_mix)(void *, Uint8 *, int) = nullptr;
void *post_mix_data = nullptr;
std::vector<uint8_t> effect_buffer;  // a piece of a chunk as the effects change it

void remove_effects(int channel) {
  std::vector<effect> gone;
  gone.swap(channels[channel].effects);
  for (const effect &e : gone)
    if (e.done) e.done(channel, e.data);
}

// The piece of `len` bytes at `piece`, through the channel's effects: the
// piece itself when it has none.
const uint8_t *run_effects(int channel, const uint8_t *piece, int len) {
  if (channels[channel].effects.empty()) return piece;
  if (effect_buffer.size() < size_t(len)) effect_buffer.resize(size_t(len));
  std::memcpy(effect_buffer.data(), piece, size_t(len));
  for (const effect &e : channels[channel].effects) e.run(channel, effect_buffer.data(), len, e.data);
  return effect_buffer.data();
}

// Adds `len` bytes of 16-bit samples to the stream at `volume` (0..128),
// each one scaled with truncation and the sum clipped, as SDL mixes.
void mix_into(uint8_t *stream, const uint8_t *piece, int len, int volume) {
  if (volume == 0) return;
  auto *out = reinterpret_cast<int16_t *>(stream);
  const auto *in = reinterpret_cast<const int16_t *>(piece);
  for (int i = 0; i < len / 2; i++) {
    const int sum = int16_t(in[i] * volume / full_volume) + out[i];
    out[i] = int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
  }
}

void channel_done(int channel) { remove_effects(channel); }

// One pass: every playing channel's chunk from where it stands, in pieces
// that end where the chunk or the stream ends, a looping chunk starting
// over within the pass.
void mix_channels(void *, Uint8 *stream, int len) {
  std::memset(stream, 0, size_t(len));
  const uint32_t now = SDL_GetTicks();
  for (int i = 0; i < mixer_channels; i++) {
    channel_state &c = channels[i];
    if (c.expire > 0 && c.expire < now) {
      c.playing = 0, c.looping = 0, c.expire = 0;
      channel_done(i);
    }
    if (c.playing <= 0) continue;
    int index = 0;
    const int volume = c.volume * c.chunk->volume / full_volume;
    while (c.playing > 0 && index < len) {
      const int piece = c.playing < len - index ? c.playing : len - index;
      mix_into(stream + index, run_effects(i, c.samples, piece), piece, volume);
      c.samples += piece, c.playing -= piece, index += piece;
      if (!c.playing && !c.looping) channel_done(i);
    }
    while (c.looping && index < len) {
      const int alen = int(c.chunk->alen);
      const int piece = len - index < alen ? len - index : alen;
      mix_into(stream + index, run_effects(i, c.chunk->abuf, piece), piece, volume);
      if (c.looping > 0) c.looping--;  // -1 loops for ever
      c.samples = c.chunk->abuf + piece, c.playing = alen - piece;
      index += piece;
    }
    if (!c.playing && c.looping) {
      if (c.looping > 0) c.looping--;
      c.samples = c.chunk->abuf, c.playing = int(c.chunk->alen);
    }
  }
  if (post_mix) post_mix(post_mix_data, stream, len);
}

bool is_channel(int which) { return which >= 0 && which < mixer_channels; }

}  // namespace

Mix_Chunk *mixer_chunk(const pcm_sound &s) {
  std::vector<int16_t> samples;
  try {
    samples = mixer_samples(s);
  } catch (const std::bad_alloc &) {
    SDL_SetError("Out of memory");
    return nullptr;
  }
  auto *chunk = static_cast<Mix_Chunk *>(std::calloc(1, sizeof(Mix_Chunk)));
  auto *bytes = static_cast<Uint8 *>(std::malloc(samples.size() * 2 + 1));
  if (!chunk || !bytes) {
    std::free(chunk);
    std::free(bytes);
    SDL_SetError("Out of memory");
    return nullptr;
  }
  std::memcpy(bytes, samples.data(), samples.size() * 2);
  chunk->allocated = 1, chunk->abuf = bytes, chunk->alen = Uint32(samples.size() * 2), chunk->volume = full_volume;
  return chunk;
}

namespace {

constexpr int pass_frames = 1024;
int16_t pass_samples[pass_frames * 2];

// Starts a timer that keeps about a fifth of a second of passes queued on
// the browser's audio context, each pass mixed by mox_web_mix_pass into
// `buffer`. 0, or -1 when the browser has no audio.
EM_JS(int, start_audio_pump, (int16_t *buffer, int frames), {
  SDL.openAudioContext();
  var context = SDL.audioContext;
  if (!context) return -1;
  if (context.state === 'suspended') {
    // Browsers start audio after a gesture of the player.
    var resume = function() { context.resume(); };
    ['keydown', 'mousedown', 'touchstart'].forEach(function(e) { document.addEventListener(e, resume, {once: true}); });
    context.resume();
  }
  var pump = {next: 0};
  pump.timer = setInterval(function() {
    if (ABORT || runtimeExited) return clearInterval(pump.timer);
    while (pump.next - context.currentTime < 0.2) {
      _mox_web_mix_pass();
      var sound = context.createBuffer(2, frames, 44100);
      var left = sound.getChannelData(0), right = sound.getChannelData(1), at = buffer >> 1;
      for (var i = 0; i < frames; i++) {
        left[i] = HEAP16[at + 2 * i] / 32768;
        right[i] = HEAP16[at + 2 * i + 1] / 32768;
      }
      var source = context.createBufferSource();
      source.buffer = sound;
      source.connect(context.destination);
      var start = Math.max(context.currentTime + 0.05, pump.next);
      source.start(start);
      pump.next = start + frames / 44100;
    }
  }, 10);
  Module.moxAudioPump = pump;
  return 0;
});

EM_JS(void, stop_audio_pump, (), {
  if (Module.moxAudioPump) clearInterval(Module.moxAudioPump.timer);
  Module.moxAudioPump = null;
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void mox_web_mix_pass() {
  mix_channels(nullptr, reinterpret_cast<Uint8 *>(pass_samples), int(sizeof pass_samples));
}

int open_effect_mixer() {
  for (int i = 0; i < mixer_channels; i++) {
    remove_effects(i);
    channels[i] = channel_state{};
  }
  if (start_audio_pump(pass_samples, pass_frames) != 0) {
    SDL_SetError("the browser has no audio");
    return -1;
  }
  return 0;
}

extern "C" {

// The browser's mixer keeps nothing to close for the songs.
void Mix_CloseAudio() { stop_audio_pump(); }

void Mix_FreeChunk(Mix_Chunk *chunk) {
  if (!chunk) return;
  for (channel_state &c : channels)
    if (c.chunk == chunk) c.playing = 0, c.looping = 0;
  if (chunk->allocated) std::free(chunk->abuf);
  std::free(chunk);
}

int Mix_PlayChannelTimed(int which, Mix_Chunk *chunk, int loops, int ticks) {
  if (!chunk) return -1;
  chunk->alen -= chunk->alen % 4;  // whole frames
  if (!chunk->alen) return -1;
  if (which == -1) {
    which = 0;
    while (which < mixer_channels && channels[which].playing > 0) which++;
    if (which == mixer_channels) return -1;
  }
  if (!is_channel(which)) return which;
  const uint32_t now = SDL_GetTicks();
  if (Mix_Playing(which)) channel_done(which);
  channel_state &c = channels[which];
  c.samples = chunk->abuf, c.playing = int(chunk->alen), c.looping = loops, c.chunk = chunk;
  c.expire = ticks > 0 ? now + uint32_t(ticks) : 0;
  return which;
}

int Mix_HaltChannel(int which) {
  if (which == -1) {
    for (int i = 0; i < mixer_channels; i++) Mix_HaltChannel(i);
  } else if (is_channel(which)) {
    channel_state &c = channels[which];
    if (c.playing) {
      channel_done(which);
      c.playing = 0, c.looping = 0;
    }
    c.expire = 0;
  }
  return 0;
}

int Mix_ExpireChannel(int which, int ticks) {
  if (which == -1) {
    int n = 0;
    for (int i = 0; i < mixer_channels; i++) n += Mix_ExpireChannel(i, ticks);
    return n;
  }
  if (!is_channel(which)) return 0;
  channels[which].expire = ticks > 0 ? SDL_GetTicks() + uint32_t(ticks) : 0;
  return 1;
}

int Mix_Playing(int which) {
  auto plays = [](const channel_state &c) { return c.playing > 0 || c.looping > 0; };
  if (which != -1) return is_channel(which) && plays(channels[which]) ? 1 : 0;
  int n = 0;
  for (const channel_state &c : channels) n += plays(c);
  return n;
}

int Mix_Volume(int which, int volume) {
  if (which == -1) {
    int sum = 0;
    for (int i = 0; i < mixer_channels; i++) sum += Mix_Volume(i, volume);
    return sum / mixer_channels;
  }
  if (!is_channel(which)) return 0;
  const int before = channels[which].volume;
  if (volume >= 0) channels[which].volume = volume > full_volume ? full_volume : volume;
  return before;
}

int Mix_RegisterEffect(int which, Mix_EffectFunc_t run, Mix_EffectDone_t done, void *data) {
  if (!is_channel(which) || !run) return 0;
  channels[which].effects.push_back({run, done, data});
  return 1;
}

void Mix_SetPostMix(void (*mix)(void *, Uint8 *, int), void *data) {
  post_mix = mix, post_mix_data = data;
}

}  // extern "C"
