// Shows the rich-edit box, the combo box, the tab control, the splitter bars and the file and
// folder dialogs in one window, to look at them. With --grab FILE the window is drawn into a PNG
// file and the program ends; --grab-folder-dialog FILE and --grab-file-dialog FILE do the same
// for the dialogs; --grab-drag FILE draws the window during a drag of the vertical bar.

#include "controls/combo_box.h"
#include "controls/file_dialogs.h"
#include "controls/rich_edit.h"
#include "controls/splitter_bar.h"
#include "controls/tab_control.h"
#include "controls/window_services.h"
#include "platform/fd_io.h"
#include "platform/user_folders.h"
#include "text/native_path.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The demo window: a filter row on top (combo box, rich-edit field), a tab bar, then a list and
// a text side by side with a vertical bar between them, and a preview under both with a
// horizontal bar. The layout is done by hand, as the program's dialogs do, so the bars can
// move the panes.
class DemoWindow final : public QWidget
{
    // The window is never copied or moved; its controls are held by pointer.
    Q_DISABLE_COPY_MOVE(DemoWindow)

public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Custom controls"));
        resize(720, 520);

        m_combo = new CComboBoxCustom(this);
        m_combo->addItems({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("To"),
                           QStringLiteral("Date"), QStringLiteral("Size"), QStringLiteral("Priority")});
        m_filter = new CRichEditCtrlEx(this);
        // The single-line flag is set before Create is called.
        m_filter->m_bMultiLine = false;
        m_filter->Create(true, QRect(), this, 1131);
        m_filter->SetText(u"newsletter@example.org; offers", 0, true, CaretAsItFalls);

        m_tabs = new CTabCtrlEx(this);
        m_tabs->addTab(QStringLiteral("General"));
        m_tabs->addTab(QStringLiteral("Toolbar"));
        m_tabs->addTab(QStringLiteral("Columns"));

        m_list = new QListWidget(this);
        for (const char* folder : {"Inbox", "Sent Items", "Deleted Items", "Drafts", "Archive 2025"})
            m_list->addItem(QString::fromLatin1(folder));
        m_text = new CRichEditCtrlEx(this);
        m_text->SetText(u"Subject: Meeting on Monday\r\nFrom: Anna Berg <anna@example.org>\r\n\r\n"
                        u"Grüße aus Zürich — the agenda is attached.\r\nSee you on Monday.",
                        0, true, CaretAsItFalls);
        // FindAll collects the places of "Monday" into hits; the caret is then put back at the
        // start of the text.
        std::list<STR_WORD_ITEM> hits;
        m_text->FindAll(u"Monday", hits, false, false, true, true);
        m_text->SetCaretToStart();

        // The two frames only mark where the bars go. They are placed from the bar positions, and
        // then SubclassPlaceholder hands each place to its bar.
        auto* xPlaceholder = new QFrame(this);
        auto* yPlaceholder = new QFrame(this);
        m_preview = new QLabel(QStringLiteral("Preview of the selected message"), this);
        m_preview->setFrameShape(QFrame::StyledPanel);
        m_preview->setAlignment(Qt::AlignCenter);

        m_folderButton = new QPushButton(QStringLiteral("Folder..."), this);
        m_fileButton = new QPushButton(QStringLiteral("Load Filters..."), this);
        connect(m_folderButton, &QPushButton::clicked, this, [this] {
            CSelectFolderDialog dialog(false, u"", 0, u"", this);
            dialog.SetTitle(u"Move File 1 to Folder:");
            dialog.SetInitialFolder(FromNativePath(UserHomeFolder()));
            if (dialog.DoModal() == IDOK) m_preview->setText(QString::fromStdU16String(dialog.GetSelectedFolder()));
        });
        connect(m_fileButton, &QPushButton::clicked, this, [this] {
            CFileDialogEx dialog(true, u"xml", u"", OFN_FILEMUSTEXIST, u"XML Files (*.xml)|*.xml|", this);
            if (dialog.DoModal() == IDOK) m_preview->setText(QString::fromStdU16String(dialog.GetPathName()));
        });

