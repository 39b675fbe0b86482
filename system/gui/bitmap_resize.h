// A resized copy of a picture through the box filter of the 24-bit pixel helpers.
#pragma once

#include <QImage>

#include <cstdint>

// The picture as 24-bit pixels resized to the new size; a null picture when one dimension
// shrinks while the other grows, a size is 0, or the source is null or too large. The source
// is left unchanged; transparency is dropped.
QImage ResizeBitmap(const QImage& source, uint16_t newWidth, uint16_t newHeight);
