// Resources: the graphic store, FPG/MAP/PCX/palette files, file lookup,
// packfiles, the zip archive of game data, and the save files the game
// writes. Depends on the core only.
//
// Every file read here comes from outside: each size, count and offset is
// checked against the bytes actually present before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/game_constants.h"
#include "core/memory_image.h"
#include "resources/formats.h"

// ---- file lookup ----
extern char res_last_opened_path[145];         // path that opened last ("" when nothing did); shared with the file built-ins
// Open a resource for reading, trying the name, the extension directory,
// the bare name, letter cases and the zip archive in turn. Backslashes in
// `name` become '/' in place. Null when nothing opens.
FILE *mox_open_file(char *name);
FILE *zip_open_stream(char *name);  // read-only stream over a zip member, or null
long zip_read_member(const char *path);  // read zip member `path` into res_zip_member; its length, or 0
extern uint8_t *res_zip_member;        // bytes of the zip member read last
extern long res_zip_member_len;    // their length

// Fetch a whole resource: the packfile first, then mox_open_file. On success
// *image (malloc'd, owned by the caller) and *len are set and 1 is returned.
// On failure the loader's error has been reported: 100 (bad member), 200
// (empty member), `notfound_error`, or `nomem_error` when no buffer could be
// had for the file (100 from the packfile), and 0 is returned.
// With `trace` the disk path prints the loader's progress lines (load_fpg).
int res_fetch(char *name, int notfound_error, uint8_t **image, size_t *len, bool trace = false,
              int nomem_error = game::error_out_of_memory);

// ---- packfile ----
void find_packfile();    // find the game's packfile in the working directory (init step 19)
uint32_t game_identity(const game_word *words9);  // the packfile identity fold of header words 0..8
struct packdir_entry {
  char name[16];     // member name, upper case, no directory; name[0] == 0: deleted
  int32_t offset;    // byte offset of the zlib stream inside the packfile
  int32_t len1;      // length of the zlib stream
  int32_t len2;      // length once inflated
};
static_assert(sizeof(packdir_entry) == 28);
extern char res_packfile[4097];  // absolute path of the game's packfile, "" none
extern packdir_entry *res_packfile_dir;  // its directory
extern int res_packfile_entries;       // entries in res_packfile_dir
extern uint8_t *res_packfile_member;     // member fetched last by read_packfile (the caller owns it)
// Inflated length of member `name` with its bytes in res_packfile_member; -1 not in the
// packfile (or no packfile), -2 out of memory or bad member, 0 empty member.
int read_packfile(const char *name);
// Delete `name` from the packfile, in memory and on disk (the game is about
// to write a file of that name).
void packfile_del(const char *name);
// Upper-case base name of `name` (no directory) as the packfile stores it;
// false when it does not fit 16 bytes.
bool packfile_member_name(const char *name, char out[16]);

// ---- graphic store ----
constexpr int max_fpg_slots = 64;
struct graphic_slot {
  uint8_t *fpg;       // loaded FPG image, null while the slot is free
  size_t fpg_len;     // its length in bytes
  uint8_t **grf;      // graphic table: record pointers by code; null none
};
extern graphic_slot res_graphic_slots[max_fpg_slots];
extern int res_next_map_code;    // map code handed out last
constexpr int slot0_codes = 2000, fpg_codes = 1000, first_map = 1000;  // graphic codes of slot 0 and of an FPG; first map code
constexpr size_t map_block_head = fmt::map_points;  // bytes of a map block before its control points
void free_map(int code);         // release map `code` of slot 0
// Give a finished map block its code; on failure (all codes taken) it is
// released and error 100 reported. The code, or 0.
int register_map(uint8_t *block);
void set_map_record(uint8_t *block, int w, int h, int np);  // fill a map block's graphic record
void init_graphic_store();       // clear the 64 file slots, give slot 0 its table (init step 7)
// The graphic record of (file, graph), or null with the error the game is
// given for its absence: no such file slot, a code out of range, no file
// loaded there, no graphic of that code.
struct graphic_lookup {
  uint8_t *rec;
  int error;  // 0 when found
};
inline graphic_lookup look_up_graphic(int file, int graph) {
  if (file < 0 || file >= max_fpg_slots) return {nullptr, game::error_invalid_file};
  if (graph < 1 || graph >= (file == 0 ? slot0_codes : fpg_codes)) return {nullptr, game::error_invalid_graph};
  if (!res_graphic_slots[file].grf) return {nullptr, game::error_no_graphic_file};
  uint8_t *rec = res_graphic_slots[file].grf[graph];
  return {rec, rec ? 0 : game::error_graphic_missing};
}
// Graphic record of (file, graph), reporting its absence to the game (then null).
uint8_t *res_graphic(int file, int graph);
// Plug-in hooks called with (image, length) after the signature test.
using res_image_hook = void (*)(uint8_t *image, int len);
extern res_image_hook res_process_fpg, res_process_map;

