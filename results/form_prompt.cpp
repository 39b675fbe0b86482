/*
 * Shows the prompt for a duplicate message file: a label, the compared headers, previews of the
 * duplicate and of its original, and four tool buttons. A button click goes through OnCommand to
 * done, which records only the first answer and emits answered. Escape, Enter and the window's
 * close are swallowed, so only the buttons end the prompt. The window's geometry is written to the
 * settings once, on the first call to done or otherwise in the destructor. OpenFormPrompt shows
 * the prompt without blocking and hands the answer to a callback exactly once.
 */
#include "results/form_prompt.h"

#include "controls/press_gate.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/rich_edit.h"
#include "controls/system_colours.h"
#include "controls/window_frame.h"
#include "controls/window_placement.h"
#include "controls/window_pos_batch.h"
#include "engine/prvx_app.h"
#include "results/preview_pane.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

namespace {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const STR_RECT& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// COLORREF keeps red in the low byte, then green, then blue; 0x00FF8000 gives red 0x00, green 0x80
// and blue 0xFF, and the top byte is ignored.
QColor ToQColor(COLORREF colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A caption centred between two sunken horizontal lines.
class CEtchedCaption final : public QWidget {
public:
    CEtchedCaption(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setFont(MakeProgramFont(16, 700, false, false, false, QStringLiteral("Tahoma")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(m_text);
        const int gap = 6;
        // With a width of 200 and text 80 wide, textLeft is 60: the left lines run from 0 to 53
        // and the right ones from 146 to 199. Text wider than the widget gives no lines at all,
        // because each span has to <= from.
        const int textLeft = (width() - textWidth) / 2;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignCenter, m_text);
        const int y = height() / 2;
        const QColor shadow = ToQColor(GetSysColor(COLOR_GRAYTEXT));
        const QColor light = ToQColor(GetSysColor(COLOR_3DHILIGHT));
        // Each span is drawn twice, a shadow line with a light line one pixel below it, which
        // makes the sunken look.
        for (const auto& [from, to] : {std::pair{0, textLeft - gap}, std::pair{textLeft + textWidth + gap, width()}}) {
            if (to <= from)
                continue;
            painter.setPen(shadow);
            painter.drawLine(from, y, to - 1, y);
            painter.setPen(light);
            painter.drawLine(from, y + 1, to - 1, y + 1);
        }
    }

private:
    QString m_text;
};

} // namespace

FormPrompt::FormPrompt(const STR_FILE_ITEM& duplicate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_Item(duplicate)
{
    setObjectName(QStringLiteral("FormPrompt"));
    setWindowTitle(ToQString(kPromptCaption));
    setWindowIcon(LoadIconResource(kPromptIconId, 0, 0));
    setMinimumSize(kPromptMinimumSize, kPromptMinimumSize);
    setMaximumSize(kPromptMaximumSize, kPromptMaximumSize);
    setSizeGripEnabled(false);
    // No close box: only the four buttons answer.
    UseBorderOnlyFrame(*this, true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("textLabel"));
    m_label->setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setWordWrap(false);

    m_headers = new CRichEditCtrlEx(this);
    m_headers->setObjectName(QStringLiteral("comparedHeaders"));
    m_headers->setFont(MakeProgramFont(13, 400, false, false, false, QStringLiteral("Courier New")));
    m_headers->setReadOnly(true);
    m_headers->setLineWrapMode(QTextEdit::NoWrap);
    QPalette editPalette = m_headers->palette();
    editPalette.setColor(QPalette::Base, ToQColor(GetSysColor(COLOR_BTNFACE)));
    m_headers->setPalette(editPalette);
    // The filter is what lets eventFilter see the headers box gaining focus.
    m_headers->installEventFilter(this);

    m_caption = new CEtchedCaption(QStringLiteral("Original"), this);
    m_caption->setObjectName(QStringLiteral("originalCaption"));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("cornerIcon"));
    m_icon->setPixmap(LoadIconResource(kPromptIconId, 32, 32).pixmap(32, 32));

    const QFont buttonFont = MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma"));
    // The names go with kPromptButtons by index, and LayoutControls uses the same index for
    // layout.Buttons.
    static const char* const kButtonNames[] = {"deleteButton", "markButton", "skipButton", "addToResultsButton"};
    for (size_t i = 0; i < kPromptButtons.size(); ++i) {
        const STR_PROMPT_BUTTON& spec = kPromptButtons[i];
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kButtonNames[i]));
        button->setText(ToQString(spec.Text));
        button->setToolTip(ToQString(spec.ToolTip));
        button->setFont(buttonFont);
        button->setIcon(LoadIconResource(spec.IconId, 32, 32));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        // Only Delete is a tab stop; the others take the focus when clicked.
        button->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        const uint32_t id = spec.CommandId;
        // Each button captures its own command id by value, so a click passes that button's
        // command.
        connect(button, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons[i] = button;
    }

    // The previews take the places of two placeholders and show the two message files.
    auto* duplicatePlace = new QWidget(this);
    duplicatePlace->setObjectName(QStringLiteral("duplicatePreview"));
    auto* originalPlace = new QWidget(this);
    originalPlace->setObjectName(QStringLiteral("originalPreview"));
    m_preview = new cwbPreviewPaneClass;
    m_preview->CreateFromPlaceholder(duplicatePlace);
    m_preview->Navigate(m_Item.FilePath.Raw());
    m_preview->SetOpticalZoom(0);
    m_originalPreview = new cwbPreviewPaneClass;
    m_originalPreview->CreateFromPlaceholder(originalPlace);
    m_originalPreview->Navigate(m_Item.OriginalFilePath.Raw());
    m_originalPreview->SetOpticalZoom(0);

    m_Item.Subject = ShortenPromptField(m_Item.Subject);
    m_Item.To = ShortenPromptField(m_Item.To);
    m_label->setText(ToQString(BuildPromptLabelText(duplicate, theApp.m_nHeadersCompare))
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Compare mode 3 hides the headers box; it is still moved by LayoutControls.
    if (theApp.m_nHeadersCompare == 3) {
        m_headers->hide();
    } else {
        STR_PROMPT_HEADER_SETTINGS settings;
        settings.HeadersCompare = theApp.m_nHeadersCompare;
        settings.HeaderCriteria = theApp.m_nHeaderCriteria;
        settings.HeaderNames = theApp.m_HeaderNames;
        settings.TempFolder = theApp.m_strTempFolder;
        m_headers->SetText(BuildComparedHeadersText(m_Item.FilePath, settings), 0, true, CaretToStart);
    }

    // A prompt kept larger than this screen, or off it, opens inside it with its four buttons.
    PlaceOnWorkArea(*this, ReadPromptGeometry(theApp.m_Settings), QSize(kPromptMinimumSize, kPromptMinimumSize),
                    parent != nullptr ? parent->screen() : nullptr);
    // The controls are laid out after PlaceOnWorkArea, so they fit the size the prompt was given
    // there.
    LayoutControls();
    m_buttons[0]->setFocus();
    // Only a press made once the prompt is there answers it: not the auto-repeat of a key held
    // since the last prompt (one Alt+D would otherwise delete every duplicate shown while it is
    // down), nor the second press of a double-click that answered the last one.
    GuardWindowPresses(*this);
}

FormPrompt::~FormPrompt()
{
    // This saves the geometry of a prompt destroyed without done; after done, the flag makes this
    // call do nothing.
    SaveGeometry();
}

void FormPrompt::OnCommand(uint32_t commandId)
{
    // A command with no action (negative) leaves the prompt open.
    const int32_t action = PromptActionOfCommand(commandId);
    if (action >= 0)
        done(action);
}

void FormPrompt::done(int result)
{
    SaveGeometry();
    // Only the first non-negative result is stored and emitted; QDialog::done still runs on every
    // call.
    if (m_nAnswer < 0 && result >= 0) {
        m_nAnswer = result;
        emit answered(result);
    }
    QDialog::done(result);
}

void FormPrompt::reject()
{
    // Escape and every other way of cancelling leave the prompt open: only its buttons answer.
}

void FormPrompt::SaveGeometry()
{
    if (m_bGeometrySaved)
        return;
    m_bGeometrySaved = true;
    // The position is taken from the frame, window manager's border included, but the size from
    // the client area.
    const QRect frame = frameGeometry();
    WritePromptGeometry(theApp.m_Settings, {frame.left(), frame.top(), width(), height()});
}

void FormPrompt::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses no default button and Escape does not close the prompt.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void FormPrompt::closeEvent(QCloseEvent* event)
{
    // Closing from the window manager is refused in every case.
    event->ignore();
}

void FormPrompt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the prompt is shown, focus goes back to Delete, the only button that is a tab
    // stop.
    m_buttons[0]->setFocus();
}

void FormPrompt::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout is made while the prompt is minimized.
    if (!isMinimized())
        LayoutControls();
}

