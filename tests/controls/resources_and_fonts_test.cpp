/*
 * Checks the program's picture and font lookups. Icons, bitmaps and cursors are fetched by number
 * through the resource loaders. The list of resource images is compared with the SVG files on
 * disk, and font requests are turned into Qt fonts once the program's own fonts are loaded. Icons
 * must come back at the size asked for, each number must map to one picture per kind, and asking
 * twice for the same icon must give the same cached icon. Font sizes follow a sign rule: a
 * negative height sets the character size, a positive one the whole cell.
 */
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "resources/resource_table.h"
#include "system/gui/bitmaps.h"

#include <QDir>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <set>

TEST(ResourceImages, EveryNumberTheWindowsNameHasAPicture)
{
    std::vector<uint32_t> icons = {129, 132, 133, 136, 158, 159, 160, 161, 163, 165, 166, 171, 172, 197, 201, 202, 203,
                                   204, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 223, 224,
                                   225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241,
                                   242, 244, 245, 246, 247, 279, 291, 292, 293, 294, 295, 296, 299, 300, 301, 302, 303,
                                   304, 307, 308, 309, 310, 311, 312, 313, 314, 205, 206, 207};
    // These ranges add the runs of consecutive numbers that the literal list leaves out; the list
    // and the ranges together make up every icon number checked below.
    for (uint32_t id = 137; id <= 157; ++id) icons.push_back(id);
    for (uint32_t id = 174; id <= 196; ++id) icons.push_back(id);
    for (uint32_t id = 249; id <= 276; ++id) icons.push_back(id);
    for (uint32_t id : icons) {
        SCOPED_TRACE(id);
        const QIcon icon = LoadIconResource(id, 13, 13);
        // ASSERT ends the test at the first missing icon, and SCOPED_TRACE names its number.
        ASSERT_FALSE(icon.isNull());
        unsigned short width = 0, height = 0;
        EXPECT_TRUE(GetIconSize(icon, width, height));
        EXPECT_EQ(width, 13);
        EXPECT_EQ(height, 13);
    }
    // These numbers must load as opaque 40 by 40 bitmaps.
    for (uint32_t id : {288u, 289u, 290u, 316u, 317u, 318u}) {
        const QImage bitmap = LoadBitmapResource(id);
        EXPECT_EQ(bitmap.size(), QSize(40, 40)) << id;
        EXPECT_FALSE(bitmap.hasAlphaChannel());
    }
    EXPECT_EQ(LoadBitmapResource(321).size(), QSize(500, 270));
    for (uint32_t id : {315u, 30980u})
        EXPECT_TRUE(LoadCursorResource(id).has_value()) << id;

    // An icon asked for again is the one drawn before, whose pixmaps Qt's cache already holds: a
    // list header asks on every paint, and a new icon each time would add pixmaps without end.
    EXPECT_EQ(LoadIconResource(129, 13, 13).cacheKey(), LoadIconResource(129, 13, 13).cacheKey());
    // The requested size is part of the cache key, so the same number at 16 by 16 is a different
    // icon.
    EXPECT_NE(LoadIconResource(129, 13, 13).cacheKey(), LoadIconResource(129, 16, 16).cacheKey());

    // Each lookup is tied to one kind: an unknown number gives a null icon, and 129, listed above
    // as an icon, gives neither a bitmap nor a cursor.
    EXPECT_TRUE(LoadIconResource(9999, 16, 16).isNull());
    EXPECT_TRUE(LoadBitmapResource(129).isNull()) << "129 is an icon, not a bitmap";
    EXPECT_FALSE(LoadCursorResource(129).has_value());
}

TEST(ResourceImages, TheTableAndThePictureFolderAgree)
{
    std::set<QString> listed;
    std::set<std::pair<uint32_t, int>> keys;
    // No two entries may share a file name or a pair of number and kind, so one number may appear
    // once for each kind.
    for (const ResourceImage& image : ResourceImages()) {
        EXPECT_TRUE(listed.insert(QString::fromLatin1(image.file)).second) << image.file;
        EXPECT_TRUE(keys.insert({image.id, static_cast<int>(image.kind)}).second) << image.id;
    }
    // Only SVG files are counted. Equal counts, plus every file being in the table, mean the table
    // and the folder name exactly the same files.
    const QDir folder(QStringLiteral(PRVX_TEST_DATA_DIR "/../../resources/images"));
    const QStringList files = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    EXPECT_EQ(static_cast<size_t>(files.size()), listed.size());
    for (const QString& file : files)
        EXPECT_TRUE(listed.count(file)) << file.toStdString();
}

TEST(ProgramFonts, TahomaAndCourierNewResolveToTheirMetricTwins)
{
    // The program's fonts are loaded first, so the families asked for below resolve to the fonts
    // it loads.
    LoadProgramFonts();
    EXPECT_EQ(QFontInfo(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma"))).family(),
              QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(MakeProgramFont(15, 400, false, false, false, QStringLiteral("Courier New"))).family(),
              QStringLiteral("Liberation Mono"));

    // A positive size is the whole cell, so the line height must fit within 13 pixels. The -13
    // font shows that a negative size becomes the pixel size of the characters directly.
    const QFont cell = MakeProgramFont(13, 400, false, false, false, QStringLiteral("Tahoma"));
    EXPECT_LE(QFontMetrics(cell).height(), 13) << "a positive height is the whole cell";
    EXPECT_GE(QFontMetrics(cell).height(), 11);
    const QFont characters = MakeProgramFont(-13, 700, true, true, false, QStringLiteral("Tahoma"));
    EXPECT_EQ(characters.pixelSize(), 13);
    EXPECT_TRUE(characters.bold());
    EXPECT_TRUE(characters.italic());
    EXPECT_TRUE(characters.underline());
}
