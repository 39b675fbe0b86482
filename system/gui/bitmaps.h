#pragma once
// Bitmap, icon and region helpers over QtGui: transparent drawing, colour replacement, solid
// bitmaps and icons, stretching, icons from bitmaps and back, sizes, regions from bitmaps,
// alpha and a highlight frame. Every image, icon, cursor or region made is the caller's.

#include "system/bitmap_math.h"

#include <QBrush>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegion>

// Draws the bitmap at (x, y) leaving the pixels of the transparent colour unpainted.
void DrawTransparentBitmap(QPainter& target, const QImage& bitmap, int& x, int& y, COLORREF transparent);

// A 32-bit copy with every pixel of the old colour set to the new one; null for a null bitmap.
QImage ReplaceBitmapColour(const QImage& bitmap, COLORREF oldColour, COLORREF newColour);

// A bitmap of the size and bit count (1, 8, 16, 24 or 32), zero-filled; the first colour entry
// of an indexed one is the colour. With the fill flag a 32-bit bitmap gets the colour and alpha.
QImage CreateDibSection(int& width, int& height, int& red, int& green, int& blue, short& bitCount, bool& fill,
                        int& alpha);

QImage CreateSolidColourBitmap(int width, int height, int red, int green, int blue);
QIcon CreateSolidColourIcon(int width, int height, int red, int green, int blue);

// The whole bitmap stretched into a new one of the given size.
QImage StretchBitmapCopy(const QImage& bitmap, int width, int height);

// An icon from a colour bitmap and an optional mask (white mask pixels are transparent);
// null without a colour bitmap.
QIcon CreateIconFromBitmaps(const QImage& colour, const QImage& mask);

// A bitmap of the icon's size with the icon drawn into it.
QImage IconToBitmap(const QIcon& icon);

// A cursor from a 32 × 32 icon with the hot spot at (15, 15); else the fallback.
QCursor IconToCursor(const QIcon& icon, const QCursor& fallback);

// A null icon gives 0 × 0 and true; an icon without a size gives false.
bool GetIconSize(const QIcon& icon, unsigned short& width, unsigned short& height);
bool GetBitmapSize(const QImage& bitmap, unsigned short& width, unsigned short& height);

COLORREF GetBrushColour(const QBrush& brush);

// The region of the pixels whose colour lies outside the colour's range (see CollectPixelRuns);
// both settings of the flag give the same region. Empty for a null bitmap.
QRegion BitmapToRegion(const QImage& bitmap, COLORREF colour, bool collectMatching);

// Replaces the bitmap by a 32-bit copy whose every alpha byte is the value; false for a null bitmap.
bool SetBitmapAlpha(QImage& bitmap, unsigned char alpha);

// Draws a frame of the border width inside the rectangle (2, 2) to (width − 2, height − 2).
void DrawHighlightFrame(QPainter& painter, const QSize& windowSize, COLORREF colour);

QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor& colour);
