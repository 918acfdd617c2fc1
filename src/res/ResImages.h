// The program's bitmaps and icon as the bytes of their files, made at build time from the
// pixel-art sources in res/images. The arrays live for the whole run and are never written.
#pragma once

#include <cstddef>

// Bitmap 128, the seven tool-button images: a BMP file of 112 by 16 pixels, 4 bits per pixel.
extern const unsigned char kBitmap128[];
extern const std::size_t kBitmap128Size;

// Bitmap 130, the six node images: a BMP file of 96 by 16 pixels, 4 bits per pixel, white ground.
extern const unsigned char kBitmap130[];
extern const std::size_t kBitmap130Size;

// Icon group 128: an ICO file holding image 1 (32 by 32) and image 2 (16 by 16), 16 colours each,
// with transparency masks.
extern const unsigned char kIcon128[];
extern const std::size_t kIcon128Size;