bool FormPrompt::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering the headers box shows its first line, with the caret there.
    if (watched == m_headers && event->type() == QEvent::FocusIn) {
        QTextCursor cursor = m_headers->textCursor();
        cursor.setPosition(0);
        m_headers->setTextCursor(cursor);
        m_headers->verticalScrollBar()->setValue(0);
    }
    // The filter never consumes the event, so the headers box still handles its own focus-in.
    return QDialog::eventFilter(watched, event);
}

void FormPrompt::LayoutControls()
{
    const STR_PROMPT_LAYOUT layout = LayOutPrompt({0, 0, width(), height()});
    CWindowPosBatch batch(30);
    batch.MoveWindow(m_icon, ToQRect(layout.Icon), true);
    for (size_t i = 0; i < m_buttons.size(); ++i)
        batch.MoveWindow(m_buttons[i], ToQRect(layout.Buttons[i]), true);
    batch.MoveWindow(m_label, ToQRect(layout.Label), true);
    batch.MoveWindow(m_headers, ToQRect(layout.Headers), true);
    batch.MoveWindow(m_preview, ToQRect(layout.Preview), true);
    batch.MoveWindow(m_caption, ToQRect(layout.Caption), true);
    batch.MoveWindow(m_originalPreview, ToQRect(layout.OriginalPreview), true);
}

