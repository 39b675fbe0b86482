/*
 * Tests for loading icons from program files and image files, and cursors from ANICURSORS
 * resources, including animated cursors that load as their first frame. Helpers build every input
 * in memory: PNG pictures, icon group records, RIFF chunks, a single-picture cursor file and an
 * animated cursor. Each damaged variant changes one thing. Resource cases register bytes with the
 * current resource module under fresh ids and check LoadAnimatedCursor and
 * LoadAnimatedCursorViaFile for the same outcome.
 */
#include "system/gui/resource_cursors.h"

#include "platform/resource_module.h"
#include "support/pefixture.h"
#include "support/scratch_folder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes a square PNG filled with one colour, so a test can tell which picture was chosen by
// sampling its centre pixel.
std::string PngBytes(int size, Qt::GlobalColor colour = Qt::blue)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

// An icon group resource: its pictures' sizes, 32 bits each, with their icon resource ids.
std::string IconGroup(const std::vector<std::pair<int, std::uint16_t>>& pictures,
                      const std::vector<std::string>& bytes)
{
    // A six-byte header whose fifth byte is the picture count, followed by one 14-byte entry per
    // picture: width and height, six fixed bytes, the picture's byte length as 32-bit
    // little-endian, then its 16-bit little-endian resource id.
    std::string group("\0\0\1\0", 4);
    group += static_cast<char>(pictures.size());
    group += '\0';
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto [size, id] = pictures[i];
        const std::uint32_t length = static_cast<std::uint32_t>(bytes[i].size());
        group += {static_cast<char>(size), static_cast<char>(size), 0, 0, 1, 0, 32, 0};
        for (int shift = 0; shift < 32; shift += 8)
            group += static_cast<char>((length >> shift) & 0xFF);
        group += {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
    }
    return group;
}

QRgb IconColour(const QIcon& icon, int size)
{
    // Samples the centre pixel of the icon rendered at the given size.
    return icon.pixmap(size, size).toImage().pixel(size / 2, size / 2);
}

} // namespace

// A program's icons are its icon groups: the one at the index, its picture closest to the size.
TEST(ResourceCursors, IconsFromPrograms)
{
    ScratchFolder folder;
    const std::string red16 = PngBytes(16, Qt::red), blue32 = PngBytes(32, Qt::blue), green16 = PngBytes(16, Qt::green);
    // Pictures 1, 2 and 7 are stored under their ids, and groups 100 and 101 point to them by id.
    // Index 0 is group 100 (red 16 and blue 32) and index 1 is group 101 (green 16).
    const std::string image = BuildPeImageWithResources(
        {{3, 1, red16}, {3, 2, blue32}, {3, 7, green16},
         {14, 100, IconGroup({{16, 1}, {32, 2}}, {red16, blue32})}, {14, 101, IconGroup({{16, 7}}, {green16})}},
        false);
    folder.Write("tool.exe", image);
    struct Case {
        int index;
        int size;
        QRgb colour; // 0: no icon
    } cases[] = {
        {0, 32, qRgb(0, 0, 255)}, {0, 20, qRgb(0, 0, 255)}, {0, 64, qRgb(0, 0, 255)},
        {0, 16, qRgb(255, 0, 0)}, {0, 8, qRgb(255, 0, 0)},  {1, 32, qRgb(0, 255, 0)}, {2, 16, 0},
    };
    for (const Case& test : cases) {
        QIcon icon;
        EXPECT_EQ(ExtractIconFromFile(folder.Text("tool.exe"), test.index, test.size, icon), test.colour != 0)
            << test.index << " " << test.size;
        if (test.colour != 0) {
            // The icon is returned at the requested size, not at the stored picture's size.
            EXPECT_EQ(icon.availableSizes().value(0), QSize(test.size, test.size));
            EXPECT_EQ(IconColour(icon, test.size) & 0xFFFFFF, test.colour & 0xFFFFFF) << test.index << " " << test.size;
        }
    }
    // A damaged program (cut inside its resources: the last group, or before it) gives no icon.
    for (std::size_t cut : {image.size() - 10, image.size() / 2, std::size_t{0x250}}) {
        folder.Write("cut.exe", image.substr(0, cut));
        QIcon icon;
        // The file is cut at three points, the last one being a fixed offset, and each cut must
        // make the load fail rather than return a partial icon.
        EXPECT_FALSE(ExtractIconFromFile(folder.Text("cut.exe"), 1, 16, icon)) << cut;
    }
}

