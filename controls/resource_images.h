// The program's icons, bitmaps and cursors by resource number, drawn from their pictures at
// the size asked for.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>

#include <cstdint>
#include <optional>

// The icon at width x height (the picture's own size for 0); a null icon when the program has
// no icon of that number.
QIcon LoadIconResource(uint32_t id, int width, int height);
// The same picture as an image with transparent pixels; null when there is none.
QImage LoadIconImage(uint32_t id, int width, int height);
// The bitmap at its own size, opaque (what its picture leaves open is white); null when none.
QImage LoadBitmapResource(uint32_t id);
// The cursor at 32 x 32 with its hot spot; nothing when none.
std::optional<QCursor> LoadCursorResource(uint32_t id);
