// The program's message box under a window manager, as a user meets it: the settings overview
// before a scan (extra warnings on, Start the Scan) fits its text, lines its values up in one
// column on the screen, and asks for a frame of a border only (no close box); a short box is only
// as tall as its text.
#include "app/demo_app_start.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/filters.h"
#include "engine/info_box.h"
#include "results/form_info_box.h"
#include "support/long_box_texts.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <vector>
#include <cstdlib>

namespace {

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Waits until the window manager has framed the box and it is active.
// Whether the server shows WINDOW inside a frame that reaches above it (a border or a title bar).
bool FramedOnServer(const QWidget& window)
{
    const QRect client = ScreenRect(window);
    const QRect frame = ServerFrame(window);
    return frame.contains(client) && frame.top() < client.top();
}

::testing::AssertionResult Framed(FormInfoBox& box)
{
    if (!QTest::qWaitForWindowExposed(&box, 20000))
        return ::testing::AssertionFailure() << "the box was never exposed";
    if (!WaitFor([&] { return FramedOnServer(box); }, 20000)) {
        const QRect frame = ServerFrame(box);
        return ::testing::AssertionFailure() << "the window manager never framed the box: box at "
                                             << ::testing::PrintToString(ScreenRect(box)) << ", outermost window "
                                             << ::testing::PrintToString(frame);
    }
    if (!WaitFor([&] { return !WindowAtoms(box.winId(), "_NET_WM_ALLOWED_ACTIONS").empty(); }, 20000))
        return ::testing::AssertionFailure() << "the window manager never told the box's actions";
    WaitFor([] { return false; }, 300); // the first paint reaches the server
    return ::testing::AssertionSuccess();
}

// The box has no close box: it asks every window manager, through the Motif hints most of them
// read, for a border that can be moved and nothing else. Openbox, the test's window manager,
// keeps a close box on every title bar whatever a window asks, so the frame it draws has no
// title bar at all, and it offers no maximise and no resize.
void ExpectBorderOnlyFrame(FormInfoBox& box)
{
    const std::vector<unsigned long> hints = WindowItems(box.winId(), "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 3u) << "no Motif hints on the box";
    constexpr unsigned long kFunctions = 1, kDecorations = 2, kMove = 4, kBorder = 2;
    EXPECT_EQ(hints[0] & (kFunctions | kDecorations), kFunctions | kDecorations) << "flags " << hints[0];
    EXPECT_EQ(hints[1], kMove) << "functions";
    EXPECT_EQ(hints[2], kBorder) << "decorations";

    const std::vector<std::string> actions = WindowAtoms(box.winId(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Holds(actions, "_NET_WM_ACTION_MOVE"));
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(Holds(actions, action)) << action;
    const std::vector<unsigned long> extents = WindowItems(box.winId(), "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(extents[2], extents[0]) << "a title bar of " << extents[2] << " pixels";
    EXPECT_TRUE(FramedOnServer(box)) << "the box has its border";
}

class MessageBoxDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
        m_previousRunner = SetInfoBoxRunner(RunFormInfoBox);
    }
    void TearDown() override
    {
        SetInfoBoxRunner(std::move(m_previousRunner));
        ResetAppState();
    }

    // The whole screen as `xwd -root` takes it, saved as a picture where the variable names one.
    static void SaveScreenshot()
    {
        const char* path = std::getenv("PRVX_MESSAGE_BOX_SHOT");
        if (path == nullptr)
            return;
        std::string error;
        const QImage screen = ScreenAreaByXwd(QGuiApplication::primaryScreen()->geometry(), error);
        if (screen.isNull() || !screen.save(QString::fromLocal8Bit(path)))
            ADD_FAILURE() << "no screenshot in " << path << ": " << error;
    }

    WindowManager m_manager;
    InfoBoxRunner m_previousRunner;
};

// Checks the overview box on the screen while it is open.
void CheckOverview(FormInfoBox& box)
{
    ASSERT_TRUE(box.DetailsBox()->isVisible());
    ExpectBorderOnlyFrame(box);
    QPlainTextEdit& details = *box.DetailsBox();
    const QTextDocument& document = *details.document();
    ASSERT_GE(document.blockCount(), 9) << details.toPlainText().toStdString();

    // Every line shows whole, unbroken, and the box is no larger than its text needs.
    EXPECT_EQ(details.verticalScrollBar()->maximum(), 0) << "the details scroll";
    int widestEnd = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.layout()->lineCount(), 1) << "broken line: " << block.text().toStdString();
        const QTextLine line = block.layout()->lineAt(0);
        widestEnd = std::max(widestEnd, static_cast<int>(line.x() + line.naturalTextWidth()));
    }
    const QWidget& viewport = *details.viewport();
    const int lineHeight = details.fontMetrics().lineSpacing();
    const int lastBottom = details.cursorRect(QTextCursor(document.lastBlock())).bottom();
    EXPECT_LE(viewport.height() - lastBottom, 2 * lineHeight) << "empty room under the details";
    EXPECT_TRUE(box.width() == kInfoBoxWidth || viewport.width() - widestEnd <= 24)
        << "box " << box.width() << " wide, its longest line ends at " << widestEnd << " of " << viewport.width();

