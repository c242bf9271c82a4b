// Resources: the graphic store, FPG/MAP/PCX/palette files, file lookup,
// packfiles and the zip archive of game data.
//
// Every file read here comes from outside: each size, count and offset is
// checked against the bytes actually present before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- file lookup ----
extern char last_opened_path[145];             // path that opened last ("" when nothing did); shared with the file built-ins
// Open a resource for reading, trying the name, the extension directory,
// the bare name, letter cases and the zip archive in turn. Backslashes in
// `name` become '/' in place. Null when nothing opens.
FILE *mox_open_file(char *name);
FILE *zip_open_stream(char *name);  // read-only stream over a zip member, or null
long zip_read_member(const char *path);  // read zip member `path` into zip_member; its length, or 0
extern uint8_t *zip_member;            // bytes of the zip member read last
extern long zip_member_len;        // their length

// Fetch a whole resource: the packfile first, then mox_open_file. On success
// *image (malloc'd, owned by the caller) and *len are set and 1 is returned.
// On failure the loader's error has been reported: 100 (bad member), 200
// (empty member), `notfound_error`, or `nomem_error` when no buffer could be
// had for the file (100 from the packfile), and 0 is returned.
// With `trace` the disk path prints the loader's progress lines (load_fpg).
int res_fetch(char *name, int notfound_error, uint8_t **image, size_t *len, bool trace = false,
              int nomem_error = 100);

// ---- packfile ----
struct packdir_entry {
  char name[16];     // member name, upper case, no directory; name[0] == 0: deleted
  int32_t offset;    // byte offset of the zlib stream inside the packfile
  int32_t len1;      // length of the zlib stream
  int32_t len2;      // length once inflated
};
static_assert(sizeof(packdir_entry) == 28);
extern char packfile[256];       // name of the game's packfile, "" none
extern packdir_entry *packfile_dir;   // its directory
extern int packfile_entries;           // entries in packfile_dir
extern uint8_t *packfile_member;         // member fetched last by read_packfile (the caller owns it)
// Inflated length of member `name` with its bytes in packfile_member; -1 not in the
// packfile (or no packfile), -2 out of memory or bad member, 0 empty member.
int read_packfile(const char *name);
// Delete `name` from the packfile, in memory and on disk (the game is about
// to write a file of that name).
void packfile_del(const char *name);
// Upper-case base name of `name` (no directory) as the packfile stores it;
// false when it does not fit 16 bytes.
bool packfile_member_name(const char *name, char out[16]);

// ---- palette adoption ----
extern int forced_palette;       // 1 while a forced palette is active (force_pal)
extern int palette_loaded;       // 1 once a file has given the palette
// Make the 768 6-bit bytes `pal` the screen palette when they differ from
// game_palette, fading out first when the screen is not black.
void res_adopt_palette(const uint8_t *pal);

// ---- graphic store ----
constexpr int max_fpg_slots = 64;
struct graphic_slot {
  uint8_t *fpg;       // loaded FPG image, null while the slot is free
  size_t fpg_len;     // its length in bytes
  uint8_t **grf;      // graphic table: record pointers by code; null none
};
extern graphic_slot graphic_slots[max_fpg_slots];
extern int graphic_code_bound;              // graphic-code bound of the file addressed last
extern int next_map_code;        // map code handed out last
void init_graphic_store();       // clear the 64 file slots, give slot 0 its table (init step 7)
// Graphic record of (file, graph): errors 109, 110, 111, 121 (then null).
uint8_t *res_graphic(int file, int graph);
// Plug-in hooks called with (image, length) after the signature test.
using res_image_hook = void (*)(uint8_t *image, int len);
extern res_image_hook process_fpg, process_map;

// Graphic record fields (records lie at any byte position).
inline int32_t grf_get(const uint8_t *rec, int byte) {
  return int32_t(uint32_t(rec[byte]) | uint32_t(rec[byte + 1]) << 8 | uint32_t(rec[byte + 2]) << 16 |
                 uint32_t(rec[byte + 3]) << 24);
}
inline int32_t grf_width(const uint8_t *rec) { return grf_get(rec, 52); }
inline int32_t grf_height(const uint8_t *rec) { return grf_get(rec, 56); }
inline int32_t grf_points(const uint8_t *rec) { return grf_get(rec, 60); }
inline uint8_t *grf_pixels(uint8_t *rec) { return rec + 64 + 4 * grf_points(rec); }
// Control point n (unsigned read, as the centre rule wants); false when absent.
inline bool grf_point(const uint8_t *rec, int n, int *x, int *y) {
  if (n < 0 || n >= grf_points(rec)) return false;
  const uint8_t *p = rec + 64 + 4 * n;
  *x = p[0] | p[1] << 8;
  *y = p[2] | p[3] << 8;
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
extern uint8_t *pcx_palette;          // 6-bit palette of the PCX decoded last (inside its image)
// True when the image has a PCX header the decoder accepts (RLE, 8 bits, 1 plane).
bool is_pcx(const uint8_t *image, size_t len);
// Decode an accepted PCX image of `len` bytes into dest (width x height).
// Converts its palette to 6 bits in place, points pcx_palette at it and adopts it
// when no palette was adopted yet.
void decode_pcx(uint8_t *image, size_t len, uint8_t *dest);
// Write w x h pixels as a PCX file with the 6-bit palette `pal` (the current
// palette when null). 0 on success, 1 when the work buffer cannot be had.
// Also used by the screenshot hot key.
int save_pcx_image(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal = nullptr);
// Write w x h pixels as a MAP file with the current palette. Always 0.
int save_map_image(const uint8_t *pixels, int w, int h, FILE *f);
