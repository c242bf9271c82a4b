// The core of the run-time, which needs no SDL and includes nothing from
// the layers above it: this header gathers its headers by concern, and
// every layer includes it.
//
// All state is program-wide: plug-ins receive raw pointers to several of these
// variables by name (see engine/exports.cpp), so they stay plain ints, pointers
// and C arrays.
#pragma once

#include "core/memory_image.h"     // the memory image, its layout and checked access
#include "core/image_loader.h"     // a game image loaded into a new memory image
#include "core/program_exit.h"     // fatal errors, shutdown steps, the game's exit
#include "core/memory_blocks.h"    // the game's memory blocks and the image's address space
#include "core/interpreter.h"      // registers, process records, the dispatch loops
#include "core/scheduler.h"        // every live process's turn in a frame
#include "core/messages.h"         // game errors, the message table, diagnostics
#include "core/cipher.h"           // the keyed byte-stream cipher
#include "core/builtin_dispatch.h" // built-in and plug-in function dispatch
