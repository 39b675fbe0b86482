#include "controls/resource_images.h"

#include "controls/program_fonts.h"
#include "resources/resource_table.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <tuple>

namespace {

QImage Render(const ResourceImage* image, int width, int height, const QColor& background)
{
    if (!image)
        return {};
    LoadProgramFonts(); // pictures with words name the program's fonts
    QSvgRenderer renderer(QStringLiteral(":/images/") + QLatin1String(image->file));
    if (!renderer.isValid())
        return {};
    const QSize size = width > 0 && height > 0 ? QSize(width, height) : renderer.defaultSize();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(background);
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    return picture;
}

} // namespace

QImage LoadIconImage(uint32_t id, int width, int height)
{
    return Render(FindResourceImage(id, ResourceKind::Icon), width, height, Qt::transparent);
}

QIcon LoadIconResource(uint32_t id, int width, int height)
{
    // Drawn once for each number and size: a list header draws its icon on every paint, and each
    // window its toolbar's. A new icon each time would draw its picture again, and each would add
    // pixmaps of its own to Qt's pixmap cache, which none of them would ever take again.
    // Kept to the end of the process, never destroyed: pixmaps cannot go after the application.
    static auto* const drawn = new std::map<std::tuple<uint32_t, int, int>, QIcon>;
    const auto key = std::make_tuple(id, width, height);
    const auto found = drawn->find(key);
    if (found != drawn->end())
        return found->second;
    const QImage picture = LoadIconImage(id, width, height);
    QIcon icon = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
    drawn->emplace(key, icon);
    return icon;
}

QImage LoadBitmapResource(uint32_t id)
{
    const QImage picture = Render(FindResourceImage(id, ResourceKind::Bitmap), 0, 0, Qt::white);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

std::optional<QCursor> LoadCursorResource(uint32_t id)
{
    const ResourceImage* image = FindResourceImage(id, ResourceKind::Cursor);
    const QImage picture = Render(image, 32, 32, Qt::transparent);
    if (picture.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(picture), image->hotX, image->hotY);
}
