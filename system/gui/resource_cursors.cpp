/*
 * Loads cursors from the current resource module's "ANICURSORS" entries and icons from picture
 * files or program files. Both cursor loaders end in CursorFromBytes: the direct loader hands it
 * the resource bytes, while the file loader writes the bytes to a private temporary file, reads
 * them back and removes the file. Icon extraction lets Qt's reader decode the path when it can;
 * otherwise it pulls the icon resource out of a Windows program and picks the picture closest to
 * the requested size.
 */
#include "system/gui/resource_cursors.h"

#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "platform/peimage.h"
#include "platform/resource_module.h"
#include "system/animated_cursor.h"
#include "system/procquery.h"
#include "text/codepage.h"
#include "text/native_path.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kCursorType = u"ANICURSORS";

// Reads a little-endian 16-bit value; the caller ensures at + 1 is in range.
uint16_t Little16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A cursor from the bytes of a cursor, icon or picture file, or of an animated cursor's first
// frame; a cursor file's hot spot is kept (else it is the picture's centre).
std::optional<QCursor> CursorFromBytes(std::string_view file)
{
    const std::string_view bytes = FirstCursorFrame(file);
    if (bytes.empty()) return std::nullopt;
    QPixmap pixmap;
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    if (pixmap.isNull()) return std::nullopt;
    constexpr uint16_t kCursorFile = 2;
    // 22 bytes cover the 6-byte header and one 16-byte directory entry. The header must have
    // reserved 0, type 2 (cursor) and at least one image. In a cursor file, bytes 10 and 12 of the
    // first entry hold the hot spot's x and y.
    if (bytes.size() >= 22 && Little16(bytes, 0) == 0 && Little16(bytes, 2) == kCursorFile && Little16(bytes, 4) > 0)
        return QCursor(pixmap, Little16(bytes, 10), Little16(bytes, 12));
    return QCursor(pixmap);
}

} // namespace

std::optional<QCursor> LoadAnimatedCursor(uint16_t resourceId)
{
    const std::string* bytes = GetCurrentResourceModule().Find(kCursorType, resourceId);
    if (!bytes) return std::nullopt;
    return CursorFromBytes(*bytes);
}

std::optional<QCursor> LoadAnimatedCursorViaFile(uint16_t resourceId)
{
    const std::string* bytes = GetCurrentResourceModule().Find(kCursorType, resourceId);
    if (!bytes) return std::nullopt;
    const std::string folder = ToNativePath(GetTempFolder());
    if (folder.empty()) return std::nullopt;
    // mkstemp replaces the six X's with a unique name and creates the file.
    std::string name = folder + "/_XXXXXX";
    const int fd = ::mkstemp(name.data()); // made exclusively, mode 0600
    if (fd < 0) return std::nullopt;
    const bool written = WriteAll(fd, *bytes);
    ::close(fd);
    std::optional<QCursor> cursor;
    if (written) {
        std::string read;
        // The file is read back with a size cap of kSmallFileMostBytes, so an oversized copy fails
        // here rather than loading.
        if (ReadRegularFile(name, read, kSmallFileMostBytes))
            cursor = CursorFromBytes(read);
    }
    ::unlink(name.c_str());
    return cursor;
}

namespace {

// The picture of an icon file's bytes closest to the size (the smallest at least as large, else
// the largest); null when none can be read.
QImage BestIconPicture(const std::string& bytes, int size)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "ico");
    QImage best;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QImage picture = reader.read();
        if (picture.isNull()) continue;
        const bool larger = picture.width() >= size;
        const bool bestLarger = !best.isNull() && best.width() >= size;
        // Example with size 32: of 16, 48 and 64 the 48 wins, because it is the smallest at least
        // as large; of 16 and 24 the 24 wins, because it is the largest below.
        if (best.isNull() || (larger && (!bestLarger || picture.width() < best.width())) ||
            (!larger && !bestLarger && picture.width() > best.width()))
            best = picture;
    }
    return best;
}

} // namespace

bool ExtractIconFromFile(const std::u16string& path, int index, int size, QIcon& icon)
{
    if (path.empty() || index < 0 || size <= 0) return false;
    QImageReader reader(QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())));
    QImage image;
    if (reader.canRead()) {
        // Index 0 is read from the reader's starting position without a jump; a missing index
        // fails.
        if (index > 0 && !reader.jumpToImage(index)) return false;
        image = reader.read();
    } else {
        // A program's icons are resources inside it.
        const std::string iconFile = ReadPeIconResource(ToNativePath(path),
                                                        static_cast<std::uint32_t>(index));
        if (!iconFile.empty()) image = BestIconPicture(iconFile, size);
    }
    if (image.isNull()) return false;
    // Scaling ignores the aspect ratio, so a non-square picture is stretched to a square.
    icon = QIcon(QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}
