/*
 * Checks the image file helpers. They write BMP files at 32, 24 and 1 bits with their header
 * fields, load PNG and JPEG by content, load through LoadImageWithWic into premultiplied ARGB, and
 * put a 24-bit bitmap on the clipboard. They also read a device's dots per inch and capture a
 * shown window. Each file test works in its own ScratchFolder.
 */
#include "system/gui/image_files.h"

#include "support/scratch_folder.h"
#include "system/gui/screen_units.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32_t before the 24-bit shift,
// so a byte of 128 or more does not shift into an int's sign bit.
uint32_t Read32(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST(ImageFiles, BitmapFileOf32BitBitmap)
{
    ScratchFolder scratch;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    image.setPixelColor(0, 0, QColor(200, 100, 50)); // top left: the last row in the file
    ASSERT_TRUE(SaveBitmapToFile(scratch.Text("a.bmp"), image));
    const std::string file = scratch.Read("a.bmp");
    // 10x10 pixels at 4 bytes each is 400 bytes, plus a 14-byte file header and a 40-byte info
    // header: 454 in all, with pixels from offset 54.
    ASSERT_EQ(file.size(), 454u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Read32(file, 2), 454u);
    EXPECT_EQ(Read32(file, 10), 54u);
    EXPECT_EQ(Read32(file, 14), 40u);
    // Bits per pixel is the 16-bit field at offset 28.
    EXPECT_EQ(Read32(file, 28) & 0xFFFF, 32u);
    EXPECT_EQ(Read32(file, 34), 400u);
    EXPECT_EQ(static_cast<uint8_t>(file[54]), 3); // first row written: the bottom one
    // Rows are stored bottom up at 40 bytes each, so the top row starts at 54 + 9 * 40 = 414. Each
    // pixel is stored blue, green, red.
    const size_t topLeft = 54 + 9 * 40;
    EXPECT_EQ(static_cast<uint8_t>(file[topLeft]), 50);
    EXPECT_EQ(static_cast<uint8_t>(file[topLeft + 1]), 100);
    EXPECT_EQ(static_cast<uint8_t>(file[topLeft + 2]), 200);
    const QImage back = LoadImageFile(scratch.Text("a.bmp"));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(back.pixelColor(9, 9), QColor(1, 2, 3));
}

TEST(ImageFiles, BitmapFileOfOtherDepths)
{
    ScratchFolder scratch;
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    const std::optional<BITMAPINFO> info = MakeBitmapInfoForBitmap(rgb);
    ASSERT_TRUE(info);
    // Each 3-pixel row of 9 bytes is padded to 12, times 2 rows gives 24 bytes, and no colour
    // table is written.
    EXPECT_EQ(info->bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 0u);
    ASSERT_TRUE(SaveBitmapToFile(scratch.Text("rgb.bmp"), rgb));
    EXPECT_EQ(scratch.Read("rgb.bmp").size(), 54u + 24u);
    EXPECT_EQ(LoadImageFile(scratch.Text("rgb.bmp")).pixelColor(2, 1), QColor(10, 20, 30));

    QImage mono(9, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    // Pixel 8 falls in the second byte of its row.
    mono.setPixel(8, 0, 0);
    ASSERT_EQ(MakeBitmapInfoForBitmap(mono)->bmiHeader.biClrUsed, 2u);
    ASSERT_TRUE(SaveBitmapToFile(scratch.Text("mono.bmp"), mono));
    const std::string file = scratch.Read("mono.bmp");
    // The two palette entries of 4 bytes move the pixels to 54 + 8 = 62. Nine 1-bit pixels need 2
    // bytes per row, padded to 4, times 3 rows gives 12.
    EXPECT_EQ(Read32(file, 10), 62u);
    EXPECT_EQ(file.size(), 62u + 12u);
    const QImage back = LoadImageFile(scratch.Text("mono.bmp"));
    EXPECT_EQ(back.pixelColor(8, 0), QColor(0, 0, 0));
    EXPECT_EQ(back.pixelColor(7, 0), QColor(255, 255, 255));

    EXPECT_FALSE(MakeBitmapInfoForBitmap(QImage()));
    EXPECT_FALSE(SaveBitmapToFile(scratch.Text("none.bmp"), QImage()));
    EXPECT_FALSE(SaveBitmapToFile(scratch.Text("no/folder/x.bmp"), rgb));
}

TEST(ImageFiles, PngAndJpegLoad)
{
    ScratchFolder scratch;
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(scratch.Native("p.PNG")), "PNG"));
    ASSERT_TRUE(image.save(QString::fromStdString(scratch.Native("j.jpg")), "JPEG"));
    // A file with no extension still loads as JPEG, so the format is found from the content.
    ASSERT_TRUE(image.save(QString::fromStdString(scratch.Native("noextension")), "JPEG"));
    const QImage png = LoadImageFile(scratch.Text("p.PNG"));
    EXPECT_EQ(png.size(), QSize(16, 8));
    EXPECT_EQ(png.pixelColor(3, 3), QColor(0, 0, 255));
    const QImage jpeg = LoadImageFile(scratch.Text("j.jpg"));
    EXPECT_EQ(jpeg.size(), QSize(16, 8));
    // JPEG is lossy, so blue is only required to be above 240.
    EXPECT_GT(jpeg.pixelColor(3, 3).blue(), 240);
    EXPECT_EQ(LoadImageFile(scratch.Text("noextension")).size(), QSize(16, 8));
    const QImage premultiplied = LoadImageWithWic(scratch.Text("p.PNG"));
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    scratch.Write("broken.png", "not a picture");
    EXPECT_TRUE(LoadImageFile(scratch.Text("broken.png")).isNull());
    EXPECT_TRUE(LoadImageFile(scratch.Text("missing.png")).isNull());
    // A named pipe without a writer is no picture, and no wait.
    ASSERT_EQ(::mkfifo(scratch.Native("pipe.png").c_str(), 0600), 0);
    EXPECT_TRUE(LoadImageFile(scratch.Text("pipe.png")).isNull());
    EXPECT_TRUE(CreateDibFromWicSource(QImage()).isNull());
}

