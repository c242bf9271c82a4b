// Enciphering of data in memory and of files, and compression of files.
#include <zlib.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/checks.h"
#include "core/core.h"

namespace {

// Signatures, compared as zero-terminated texts (seven bytes and a zero).
constexpr uint8_t sig_encoded[8] = {'d', 'j', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
constexpr uint8_t sig_compressed[8] = {'z', 'x', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
constexpr size_t sig_len = 8;
constexpr size_t compressed_header = 12;  // signature and the plain length

// Added to the length that sets the cipher up: one for data in memory (length
// in words), one for files (length in bytes).
constexpr int memory_addend = 0;
constexpr int file_addend = 0x1A7F;

// zlib never expands more than about 1032 to 1; a stored length past that
// is a lie and must not size an allocation.
constexpr uint64_t max_inflate_ratio = 1032;

bool has_sig(const uint8_t *in, size_t len, const uint8_t (&sig)[8]) {
  return len >= sig_len && std::memcmp(in, sig, sig_len) == 0;
}

void cipher(uint8_t *p, size_t len, int64_t n, const char *password) {
  cipher_init(int(n), password);
  for (size_t i = 0; i < len; i++) p[i] ^= cipher_next_byte();
}

}  // namespace

int convert_bytes(convert_op op, const uint8_t *in, size_t len, const char *password, std::vector<uint8_t> &out) {
  try {
    switch (op) {
      case convert_op::encipher:
        if (has_sig(in, len, sig_encoded)) return -1;
        out.assign(sig_encoded, sig_encoded + sig_len);
        out.insert(out.end(), in, in + len);
        cipher(out.data() + sig_len, len, int64_t(len) + file_addend, password);
        return 0;
      case convert_op::decipher:
        if (!has_sig(in, len, sig_encoded)) return -1;
        out.assign(in + sig_len, in + len);
        cipher(out.data(), out.size(), int64_t(out.size()) + file_addend, password);
        return 0;
      case convert_op::compress: {
        if (has_sig(in, len, sig_compressed)) return -1;
        uLongf clen = compressBound(uLong(len));
        std::vector<uint8_t> packed(clen);
        if (compress(packed.data(), &clen, in, uLong(len)) != Z_OK) return 100;
        if (clen >= uLongf(len - compressed_header)) return -1;  // no gain (unsigned on purpose)
        out.assign(sig_compressed, sig_compressed + sig_len);
        append_le32(out, uint32_t(len));
        out.insert(out.end(), packed.begin(), packed.begin() + long(clen));
        return 0;
      }
      case convert_op::uncompress: {
        if (!has_sig(in, len, sig_compressed)) return -1;
        if (len < compressed_header) return 100;
        uint32_t plain = read_le32(in + 8);
        if (plain > (len - compressed_header) * max_inflate_ratio + 64) return 100;
        // The output grows with what actually inflates, so a lying length
        // costs nothing before zlib refuses the data.
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) return 100;
        zs.next_in = const_cast<Bytef *>(in + compressed_header);
        zs.avail_in = uInt(len - compressed_header);
        out.resize(std::max<size_t>(1, std::min<size_t>(plain, size_t(len) * 4 + 65536)));
        int r = Z_OK;
        while (r == Z_OK) {
          if (zs.total_out == out.size()) {
            if (out.size() >= plain) break;  // more data than announced
            out.resize(std::min<size_t>(plain, out.size() * 2));
          }
          zs.next_out = out.data() + zs.total_out;
          zs.avail_out = uInt(out.size() - zs.total_out);
          r = inflate(&zs, Z_NO_FLUSH);
          if (r == Z_BUF_ERROR && zs.avail_out != 0) break;  // the input ended early
          if (r == Z_BUF_ERROR) r = Z_OK;
        }
        size_t got = zs.total_out;
        inflateEnd(&zs);
        if (r != Z_STREAM_END || got != plain) return 100;
        out.resize(got);
        return 0;
      }
    }
  } catch (const std::bad_alloc &) {
    return 100;
  }
  return -1;
}

void builtin_encode() {
  BUILTIN_ARGUMENTS(encode);
  int32_t data = args[1], length = args[2];
  const char *password = string_at(args[3]);
  args.result(0);
  uint8_t *p = length < 0 ? nullptr : data_bytes(data, int64_t(length) * 4);
  if (!p) return game_error(game::error_invalid_data_index);
  vm_eval_stack[vm_sp] = 1;
  cipher(p, size_t(length) * 4, int64_t(length) + memory_addend, password);
}

namespace {

struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};

// Converts one file; false after reporting its error. The converted file is
// written aside and moved into place only when complete, so the original
// stays intact until then.
bool convert_file(convert_op op, const std::string &path, const char *password) {
  std::vector<uint8_t> in, out;
  {
    std::unique_ptr<FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return note_failed_lookup("file \"" + path + "\" not found"), game_error(game::error_file_not_found), false;
    std::fseek(f.get(), 0, SEEK_END);
    long len = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    try {
      in.resize(size_t(len < 0 ? 0 : len));
    } catch (const std::bad_alloc &) {
      return game_error(game::error_out_of_memory), false;
    }
    if (!in.empty() && std::fread(in.data(), 1, in.size(), f.get()) != in.size()) return game_error(game::error_cannot_read_file), false;
  }
  int r = convert_bytes(op, in.data(), in.size(), password, out);
  if (r < 0) return true;
  if (r > 0) return game_error(r), false;
  // The converted file replaces the original in its own place, never a file
  // of the same name in a directory named after the extension.
  save_file target(path, save_file::exact_place{});
  if (!target.stream()) return note_failed_lookup("file \"" + path + "\" cannot be written"), game_error(game::error_file_not_found), false;
  bool ok = out.empty() || std::fwrite(out.data(), 1, out.size(), target.stream()) == out.size();
  if (!target.commit() || !ok) return game_error(game::error_file_not_found), false;
  return true;
}

// Converts every file of the working directory matching the pattern; the
// result is 1, or 0 when a file failed.
void convert_matching(int n, convert_op op) {
  std::string pattern = string_at(arg(n, 1));
  std::string password = n > 1 ? string_at(arg(n, 2)) : "";
  builtin_return(n, 1);
  std::string dir = split_path(pattern).dir;
  std::vector<std::string> names;
  dir_entry f;
  for (int r = dir_find_first(pattern.c_str(), 0, &f); r == 0; r = dir_find_next(&f)) names.push_back(f.name);
  for (auto &name : names)
    if (!convert_file(op, dir + name, password.c_str())) vm_eval_stack[vm_sp] = 0;
}

}  // namespace

void builtin_encode_file() { convert_matching(2, convert_op::encipher); }
void builtin_decode_file() { convert_matching(2, convert_op::decipher); }
void builtin_compress_file() { convert_matching(1, convert_op::compress); }
void builtin_uncompress_file() { convert_matching(1, convert_op::uncompress); }
