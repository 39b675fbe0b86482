#include "system/gui/resource_cursors.h"

#include "platform/fd_io.h"
#include "platform/resource_module.h"
#include "system/procquery.h"
#include "text/codepage.h"

#include <QImageReader>
#include <QPixmap>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kCursorType = u"ANICURSORS";

std::optional<QCursor> CursorFromPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull()) return std::nullopt;
    return QCursor(pixmap);
}

} // namespace

std::optional<QCursor> LoadAnimatedCursor(uint16_t resourceId)
{
    const std::string* bytes = GetCurrentResourceModule().Find(kCursorType, resourceId);
    if (!bytes) return std::nullopt;
    QPixmap pixmap;
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    return CursorFromPixmap(pixmap);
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
        QPixmap pixmap;
        if (pixmap.load(QString::fromStdString(name))) cursor = CursorFromPixmap(pixmap);
    }
    ::unlink(name.c_str());
    return cursor;
}

bool ExtractIconFromFile(const std::u16string& path, int index, int size, QIcon& icon)
{
    if (path.empty() || index < 0 || size <= 0) return false;
    QImageReader reader(QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())));
    if (index > 0 && !reader.jumpToImage(index)) return false;
    const QImage image = reader.read();
    if (image.isNull()) return false;
    icon = QIcon(QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}