    // The seven setting lines put their values in one column, and the screen shows each value
    // starting there: dark strokes right at the column, none just before it.
    const QImage screen = ScreenArea(QRect(viewport.mapToGlobal(QPoint(0, 0)), viewport.size()));
    ASSERT_EQ(screen.size(), viewport.size()) << "the details lie on the screen";
    int column = -1;
    QTextBlock block = document.begin();
    for (int row = 0; row < 7; ++row, block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        const int tab = static_cast<int>(block.text().indexOf(QLatin1Char('\t')));
        ASSERT_GT(tab, 0);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + tab + 1);
        const QRect at = details.cursorRect(cursor);
        if (column < 0)
            column = at.left();
        EXPECT_EQ(at.left(), column) << "the value starts at another column";
        int firstDark = -1;
        for (int x = std::max(column - 10, 0); x < std::min(column + 20, screen.width()) && firstDark < 0; ++x)
            for (int y = std::max(at.top(), 0); y <= std::min(at.bottom(), screen.height() - 1); ++y)
                if (qGray(screen.pixel(x, y)) < 96) {
                    firstDark = x;
                    break;
                }
        ASSERT_GE(firstDark, 0) << "no strokes near the value column";
        EXPECT_GE(firstDark, column - 1) << "strokes just before the value column";
        EXPECT_LE(firstDark, column + 6) << "no value at the column";
    }
}

TEST_F(MessageBoxDisplayTest, TheSettingsOverviewFitsItsTextAndLinesUpItsValues)
{
    theApp.m_bDisplayExtraWarnings = true;
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    ASSERT_TRUE(ShowOnScreen(dialog));
    dialog.OnCommand(ID_CHECK_ALL);

    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        QPointer<FormInfoBox> box;
        WaitFor([&] {
            box = qobject_cast<FormInfoBox*>(QApplication::activeModalWidget());
            return !box.isNull();
        }, 20000);
        if (box.isNull())
            return;
        QElapsedTimer seen;
        seen.start();
        shown = true;
        EXPECT_EQ(box->TextLabel()->text(), QStringLiteral("Settings Overview:"));
        if (Framed(*box)) {
            CheckOverview(*box);
            SaveScreenshot();
        } else {
            ADD_FAILURE() << "the overview was not framed";
        }
        // Escape, pressed on the keyboard, cancels the scan.
        WaitAsAUserReads(seen);
        PressChord({"Escape"});
        if (!WaitFor([&] { return box.isNull() || !box->isVisible(); }, 10000)) {
            ADD_FAILURE() << "Escape did not end the box";
            box->reject();
        }
    });
    dialog.OnCommand(ID_START_SCAN);
    EXPECT_TRUE(shown) << "no settings overview";
    EXPECT_EQ(theApp.m_nSessionScans, 0) << "the scan ran although it was cancelled";
}

TEST_F(MessageBoxDisplayTest, TheFirstClickOnStartTheScanAfterStartUpAsksFirst)
{
    // As a user meets it: the settings that start-up read from a new store, the dialog just on
    // the screen, and a real click on the button as the first thing done.
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    dialog.OnCommand(ID_CHECK_ALL);
    ASSERT_TRUE(ShowOnScreen(dialog));

    std::vector<QString> boxes;
    int scansWhileAsked = -1;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        auto* box = qobject_cast<FormInfoBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || !boxes.empty())
            return;
        watch.stop();
        boxes.push_back(box->TextLabel()->text());
        scansWhileAsked = theApp.m_nSessionScans;
        // Cancel, as a user would, with the keyboard; the box goes in any case.
        QPointer<FormInfoBox> open(box);
        QElapsedTimer seen;
        seen.start();
        WaitAsAUserReads(seen);
        if (!(PressChord({"Escape"}) && WaitFor([&] { return open.isNull() || !open->isVisible(); }, 10000)) &&
            !open.isNull())
            open->reject();
    });
    watch.start();

    auto* button = dialog.Control(ID_START_SCAN);
    ASSERT_NE(button, nullptr);
    const QRect place = ScreenRect(*button);
    ASSERT_TRUE(ClickAt(place.center().x(), place.center().y()));
    EXPECT_TRUE(WaitFor([&] { return !boxes.empty() || theApp.m_nSessionScans != 0; }, 20000))
        << "the click did nothing";
    ASSERT_EQ(boxes.size(), 1u) << "the scan started without its settings overview";
    EXPECT_EQ(boxes[0], QStringLiteral("Settings Overview:"));
    EXPECT_EQ(scansWhileAsked, 0) << "the scan ran before the box was answered";
    // Cancelled: no scan, and the button still starts one.
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.m_nSessionScans, 0);
    EXPECT_FALSE(theApp.m_bScanning);
}

