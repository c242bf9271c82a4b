// The start-up picture, held in the program's data as the BMP file image
// graphics/splash.bmp (made by tools/mksplash; the build passes its path).
#ifndef MOX_SPLASH_BMP
#error "MOX_SPLASH_BMP must name graphics/splash.bmp"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl madewithsplash\n"
    ".type madewithsplash, %object\n"
    "madewithsplash:\n"
    ".incbin \"" MOX_SPLASH_BMP "\"\n"
    ".globl madewithsplash_end\n"
    "madewithsplash_end:\n"
    ".size madewithsplash, madewithsplash_end - madewithsplash\n"
    ".previous\n");
