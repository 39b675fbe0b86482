/*
 * Shows the program's About box, a fixed-size dialog that paints its own face. The constructor
 * gathers the title, version and notice texts from the settings, falling back to the program's
 * built-in values. It also loads the fonts, background picture and icon, and places the Close
 * button. paintEvent draws the picture, icon and texts into the rectangles AboutBoxLayout computes
 * from the widget's rect, the same function that placed the button. keyPressEvent swallows Enter,
 * so only the button or Escape ends the box.
 */
#include "app/about_box.h"

#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/window_placement.h"
#include "engine/info_box.h"
#include "engine/prvx_app.h"
#include "platform/programversion.h"
#include "resources/resource_table.h"
#include "system/gui/screen_units.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kIconSize = 64;
constexpr int kIconTop = 120;
constexpr int kCloseTop = 192;
const QColor kBackground(212, 227, 255);

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The texts keep their CR LF line ends; Qt breaks lines at the LF.
QString DrawnText(const std::u16string& text)
{
    QString drawn = ToQString(text);
    drawn.remove(QLatin1Char('\r'));
    return drawn;
}

std::u16string OrDefault(const std::u16string& value, const char16_t* fallback)
{
    // An empty setting counts as unset and gives the fallback.
    return value.empty() ? std::u16string(fallback) : value;
}

} // namespace

STR_ABOUT_LAYOUT AboutBoxLayout(const QRect& client)
{
    const int l = client.left();
    const int t = client.top();
    const int r = client.left() + client.width();
    const int b = client.top() + client.height();
    STR_ABOUT_LAYOUT layout;
    // The icon's x is measured from zero, not from l; for client (0, 0, 500, 270) it is 250 - 32 =
    // 218, giving (218, 120, 64, 64).
    layout.Icon = QRect((r - l) / 2 - kIconSize / 2, kIconTop, kIconSize, kIconSize);
    // QRect's two-point form includes both corners, hence the -1; here the title spans x 4 to 495
    // and y 12 to 43.
    layout.Title = QRect(QPoint(l + 4, t + 12), QPoint(r - 4 - 1, t + 44 - 1));
    // Version reaches the bottom, so it overlaps Notice; top alignment keeps its short text clear
    // of the notice.
    layout.Version = QRect(QPoint(l + 4, t + 48), QPoint(r - 4 - 1, b - 4 - 1));
    layout.Notice = QRect(QPoint(l + 4, b - 36), QPoint(r - 4 - 1, b - 4 - 1));
    // For width 500 the button is (210, 192, 80, 30).
    layout.Close = QRect(client.width() / 2 - 40, kCloseTop, 80, 30);
    return layout;
}

std::u16string AboutVersionText(const std::u16string& version, const std::u16string& editionMark,
                                const std::u16string& season)
{
    std::u16string text = u"Version: " + version;
    // A mark of zero or one character is left out; version "2.1" with mark "Pro" gives "Version:
    // 2.1 * Pro", then CR LF and the season.
    if (editionMark.size() > 1)
        text += u" * " + editionMark;
    return text + u"\r\n" + season;
}

FormAbout::FormAbout(QWidget* parent)
    : QDialog(parent),
      m_fontTitle(MakeProgramFont(24, 700, false, false, false, QStringLiteral("Tahoma"))),
      m_fontVersion(MakeProgramFont(15, 400, false, false, false, QStringLiteral("Courier New"))),
      m_fontNotice(MakeProgramFont(16, 400, false, false, false, QStringLiteral("Tahoma"))),
      m_background(LoadBitmapResource(321)),
      m_crBackground(kBackground),
      m_icon(LoadIconResource(kProgramIconId, kIconSize, kIconSize))
{
    m_strTitle = OrDefault(theApp.m_Settings.m_productName, kProgramProductName);
    setWindowTitle(QStringLiteral("About ") + ToQString(m_strTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kWidth, kHeight);
    PlaceCentred(*this, size(), size(), parent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_crBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    m_strVersion = AboutVersionText(OrDefault(theApp.m_Settings.m_productVersion, kProgramVersionText),
                                    LoadStringResource(6).value_or(std::u16string()),
                                    LoadStringResource(3).value_or(std::u16string()));
    m_strNotice = OrDefault(theApp.m_Settings.m_legalCopyright, kProgramCopyright);

    m_btnClose = new QPushButton(QStringLiteral("&Close"), this);
    m_btnClose->setObjectName(QStringLiteral("closeButton"));
    m_btnClose->setToolTip(QStringLiteral("Close About-Box"));
    // 9 points in pixels of the screen's vertical resolution; a negative height is the
    // characters' own height.
    const int pixels = -(9 * GetDeviceLogPixelsY(this) + 36) / 72;
    // At 96 pixels per inch this is -(864 + 36) / 72 = -12; the added 36 rounds 12.5 points' worth
    // to the nearest pixel.
    m_btnClose->setFont(MakeProgramFont(pixels, 400, false, false, false, QStringLiteral("Tahoma")));
    // Not being the default or auto-default button keeps Enter from clicking it.
    m_btnClose->setAutoDefault(false);
    m_btnClose->setDefault(false);
    m_btnClose->setStyleSheet(QStringLiteral("QPushButton:hover, QPushButton:pressed { color: #FF0000; }"));
    // Placed with the same layout that paintEvent uses, on the box's fixed size.
    m_btnClose->setGeometry(AboutBoxLayout(QRect(0, 0, kWidth, kHeight)).Close);
    // reject makes exec return Rejected, as Escape does.
    connect(m_btnClose, &QPushButton::clicked, this, &FormAbout::reject);
}

FormAbout::~FormAbout() = default;

void FormAbout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Filled first, so any area the picture leaves uncovered, or all of it if the picture failed
    // to load, shows the background colour.
    painter.fillRect(rect(), m_crBackground);
    if (!m_background.isNull())
        painter.drawImage(QPoint(0, 0), m_background);
    const STR_ABOUT_LAYOUT layout = AboutBoxLayout(rect());
    m_icon.paint(&painter, layout.Icon);
    painter.setPen(Qt::black);
    constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    painter.setFont(m_fontTitle);
    painter.drawText(layout.Title, flags, ToQString(m_strTitle));
    painter.setFont(m_fontVersion);
    painter.drawText(layout.Version, flags, DrawnText(m_strVersion));
    painter.setFont(m_fontNotice);
    painter.drawText(layout.Notice, flags, DrawnText(m_strNotice));
}

void FormAbout::keyPressEvent(QKeyEvent* event)
{
    // Enter does not end the box; Escape does, as in any dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting and returning keeps QDialog's own handler, which acts on Enter, from ever
        // seeing the key.
        event->accept();
        return;
    }
    // Escape and every other key go to QDialog; Escape rejects the box.
    QDialog::keyPressEvent(event);
}
