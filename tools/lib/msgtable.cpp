/*
 * Makes the message table the run-time reads from the end of its file and appends it there.
 * message_body converts bare line feeds, and message_blob enciphers the body when asked, puts the
 * tag first and adds the length. append_blob writes the result unless the file already ends with
 * exactly those bytes, so running it twice appends once.
 */
#include "tools/lib/msgtable.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/cipher.h"
#include "core/little_endian.h"
#include "tools/lib/image.h"

namespace masm {

namespace {
constexpr char cipher_tag[4] = {'Z', 'k', '!', '\0'};
constexpr const char *cipher_key = "ropu";
}  // namespace

std::vector<uint8_t> message_body(const std::string &text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); i++) {
    // A line feed that already follows a carriage return is left alone, so a lone LF becomes CR LF
    // and an existing CR LF stays as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(uint8_t(text[i]));
  }
  return out;
}

std::vector<uint8_t> message_blob(const std::string &text, bool encipher) {
  std::vector<uint8_t> body = message_body(text);
  if (encipher) {
    uint8_t state[mox_cipher::state_len];
    mox_cipher::coder(state, body.data(), int(body.size()), cipher_key);
    body.insert(body.begin(), cipher_tag, cipher_tag + 4);
  }
  // The count includes the 4-byte tag, so 10 enciphered bytes give N = 14.
  uint32_t n = uint32_t(body.size());
  append_le32(body, n);
  return body;
}

bool append_blob(const std::string &path, const std::vector<uint8_t> &blob) {
  std::vector<uint8_t> file;
  if (!read_file(path, file)) return false;
  if (file.size() >= blob.size() && std::equal(blob.begin(), blob.end(), file.end() - long(blob.size())))
    return true;
  std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(path.c_str(), "ab"), fclose);
  if (!f) return false;
  if (fwrite(blob.data(), 1, blob.size(), f.get()) != blob.size()) return false;
  return fflush(f.get()) == 0;
}

}  // namespace masm
