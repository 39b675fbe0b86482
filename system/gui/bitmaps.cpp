/*
 * Implements the bitmap helpers on QImage, QIcon and QRegion. Most of them work on a converted
 * copy of the image and walk its scan lines as 32-bit QRgb values, comparing only the low 24
 * colour bits so that alpha never decides a match. COLORREF values cross into Qt through ToQColor
 * and come back through FromQColor. Icons are built from images and turned back by painting at the
 * first size the icon lists, which GetIconSize reports and IconToBitmap and IconToCursor rely on.
 * BitmapToRegion merges the pixel runs from CollectPixelRuns into bands before it builds the
 * region.
 */
#include "system/gui/bitmaps.h"

#include <QPixmap>

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF FromQColor(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}

void DrawTransparentBitmap(QPainter& target, const QImage& bitmap, int& x, int& y, COLORREF transparent)
{
    if (bitmap.isNull())
        return;
    // ARGB32 gives every pixel an alpha byte. Key-coloured pixels become fully transparent (0),
    // and all others are forced opaque so that a source alpha cannot hide them.
    QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The mask drops the 0xFF alpha that rgb() sets, so the key is compared with the pixel's
    // colour only.
    const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int column = 0; column < masked.width(); ++column) {
            if ((line[column] & 0xFFFFFF) == key)
                line[column] = 0;
            else
                line[column] |= 0xFF000000u;
        }
    }
    target.drawImage(x, y, masked);
}

QImage ReplaceBitmapColour(const QImage& bitmap, COLORREF oldColour, COLORREF newColour)
{
    if (bitmap.isNull())
        return {};
    QImage copy = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb from = ToQColor(oldColour).rgb() & 0xFFFFFF;
    // Unlike from, to keeps the 0xFF alpha that rgb() sets, which is what Format_RGB32 holds in
    // its top byte.
    const QRgb to = ToQColor(newColour).rgb();
    for (int row = 0; row < copy.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(row));
        for (int column = 0; column < copy.width(); ++column) {
            if ((line[column] & 0xFFFFFF) == from)
                line[column] = to;
        }
    }
    return copy;
}

QImage CreateDibSection(int& width, int& height, int& red, int& green, int& blue, short& bitCount, bool& fill,
                        int& alpha)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage::Format format;
    switch (bitCount) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 8:
        format = QImage::Format_Indexed8;
        break;
    case 16:
        format = QImage::Format_RGB555;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_ARGB32;
        break;
    default:
        return {};
    }
    QImage section(width, height, format);
    if (section.isNull())
        return {};
    // fill(0) zeroes the pixel data, so in the indexed formats every pixel then refers to
    // colour-table entry 0.
    section.fill(0);
    if (bitCount <= 8) {
        // Indexed formats get a table of 2^bitCount entries (2 for 1-bit, 256 for 8-bit). All
        // entries are black except entry 0, which holds the given colour, so the zero-filled
        // bitmap shows that colour.
        QVector<QRgb> table(1 << bitCount, qRgb(0, 0, 0));
        table[0] = qRgb(red & 0xFF, green & 0xFF, blue & 0xFF);
        section.setColorTable(table);
    }
    // Only a 32-bit bitmap takes the fill; the other bit counts stay zero-filled whatever the flag
    // says.
    if (fill && bitCount == 32)
        section.fill(qRgba(red & 0xFF, green & 0xFF, blue & 0xFF, alpha & 0xFF));
    return section;
}

QImage CreateSolidColourBitmap(int width, int height, int red, int green, int blue)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(QColor(red & 0xFF, green & 0xFF, blue & 0xFF));
    return bitmap;
}

QIcon CreateSolidColourIcon(int width, int height, int red, int green, int blue)
{
    const QImage bitmap = CreateSolidColourBitmap(width, height, red, green, blue);
    if (bitmap.isNull())
        return {};
    return QIcon(QPixmap::fromImage(bitmap));
}

