// The start-up picture of the run-time, drawn by program: a 320 x 200 BMP
// file image, 32 bits per pixel with bit-field encoding (256,138 bytes).
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> splash_bmp();
