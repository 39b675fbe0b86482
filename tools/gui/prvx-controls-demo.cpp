// Shows the program's own controls in one window: the status bars of the main dialog and of the
// results window, the scan summary label, the elliptic buttons, and every icon, bitmap and
// cursor by resource number.
//
//   prvx-controls-demo [--grab FILE.png]
//
// With --grab the window is drawn once into the picture file and the program ends.
#include "controls/dynamic_label.h"
#include "controls/elliptic_button.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/status_bar.h"
#include "controls/system_colours.h"
#include "controls/window_pos_batch.h"
#include "controls/window_services.h"
#include "platform/fd_io.h"
#include "resources/resource_table.h"
#include "system/gui/bitmaps.h"

#include "tools/tool_usage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// Pane style shared by the first, stretching pane of both bars.
constexpr uint32_t kStretchNoBorders = SBPS_STRETCH | SBPS_NOBORDERS;

// Every picture of the program with its number.
class ResourceSheet final : public QWidget
{
public:
    explicit ResourceSheet(QWidget* parent) : QWidget(parent) {}

protected:
    // Lays out each picture in a 46-pixel cell, left to right. A new row starts 48 pixels lower
    // when the next cell would pass the right edge. The picture sits at the top of the cell, and
    // its number sits in a 13-pixel strip starting 32 pixels down.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(MakeProgramFont(-10, 400, false, false, false, QStringLiteral("Tahoma")));
        int x = 0, y = 0;
        const int cell = 46;
        for (const ResourceImage& image : ResourceImages()) {
            if (image.kind == ResourceKind::Bitmap && image.id == 321)
                continue; // the about box's background is shown on its own
            QImage picture;
            if (image.kind == ResourceKind::Icon) {
                picture = LoadIconImage(image.id, 0, 0);
                // An icon is first loaded with 0, 0. If it is wider than 32, it is shrunk to fit
                // 32 high and at most 44 wide, keeping its shape; otherwise it is loaded again at
                // 32 by 32. For a 64 by 64 icon, 64 * 32 / 64 = 32 is not over 44, so the box is
                // 64 by 32 and the icon comes out 32 by 32.
                if (picture.width() > 32)
                    picture = picture.scaled(picture.width() * 32 / picture.height() > 44 ? 44 : picture.width(),
                                             picture.height() > 32 ? 32 : picture.height(), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
                else
                    picture = LoadIconImage(image.id, 32, 32);
            } else if (image.kind == ResourceKind::Bitmap) {
                // Bitmaps are fitted into 32 by 32 with their shape kept.
                picture = LoadBitmapResource(image.id).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            } else if (std::optional<QCursor> cursor = LoadCursorResource(image.id)) {
                // A cursor keeps its own size. When LoadCursorResource gives no cursor, the
                // picture stays a null image and the cell shows only its number.
                picture = cursor->pixmap().toImage();
            }
            if (x + cell > width()) {
                x = 0;
                y += cell + 2;
            }
            // Centred across the cell: a 32-wide picture starts (46 - 32) / 2 = 7 pixels in, and
            // one wider than 46 starts left of the cell.
            painter.drawImage(QPoint(x + (cell - picture.width()) / 2, y), picture);
            painter.setPen(Qt::black);
            painter.drawText(QRect(x, y + 32, cell, 13), Qt::AlignHCenter, QString::number(image.id));
            x += cell;
        }
    }
};

