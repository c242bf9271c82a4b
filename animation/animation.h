// Animation: the FLI and FLC built-ins (declared by core/builtin_table.h).
// Depends on the core and on graphics (the frames are drawn into the screen).
#pragma once
