#pragma once
// Images between files, windows and the clipboard: loading picture files, writing Windows
// bitmap (BMP) files, capturing a window and putting a bitmap on the clipboard.

#include "system/bitmap_math.h"

#include <QImage>
#include <QRect>
#include <QWindow>

#include <optional>
#include <string>

// Loads a picture file (PNG, JPEG, BMP, GIF, ... found from its content); null on failure.
QImage LoadImageFile(const std::u16string& path);
// Loads a picture as 32-bit premultiplied pixels, top row first; null on failure.
QImage LoadImageWithWic(const std::u16string& path);
// A 32-bit premultiplied copy of the source; null when its width or height is 0.
QImage CreateDibFromWicSource(const QImage& source);

// The BMP description of a bitmap (its bit count, colour table and image size); none for a
// null bitmap.
std::optional<BITMAPINFO> MakeBitmapInfoForBitmap(const QImage& bitmap);
// Writes the bitmap as a BMP file with the description (colour table filled from the bitmap);
// the file appears only complete. True when it was written.
[[nodiscard]] bool WriteBitmapFile(const std::u16string& path, const BITMAPINFO& info, const QImage& bitmap);
[[nodiscard]] bool SaveBitmapToFile(const std::u16string& path, const QImage& bitmap);

// The window's content (client area or whole window with its frame); the rectangle receives
// the area (client or screen coordinates). Null when the window cannot be grabbed.
QImage CaptureWindow(QWindow* window, QRect& rect, bool clientOnly);
QImage CaptureWindowByPrintMessage(QWindow* window, QRect& rect);

// Places the bitmap on the clipboard as an image of 1, 4, 8 or 24 bits; true when placed.
bool CopyBitmapToClipboard(const QImage& bitmap);