namespace {

std::string Little32(std::uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// A RIFF-style chunk: a four-character id, the data length as 32-bit little-endian, the data, and
// a pad byte after odd-length data unless padded is false.
std::string Chunk(const std::string& id, const std::string& data, bool padded = true)
{
    std::string chunk = id + Little32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0 && padded)
        chunk += '\0';
    return chunk;
}

std::string Riff(const std::string& form)
{
    return "RIFF" + Little32(static_cast<std::uint32_t>(form.size())) + form;
}

// A cursor file of one 16 × 16 picture, 32 bits a pixel, with its hot spot.
std::string CursorFile(int hotX, int hotY)
{
    constexpr int kSize = 16;
    // The bitmap header is 40 bytes (three 4-byte fields, 4 bytes of planes and bit count, 24 zero
    // bytes). The height is written as 32 because the icon bitmap format counts the mask rows as
    // well.
    std::string bitmap = Little32(40) + Little32(kSize) + Little32(2 * kSize) + std::string("\1\0\x20\0", 4) +
                         std::string(24, '\0');
    for (int i = 0; i < kSize * kSize; ++i)
        bitmap += std::string("\xFF\0\0\xFF", 4); // opaque blue
    // 16 mask rows of 4 bytes each, all zero.
    bitmap += std::string(kSize * 4, '\0');          // the mask: nothing left out
    std::string file("\0\0\2\0\1\0", 6);
    file += {static_cast<char>(kSize), static_cast<char>(kSize), 0, 0, static_cast<char>(hotX), 0,
             static_cast<char>(hotY), 0};
    // The picture starts at offset 22, which is the 6-byte file header plus the 16-byte entry.
    file += Little32(static_cast<std::uint32_t>(bitmap.size())) + Little32(22);
    return file + bitmap;
}

// An animated cursor: a header, an information list before the frames, the frames.
std::string AnimatedCursor(const std::vector<std::string>& frames)
{
    // A 36-byte header (4+4+4+16+4+4) with the frame count written twice.
    std::string header = Little32(36) + Little32(static_cast<std::uint32_t>(frames.size())) +
                         Little32(static_cast<std::uint32_t>(frames.size())) + std::string(16, '\0') +
                         Little32(10) + Little32(1);
    std::string frameList = "fram";
    for (const std::string& frame : frames)
        frameList += Chunk("icon", frame);
    const std::string form = "ACON" + Chunk("anih", header) + Chunk("LIST", "INFO" + Chunk("INAM", "odd")) +
                             Chunk("LIST", frameList);
    return "RIFF" + Little32(static_cast<std::uint32_t>(form.size())) + form;
}

} // namespace

TEST(ResourceCursors, AnAnimatedCursorLoadsAsItsFirstFrame)
{
    // The expected hot spot (3, 5) comes from the first frame; the second frame's (0, 0) must not
    // be used.
    const std::string animated = AnimatedCursor({CursorFile(3, 5), CursorFile(0, 0)});
    struct Case {
        std::uint16_t id;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {90, animated, true},
        {91, AnimatedCursor({}), false},                            // no frame
        {92, animated.substr(0, animated.size() - 700), false},     // the frames cut off
        {93, "RIFF" + Little32(0) + "ACON", false},                 // nothing in it
        {94, "RIFF" + Little32(0x7FFFFFFF) + "ACONLIST", false},    // sizes past the end
        {95, "RIFF....ACONnot a picture", false},
        // An odd-sized last chunk without its pad byte: a header, a title, a chunk in the frames.
        {96, Riff("ACON" + Chunk("anih", std::string(37, '\1'), false)), false},
        {97, Riff("ACON" + Chunk("INAM", "abc", false)), false},
        {98, Riff("ACON" + Chunk("LIST", "fram" + Chunk("junk", "abc", false))), false},
    };
    for (const Case& c : cases) {
        // Each case uses its own id so bytes from earlier cases cannot be found.
        GetCurrentResourceModule().Add(u"ANICURSORS", c.id, c.bytes);
        // Both loaders must agree on every case, including the properties of the loaded cursor.
        for (const std::optional<QCursor>& cursor : {LoadAnimatedCursor(c.id), LoadAnimatedCursorViaFile(c.id)}) {
            ASSERT_EQ(cursor.has_value(), c.loads) << c.id;
            if (!cursor)
                continue;
            EXPECT_EQ(cursor->pixmap().width(), 16);
            EXPECT_EQ(cursor->pixmap().toImage().pixelColor(8, 8), QColor(Qt::blue));
            EXPECT_EQ(cursor->hotSpot(), QPoint(3, 5));
        }
    }
}

TEST(ResourceCursors, CursorsFromResources)
{
    // An id never registered gives no cursor from either loader.
    EXPECT_FALSE(LoadAnimatedCursor(77).has_value());
    EXPECT_FALSE(LoadAnimatedCursorViaFile(77).has_value());
    // A plain PNG under ANICURSORS also loads as a cursor, while bytes that are no picture do not.
    GetCurrentResourceModule().Add(u"ANICURSORS", 78, PngBytes(32));
    GetCurrentResourceModule().Add(u"ANICURSORS", 79, "not a picture");
    auto cursor = LoadAnimatedCursor(78);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->pixmap().width(), 32);
    EXPECT_TRUE(LoadAnimatedCursorViaFile(78).has_value());
    EXPECT_FALSE(LoadAnimatedCursor(79).has_value());
    EXPECT_FALSE(LoadAnimatedCursorViaFile(79).has_value());
}

TEST(ResourceCursors, IconsFromFiles)
{
    ScratchFolder folder;
    folder.Write("icon.png", PngBytes(48));
    QIcon icon;
    // A plain image file counts as one icon at index 0, scaled to the requested 16.
    EXPECT_TRUE(ExtractIconFromFile(folder.Text("icon.png"), 0, 16, icon));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().value(0), QSize(16, 16));
    QIcon untouched;
    // Index 3, a missing file and an empty path each fail, and the icon passed in stays null
    // across all three failures.
    EXPECT_FALSE(ExtractIconFromFile(folder.Text("icon.png"), 3, 16, untouched));
    EXPECT_FALSE(ExtractIconFromFile(folder.Text("missing.ico"), 0, 16, untouched));
    EXPECT_FALSE(ExtractIconFromFile(u"", 0, 16, untouched));
    EXPECT_TRUE(untouched.isNull());
}