TEST_F(MessageBoxDisplayTest, AShortBoxIsOnlyAsLargeAsItsText)
{
    STR_INFO_BOX message;
    message.Text = u"Please check at least one mailfolder.";
    message.Icon1 = kProgramIconId;
    // Over its owner, framed first as a user's window is.
    QWidget owner;
    owner.resize(640, 480);
    ASSERT_TRUE(ShowOnScreen(owner));
    ASSERT_TRUE(WaitFor([&] { return FramedOnServer(owner); }, 20000)) << "the window manager framed the owner";
    FormInfoBox box(message, &owner);
    box.show();
    ASSERT_TRUE(Framed(box));
    ExpectBorderOnlyFrame(box);
    EXPECT_EQ(box.width(), kInfoBoxWidth);
    EXPECT_LT(box.height(), 100);
    // The server shows a frame of that size: the text, the icon and the button in a border.
    const QRect frame = ServerFrame(box);
    EXPECT_LE(frame.height(), box.height() + 40);
    EXPECT_LE(frame.width(), box.width() + 10);
    EXPECT_GT(DarkPixels(ScreenArea(ScreenRect(*box.TextLabel()))), 50) << "the text is on the screen";
    box.reject();
}

// Saving filters under the name of an existing file, typed without ".xml": the program's box
// asks about the file that would be replaced, on the screen; Escape answers "No", the file
// dialog comes back, and Escape there leaves the file as it was. Loading a file that is no filter
// list: the box says so on the screen and the filters stay.
TEST_F(MessageBoxDisplayTest, SavingFiltersOverAFileAsksAboutItAndNoGoesBackToTheFileDialog)
{
    theApp.m_strProgramFolder = m_scratch.Text();
    const std::u16string file = m_scratch.Text("mine.xml");
    const auto textFilter = [](int32_t criteria, int32_t condition, const std::u16string& text) {
        STR_FILTER_ITEM filter;
        filter.Criteria = criteria;
        filter.ConjunctionOption = condition;
        filter.TextField = text;
        return filter;
    };
    ASSERT_TRUE(SaveFilters(file, {textFilter(0, 0, u"alice")}));
    theApp.m_Filters = {textFilter(1, 5, u"report")};
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));

    std::vector<QString> asked;
    int fileDialogs = 0;
    std::string typed = "mine";
    QPointer<QWidget> handled;
    QPointer<QWidget> waitingFor;
    QElapsedTimer waited;
    // The keys last pressed in a window, pressed again when the window is still there a while
    // later: on a loaded machine a key sent as the window is being mapped can be lost.
    std::vector<std::string> pressed;
    QElapsedTimer sincePressed;
    const auto press = [&](std::vector<std::string> keys) {
        pressed = std::move(keys);
        sincePressed.start();
        PressChord(pressed);
    };
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal == handled && modal->isVisible() && !pressed.empty() &&
            QApplication::activeWindow() == modal && sincePressed.elapsed() > 3000)
            press(pressed);
        if (modal == nullptr || modal == handled || !modal->isVisible())
            return;
        // Keys reach a window once the window manager has made it active.
        if (modal != waitingFor) {
            waitingFor = modal;
            waited.start();
        }
        if (QApplication::activeWindow() != modal) {
            if (waited.elapsed() > 20000) {
                ADD_FAILURE() << "the window manager never activated " << modal->windowTitle().toStdString();
                handled = modal;
                if (auto* window = qobject_cast<QDialog*>(modal))
                    window->reject();
            }
            return;
        }
        handled = modal;
        if (auto* box = qobject_cast<FormInfoBox*>(modal)) {
            asked.push_back(box->TextLabel()->text());
            if (Framed(*box)) {
                EXPECT_GT(DarkPixels(ScreenArea(ScreenRect(*box->TextLabel()))), 50) << "the question is on the screen";
            }
            SaveScreenshot();
            WaitAsAUserReads(waited);
            press({"Escape"});
        } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
            if (++fileDialogs == 1) {
                if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QString::fromStdU16String(m_scratch.Text(typed)));
                press({"Return"});
            } else {
                press({"Escape"});
            }
        }
    });
    driver.start();
    dialog.OnCommand(ID_SAVE_FILTERS);
    driver.stop();

    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("mine.xml already exists.\nDo you want to replace it?")});
    EXPECT_EQ(fileDialogs, 2);
    std::vector<STR_FILTER_ITEM> kept;
    LoadFilters(file, kept, false);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].TextField, u"alice");

    m_scratch.Write("plain.xml", "this is not xml at all\n");
    typed = "plain.xml";
    asked.clear();
    fileDialogs = 0;
    driver.start();
    dialog.OnCommand(ID_LOAD_FILTERS);
    driver.stop();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral(
                         "plain.xml could not be read as a filter list. The filters are left as they were.")});
    ASSERT_EQ(theApp.m_Filters.size(), 1u);
    EXPECT_EQ(theApp.m_Filters[0].TextField, u"report");
}

} // namespace

