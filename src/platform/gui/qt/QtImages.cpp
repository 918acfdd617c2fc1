/*
 * Turns raw ARGB pixels into QImages and pixmaps. The two loaders fetch a bitmap or icon resource,
 * copy its pixels through ImageFromArgb and release the handle, so the image they return no longer
 * depends on it. CrispPixmap prepares an image for the screen by giving each source pixel a whole
 * block of device pixels. Missing input passes through the chain as a null image, not as an error.
 */
#include "platform/gui/qt/QtImages.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/ImageList.h"

QImage ImageFromArgb(const std::uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0) return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The row is widened before the multiplication, so the index of a very large picture does
        // not overflow int.
        for (int x = 0; x < width; ++x) line[x] = pixels[static_cast<std::size_t>(y) * width + x];
    }
    return image;
}

QImage WithTransparentColour(QImage image, std::uint32_t rgb)
{
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu)) line[x] = 0;
    }
    return image;
}

QImage WithWhiteInside(QImage image)
{
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inside out: a wholly transparent image leaves right and bottom at -1, and
    // the filling loops below do not run.
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (qAlpha(image.pixel(x, y)) == 0) image.setPixel(x, y, 0xFFFFFFFFu);
    return image;
}

QPixmap CrispPixmap(const QImage& image, qreal devicePixelRatio)
{
    if (image.isNull()) return QPixmap();
    // The small addition keeps a ratio just under a whole number from losing a step: 1.9999999
    // gives 2, while 1.75 gives 1.
    const int factor = std::max(1, static_cast<int>(std::floor(devicePixelRatio + 1e-6)));
    QImage scaled = factor == 1 ? image
                                : image.scaled(image.width() * factor, image.height() * factor, Qt::IgnoreAspectRatio,
                                               Qt::FastTransformation);
    QPixmap pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(factor);
    return pixmap;
}

QImage LoadBitmapImage(unsigned bitmapId, int index, int side, std::uint32_t groundRgb)
{
    HBITMAP bitmap = AfxLoadBitmap(bitmapId);
    if (!bitmap) return QImage();
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GetBitmapArgbPixels(bitmap, &width, &height);
    QImage image;
    // With side 16 and width 64, index 3 still fits (4 * 16 = 64) and index 4 leaves the image
    // null.
    if (pixels && index >= 0 && (index + 1) * side <= width && side <= height)
        image = ImageFromArgb(pixels, width, height).copy(index * side, 0, side, side);
    DeleteObject(bitmap);
    return WithTransparentColour(image, groundRgb);
}

QImage LoadIconImage(unsigned iconId, int size)
{
    HICON icon = AfxLoadIcon(iconId, size);
    if (!icon) return QImage();
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GetIconArgbPixels(icon, &width, &height);
    QImage image = ImageFromArgb(pixels, width, height);
    DestroyIcon(icon);
    return image;
}
