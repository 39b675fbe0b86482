#pragma once
// Size arithmetic for pictures, the colour ranges and pixel runs that turn a bitmap into a
// window region, and the header of Windows bitmap (BMP) files.

#include "system/text_size.h"

#include <cstdint>
#include <string>
#include <vector>

struct SIZE
{
    int32_t cx = 0;
    int32_t cy = 0;
};

struct RECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Fits the source into the box keeping its aspect: the box becomes the fitted size and the
// scale factor is returned. A source with a zero side gives 0 and leaves the box.
double FitSizeKeepingAspect(const SIZE& source, SIZE& box);

// When the value exceeds the limit, scales both values down by the same percentage so that
// the value fits; a limit of 0 or less changes nothing.
void ScaleToLimit(int limit, short& value, short& second);

bool IsByteValue(int32_t value);
// True when b divides a and a / b is at least 1; false for b = 0.
bool IsExactMultiple(int32_t a, int32_t b);

// The range of each channel that counts as the colour: black 0..16, white 239..255, any other
// colour its channel ± 17 within 0..255.
struct ColourRange
{
    int low[3]; // red, green, blue
    int high[3];
};
ColourRange GetColourRange(COLORREF colour);
bool ColourInRange(const ColourRange& range, int red, int green, int blue);

// Runs of one row after another (top to bottom) as rectangles one pixel high: runs of the
// pixels that match the colour's range when matching is set, else runs of those that do not.
// Pixels are 32-bit values with blue in the low byte (then green, red, alpha); stride in pixels.
std::vector<RECT> CollectPixelRuns(const uint32_t* pixels, int width, int height, int stride, COLORREF colour,
                                   bool matching);

// The header of a device-independent bitmap, field by field as in a BMP file.
struct BITMAPINFOHEADER
{
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// A header with its colour table (entries are blue, green, red, 0 from the low byte up).
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    std::vector<uint32_t> bmiColors;
};

// planes × bits rounded up to 1, 4, 8, 16, 24 or 32.
int RoundBitmapBitCount(int bits);
// Bytes of one row of pixels, padded to four bytes.
uint32_t BitmapRowBytes(int bits, int width);
// The description of a bitmap for writing: its own bit count, a colour table of 2^bits entries
// below 24 bits, and the image size of the rounded bit count.
BITMAPINFO MakeBitmapInfo(int width, int height, int planes, int bitsPerPixel);

// The bytes of a BMP file: file header, info header, colour table, pixels (which must hold
// the header's image size).
std::string BuildBitmapFile(const BITMAPINFO& info, const std::string& pixels);
