/*
 * Tests the size text and unit conversions. FormatFileSize moves to KB only above 1024 bytes, to
 * MB above 1024000 and to GB above 1024000000, adding the exact byte count in brackets unless its
 * flag is set. FormatByteCount uses powers of 1024 and drops trailing zeros. The conversions round
 * up, and FormatSizeRounded also replaces its argument by the rounded count.
 */
#include "system/size_text.h"

#include <gtest/gtest.h>

TEST(FormatFileSize, KilobytesOf1024AndMegabytesOf1024000)
{
    struct Case {
        double size;
        bool without;
        const char16_t* text;
    };
    const Case cases[] = {
        { 0, false, u"Zero bytes" },
        { 5, false, u"5 bytes" },
        { 1024, false, u"1024 bytes" },
        { 1025, false, u"1 KB [1025 bytes]" },
        { 1536, false, u"1.5 KB [1536 bytes]" },
        { 1024000, false, u"1000 KB [1024000 bytes]" },
        { 1024001, false, u"1 MB [1024001 bytes]" },
        { 1048576, false, u"1 MB [1048576 bytes]" },
        { 1536000, true, u"1.5 MB" },
        { 1024000001, false, u"1 GB [1024000001 bytes]" },
        { 5120000000.0, true, u"5 GB" },
        { 1536, true, u"1.5 KB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileSize(c.size, c.without), c.text) << c.size;
}

TEST(FormatByteCount, BinaryUnitsWithTrailingZerosRemoved)
{
    struct Case {
        uint32_t count;
        int16_t precision;
        const char16_t* text;
    };
    // Counts below 1024 end in "Bytes" with a capital B; whole values drop the point and zeros,
    // e.g. 2048 gives "2 KB".
    const Case cases[] = {
        { 100, 2, u"100 Bytes" },
        { 512, 2, u"512 Bytes" },
        { 1023, 2, u"1023 Bytes" },
        { 1536, 2, u"1.5 KB" },
        { 2048, 2, u"2 KB" },
        { 10240, 2, u"10 KB" },
        { 1572864, 2, u"1.5 MB" },
        { 1048576 + 1049, 4, u"1.001 MB" },
        { 1048576 + 1049, 7, u"1 MB" },
        { 1073741824, 6, u"1 GB" },
        { 3221225472u, 2, u"3 GB" },
        { 1073741824u + 1073741u, 6, u"1.001 GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteCount(c.count, c.precision), c.text) << c.count;
}

TEST(SizeUnits, RoundUpAndBack)
{
    struct Case {
        int32_t bytes;
        int32_t kilobytes;
    };
    // Rounding up puts 1025 at 2 KB, and the largest int32_t gives 2097152 KB without overflow.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 1024, 1 }, { 1025, 2 }, { 2147483647, 2097152 } };
    for (const Case& c : cases)
        EXPECT_EQ(BytesToKilobytes(c.bytes), c.kilobytes) << c.bytes;
    EXPECT_EQ(BytesToMegabytes(1048577), 2);
    EXPECT_EQ(BytesToGigabytes(1), 1);
    EXPECT_EQ(KilobytesToMegabytes(1025), 2);
    // The result is the smallest byte count that rounds up to the given kilobytes: 2 KB gives 1 *
    // 1024 + 1 = 1025, and one byte less gives one KB fewer.
    EXPECT_EQ(KilobytesToBytes(2), 1025);
    EXPECT_EQ(BytesToKilobytes(KilobytesToBytes(7)), 7);
    EXPECT_EQ(BytesToKilobytes(KilobytesToBytes(7) - 1), 6);
    EXPECT_DOUBLE_EQ(BytesToMegabytesReal(1572864.0), 1.5);
    EXPECT_DOUBLE_EQ(MegabytesToBytesReal(3), 3145728.0);

    int32_t count = 1000;
    EXPECT_EQ(FormatSizeRounded(count), u"1000 bytes");
    count = 1025;
    // The argument is passed by reference and set to the shown count, so 1025 bytes leaves count
    // at 2.
    EXPECT_EQ(FormatSizeRounded(count), u"2 KB");
    EXPECT_EQ(count, 2);
    count = 1048577;
    EXPECT_EQ(FormatSizeRounded(count), u"2 MB");
    EXPECT_EQ(count, 2);
}
