#include "system/gui/resource_cursors.h"

#include "platform/fd_io.h"
#include "platform/peimage.h"
#include "platform/resource_module.h"
#include "system/procquery.h"
#include "text/codepage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kCursorType = u"ANICURSORS";

uint32_t Little32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

uint16_t Little16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The chunk of the given id among the RIFF chunks of the bytes (each an id, a 32-bit size and
// the data, padded to an even size); empty when there is none or a size runs past the end.
std::string_view FindChunk(std::string_view chunks, std::string_view id)
{
    size_t at = 0;
    while (chunks.size() - at >= 8) {
        const uint32_t size = Little32(chunks, at + 4);
        if (size > chunks.size() - at - 8) return {};
        if (chunks.substr(at, 4) == id) return chunks.substr(at + 8, size);
        at += 8 + size + (size & 1u);
    }
    return {};
}

// The first frame of an animated cursor (a RIFF "ACON" form whose "LIST" "fram" holds the
// frames as "icon" chunks, each a cursor or icon file); the bytes unchanged when they are no
// animated cursor, empty when they are one without a readable frame. Only the first frame is
// shown: the windowing toolkit has no animated cursors.
std::string_view FirstCursorFrame(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "ACON") return bytes;
    const size_t formSize = std::min<size_t>(Little32(bytes, 4), bytes.size() - 8); // from "ACON" on
    if (formSize < 4) return {};
    std::string_view chunks = bytes.substr(12, formSize - 4);
    while (!chunks.empty()) {
        const std::string_view list = FindChunk(chunks, "LIST");
        if (list.size() < 4) return {};
        if (list.substr(0, 4) == "fram") return FindChunk(list.substr(4), "icon");
        // Another list (the title and author): look on after it.
        const size_t next = static_cast<size_t>(list.data() + list.size() - chunks.data()) + (list.size() & 1u);
        chunks = next < chunks.size() ? chunks.substr(next) : std::string_view();
    }
    return {};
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
    const std::string folder = WideToNarrow(GetTempFolder(), kCodePageUtf8, kCodePageUtf8);
    if (folder.empty()) return std::nullopt;
    std::string name = folder + "/_XXXXXX";
    const int fd = ::mkstemp(name.data()); // made exclusively, mode 0600
    if (fd < 0) return std::nullopt;
    const bool written = WriteAll(fd, *bytes);
    ::close(fd);
    std::optional<QCursor> cursor;
    if (written) {
        QFile file(QString::fromStdString(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray read = file.readAll();
            cursor = CursorFromBytes(std::string_view(read.constData(), static_cast<size_t>(read.size())));
        }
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
        if (index > 0 && !reader.jumpToImage(index)) return false;
        image = reader.read();
    } else {
        // A program's icons are resources inside it.
        const std::string iconFile = ReadPeIconResource(WideToNarrow(path, kCodePageUtf8, kCodePageUtf8),
                                                        static_cast<std::uint32_t>(index));
        if (!iconFile.empty()) image = BestIconPicture(iconFile, size);
    }
    if (image.isNull()) return false;
    icon = QIcon(QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}
