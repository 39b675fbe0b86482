/*
 * Copies the picture's rows into a packed buffer of 24-bit rows, passes it to ResizeBitmapBits,
 * and copies the resized rows back into a new picture. Any failure along the way gives a null
 * picture.
 */
#include "system/gui/bitmap_resize.h"

#include "system/bitmap_resample.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

QImage ResizeBitmap(const QImage& source, uint16_t newWidth, uint16_t newHeight)
{
    // Sizes are narrowed to 16 bits below, so larger pictures are refused before the cast could
    // wrap them.
    if (source.isNull() || source.width() > 0xFFFF || source.height() > 0xFFFF) return {};
    const auto width = static_cast<uint16_t>(source.width());
    const auto height = static_cast<uint16_t>(source.height());
    const QImage pixels = source.convertToFormat(QImage::Format_RGB888);
    if (pixels.isNull()) return {};
    const uint32_t row = BitmapRowBytes(24, width);
    std::vector<uint8_t> bits;
    std::vector<uint8_t> resized;
    const size_t bytes = static_cast<size_t>(row) * height;
    void* probe = std::malloc(bytes); // as in ResizeBitmapBits: never a `new` that cannot be served
    if (probe == nullptr) return {};
    std::free(probe);
    try {
        bits.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Only width × 3 bytes of each row are copied; any bytes of a row past them keep the 0 from
    // assign.
    for (int y = 0; y < height; ++y) std::memcpy(bits.data() + static_cast<size_t>(y) * row, pixels.constScanLine(y), size_t(width) * 3);
    if (!ResizeBitmapBits(bits, width, height, resized, newWidth, newHeight)) return {};
    QImage result(newWidth, newHeight, QImage::Format_RGB888);
    if (result.isNull()) return {};
    // The resized buffer uses the row stride that BitmapRowBytes gives for the new width, so rows
    // are read at newRow steps, while only newWidth × 3 bytes of each go into the picture.
    const uint32_t newRow = BitmapRowBytes(24, newWidth);
    for (int y = 0; y < newHeight; ++y)
        std::memcpy(result.scanLine(y), resized.data() + static_cast<size_t>(y) * newRow, size_t(newWidth) * 3);
    return result;
}
