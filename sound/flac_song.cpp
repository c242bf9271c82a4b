// FLAC songs the mixer cannot stream. Its FLAC reader plays 16-bit stereo
// files that state their length, and stops any other at its first frame
// without a word; those are decoded here, whole, into 16-bit PCM that the
// song loader hands on as a plain WAV image. No SDL here.
#include <FLAC/stream_decoder.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/little_endian.h"
#include "sound/sound.h"

namespace {

// Decoded PCM beyond this (about 25 minutes of CD-quality stereo) is
// refused: a small file of silence can claim gigabytes.
constexpr size_t most_decoded_bytes = size_t(256) << 20;

struct memory_reader {
  const uint8_t *bytes;
  size_t size;
  size_t at = 0;
  std::vector<uint8_t> *pcm;
  int channels = 0, rate = 0;  // of the first frame; later frames must agree
  bool too_long = false;
};

FLAC__StreamDecoderReadStatus read_bytes(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes,
                                         void *client) {
  auto *r = static_cast<memory_reader *>(client);
  const size_t n = *bytes < r->size - r->at ? *bytes : r->size - r->at;
  std::memcpy(buffer, r->bytes + r->at, n);
  r->at += n;
  *bytes = n;
  return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus write_frame(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                           const FLAC__int32 *const buffer[], void *client) {
  auto *r = static_cast<memory_reader *>(client);
  const int channels = frame->header.channels >= 2 ? 2 : 1;  // the front pair of a surround file
  const int rate = int(frame->header.sample_rate);
  const int bits = int(frame->header.bits_per_sample);
  if (r->channels == 0) r->channels = channels, r->rate = rate;
  if (channels != r->channels || rate != r->rate || bits < 4 || bits > 32)
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  const size_t frame_bytes = size_t(frame->header.blocksize) * size_t(channels) * 2;
  if (r->pcm->size() + frame_bytes > most_decoded_bytes) {
    r->too_long = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const size_t out = r->pcm->size();
  try {  // no exception may cross the decoder's C code
    r->pcm->resize(out + frame_bytes);
  } catch (const std::bad_alloc &) {
    r->too_long = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  uint8_t *p = r->pcm->data() + out;
  for (unsigned i = 0; i < frame->header.blocksize; i++) {
    for (int c = 0; c < channels; c++) {
      const int32_t v = buffer[c][i];
      const int32_t sample = bits >= 16 ? v >> (bits - 16) : int32_t(uint32_t(v) << (16 - bits));
      write_le16(p, uint16_t(sample));
      p += 2;
    }
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Damaged frames are skipped: the song keeps what decodes.
void note_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {}

struct decoder_deleter {
  void operator()(FLAC__StreamDecoder *d) const { FLAC__stream_decoder_delete(d); }
};

}  // namespace

bool flac_needs_decoding(const uint8_t *bytes, size_t size) {
  // "fLaC", then the stream information block: its header (type 0), the
  // block sizes (4 bytes) and frame sizes (6), then 20 bits of sample rate,
  // 3 of channels - 1, 5 of bits per sample - 1 and 36 of sample count.
  if (size < 4 || std::memcmp(bytes, "fLaC", 4) != 0) return false;
  if (size < 8 + 18 || (bytes[4] & 0x7f) != 0) return true;
  const uint8_t *info = bytes + 8;
  const int channels = ((info[12] >> 1) & 7) + 1;
  const int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
  const uint64_t samples = uint64_t(info[13] & 15) << 32 | uint64_t(info[14]) << 24 | uint64_t(info[15]) << 16 |
                           uint64_t(info[16]) << 8 | info[17];
  return channels != 2 || bits != 16 || samples == 0;
}

bool decode_flac(const uint8_t *bytes, size_t size, std::vector<uint8_t> *pcm_bytes, pcm_sound *pcm) {
  pcm_bytes->clear();
  std::unique_ptr<FLAC__StreamDecoder, decoder_deleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) return false;
  memory_reader reader{bytes, size, 0, pcm_bytes};
  if (FLAC__stream_decoder_init_stream(decoder.get(), read_bytes, nullptr, nullptr, nullptr, nullptr, write_frame,
                                       nullptr, note_error, &reader) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return false;
  FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
  FLAC__stream_decoder_finish(decoder.get());
  if (reader.too_long || pcm_bytes->empty() || reader.rate < 1000 || reader.rate > 192000) return false;
  pcm->channels = reader.channels;
  pcm->rate = reader.rate;
  pcm->bits = 16;
  pcm->data = pcm_bytes->data();
  pcm->bytes = pcm_bytes->size();
  return true;
}