        // The bars must exist before the first Layout, which calls ClampBarPos and setGeometry on
        // them.
        m_xBar = new CxSplitterWnd;
        m_yBar = new CySplitterWnd;
        Layout(); // the placeholders get their places, then the bars take them
        // At the start size, the vertical placeholder is (220, 80, 4, 250), running from kTop down
        // to the horizontal bar, and the horizontal one is (8, 330, 704, 4), unless ClampBarPos
        // moved the positions.
        xPlaceholder->setGeometry(m_xBarPos, kTop, kBar, m_yBarPos - kTop);
        yPlaceholder->setGeometry(kMargin, m_yBarPos, width() - 2 * kMargin, kBar);
        m_xBar->SubclassPlaceholder(this, xPlaceholder, 1143);
        m_xBar->AddLeftPane(m_list);
        m_xBar->AddRightPane(m_text);
        m_yBar->SubclassPlaceholder(this, yPlaceholder, 1085);
        m_yBar->SetPaneMinimums(80, 80);
        // A bar reports how far it was moved. The position takes the distance, and Layout places
        // everything again, clamping first.
        connect(m_xBar, &CSplitterBar::moved, this, [this](int distance) {
            m_xBarPos += distance;
            Layout();
        });
        connect(m_yBar, &CSplitterBar::moved, this, [this](int distance) {
            m_yBarPos += distance;
            Layout();
        });
        // A second Layout sets the bars' final geometry once they have taken the placeholders'
        // places.
        Layout();
    }

    // Presses the vertical bar and moves the mouse by the distance, without releasing it.
    void StartDrag(int distance)
    {
        // (2, 20) in the bar's own coordinates lies inside the 4-pixel-wide bar. sendEvent hands
        // both events straight to the bar, and no release follows, so the grab shows the bar
        // mid-drag.
        const QPointF at(2, 20);
        QMouseEvent press(QEvent::MouseButtonPress, at, m_xBar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(m_xBar, &press);
        const QPointF to(2 + distance, 20);
        // The move carries Qt::LeftButton in its buttons, as a move with the button held down
        // does.
        QMouseEvent move(QEvent::MouseMove, to, m_xBar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_xBar, &move);
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }

private:
    static constexpr int kMargin = 8;
    static constexpr int kBar = 4;
    // kTop is where the list, the text and the vertical bar begin, under the filter row (8 to 34)
    // and the tabs starting at 44.
    static constexpr int kTop = 80;

    // Every geometry comes from the window size and the two bar positions, with one pixel left on
    // each side of a bar. At 720 by 520 with the bars at 220 and 330: list (8, 80, 211, 249); text
    // from x = 225, 487 wide; preview from y = 335, 143 high; buttons at y = 486, x = 472 and 592.
    void Layout()
    {
        const int w = width();
        const int h = height();
        m_combo->setGeometry(kMargin, kMargin, 120, 26);
        m_filter->setGeometry(kMargin + 128, kMargin, w - 2 * kMargin - 128, 26);
        m_tabs->setGeometry(kMargin, 44, w - 2 * kMargin, m_tabs->sizeHint().height());
        // Height kept for the button row at the bottom.
        const int buttons = 34;
        // Both positions pass through ClampBarPos before anything is placed from them.
        m_yBar->ClampBarPos(m_yBarPos, kBar, h - buttons - kMargin, kTop);
        m_xBar->ClampBarPos(m_xBarPos, kBar, kMargin, w - kMargin);
        m_list->setGeometry(kMargin, kTop, m_xBarPos - 1 - kMargin, m_yBarPos - 1 - kTop);
        m_text->setGeometry(m_xBarPos + kBar + 1, kTop, w - kMargin - (m_xBarPos + kBar + 1), m_yBarPos - 1 - kTop);
        m_xBar->setGeometry(m_xBarPos, kTop, kBar, m_yBarPos - 1 - kTop);
        m_yBar->setGeometry(kMargin, m_yBarPos, w - 2 * kMargin, kBar);
        m_preview->setGeometry(kMargin, m_yBarPos + kBar + 1, w - 2 * kMargin, h - buttons - kMargin - (m_yBarPos + kBar + 1));
        m_folderButton->setGeometry(w - kMargin - 240, h - buttons, 110, 26);
        m_fileButton->setGeometry(w - kMargin - 120, h - buttons, 120, 26);
    }

    CComboBoxCustom* m_combo = nullptr;
    CRichEditCtrlEx* m_filter = nullptr;
    CTabCtrlEx* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    CRichEditCtrlEx* m_text = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_folderButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    CxSplitterWnd* m_xBar = nullptr;
    CySplitterWnd* m_yBar = nullptr;
    // Left edge of the vertical bar and top edge of the horizontal bar, changed by the bars' moved
    // signals.
    int m_xBarPos = 220;
    int m_yBarPos = 330;
};

bool Save(QWidget& widget, const char* path)
{
    // Saves as PNG whatever the file's extension; a failure is reported on standard error and
    // returns false.
    if (!widget.grab().save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] =
        "usage: prvx-controls2-demo [--grab|--grab-folder-dialog|--grab-file-dialog|--grab-drag FILE.png]\n";
    if (const std::optional<int> exit =
            UsageExit(argc, argv, kUsage,
                      {{"--grab", true}, {"--grab-folder-dialog", true}, {"--grab-file-dialog", true}, {"--grab-drag", true}}))
        return *exit;
    // No argument, or one option and its file.
    if (argc != 1 && (argc != 3 || !IsOptionArgument(argv[1])))
        return PrintUsage(kUsage, false);
    // With no arguments, option is empty, so no test below matches and the window runs until
    // closed.
    const char* option = argc == 3 ? argv[1] : "";
    const char* path = argc == 3 ? argv[2] : "";
    QApplication app(argc, argv);
    InstallWindowServices();

    // The dialogs are shown, not run modally. One processEvents lets them appear before the grab,
    // and the program ends without an event loop.
    if (std::strcmp(option, "--grab-folder-dialog") == 0) {
        CSelectFolderDialog dialog(false, u"", 0, u"", nullptr);
        dialog.SetTitle(u"Move File 1 to Folder:");
        dialog.SetInitialFolder(FromNativePath(UserHomeFolder()));
        dialog.resize(620, 420);
        dialog.show();
        QApplication::processEvents();
        return Save(dialog, path) ? 0 : 1;
    }
    if (std::strcmp(option, "--grab-file-dialog") == 0) {
        CFileDialogEx dialog(false, u"xml", u"Filters.xml", OFN_OVERWRITEPROMPT, u"XML Files (*.xml)|*.xml|", nullptr);
        dialog.resize(620, 420);
        dialog.show();
        QApplication::processEvents();
        return Save(dialog, path) ? 0 : 1;
    }

    DemoWindow window;
    window.show();
    if (std::strcmp(option, "--grab-drag") == 0) {
        // Events are processed before the drag, so the window is shown and laid out, and again
        // after it, so the events the drag sets off are handled before the grab.
        QApplication::processEvents();
        window.StartDrag(120);
        QApplication::processEvents();
        return Save(window, path) ? 0 : 1;
    }
    if (std::strcmp(option, "--grab") == 0) {
        QApplication::processEvents();
        return Save(window, path) ? 0 : 1;
    }
    // Without an option the window stays open for use.
    return QApplication::exec();
}
