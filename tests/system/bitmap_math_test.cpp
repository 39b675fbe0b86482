/*
 * Tests plain-number helpers for bitmaps: aspect-keeping fits, scaling a pair to a limit, range
 * checks, per-channel colour ranges, runs of pixels per row, and BITMAPINFO and BMP file headers.
 */
#include "system/bitmap_math.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapMath, FitSizeKeepingAspect)
{
    SIZE box{100, 100};
    // 200×100 into 100×100 gives scale 0.5 and shrinks the box in place to 100×50; a zero-width
    // source returns 0 and leaves the box as it was.
    EXPECT_DOUBLE_EQ(FitSizeKeepingAspect(SIZE{200, 100}, box), 0.5);
    EXPECT_EQ(box.cx, 100);
    EXPECT_EQ(box.cy, 50);
    SIZE kept{30, 40};
    EXPECT_DOUBLE_EQ(FitSizeKeepingAspect(SIZE{0, 10}, kept), 0.0);
    EXPECT_EQ(kept.cx, 30);
    EXPECT_EQ(kept.cy, 40);
}

TEST(BitmapMath, ScaleToLimit)
{
    short value = 200, second = 150;
    // Both values shrink by the same ratio, 100/200, so 150 becomes 75; a value at the limit, or a
    // limit of 0, changes nothing.
    ScaleToLimit(100, value, second);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(second, 75);
    value = 100, second = 150;
    ScaleToLimit(100, value, second);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(second, 150);
    value = 50;
    ScaleToLimit(0, value, second);
    EXPECT_EQ(value, 50);
}

TEST(BitmapMath, ByteValueAndMultiples)
{
    EXPECT_TRUE(IsByteValue(0));
    EXPECT_TRUE(IsByteValue(255));
    EXPECT_FALSE(IsByteValue(256));
    EXPECT_FALSE(IsByteValue(-1));
    EXPECT_TRUE(IsExactMultiple(6, 3));
    EXPECT_FALSE(IsExactMultiple(3, 6));
    EXPECT_FALSE(IsExactMultiple(0, 3));
    EXPECT_FALSE(IsExactMultiple(6, 0));
    // INT32_MIN / -1 overflows int, so it is refused like a zero divisor.
    EXPECT_FALSE(IsExactMultiple(INT32_MIN, -1));
}

TEST(BitmapMath, ColourRanges)
{
    const struct
    {
        COLORREF colour;
        int low, high;
    } cases[] = {{RGB(0, 0, 0), 0, 16},
                 {RGB(255, 255, 255), 239, 255},
                 {RGB(200, 200, 200), 183, 217},
                 {RGB(10, 10, 10), 0, 27},
                 {RGB(250, 250, 250), 233, 255}};
    for (const auto& c : cases) {
        const ColourRange range = GetColourRange(c.colour);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(range.low[i], c.low);
            EXPECT_EQ(range.high[i], c.high);
        }
        // Both bounds are inclusive; one past the high bound fails, which can only be tried when
        // high is below 255.
        EXPECT_TRUE(ColourInRange(range, c.low, c.high, c.low));
        if (c.high < 255) {
            EXPECT_FALSE(ColourInRange(range, c.low, c.high + 1, c.low));
        }
    }
}

TEST(BitmapMath, PixelRunsPerRow)
{
    // Blue-low pixels: 0x00RRGGBB. Key colour white; row 0: W X X W X, row 1: all white.
    const uint32_t W = 0xFFFFFF, X = 0x102030;
    // Rows lie 6 entries apart though 5 pixels wide; the sixth entry of each row falls in no run.
    const uint32_t pixels[] = {W, X, X, W, X, 0, W, W, W, W, W, 0};
    // Runs are half-open, [left, right), and one row high: row 0's non-white runs are 1–3 and 4–5.
    // With true, the white runs come back instead, the last being all of row 1.
    const std::vector<RECT> others = CollectPixelRuns(pixels, 5, 2, 6, RGB(255, 255, 255), false);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].left, 1);
    EXPECT_EQ(others[0].right, 3);
    EXPECT_EQ(others[1].left, 4);
    EXPECT_EQ(others[1].right, 5);
    EXPECT_EQ(others[1].bottom, 1);
    const std::vector<RECT> matching = CollectPixelRuns(pixels, 5, 2, 6, RGB(255, 255, 255), true);
    ASSERT_EQ(matching.size(), 3u);
    EXPECT_EQ(matching[2].left, 0);
    EXPECT_EQ(matching[2].right, 5);
    EXPECT_EQ(matching[2].top, 1);
    EXPECT_TRUE(CollectPixelRuns(nullptr, 5, 2, 6, 0, true).empty());
    // A null buffer or a width above the stride gives no runs.
    EXPECT_TRUE(CollectPixelRuns(pixels, 7, 2, 6, 0, true).empty());
}

TEST(BitmapMath, BitmapInfo)
{
    const BITMAPINFO rgb = MakeBitmapInfo(3, 2, 1, 24);
    // Rows pad to 4 bytes: 3 pixels × 3 bytes = 9, padded to 12, × 2 rows = 24. At 1 bit, 3 bits
    // pad to 4 bytes, giving 8 with a 2-entry colour table.
    EXPECT_EQ(rgb.bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(rgb.bmiHeader.biClrUsed, 0u);
    EXPECT_TRUE(rgb.bmiColors.empty());
    const BITMAPINFO mono = MakeBitmapInfo(3, 2, 1, 1);
    EXPECT_EQ(mono.bmiHeader.biClrUsed, 2u);
    EXPECT_EQ(mono.bmiHeader.biSizeImage, 8u);
    const struct
    {
        int bits, rounded;
    } rounding[] = {{0, 1},  {1, 1},   {2, 4},   {4, 4},   {5, 8},  {8, 8},
                    {9, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}};
    for (const auto& r : rounding)
        EXPECT_EQ(RoundBitmapBitCount(r.bits), r.rounded) << r.bits;
}

// Reads a little-endian 32-bit value; the top byte is widened to uint32_t before the shift so it
// never lands in int's sign bit.
uint32_t Read32(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST(BitmapMath, BitmapFileHeader)
{
    const BITMAPINFO info = MakeBitmapInfo(10, 10, 1, 32);
    const std::string file = BuildBitmapFile(info, std::string(info.bmiHeader.biSizeImage, '\x7f'));
    // A 14-byte file header plus a 40-byte info header plus 400 pixel bytes gives 454, with pixels
    // at offset 54.
    ASSERT_EQ(file.size(), 454u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Read32(file, 2), 454u);
    EXPECT_EQ(Read32(file, 6), 0u);
    EXPECT_EQ(Read32(file, 10), 54u);
    EXPECT_EQ(Read32(file, 14), 40u);
    EXPECT_EQ(Read32(file, 18), 10u);
    EXPECT_EQ(Read32(file, 22), 10u);
    EXPECT_EQ(Read32(file, 26), 1u | 32u << 16);
    EXPECT_EQ(Read32(file, 34), 400u);

    const BITMAPINFO indexed = MakeBitmapInfo(4, 1, 1, 8);
    const std::string withTable = BuildBitmapFile(indexed, std::string(4, '\0'));
    // An 8-bit image carries a 256-entry, 4-byte colour table before its pixels, so they start at
    // 1078.
    EXPECT_EQ(Read32(withTable, 10), 14u + 40u + 256u * 4u);
    EXPECT_EQ(Read32(withTable, 2), 14u + 40u + 1024u + 4u);
}

} // namespace
