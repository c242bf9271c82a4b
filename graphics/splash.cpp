// The start-up picture, held in the program's data as the BMP file image
// graphics/splash.bmp (made by tools/mksplash; the build passes its path).
#ifndef MOX_SPLASH_BMP
#error "MOX_SPLASH_BMP must name graphics/splash.bmp"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl splash_picture\n"
    ".type splash_picture, %object\n"
    "splash_picture:\n"
    ".incbin \"" MOX_SPLASH_BMP "\"\n"
    ".globl splash_picture_end\n"
    "splash_picture_end:\n"
    ".size splash_picture, splash_picture_end - splash_picture\n"
    ".previous\n");
