/*
 * Builds and takes apart game image files. build_image writes a zero prefix whose length depends
 * on the loader byte, puts the loader byte at kind_at, appends the header words little-endian, and
 * then appends the zlib-compressed body. parse_image reverses this, inflating the body in chunks
 * into one word array whose leading words come from the header. make_self_contained appends an
 * image, a zip and a size trailer to a run-time program. The file helpers close their stdio handle
 * on every path through a unique_ptr.
 */
#include "tools/lib/image.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

#include "core/little_endian.h"

namespace masm {

namespace {
// Inflated bodies larger than this are refused (the run-time caps its image
// at 2097152 + 5376 words, far below).
constexpr size_t max_body_bytes = size_t(64) << 20;

using file_ptr = std::unique_ptr<FILE, int (*)(FILE *)>;
}  // namespace

std::vector<uint8_t> build_image(uint8_t loader, const std::array<int32_t, header_words> &header,
                                 const std::vector<int32_t> &body_words) {
  std::vector<uint8_t> out(image_format::header_at(loader), 0);
  out[image_format::kind_at] = loader;
  for (int32_t w : header) append_le32(out, uint32_t(w));
  std::vector<uint8_t> raw;
  raw.reserve(body_words.size() * 4);
  for (int32_t w : body_words) append_le32(raw, uint32_t(w));
  // compressBound gives the worst-case size; compress2 shrinks packed_len to the bytes it actually
  // wrote.
  uLongf packed_len = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packed_len);
  if (compress2(packed.data(), &packed_len, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.insert(out.end(), packed.begin(), packed.begin() + long(packed_len));
  return out;
}

bool parse_image(const std::vector<uint8_t> &file, Image &out, std::string &error) {
  out = Image{};
  if (file.size() <= image_format::kind_at) {
    error = "file too short for a game image";
    return false;
  }
  out.loader = file[image_format::kind_at];
  out.header_offset = int(image_format::header_at(out.loader));
  if (!image_format::read_header(file.data(), file.size(), out.header.data())) {
    error = "file too short for its header";
    return false;
  }
  const size_t body_at = size_t(out.header_offset) + image_format::header_bytes;

  std::vector<uint8_t> body;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    error = "cannot start the inflater";
    return false;
  }
  zs.next_in = const_cast<Bytef *>(file.data() + body_at);
  zs.avail_in = uInt(file.size() - body_at);
  int rc = Z_OK;
  uint8_t chunk[16384];
  // Output is taken 16384 bytes at a time until the stream ends or fails, and grows past
  // max_body_bytes is turned into an error.
  while (rc == Z_OK) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    body.insert(body.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    if (body.size() > max_body_bytes) rc = Z_MEM_ERROR;
    // A buffer error with no input left means the stream was cut short; rc stays short of
    // Z_STREAM_END, so the call reports failure.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    error = "the image body does not inflate";
    return false;
  }
  // Rounds a partial last word up, so 10 body bytes give 3 words.
  out.words.assign(body_first_word + (body.size() + 3) / 4, 0);
  for (int i = 0; i < body_first_word; i++) out.words[i] = out.header[i];
  // Zero-pads the body to whole words so the final read_le32 stays inside it.
  body.resize((out.words.size() - body_first_word) * 4, 0);
  for (size_t i = 0; i + body_first_word < out.words.size(); i++)
    out.words[body_first_word + i] = int32_t(read_le32(&body[4 * i]));
  return true;
}

std::vector<uint8_t> make_self_contained(const std::vector<uint8_t> &runtime_exe,
                                         const std::vector<uint8_t> &image,
                                         const std::vector<uint8_t> &zip) {
  std::vector<uint8_t> out(runtime_exe);
  out.insert(out.end(), image.begin(), image.end());
  out.insert(out.end(), zip.begin(), zip.end());
  uint8_t trailer[image_format::trailer_bytes];
  image_format::write_trailer(trailer, {uint32_t(image.size()), uint32_t(zip.size())});
  out.insert(out.end(), trailer, trailer + sizeof trailer);
  return out;
}

bool read_file(const std::string &path, std::vector<uint8_t> &out) {
  file_ptr f(fopen(path.c_str(), "rb"), fclose);
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) out.insert(out.end(), buf, buf + n);
  return !ferror(f.get());
}

bool write_file(const std::string &path, const std::vector<uint8_t> &data) {
  file_ptr f(fopen(path.c_str(), "wb"), fclose);
  if (!f) return false;
  if (!data.empty() && fwrite(data.data(), 1, data.size(), f.get()) != data.size()) return false;
  // The flush surfaces buffered write failures before the handle is closed.
  return fflush(f.get()) == 0;
}

}  // namespace masm
