// Pictures of the screen: PNG screenshots (png_shot.cpp) and animated GIF
// recordings (gif_recording.cpp), written to the pictures folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit indexed PNG file of w x h pixels, each as a scale_x x scale_y
// block, with palette (768 6-bit components); empty on failure.
std::vector<uint8_t> png_image(const uint8_t *pixels, int w, int h, int scale_x, int scale_y, const uint8_t *palette);
std::string pictures_folder();  // MOX_SHOTS, else the user's pictures folder (XDG), else "."
// Write bytes as the next free "mox%04d.EXTENSION" there; its path, or "" on failure.
std::string write_picture(const std::vector<uint8_t> &bytes, const char *extension);
// Write the frame as the next free "mox%04d.png" there, scaled as shown; its path, or "" on failure.
std::string png_snapshot(const uint8_t *frame);

extern int gfx_gif_recording;  // 1 while the frames shown are kept for a GIF (a mark shows on the display)
// An animated GIF of w x h frames, each with its palette (768 6-bit components).
std::vector<uint8_t> gif_animation(const std::vector<const uint8_t *> &frames, const std::vector<const uint8_t *> &palettes,
                                   int w, int h, int delay_hundredths);
void gif_keep_frame(const uint8_t *frame, int fps);  // keep a shown frame (the last ten seconds) while recording
// Start recording, or stop and write the frames kept as the next free
// "mox%04d.gif" of the pictures folder; the path written, else "".
std::string gif_start_or_write(int fps);