class DemoWindow final : public QWidget
{
public:
    // Creates and sets up every control once; placing them is left to resizeEvent.
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Parvex controls"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        // The background takes the system button-face colour through ToQColor.
        palette.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
        setPalette(palette);
        setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));

        m_summary = new CDynamicLabel(this);
        m_summary->SetLabelFont(11, false, false, false, false, QStringLiteral("Tahoma"));
        m_summary->SetTextOffset(0, false);
        m_summary->SetBkColor(RGB(255, 255, 255), false);
        m_summary->SetLabelText(u"Scan started: 12/12/2026 22:40\r\nMethod: Standard; Action: Display Results\r\n"
                                u"Messages scanned: 1,284 of 1,310 (98%)\r\nDuplicates found: 57 (3.4 MB)\r\n"
                                u"Folders scanned: 12",
                                false);
        m_iconLabel = new CDynamicLabel(this);
        m_iconLabel->SetLabelIcon(LoadIconResource(218, 16, 16), false);
        m_iconLabel->SetIconOffsets(2, 3, false);
        m_iconLabel->SetLabelText(u"A label with its icon; the text wraps at word ends when the label is narrow.",
                                  false);

        m_menuButton = new CEllipticButton(this, BS_BITMAP | BS_FLAT);
        m_menuButton->SetBitmaps(LoadBitmapResource(316), LoadBitmapResource(318), LoadBitmapResource(317), {}, {});
        m_menuButton->setToolTip(QStringLiteral("Main Menu [Alt+M]"));
        m_compareButton = new CEllipticButton(this, BS_BITMAP | BS_FLAT);
        m_compareButton->SetBitmaps(LoadBitmapResource(288), LoadBitmapResource(289), LoadBitmapResource(290), {}, {});
        m_compareButton->setToolTip(QStringLiteral("Compare Messages Manually"));
        // m_shadedButton repeats m_menuButton's bitmaps without BS_FLAT, and m_disabledButton has
        // only a first bitmap and is disabled, so the same control shows in several styles.
        m_shadedButton = new CEllipticButton(this, BS_BITMAP);
        m_shadedButton->SetBitmaps(LoadBitmapResource(316), LoadBitmapResource(318), LoadBitmapResource(317), {}, {});
        m_textButton = new CEllipticButton(this, BS_MULTILINE);
        m_textButton->setText(QStringLiteral("Text only"));
        m_disabledButton = new CEllipticButton(this, BS_BITMAP | BS_FLAT);
        m_disabledButton->SetBitmaps(LoadBitmapResource(288), {}, {}, {}, {});
        m_disabledButton->setEnabled(false);

        m_about = new QLabel(this);
        m_about->setPixmap(QPixmap::fromImage(LoadBitmapResource(321).scaled(200, 125, Qt::KeepAspectRatio,
                                                                              Qt::SmoothTransformation)));
        m_sheet = new ResourceSheet(this);

        // The main dialog's bar: one stretching pane that reports presses, and a few of the
        // bar's other kinds of pane.
        m_mainBar = new CStatusBarEx(this);
        m_mainBar->AddPane(2, kStretchNoBorders, SBPF_DEFAULT | SBPF_RIGHTBUTTON, 0, false);
        m_mainBar->AddPane(3, 0, PaneProgress, 100, false);
        m_mainBar->AddPane(20, 0, PaneCapsLock, 24, false);
        m_mainBar->AddPane(21, 0, PaneNumLock, 24, false);
        m_mainBar->AddPane(22, 0, PaneScrollLock, 24, true);
        m_mainBar->SetTextFont(13, false, false, false, false, QStringLiteral("Tahoma"));
        // Pane tips are set by AddPane's first value (2 here; 4 and 5 on the results bar, which
        // has only two panes), and pane text by position (0 is the first pane, 1 the second).
        m_mainBar->SetPaneTip(2, u"General Information");
        m_mainBar->SetBkColor(RGB(226, 234, 246), true);
        m_mainBar->SetPaneIcon(0, LoadIconResource(220, 13, 13));
        m_mainBar->SetPaneIconY(2, 3);
        m_mainBar->SetPaneText(0, u"Scan completed. 57 duplicates found.\r\nClick for the results of the scan.");
        m_mainBar->SetPaneProgress(3, 60);
        m_mainBar->SetPaneCursor(0, LoadCursorResource(315));

        // The results window's bar: scan information and a pane fitted to its text.
        m_resultsBar = new CStatusBarEx(this);
        m_resultsBar->AddPane(4, kStretchNoBorders, 0, 0, false);
        m_resultsBar->AddPane(5, 0, SBPF_FITTOTEXT, 0, true);
        m_resultsBar->SetTextFont(13, false, false, false, false, QStringLiteral("Tahoma"));
        m_resultsBar->SetPaneTip(4, u"Scan Info");
        m_resultsBar->SetPaneTip(5, u"Messages");
        // Position 1 is the second pane, the one added with SBPF_FITTOTEXT.
        m_resultsBar->SetPaneText(1, u"57 duplicates, 3 selected");
        m_resultsBar->ShowSizeGrip(true);

        // Only sets the size; resizeEvent places the controls once the window is shown, and again
        // on each resize.
        resize(780, 720);
    }

protected:
    // The top controls get fixed places. The sheet fills from y = 200 to 56 pixels above the
    // bottom, and the two 24-pixel bars stack below it. At the start size of 780 by 720, the sheet
    // is 760 by 464 and the bars start at y = 672 and 696.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = width(), h = height();
        CWindowPosBatch batch(12);
        batch.MoveWindow(m_summary, QRect(10, 10, 300, 80), true);
        batch.MoveWindow(m_iconLabel, QRect(10, 96, 300, 34), true);
        batch.MoveWindow(m_menuButton, QRect(330, 10, 48, 48), true);
        batch.MoveWindow(m_compareButton, QRect(386, 10, 48, 48), true);
        batch.MoveWindow(m_shadedButton, QRect(442, 10, 48, 48), true);
        batch.MoveWindow(m_textButton, QRect(498, 10, 72, 48), true);
        batch.MoveWindow(m_disabledButton, QRect(578, 10, 48, 48), true);
        batch.MoveWindow(m_about, QRect(330, 66, 200, 125), true);
        batch.MoveWindow(m_sheet, QRect(10, 200, w - 20, h - 200 - 56), true);
        batch.MoveWindow(m_mainBar, QRect(0, h - 48, w, 24), true);
        batch.MoveWindow(m_resultsBar, QRect(0, h - 24, w, 24), true);
    }

private:
    // Set once in the constructor with the window as parent; resizeEvent only moves them.
    CDynamicLabel* m_summary;
    CDynamicLabel* m_iconLabel;
    CEllipticButton* m_menuButton;
    CEllipticButton* m_compareButton;
    CEllipticButton* m_shadedButton;
    CEllipticButton* m_textButton;
    CEllipticButton* m_disabledButton;
    QLabel* m_about;
    ResourceSheet* m_sheet;
    CStatusBarEx* m_mainBar;
    CStatusBarEx* m_resultsBar;
};

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-controls-demo [--grab FILE.png]\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {{"--grab", true}}))
        return *exit;
    const char* grabFile = nullptr;
    // Only --grab with a file after it is taken; any other argument, or --grab given last, prints
    // the usage.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) {
            grabFile = argv[++i];
        } else {
            return PrintUsage(kUsage, false);
        }
    }
    QApplication app(argc, argv);
    InstallWindowServices();
    LoadProgramFonts();
    DemoWindow window;
    window.show();
    if (grabFile) {
        // After 300 ms in the event loop the window is grabbed, and the loop ends with 0 if the
        // picture was saved and 1 otherwise; exec returns that code. With window as context, the
        // timer is dropped if the window goes first.
        QTimer::singleShot(300, &window, [&window, grabFile] {
            const bool saved = window.grab().save(QString::fromLocal8Bit(grabFile));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    // Without --grab the program runs until the window is closed.
    return QApplication::exec();
}
