// Graphics: screen buffers and display output, palette and colour tables,
// regions, frame composition, sprites, planes and texts. Each concern has
// its own header; this one gathers them for the other layers.
//
// Depends on the core and on resources (it draws the graphics of the store
// and the fonts it loads). SDL is used only by the display output files of
// this directory.
#pragma once

#include "graphics/compose.h"
#include "graphics/display.h"
#include "graphics/drawings.h"
#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "graphics/screenshots.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
