// Message tables as the run-time finds them at the end of its own file: a
// body of message text followed by its length N (4 bytes, little-endian).
// The enciphered form starts with "Zk!\0" and enciphers the rest under the
// key "ropu".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace masm {

// The body for a message text file: line ends become CR LF, because the
// table ends a comment and a text at a carriage return.
std::vector<uint8_t> message_body(const std::string &text);

// Body (plain or enciphered) followed by its 4-byte length.
std::vector<uint8_t> message_blob(const std::string &text, bool encipher);

// Append blob to the file at path unless the file already ends with it.
// Returns false when the file cannot be read or written.
bool append_blob(const std::string &path, const std::vector<uint8_t> &blob);

}  // namespace masm