namespace {

// The rows of the picture holding dark strokes, gathered into bands of touching rows: the lines
// of text as the screen shows them.
int TextBands(const QImage& image)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 96;
        bands += dark && !inBand;
        inBand = dark;
    }
    return bands;
}

// Whether a dark stroke stands in the columns from FROM to the picture's right edge.
bool DarkFromColumn(const QImage& image, int from)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(from, 0); x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                return true;
    return false;
}

} // namespace

// A file name or Subject of one long word breaks inside the word, and a message of 300
// recipients makes a box no taller than the screen, its text scrolling: the user reads the whole
// word on the screen, sees the box's buttons, and Enter on the keyboard answers it.
TEST_F(MessageBoxDisplayTest, LongWordsBreakAndATallTextScrollsInsideTheScreen)
{
    for (const LongBoxText& c : LongBoxTexts()) {
        SCOPED_TRACE(c.name);
        STR_INFO_BOX message;
        message.Kind = 1;
        message.Text = c.text;
        message.Caption = u"Warning";
        FormInfoBox box(message);
        int answer = -1;
        QObject::connect(&box, &QDialog::finished, [&answer](int code) { answer = code; });
        QElapsedTimer shownAt;
        shownAt.start();
        box.show();
        ASSERT_TRUE(Framed(box));
        const QRect work = box.screen()->availableGeometry();
        EXPECT_TRUE(work.contains(ServerFrame(box))) << "the box's frame reaches beyond the screen's work area: "
                                                     << ::testing::PrintToString(ServerFrame(box));
        for (QWidget* button : {static_cast<QWidget*>(box.Button1()), static_cast<QWidget*>(box.Button2())})
            EXPECT_TRUE(work.contains(ScreenRect(*button))) << "a button lies off the screen";

        // The lines the text is laid out in, read back from the screen: as many bands of strokes
        // as the pane shows lines, the first line's strokes reaching near the pane's right edge.
        const QWidget& viewport = *box.TextPane()->viewport();
        const QImage shown = ScreenArea(QRect(viewport.mapToGlobal(QPoint(0, 0)), viewport.size()));
        const int lineHeight = QFontMetrics(box.TextLabel()->font()).lineSpacing();
        const int laidOut = box.TextLabel()->heightForWidth(box.TextLabel()->width()) / lineHeight;
        const int visible = std::min(laidOut, viewport.height() / lineHeight);
        // (Lines whose strokes touch make one band.)
        EXPECT_GE(TextBands(shown), std::max(visible / 2, 1)) << "lines missing on the screen";
        if (std::string_view(c.name) == kOneWordFileNameCase) {
            EXPECT_GE(laidOut, 4) << "the word does not break";
            EXPECT_TRUE(DarkFromColumn(shown.copy(0, 0, shown.width(), lineHeight), shown.width() - 40))
                << "the first line ends far from the right edge";
        }
        if (std::string_view(c.name) == kManyRecipientsCase) {
            EXPECT_GT(box.TextPane()->verticalScrollBar()->maximum(), 0) << "the text does not scroll";
            EXPECT_TRUE(box.TextPane()->verticalScrollBar()->isVisible());
        }
        SaveScreenshot();
        WaitAsAUserReads(shownAt);
        ASSERT_TRUE(PressChord({"Return"}));
        EXPECT_TRUE(WaitFor([&] { return answer != -1; }, 10000)) << "Enter did not answer the box";
        EXPECT_EQ(answer, 1);
    }
}
