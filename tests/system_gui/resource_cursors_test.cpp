#include "system/gui/resource_cursors.h"

#include "platform/resource_module.h"
#include "support/scratch_folder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

std::string PngBytes(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

} // namespace

TEST(ResourceCursors, CursorsFromResources)
{
    EXPECT_FALSE(LoadAnimatedCursor(77).has_value());
    EXPECT_FALSE(LoadAnimatedCursorViaFile(77).has_value());
    GetCurrentResourceModule().Add(u"ANICURSORS", 78, PngBytes(32));
    GetCurrentResourceModule().Add(u"ANICURSORS", 79, "RIFF....ACONnot a picture");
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
    EXPECT_TRUE(ExtractIconFromFile(folder.Text("icon.png"), 0, 16, icon));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().value(0), QSize(16, 16));
    QIcon untouched;
    EXPECT_FALSE(ExtractIconFromFile(folder.Text("icon.png"), 3, 16, untouched));
    EXPECT_FALSE(ExtractIconFromFile(folder.Text("missing.ico"), 0, 16, untouched));
    EXPECT_FALSE(ExtractIconFromFile(u"", 0, 16, untouched));
    EXPECT_TRUE(untouched.isNull());
}