TEST(ImageFiles, BitmapOnClipboardHas24Bits)
{
    // The ARGB32 source is placed on the clipboard at 24 bits with its colour kept, and a null
    // image fails.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(9, 8, 7));
    ASSERT_TRUE(CopyBitmapToClipboard(image));
    const QImage placed = QGuiApplication::clipboard()->image();
    EXPECT_EQ(placed.depth(), 24);
    EXPECT_EQ(placed.pixelColor(1, 1), QColor(9, 8, 7));
    EXPECT_FALSE(CopyBitmapToClipboard(QImage()));
}

TEST(ImageFiles, DotsPerInchOfDevice)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // 4724 dots per metre is 119.99 dots per inch and reads as 120; no device gives 96.
    image.setDotsPerMeterY(4724); // 120 dots per inch
    EXPECT_EQ(GetDeviceLogPixelsY(&image), 120);
    EXPECT_EQ(GetDeviceLogPixelsY(nullptr), 96);
}

} // namespace

namespace {

// Fills the whole window red, so one sampled pixel shows whether a capture holds its content.
class RedWindow : public QRasterWindow
{
  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::red);
    }
};

TEST(ImageFiles, CaptureWindowContent)
{
    RedWindow window;
    window.resize(40, 30);
    window.show();
    QElapsedTimer timer;
    timer.start();
    // Waits up to 5 seconds for the window to be shown. The extra processEvents lets the paint
    // event run before the capture.
    while (!window.isExposed() && timer.elapsed() < 5000)
        QGuiApplication::processEvents();
    ASSERT_TRUE(window.isExposed());
    QGuiApplication::processEvents();
    QRect rect;
    // The client capture reports the client rectangle at origin (0, 0) with the window's 40x30
    // size. The print-message capture reports the frame geometry, and a null window gives a null
    // image.
    const QImage client = CaptureWindow(&window, rect, true);
    EXPECT_EQ(rect, QRect(0, 0, 40, 30));
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(client.size(), QSize(40, 30));
    EXPECT_EQ(client.pixelColor(20, 15), QColor(Qt::red));
    QRect whole;
    EXPECT_FALSE(CaptureWindowByPrintMessage(&window, whole).isNull());
    EXPECT_EQ(whole, window.frameGeometry());
    EXPECT_TRUE(CaptureWindow(nullptr, rect, true).isNull());
}

} // namespace
