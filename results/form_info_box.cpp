#include "results/form_info_box.h"

#include "controls/press_gate.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/window_frame.h"
#include "controls/window_placement.h"
#include "system/shell_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimerEvent>

#include <cmath>
#include <memory>
#include <vector>

namespace {

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const STR_RECT& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QPushButton* MakeButton(QWidget* parent, const QString& toolTip)
{
    auto* button = new QPushButton(parent);
    button->setFont(MakeProgramFont(-12, 400, false, false, false, QStringLiteral("Tahoma")));
    button->setToolTip(toolTip);
    button->setAutoDefault(false);
    // Red text while the mouse is over the button or it is pressed.
    button->setStyleSheet(QStringLiteral("QPushButton:hover, QPushButton:pressed { color: #FF0000; }"));
    return button;
}

// The main text laid out at a width: each of its lines a paragraph of its own, from left to
// right as the box's own words read (so that the direction of one line's text never reaches the
// next), broken between words and, where a word is longer than the line, inside the word.
class CBoxTextLayout {
public:
    CBoxTextLayout(const QString& text, const QFont& font, int width)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        const QStringList lines = text.split(QLatin1Char('\n'));
        m_paragraphs.reserve(static_cast<size_t>(lines.size()));
        qreal y = 0;
        for (const QString& line : lines) {
            auto& layout = m_paragraphs.emplace_back(std::make_unique<QTextLayout>(line, font));
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            for (QTextLine piece = layout->createLine(); piece.isValid(); piece = layout->createLine()) {
                piece.setLeadingIncluded(true);
                piece.setLineWidth(std::max(width, 1));
                piece.setPosition(QPointF(0, y));
                y += piece.height();
            }
            layout->endLayout();
        }
        m_height = static_cast<int>(std::ceil(y));
    }
    int Height() const { return m_height; }
    const std::vector<std::unique_ptr<QTextLayout>>& Paragraphs() const { return m_paragraphs; }

private:
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
    int m_height = 0;
};

// The box's main text: shown whole at any width (see CBoxTextLayout), as tall as its lines.
class CBoxTextLabel final : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return CBoxTextLayout(text(), font(), width).Height(); }
    // The text as laid out in the label's width (the lines the user sees).
    const CBoxTextLayout& Layout() const
    {
        if (!m_layout || m_laidOutText != text() || m_laidOutWidth != width() || m_laidOutFont != font()) {
            m_layout = std::make_unique<CBoxTextLayout>(text(), font(), width());
            m_laidOutText = text();
            m_laidOutWidth = width();
            m_laidOutFont = font();
        }
        return *m_layout;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        for (const auto& paragraph : Layout().Paragraphs())
            paragraph->draw(&painter, QPointF(0, 0));
    }

private:
    mutable std::unique_ptr<CBoxTextLayout> m_layout;
    mutable QString m_laidOutText;
    mutable int m_laidOutWidth = -1;
    mutable QFont m_laidOutFont;
};

// What the box's font and details box take, for sizing the box to its texts.
STR_INFO_BOX_METRICS MeasureBox(const QPlainTextEdit& details)
{
    const QFontMetricsF font(details.font());
    STR_INFO_BOX_METRICS metrics;
    metrics.TextWidth = [font](std::u16string_view text) {
        return static_cast<int32_t>(std::ceil(
            font.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())))));
    };
    // A line takes its full height even where the font's leading is negative.
    metrics.DetailsLineHeight = static_cast<int32_t>(std::ceil(std::max(font.lineSpacing(), font.height())));
    // Frame and document margin on both sides, and a pixel or two of rounding.
    const int margin = static_cast<int>(std::ceil(details.document()->documentMargin()));
    const int chrome = 2 * details.frameWidth() + 2 * margin + 2;
    metrics.DetailsChromeWidth = chrome + details.verticalScrollBar()->sizeHint().width();
    metrics.DetailsChromeHeight = chrome;
    // The main text breaks as its label breaks it.
    metrics.TextHeight = [qfont = details.font()](std::u16string_view text, int32_t width) {
        const QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return CBoxTextLayout(shown, qfont, width).Height();
    };
    return metrics;
}

QSize AvailableClientSize(const QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QSize(kInfoBoxWidth, 300);
    const QSize work = screen->availableGeometry().size();
    // Room is kept for the window manager's frame around the box.
    return work.shrunkBy(kFrameAllowance);
}

void OpenLink(const std::u16string& link)
{
    if (!link.empty())
        ShellOpenFile(link, false);
}

} // namespace