QImage StretchBitmapCopy(const QImage& bitmap, int width, int height)
{
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return {};
    // FastTransformation picks the nearest pixels without smoothing, and the aspect ratio is not
    // kept.
    return bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QIcon CreateIconFromBitmaps(const QImage& colour, const QImage& mask)
{
    if (colour.isNull())
        return {};
    QImage image = colour.convertToFormat(QImage::Format_ARGB32);
    if (!mask.isNull()) {
        const QImage bits = mask.convertToFormat(QImage::Format_RGB32);
        // A mask smaller than the colour image affects only the overlap; pixels outside it keep
        // their colour and the opaque alpha that ARGB32 gave them.
        for (int row = 0; row < image.height() && row < bits.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            const auto* maskLine = reinterpret_cast<const QRgb*>(bits.constScanLine(row));
            for (int column = 0; column < image.width() && column < bits.width(); ++column) {
                // Only pure white mask pixels clear the colour pixel to fully transparent; every
                // other mask colour leaves it as it is.
                if ((maskLine[column] & 0xFFFFFF) == 0xFFFFFF)
                    line[column] = 0;
            }
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

bool GetIconSize(const QIcon& icon, unsigned short& width, unsigned short& height)
{
    if (icon.isNull()) {
        width = 0;
        height = 0;
        return true;
    }
    // The first entry of availableSizes() is taken, and the casts keep only its low 16 bits.
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return false;
    width = static_cast<unsigned short>(sizes.front().width());
    height = static_cast<unsigned short>(sizes.front().height());
    return true;
}

QImage IconToBitmap(const QIcon& icon)
{
    unsigned short width = 0, height = 0;
    if (!GetIconSize(icon, width, height) || width == 0 || height == 0)
        return {};
    // A premultiplied image filled with transparent lets icon.paint blend onto nothing, so any
    // area the icon leaves unpainted stays transparent.
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    icon.paint(&painter, QRect(0, 0, width, height));
    painter.end();
    return bitmap;
}

QCursor IconToCursor(const QIcon& icon, const QCursor& fallback)
{
    unsigned short width = 0, height = 0;
    if (icon.isNull() || !GetIconSize(icon, width, height) || width != 32 || height != 32)
        return fallback;
    return QCursor(icon.pixmap(QSize(32, 32)), 15, 15);
}

bool GetBitmapSize(const QImage& bitmap, unsigned short& width, unsigned short& height)
{
    if (bitmap.isNull())
        return false;
    width = static_cast<unsigned short>(bitmap.width());
    height = static_cast<unsigned short>(bitmap.height());
    return true;
}

COLORREF GetBrushColour(const QBrush& brush)
{
    return FromQColor(brush.color());
}

QRegion BitmapToRegion(const QImage& bitmap, COLORREF colour, bool collectMatching)
{
    if (bitmap.isNull())
        return {};
    const QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
    // bytesPerLine is in bytes; dividing it by 4 gives the row stride in 32-bit pixels that
    // CollectPixelRuns is given.
    const int stride = static_cast<int>(pixels.bytesPerLine() / 4);
    const std::vector<RECT> runs =
        CollectPixelRuns(reinterpret_cast<const uint32_t*>(pixels.constBits()), pixels.width(),
                         pixels.height(), stride, colour, !collectMatching);
    // Rows with the same runs as the row above extend its band, the region's own form.
    QList<QRect> rects;
    qsizetype bandStart = 0;
    for (size_t i = 0; i < runs.size();) {
        // Runs arrive grouped by row: rowEnd moves past every run with the same top, so the runs
        // from i up to rowEnd form one row.
        size_t rowEnd = i;
        while (rowEnd < runs.size() && runs[rowEnd].top == runs[i].top)
            ++rowEnd;
        const qsizetype bandSize = rects.size() - bandStart;
        // A row joins the current band only when it directly follows the band's last row and has
        // the same number of runs with the same edges. RECT right is exclusive and QRect right()
        // is inclusive, so a run from 2 to 5 becomes QRect(2, top, 3, 1), whose right() is 4, and
        // 4 + 1 == 5 matches.
        bool same = bandSize == static_cast<qsizetype>(rowEnd - i) && bandSize > 0 &&
                    rects[bandStart].bottom() + 1 == runs[i].top;
        for (qsizetype k = 0; same && k < bandSize; ++k) {
            const RECT& run = runs[i + static_cast<size_t>(k)];
            same = rects[bandStart + k].left() == run.left && rects[bandStart + k].right() + 1 == run.right;
        }
        if (same) {
            for (qsizetype k = 0; k < bandSize; ++k)
                rects[bandStart + k].setBottom(runs[i].top);
        } else {
            // A new band starts at the end of the list, with each run as a rectangle one pixel
            // high and right − left wide.
            bandStart = rects.size();
            for (size_t k = i; k < rowEnd; ++k)
                rects.append(QRect(runs[k].left, runs[k].top, runs[k].right - runs[k].left, 1));
        }
        i = rowEnd;
    }
    QRegion region;
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    if (!collectMatching)
        region = QRegion(0, 0, pixels.width(), pixels.height()).xored(region);
    return region;
}

bool SetBitmapAlpha(QImage& bitmap, unsigned char alpha)
{
    if (bitmap.isNull())
        return false;
    // The work is done on an ARGB32 copy that is then assigned back, so the caller's image changes
    // its format as well as its alpha.
    QImage copy = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < copy.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(row));
        for (int column = 0; column < copy.width(); ++column)
            line[column] = (line[column] & 0xFFFFFF) | (static_cast<QRgb>(alpha) << 24);
    }
    bitmap = copy;
    return true;
}

void DrawHighlightFrame(QPainter& painter, const QSize& windowSize, COLORREF colour)
{
    constexpr int borderWidth = 1;
    // The corners are (2, 2) and (width − 3, height − 3), both inclusive. A window narrower or
    // shorter than 5 pixels gives an invalid rectangle, and nothing is drawn.
    const QRect frame(QPoint(2, 2), QPoint(windowSize.width() - 3, windowSize.height() - 3));
    if (!frame.isValid())
        return;
    // save and restore keep the caller's brush and pen. The edges are filled rectangles rather
    // than a stroked outline, so each one is exactly borderWidth thick.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::NoPen);
    // An inside frame: the pen's whole width lies within the rectangle.
    const QColor pen = ToQColor(colour);
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), borderWidth), pen);
    painter.fillRect(QRect(frame.left(), frame.bottom() - borderWidth + 1, frame.width(), borderWidth), pen);
    painter.fillRect(QRect(frame.left(), frame.top(), borderWidth, frame.height()), pen);
    painter.fillRect(QRect(frame.right() - borderWidth + 1, frame.top(), borderWidth, frame.height()), pen);
    painter.restore();
}
