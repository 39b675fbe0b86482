/*
 * Loads pictures from files, writes them as BMP files, grabs windows and puts pictures on the
 * clipboard. Writing goes from MakeBitmapInfoForBitmap to WriteBitmapFile. The header's bit count
 * picks a Qt format whose rows match the BMP layout. The rows are then copied bottom-up into a
 * buffer of the header's image size, and BuildBitmapFile and ReplaceFileContent build and store
 * the file. Reading opens regular files only and lets QImageReader judge the format from the
 * contents.
 */
#include "system/gui/image_files.h"

#include "platform/replacement_file.h"

#include "text/native_path.h"
#include "text/block_file_reader.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bitmap in a form whose memory rows hold the bit count as a BMP file stores it.
QImage ToDibLayout(const QImage& bitmap, int bits)
{
    switch (bits) {
    case 1:
        return bitmap.convertToFormat(QImage::Format_Mono);
    case 8:
        return bitmap.convertToFormat(QImage::Format_Indexed8);
    case 16:
        return bitmap.convertToFormat(QImage::Format_RGB555);
    case 24:
        return bitmap.convertToFormat(QImage::Format_BGR888);
    default:
        // 32 bits and any other count: RGB32 already has 4 bytes a pixel and is kept as it is, and
        // every other format becomes ARGB32.
        return bitmap.format() == QImage::Format_RGB32 ? bitmap
                                                       : bitmap.convertToFormat(QImage::Format_ARGB32);
    }
}

// The bit count a bitmap is written with: its own when a BMP file can hold it, else 32.
int DibBitCount(const QImage& bitmap)
{
    const int depth = bitmap.depth();
    // For example, a 64-bit image is written with 32 bits, while depths of 1, 8, 16 and 24 keep
    // their own count.
    return (depth == 1 || depth == 8 || depth == 16 || depth == 24) ? depth : 32;
}

} // namespace

QImage LoadImageFile(const std::u16string& path)
{
    // Only a regular file is read: a named pipe without a writer would hold the caller for ever,
    // and a device would never end.
    const int fd = OpenRegularFileForReading(ToNativePath(path));
    if (fd < 0)
        return {};
    QFile file;
    // Once the open succeeds, AutoCloseHandle makes the QFile close the descriptor; only a failed
    // open leaves it to be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    // The format is judged from the bytes, not from the file's extension.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QImage LoadImageWithWic(const std::u16string& path)
{
    return CreateDibFromWicSource(LoadImageFile(path));
}

QImage CreateDibFromWicSource(const QImage& source)
{
    // A null image has width 0, so it also gives a null result.
    if (source.width() == 0 || source.height() == 0)
        return {};
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<BITMAPINFO> MakeBitmapInfoForBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return std::nullopt;
    return MakeBitmapInfo(bitmap.width(), bitmap.height(), 1, DibBitCount(bitmap));
}

bool WriteBitmapFile(const std::u16string& path, const BITMAPINFO& info, const QImage& bitmap)
{
    const BITMAPINFOHEADER& header = info.bmiHeader;
    // The header must describe this very bitmap; otherwise its sizes would place the rows wrongly.
    if (bitmap.isNull() || header.biWidth != bitmap.width() || header.biHeight != bitmap.height() ||
        header.biBitCount == 0)
        return false;
    const int bits = RoundBitmapBitCount(header.biBitCount * header.biPlanes);
    const QImage dib = ToDibLayout(bitmap, bits);
    if (dib.isNull())
        return false;
    BITMAPINFO filled = info;
    if (bits <= 8) {
        const QVector<QRgb> table = dib.colorTable();
        // The palette holds biClrUsed entries. Table entries beyond that are dropped, missing ones
        // stay 0, and alpha is masked out.
        filled.bmiColors.assign(header.biClrUsed, 0);
        for (qsizetype i = 0; i < table.size() && static_cast<size_t>(i) < filled.bmiColors.size(); ++i)
            filled.bmiColors[static_cast<size_t>(i)] = table[i] & 0xFFFFFF;
    }
    const uint32_t rowBytes = BitmapRowBytes(bits, dib.width());
    // The product is taken in 64 bits, so a large width times height cannot wrap before it is
    // compared with biSizeImage.
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(dib.height()) != header.biSizeImage)
        return false;
    std::string pixels(header.biSizeImage, '\0');
    // Qt's bytesPerLine can differ from the BMP row size. Copying the smaller of the two stays
    // within both rows, and any rest of a BMP row stays zero.
    const size_t copied = std::min<size_t>(rowBytes, static_cast<size_t>(dib.bytesPerLine()));
    for (int row = 0; row < dib.height(); ++row) {
        // Rows go bottom-up.
        std::memcpy(pixels.data() + static_cast<size_t>(dib.height() - 1 - row) * rowBytes,
                    dib.constScanLine(row), copied);
    }
    const std::string bytes = BuildBitmapFile(filled, pixels);
    // In one piece, through a link to what it names, and never over what is not a regular file.
    return ReplaceFileContent(ToNativePath(path), bytes);
}

bool SaveBitmapToFile(const std::u16string& path, const QImage& bitmap)
{
    const std::optional<BITMAPINFO> info = MakeBitmapInfoForBitmap(bitmap);
    return info && WriteBitmapFile(path, *info, bitmap);
}

QImage CaptureWindow(QWindow* window, QRect& rect, bool clientOnly)
{
    if (window == nullptr || window->screen() == nullptr)
        return {};
    QScreen* screen = window->screen();
    if (clientOnly) {
        // For the client area only, the rectangle is the window's own size placed at (0, 0).
        rect = QRect(QPoint(0, 0), window->size());
        return screen->grabWindow(window->winId()).toImage();
    }
    // frameGeometry starts at or before geometry, so the offset passed to grabWindow is zero or
    // negative and takes in the window's decoration.
    rect = window->frameGeometry();
    const QRect inside = window->geometry();
    return screen
        ->grabWindow(window->winId(), rect.x() - inside.x(), rect.y() - inside.y(), rect.width(),
                     rect.height())
        .toImage();
}

QImage CaptureWindowByPrintMessage(QWindow* window, QRect& rect)
{
    return CaptureWindow(window, rect, false);
}

bool CopyBitmapToClipboard(const QImage& bitmap)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || bitmap.isNull())
        return false;
    // The depth picks 1-bit, 8-bit indexed or 24-bit BGR, so alpha is dropped from deeper images.
    QImage dib;
    if (bitmap.depth() <= 1)
        dib = bitmap.convertToFormat(QImage::Format_Mono);
    else if (bitmap.depth() <= 8)
        dib = bitmap.convertToFormat(QImage::Format_Indexed8);
    else
        dib = bitmap.convertToFormat(QImage::Format_BGR888);
    if (dib.isNull())
        return false;
    clipboard->setImage(dib);
    return true;
}