FormInfoBox::FormInfoBox(const STR_INFO_BOX& box, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_box(box),
      m_countdown(box.Countdown, InfoBoxButton1Text(box.Button1, box.Kind))
{
    setObjectName(QStringLiteral("FormInfoBox"));
    setModal(true);
    // No close box: only the buttons, Enter and Escape end the box.
    UseBorderOnlyFrame(*this, false);
    setWindowIcon(LoadIconResource(kProgramIconId, 0, 0));
    const QFont boxFont = MakeProgramFont(15, 400, false, false, false, QStringLiteral("Tahoma"));

    // The details box first: the box is sized to what it shows.
    m_details = new QPlainTextEdit(this);
    m_details->setFont(boxFont);
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const STR_INFO_BOX_METRICS metrics = MeasureBox(*m_details);
    const STR_INFO_BOX_COLUMNS columns = ArrangeInfoBoxColumns(m_box.Details, metrics.TextWidth);
    if (columns.TabWidth > 0)
        m_details->setTabStopDistance(columns.TabWidth);
    m_details->setPlainText(ToQString(columns.Text));
    m_details->setVisible(!m_box.Details.empty());

    const QSize available = AvailableClientSize(parent);
    const STR_BOX_SIZE size = SizeInfoBox(m_box.Text, m_box.Details, m_box.Icon2 != 0, metrics,
                                          {available.width(), available.height()});
    setFixedSize(size.width, size.height);
    const STR_RECT client{0, 0, size.width, size.height};
    const STR_INFO_BOX_LAYOUT layout =
        LayOutInfoBox(client, m_box.Kind, m_box.Text, &metrics,
                      m_box.Details.empty() ? InfoBoxDetails::Hidden : InfoBoxDetails::Shown);
    m_details->setGeometry(ToQRect(layout.Details));

    m_button1 = MakeButton(this, QStringLiteral("[Enter]"));
    m_button1->setGeometry(ToQRect(layout.Button1));
    m_button1->setText(ToQString(m_countdown.ButtonText()));
    connect(m_button1, &QPushButton::clicked, this, &FormInfoBox::accept);
    m_button2 = MakeButton(this, QStringLiteral("[Esc]"));
    m_button2->setGeometry(ToQRect(layout.Button2));
    m_button2->setText(ToQString(InfoBoxButton2Text(m_box.Button2)));
    connect(m_button2, &QPushButton::clicked, this, &FormInfoBox::reject);
    if (m_box.Kind != 1) {
        m_button2->hide();
        m_button2->setEnabled(false);
    }

    // The main text in a pane of its rectangle that scrolls where the text is taller.
    m_textPane = new QScrollArea(this);
    m_textPane->setFrameShape(QFrame::NoFrame);
    m_textPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textPane->setFocusPolicy(Qt::NoFocus);
    m_textPane->viewport()->setAutoFillBackground(false);
    m_textPane->setGeometry(ToQRect(layout.Text));
    m_text = new CBoxTextLabel;
    m_text->setFont(boxFont);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(ToQString(m_box.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_textPane->setWidget(m_text);
    FitTextPane();

    // Tab goes from button 1 to button 2 and on to the details, though the details box is made
    // first, and to the main text where it scrolls.
    setTabOrder(m_button1, m_button2);
    setTabOrder(m_button2, m_details);
    setTabOrder(m_details, m_textPane);

    setWindowTitle(m_box.Caption.empty() ? QStringLiteral("Info-Box") : ToQString(m_box.Caption));

    m_icon1 = new QLabel(this);
    m_icon1->setGeometry(ToQRect(layout.Icon1));
    m_icon2 = new QLabel(this);
    m_icon2->setGeometry(ToQRect(layout.Icon2));
    const std::pair<QLabel*, uint32_t> icons[] = {{m_icon1, m_box.Icon1}, {m_icon2, m_box.Icon2}};
    for (const auto& [label, id] : icons) {
        const QIcon icon = id != 0 ? LoadIconResource(id, 32, 32) : QIcon();
        if (icon.isNull())
            label->hide();
        else
            label->setPixmap(icon.pixmap(32, 32));
    }

    if (m_countdown.IsRunning()) {
        m_button1->setEnabled(false);
        m_timerId = startTimer(1000);
    }
    // A key typed ahead, or held since before the box opened (Alt+S that started a scan, Enter
    // that answered the box before), and a click made before it was shown answer nothing: only a
    // press made once the box is there does.
    GuardWindowPresses(*this);
}

FormInfoBox::~FormInfoBox() = default;

void FormInfoBox::FitTextPane()
{
    const QRect pane = m_textPane->geometry();
    int width = pane.width();
    int height = m_text->heightForWidth(width);
    const bool scrolls = height > pane.height();
    if (scrolls) {
        // The scroll bar takes its width from the text, which then breaks into more lines.
        width = std::max(width - m_textPane->verticalScrollBar()->sizeHint().width(), 1);
        height = m_text->heightForWidth(width);
    }
    m_textPane->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textPane->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
    m_text->resize(width, std::max(height, pane.height()));
}

void FormInfoBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_button1->isEnabled())
        m_button1->setFocus();
}

void FormInfoBox::OnCountdownTick()
{
    const bool ended = m_countdown.Tick();
    m_button1->setText(ToQString(m_countdown.ButtonText()));
    if (ended) {
        if (m_timerId != 0)
            killTimer(m_timerId);
        m_timerId = 0;
        m_button1->setEnabled(true);
        m_button1->setFocus();
    }
}

void FormInfoBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        OnCountdownTick();
    QDialog::timerEvent(event);
}

void FormInfoBox::accept()
{
    // Enter does nothing while the countdown keeps button 1 disabled.
    if (!m_button1->isEnabled())
        return;
    OpenLink(m_box.Link1);
    done(1);
}

void FormInfoBox::reject()
{
    OpenLink(m_box.Link2);
    done(0);
}

void FormInfoBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void FormInfoBox::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_box.CloseCancels)
        reject();
}

int RunFormInfoBox(const STR_INFO_BOX& box)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return 0;
    if (QThread::currentThread() != application->thread()) {
        int answer = 0;
        QMetaObject::invokeMethod(application, [&box, &answer] { answer = RunFormInfoBox(box); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    }
    QWidget* parent = nullptr;
    if (box.Parent != 0)
        parent = QWidget::find(static_cast<WId>(box.Parent));
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    FormInfoBox dialog(box, parent);
    return dialog.exec();
}
