/*
 * Checks the conversions between zoom percentages, seven text-size levels, font sizes, HTML colour
 * strings and points versus pixels. It then reads the system dots per inch from a registry kept
 * under a scratch folder. Only the last test touches shared state: the PRVX_PLATFORM_ROOT
 * environment variable, which it saves and puts back.
 */
#include "system/text_size.h"

#include "platform/registry.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Seven font sizes, one for each level 0..6, in rising order. The tests index it by level
// directly, so it must keep seven entries.
const std::vector<int> kAppSizes = {7, 9, 12, 13, 18, 24, 35};

// Zoom 50 still gives level 0 and 51 gives 1; anything above 150 stops at 6. With fromOne set,
// levels count from one: -5 gives 1 and 100 gives 4.
TEST(TextSize, ZoomToLevel)
{
    const struct
    {
        int zoom;
        bool fromOne;
        int level;
    } cases[] = {{0, false, 0},   {50, false, 0},   {51, false, 1},  {70, false, 1},
                 {90, false, 2},  {110, false, 3},  {130, false, 4}, {150, false, 5},
                 {151, false, 6}, {1000, false, 6}, {100, true, 4},  {-5, true, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ZoomToTextSizeLevel(c.zoom, c.fromOne), c.level) << c.zoom;
}

TEST(TextSize, LevelToZoom)
{
    const int expected[] = {40, 60, 80, 100, 120, 140, 160};
    for (short level = 0; level < 7; ++level)
        EXPECT_EQ(TextSizeLevelToZoom(level), expected[level]);
    // Levels outside 0..6 give 100, the zoom of level 3.
    EXPECT_EQ(TextSizeLevelToZoom(9), 100);
    EXPECT_EQ(TextSizeLevelToZoom(-1), 100);
}

TEST(TextSize, FontSizeForLevel)
{
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(GetFontSizeForLevel(level, kAppSizes), kAppSizes[static_cast<size_t>(level)]);
    // An out-of-range level gives 13. So does a table without seven entries, even when the level
    // would index it, as {1, 2, 3} with level 2 shows. The Or17 variant falls back to 17 instead
    // but still reads valid levels from the table.
    EXPECT_EQ(GetFontSizeForLevel(7, kAppSizes), 13);
    EXPECT_EQ(GetFontSizeForLevel(-1, kAppSizes), 13);
    EXPECT_EQ(GetFontSizeForLevel(2, {1, 2, 3}), 13);
    EXPECT_EQ(GetFontSizeForLevelOr17(7, kAppSizes), 17);
    EXPECT_EQ(GetFontSizeForLevelOr17(6, kAppSizes), 35);
}

// Each size maps to the first level whose table size is at least as large: 8 gives level 1 (size
// 9), 14 gives level 4 (size 18), and anything above 35 stays at 6. The third argument adds one to
// every level.
TEST(TextSize, FontSizeToLevel)
{
    const struct
    {
        int size;
        int level;
    } cases[] = {{1, 0}, {7, 0}, {8, 1}, {9, 1}, {10, 2}, {13, 3}, {14, 4}, {24, 5}, {35, 6}, {36, 6}, {72, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(FontSizeToTextSizeLevel(c.size, kAppSizes, false), c.level) << c.size;
        EXPECT_EQ(FontSizeToTextSizeLevel(c.size, kAppSizes, true), c.level + 1) << c.size;
    }
    // A table that does not hold seven sizes gives level 3 whatever the size.
    EXPECT_EQ(FontSizeToTextSizeLevel(7, {7, 9}, false), 3);
}

TEST(TextSize, HtmlColours)
{
    // Colours are written as uppercase hex in red, green, blue order, and the flag adds a leading
    // '#'. Reading accepts lowercase and repeated '#', and gives 0 for empty or non-hex text.
    EXPECT_EQ(ColorToHtml(RGB(255, 0, 0), false), u"FF0000");
    EXPECT_EQ(ColorToHtml(RGB(255, 0, 0), true), u"#FF0000");
    EXPECT_EQ(ColorToHtml(RGB(0, 0, 128), false), u"000080");
    EXPECT_EQ(ColorToHtml(RGB(0x12, 0xAB, 0x0C), true), u"#12AB0C");
    EXPECT_EQ(HtmlToColor(u"#00FF00"), RGB(0, 255, 0));
    EXPECT_EQ(HtmlToColor(u"##ff0000"), RGB(255, 0, 0));
    EXPECT_EQ(HtmlToColor(u"000080"), RGB(0, 0, 128));
    EXPECT_EQ(HtmlToColor(u""), 0u);
    EXPECT_EQ(HtmlToColor(u"red"), 0u);
    for (COLORREF colour : {RGB(1, 2, 3), RGB(250, 128, 7), RGB(0, 0, 0), RGB(255, 255, 255)})
        EXPECT_EQ(HtmlToColor(ColorToHtml(colour, true)), colour);
}

TEST(TextSize, PointsAndPixels)
{
    // Results are truncated: 13 px at 96 dpi is 9.75 pt and gives 9, and 10 pt at 120 dpi is 16.67
    // px and gives 16. A zero dpi gives 0.
    EXPECT_EQ(PixelsToPoints(96, 96), 72);
    EXPECT_EQ(PixelsToPoints(13, 96), 9);
    EXPECT_EQ(PointsToPixels(9, 96), 12);
    EXPECT_EQ(PointsToPixels(10, 120), 16);
    EXPECT_EQ(PixelsToPoints(10, 0), 0);
}

TEST(TextSize, SystemLogPixelsFromRegistry)
{
    // Pointing PRVX_PLATFORM_ROOT at the scratch folder makes registry reads and writes land
    // there. Without the Fonts key the result is the default 96.
    ScratchFolder root;
    const char* old = std::getenv("PRVX_PLATFORM_ROOT");
    const std::string saved = old != nullptr ? old : "";
    setenv("PRVX_PLATFORM_ROOT", root.Path().c_str(), 1);
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    const char16_t* key = u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts";
    EXPECT_EQ(GetSystemLogPixels(), 96);
    HKEY handle{};
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &handle), ERROR_SUCCESS);
    const uint32_t dpi = 120;
    uint8_t data[4];
    // REG_DWORD data is the four bytes of the value in host order.
    std::memcpy(data, &dpi, 4);
    RegSetValueExW(handle, u"LogPixels", REG_DWORD, data, 4);
    RegCloseKey(handle);
    EXPECT_EQ(GetSystemLogPixels(), 120);
    if (old != nullptr)
        setenv("PRVX_PLATFORM_ROOT", saved.c_str(), 1);
    else
        unsetenv("PRVX_PLATFORM_ROOT");
}

} // namespace