FormPrompt* OpenFormPrompt(const STR_FILE_ITEM& duplicate, QWidget* owner, std::function<void(int32_t)> answer)
{
    // The prompt lives on the heap and deletes itself once it finishes, through deleteLater.
    auto* prompt = new FormPrompt(duplicate, owner);
    // The answer goes out once: from a button, or as "no answer" when the prompt goes without one.
    auto pending = std::make_shared<std::function<void(int32_t)>>(std::move(answer));
    // Both connections share pending, so whichever fires first takes the callback. It is moved out
    // and cleared before the call, so a call made from inside the callback finds it empty.
    const auto give = [pending](int32_t action) {
        if (!*pending)
            return;
        const std::function<void(int32_t)> callback = std::move(*pending);
        *pending = nullptr;
        callback(action);
    };
    QObject::connect(prompt, &FormPrompt::answered, prompt, give);
    // After a button, answered delivers the action, then finished leads to deleteLater and
    // destroyed, where give(-1) finds nothing left to call. A prompt destroyed without an answer
    // reports -1.
    QObject::connect(prompt, &QObject::destroyed, [give] { give(-1); });
    QObject::connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
    // show returns at once, unlike exec; the prompt is modal to its owner, or to the whole
    // application when there is no owner.
    prompt->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    prompt->show();
    prompt->raise();
    prompt->activateWindow();
    return prompt;
}
