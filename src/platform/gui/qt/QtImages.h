// The program's images as Qt pixmaps: ARGB pixels of the image lists, bitmaps and icons converted
// once, and scaled by whole factors without smoothing so that pixel art stays crisp on
// high-density screens.
#pragma once

#include <QImage>
#include <QPixmap>

#include <cstdint>

// `width` times `height` ARGB pixels (top row first) as an image; a null image for null pixels or
// a size of 0.
QImage ImageFromArgb(const std::uint32_t* pixels, int width, int height);
// The image with every pixel of colour `rgb` (0xRRGGBB, any alpha) made transparent.
QImage WithTransparentColour(QImage image, std::uint32_t rgb);
// The image with the transparent pixels inside the bounds of its opaque ones made white: the
// pictures as drawn, for grounds too dark for their black signs; the margin stays transparent.
QImage WithWhiteInside(QImage image);
// The image enlarged by the whole factor nearest below `devicePixelRatio` (at least 1), pixel by
// pixel, and tagged with that ratio, so that it covers its own size in device-independent pixels.
QPixmap CrispPixmap(const QImage& image, qreal devicePixelRatio);
// Image `index` of bitmap resource `bitmapId`, cut into squares of `side` pixels, with its ground
// colour `groundRgb` made transparent; null when the resource or the image is missing.
QImage LoadBitmapImage(unsigned bitmapId, int index, int side, std::uint32_t groundRgb);
// The image of icon resource `iconId` nearest to `size` pixels; null when missing.
QImage LoadIconImage(unsigned iconId, int size);
