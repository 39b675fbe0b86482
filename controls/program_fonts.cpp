#include "controls/program_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <mutex>

namespace {

// Only the regular face: the package's bold face draws no heavier than the regular one, while
// the bold that Qt makes from the regular face is plainly bold.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf"};

bool FamilyListed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

void LoadProgramFonts()
{
    static std::once_flag once;
    if (!QGuiApplication::instance())
        return;
    std::call_once(once, [] {
        if (!FamilyListed(QStringLiteral("Tahoma"))) {
            for (const char* file : kTahomaFiles)
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
        if (!FamilyListed(QStringLiteral("Courier New")))
            QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        if (!FamilyListed(QStringLiteral("Tahoma")))
            QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    });
}

QFont MakeProgramFont(int height, int weight, bool italic, bool underline, bool strikeOut, const QString& face)
{
    LoadProgramFonts();
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(weight >= 700);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The largest character size whose cell still fits the height.
        int size = height;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height) {
            font.setPixelSize(--size);
        }
    }
    return font;
}
