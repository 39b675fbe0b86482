/*
 * Size arithmetic for pictures, colour tolerance tests, pixel-run extraction and BMP
 * serialisation. GetColourRange sets a window for each channel, which ColourInRange checks and
 * CollectPixelRuns applies to every pixel, giving rectangles one pixel high. RoundBitmapBitCount
 * and BitmapRowBytes size the header that MakeBitmapInfo fills, and BuildBitmapFile writes that
 * header in little-endian order ahead of the pixels.
 */
#include "system/bitmap_math.h"

#include <algorithm>

double FitSizeKeepingAspect(const SIZE& source, SIZE& box)
{
    if (source.cx == 0 || source.cy == 0)
        return 0.0;
    // The smaller ratio wins, so both sides fit: a 400×200 source in a 100×100 box gives min(0.5,
    // 0.25) = 0.25 and a box of 100×50, with sides truncated.
    const double factor =
        std::min(static_cast<double>(box.cy) / source.cy, static_cast<double>(box.cx) / source.cx);
    box.cx = static_cast<int32_t>(source.cx * factor);
    box.cy = static_cast<int32_t>(factor * source.cy);
    return factor;
}

void ScaleToLimit(int limit, short& value, short& second)
{
    if (limit <= 0 || value <= limit)
        return;
    // The percentage is an integer, rounded down: value 300 with limit 200 gives 150, so the value
    // becomes 200 and a second value of 90 becomes 60.
    const int32_t percent = static_cast<int32_t>(value) * 100 / limit;
    value = static_cast<short>(static_cast<int32_t>(value) * 100 / percent);
    second = static_cast<short>(static_cast<int32_t>(second) * 100 / percent);
}

bool IsByteValue(int32_t value)
{
    return value >= 0 && value <= 255;
}

bool IsExactMultiple(int32_t a, int32_t b)
{
    // INT32_MIN / -1 is refused before it can overflow. The quotient test then needs matching
    // signs and |a| ≥ |b|, so 12, 4 is true while -12, 4 and 0, 5 are false.
    if (b == 0 || (a == INT32_MIN && b == -1))
        return false;
    return a % b == 0 && a / b >= 1;
}

ColourRange GetColourRange(COLORREF colour)
{
    ColourRange range{};
    const int channels[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i) {
        // Pure black and pure white get a window on one side only; any other colour gets a window
        // centred on each channel, so red 10 gives 0..27 after clamping.
        if ((colour & 0xFFFFFF) == 0) {
            range.low[i] = 0;
            range.high[i] = 16;
        } else if ((colour & 0xFFFFFF) == 0xFFFFFF) {
            range.low[i] = 239;
            range.high[i] = 255;
        } else {
            range.low[i] = std::max(0, channels[i] - 17);
            range.high[i] = std::min(255, channels[i] + 17);
        }
    }
    return range;
}

bool ColourInRange(const ColourRange& range, int red, int green, int blue)
{
    return red >= range.low[0] && red <= range.high[0] && green >= range.low[1] && green <= range.high[1] &&
           blue >= range.low[2] && blue <= range.high[2];
}

std::vector<RECT> CollectPixelRuns(const uint32_t* pixels, int width, int height, int stride, COLORREF colour,
                                   bool matching)
{
    std::vector<RECT> runs;
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width)
        return runs;
    const ColourRange range = GetColourRange(colour);
    auto wanted = [&](uint32_t pixel) {
        // Pixels hold red in bits 16 to 23, while a COLORREF holds it in the low byte, hence the
        // separate shifts here.
        const bool inRange = ColourInRange(range, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        return inRange == matching;
    };
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            const int x0 = x;
            // A run ends at the first unwanted pixel, which the outer ++x then skips: wanted flags
            // 1,1,0,1 give {0,y,2,y+1} and {3,y,4,y+1}.
            while (x < width && wanted(row[x]))
                ++x;
            if (x > x0)
                runs.push_back(RECT{x0, y, x, y + 1});
        }
    }
    return runs;
}

int RoundBitmapBitCount(int bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    if (bits <= 16)
        return 16;
    if (bits <= 24)
        return 24;
    return 32;
}

uint32_t BitmapRowBytes(int bits, int width)
{
    // Rounds the row up to whole 32-bit units before converting to bytes: 24 bits × 5 pixels =
    // 120, plus 31 is 151, masked to 128, giving 16 bytes. A negative width counts as 0.
    const uint64_t rowBits = static_cast<uint64_t>(bits) * static_cast<uint64_t>(std::max(width, 0)) + 31;
    return static_cast<uint32_t>((rowBits & ~uint64_t{31}) / 8);
}

BITMAPINFO MakeBitmapInfo(int width, int height, int planes, int bitsPerPixel)
{
    BITMAPINFO info;
    // The rounded count only sizes the colour table and the image, while biBitCount keeps the
    // requested bits; the product is cut to 16 bits before rounding.
    const int bits = RoundBitmapBitCount(static_cast<uint16_t>(planes * bitsPerPixel));
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = static_cast<uint16_t>(planes);
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bitsPerPixel);
    if (bits < 24) {
        info.bmiHeader.biClrUsed = 1u << bits;
        info.bmiColors.assign(info.bmiHeader.biClrUsed, 0);
    }
    info.bmiHeader.biSizeImage =
        BitmapRowBytes(bits, width) * static_cast<uint32_t>(height < 0 ? -height : height);
    return info;
}

namespace {

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::string BuildBitmapFile(const BITMAPINFO& info, const std::string& pixels)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    // The offset is 14 file-header bytes, the info header and four bytes per colour, so 8 bits
    // with 256 colours start the pixels at 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + h.biSize + h.biClrUsed * 4;
    std::string out;
    out.reserve(offset + pixels.size());
    // 0x4D42 written low byte first gives "BM". The size field uses the header's image size, not
    // the length of pixels.
    Put16(out, 0x4D42);
    Put32(out, offset + h.biSizeImage);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, h.biSize);
    Put32(out, static_cast<uint32_t>(h.biWidth));
    Put32(out, static_cast<uint32_t>(h.biHeight));
    Put16(out, h.biPlanes);
    Put16(out, h.biBitCount);
    Put32(out, h.biCompression);
    Put32(out, h.biSizeImage);
    Put32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
    Put32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
    Put32(out, h.biClrUsed);
    Put32(out, h.biClrImportant);
    for (uint32_t i = 0; i < h.biClrUsed; ++i)
        Put32(out, i < info.bmiColors.size() ? info.bmiColors[i] : 0);
    out += pixels;
    return out;
}