// Graphic record fields (records lie at any byte position).
inline int32_t grf_get(const uint8_t *rec, int byte) { return int32_t(read_le32(rec + byte)); }
inline int32_t grf_width(const uint8_t *rec) { return grf_get(rec, 52); }
inline int32_t grf_height(const uint8_t *rec) { return grf_get(rec, 56); }
inline int32_t grf_points(const uint8_t *rec) { return grf_get(rec, 60); }
inline uint8_t *grf_pixels(uint8_t *rec) { return rec + 64 + 4 * grf_points(rec); }
// Control point n (unsigned read, as the centre rule wants); false when absent.
inline bool grf_point(const uint8_t *rec, int n, int *x, int *y) {
  if (n < 0 || n >= grf_points(rec)) return false;
  const uint8_t *p = rec + 64 + 4 * n;
  *x = read_le16(p);
  *y = read_le16(p + 2);
  return true;
}
// Centre of a graphic: point 0, or (width / 2, height / 2) when it has none
// or its x is 0xFFFF.
inline void grf_centre(const uint8_t *rec, int *x, int *y) {
  if (!grf_point(rec, 0, x, y) || *x == 0xFFFF) {
    *x = grf_width(rec) / 2;
    *y = grf_height(rec) / 2;
  }
}

// ---- PCX ----
extern uint8_t *res_pcx_palette;      // 6-bit palette of the PCX decoded last (inside its image)
// True when the image has a PCX header the decoder accepts (RLE, 8 bits, 1 plane).
bool is_pcx(const uint8_t *image, size_t len);
// Decode an accepted PCX image of `len` bytes into dest (width x height).
// Converts its palette to 6 bits in place and points res_pcx_palette at it (null
// when the file has none).
void decode_pcx(uint8_t *image, size_t len, uint8_t *dest);
// Write w x h pixels as a PCX file with the 6-bit palette `pal`. 0 on
// success, 1 when the work buffer cannot be had. Also used by the
// screenshot hot key.
int save_pcx_image(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal);
// Write w x h pixels as a MAP file with the 6-bit palette `pal`. Always 0.
int save_map_image(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal);
// Where a palette file, FPG, font, MAP or PCX keeps its palette inside the
// first `len` bytes `head` of a file of `file_len` bytes: the offset of the
// 6-bit palette in head, -2 for "the last 768 bytes, in 8 bits", -1 when
// the file is none of these.
long palette_place(const uint8_t *head, size_t len, size_t file_len);

// ---- files the game writes (save_file.cpp) ----
// Directory part (through the last "/"), name (up to the first "."), and
// extension (from that "."); the drive part is never written. Each buffer
// needs room for the whole path.
struct path_parts {
  std::string dir, name, ext;
};
path_parts split_path(const std::string &path);
// Create a save file for writing: ext/name.ext, else name.ext in the working
// directory (backslashes of name become slashes in place). Null when neither
// can be created.
FILE *open_save_file(char *name);
// Suffix of a save file being written aside ("NAME.mox~"); directory
// searches never match such names.
constexpr const char *unfinished_save_suffix = ".mox~";
bool is_unfinished_save(const std::string &name);  // the name ends in unfinished_save_suffix
// A save file written aside, synced, and renamed over its place only when
// complete, so the old content survives a failure or a power cut half way.
class save_file {
 public:
  struct exact_place {};           // tag: write at the path given
  explicit save_file(char *name);  // chooses the place as open_save_file does
  save_file(const std::string &path, exact_place);  // writes `path` itself
  ~save_file();                    // drops the unfinished copy
  FILE *stream() const { return f_; }
  const std::string &path() const { return path_; }
  bool commit();  // close and move into place; false when anything failed
 private:
  FILE *f_ = nullptr;
  std::string path_, temp_;
};

