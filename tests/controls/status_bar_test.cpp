/*
 * Tests the extended status bar at two levels: free functions for the pane rules, and a
 * CStatusBarEx hosted in a 400-by-60 owner. The rules are the text and tooltip split, which
 * presses are reported, widths, text offsets and the progress fill. BarFixture makes the bar a
 * child of that owner, records every PaneCommandSent value, and sends synthetic mouse events
 * straight to the bar. Some calls address panes by index and others by id, and most tests pass
 * false as the last AddPane argument for every pane but the last. TickKeyTimer runs one tick by
 * hand, and the tests use it for key-state, blink and held-text updates.
 */
#include "controls/status_bar.h"

#include "controls/key_toggles.h"
#include "controls/system_colours.h"
#include "system/gui/bitmaps.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kMainPaneStyle = SBPS_STRETCH | SBPS_NOBORDERS; // 0x8000100
constexpr uint32_t kMainPaneFlags = SBPF_DEFAULT | SBPF_RIGHTBUTTON; // 0x3202

// Counts the paint events that reach a widget.
class PaintCounter final : public QObject
{
public:
    // Counts each Paint event that passes the filter. The filter returns the base result, so every
    // paint still reaches the bar.
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct BarFixture
{
    QWidget owner;
    CStatusBarEx* bar;
    // Every value the bar sends through PaneCommandSent, in order of arrival.
    std::vector<uint32_t> commands;

    BarFixture()
    {
        owner.resize(400, 60);
        // The owner parents and deletes the bar. The orphan case further down shows that a bar
        // without an owner reports nothing.
        bar = new CStatusBarEx(&owner);
        bar->setGeometry(0, 30, 400, 24);
        QObject::connect(bar, &CStatusBarEx::PaneCommandSent, &owner, [this](uint32_t w) { commands.push_back(w); });
    }

    void Press(QPoint at, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
    {
        // The event carries both the local point and its global mapping, and the pressed button is
        // also the only held button.
        QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), button, button, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    // The centre of the pane's itemRect, which the bar maps back to that pane.
    QPoint Centre(int index) const { return bar->Pane(index)->itemRect.center(); }
};

} // namespace

TEST(StatusPaneRules, TextSplitsAtTheFirstCrLf)
{
    struct Case { std::u16string in, text; std::optional<std::u16string> tip; };
    // The text is everything before the first CR LF and the tip everything after it. An empty
    // remainder gives no tip, a leading CR LF leaves an empty text, and a bare LF does not split.
    for (const Case& c : {Case{u"one", u"one", std::nullopt},
                          Case{u"one\r\ntwo\r\nthree", u"one", u"two\r\nthree"},
                          Case{u"one\r\n", u"one", std::nullopt},
                          Case{u"\r\ntip", u"", u"tip"},
                          Case{u"a\nb", u"a\nb", std::nullopt}}) {
        const PaneTextSplit split = SplitPaneText(c.in);
        EXPECT_EQ(split.text, c.text);
        EXPECT_EQ(split.tip, c.tip);
    }
}

TEST(StatusPaneRules, WhichPressesReachTheOwner)
{
    struct Case { uint32_t flags, message; bool reported; };
    // Each row differs from the main pane flags 0x3202 by one or two bits, so together the rows
    // show which bit each kind of press needs. The double click, for example, needs 0x100, as
    // 0x3302 shows.
    for (const Case& c : {Case{0x3202, WM_LBUTTONDOWN, true}, Case{0x3202, WM_RBUTTONDOWN, true},
                          Case{0x3202, WM_MBUTTONDOWN, true}, Case{0x3202, WM_LBUTTONDBLCLK, false},
                          Case{0x3302, WM_LBUTTONDBLCLK, true}, Case{0x3102, WM_LBUTTONDOWN, false},
                          Case{0x1202, WM_RBUTTONDOWN, false}, Case{0x1202, WM_MBUTTONDOWN, true},
                          Case{0x3200, WM_LBUTTONDOWN, false}, Case{0x0202, WM_MBUTTONDOWN, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.message);
        EXPECT_EQ(PaneReportsMouse(c.flags, c.message), c.reported);
    }
    // The mouse message goes in the high 16 bits and the pane id in the low 16: WM_RBUTTONDOWN,
    // 0x0204, with id 2 gives 0x02040002.
    EXPECT_EQ(PaneCommand(2, WM_RBUTTONDOWN), 0x02040002u);
}

TEST(StatusPaneRules, WidthsOffsetsAndProgress)
{
    // The fitted width is the text width plus the icon width plus 3: 40 + 0 + 3 = 43, and 40 + 13
    // + 3 = 56.
    EXPECT_EQ(FitPaneWidth(40, 0), 43);
    EXPECT_EQ(FitPaneWidth(40, 13), 56);
    EXPECT_EQ(PaneTextLeft(10, true, 13, true, 20, true), 27);
    EXPECT_EQ(PaneTextLeft(10, false, 13, true, 20, false), 34);
    EXPECT_EQ(PaneTextLeft(10, false, 16, false, 0, true), 30);
    EXPECT_EQ(PaneTextLeft(10, false, 0, false, 0, false), 13);
    EXPECT_EQ(PaneTextOffset(20, 13), 3);
    EXPECT_EQ(PaneTextOffset(10, 13), 0);
    // A 102-pixel pane keeps a 1-pixel frame on each side, leaving 100 pixels. So 50 percent fills
    // 50 of them and 100 percent fills all 100.
    EXPECT_EQ(ProgressFillWidth(0, 102, 50), 50);
    EXPECT_EQ(ProgressFillWidth(0, 102, 100), 100);
    // A colour with 0x01 in its top byte yields 0, which is black, while a plain RGB value passes
    // through unchanged.
    EXPECT_EQ(ProgressFillColour(0x01000000), 0u);
    EXPECT_EQ(ProgressFillColour(0x00FF0000), 0x00FF0000u);
}

TEST(StatusBar, PanesTakeTheirFirstTextAndShowOnlyOnceApplied)
{
    BarFixture f;
    f.bar->AddPane(4, kMainPaneStyle, 0, 0, false);
    // Until an AddPane call with true as its last argument, CommandToIndex does not see the pane,
    // but FindPaneById and calls that search the pane list do.
    EXPECT_EQ(f.bar->CommandToIndex(4), -1);
    EXPECT_EQ(f.bar->FindPaneById(4), 0);
    f.bar->SetPaneProgress(4, 30); // operations that fall back to the pane list find it
    EXPECT_EQ(f.bar->Pane(0)->progress, 30);
    f.bar->AddPane(5, 0, SBPF_FITTOTEXT, 0, true);
    f.bar->AddPane(5, 0, 0, 99, true); // a taken id adds nothing
    ASSERT_EQ(f.bar->PaneCount(), 2);
    EXPECT_EQ(f.bar->CommandToIndex(4), 0);
    // A pane given no text starts as "Ready." in the first slot and as one blank in the second,
    // and owner-draw is added to the style it was given.
    EXPECT_EQ(f.bar->Pane(0)->text, u"Ready.");
    EXPECT_EQ(f.bar->Pane(1)->text, u" ");
    EXPECT_EQ(f.bar->Pane(0)->style, kMainPaneStyle | SBPS_OWNERDRAW);
}

TEST(StatusBar, TooltipComesFromTheTextAfterTheFirstCrLf)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, kMainPaneFlags, 0, true);
    // SetPaneTip takes the pane id, while SetPaneText and Pane take its index.
    f.bar->SetPaneTip(2, u"General Information");
    const QPoint centre = f.Centre(0);
    EXPECT_EQ(f.bar->ToolTipAt(centre), QStringLiteral("General Information"));

    f.bar->SetPaneText(0, u"First line\r\nSecond line\r\nThird line");
    EXPECT_EQ(f.bar->Pane(0)->text, u"First line");
    EXPECT_EQ(f.bar->Pane(0)->displayText, u"First line");
    // The lines after the first CR LF replace the pane's own tip, with each CR LF turned into LF.
    EXPECT_EQ(f.bar->ToolTipAt(centre), QStringLiteral("Second line\nThird line"));

    f.bar->SetPaneText(0, u"Other\r\n");
    EXPECT_EQ(f.bar->Pane(0)->text, u"Other");
    EXPECT_EQ(f.bar->ToolTipAt(centre), QStringLiteral("Second line\nThird line")) << "the old tooltip stays";

    f.bar->SetPaneTip(2, u"");
    // An empty tip leaves no tooltip, and a point outside every pane has none either.
    EXPECT_TRUE(f.bar->ToolTipAt(centre).isEmpty());
    EXPECT_TRUE(f.bar->ToolTipAt(QPoint(-5, -5)).isEmpty());
}

// A text wider than its pane is cut after the last word that fits, with "…", never inside a
// word; the tooltip over the pane then gives the whole text before the pane's own tip. A text
// that fits is drawn whole and the tooltip is the pane's own.
TEST(StatusBar, ATextWiderThanItsPaneIsCutAfterAWordAndReadWholeInTheTooltip)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, kMainPaneFlags, 0, true);
    f.bar->SetPaneTip(2, u"General Information");
    // The 13-pixel icon pushes the text to the right, which the width check below allows for.
    f.bar->SetPaneIcon(0, QIcon(QPixmap(13, 13)));
    const QPoint centre = f.Centre(0);
    const QFontMetrics metrics(*f.bar->TextFont());
    const QString ellipsis(QChar(0x2026));
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"the end of a scan with refusals",
         u"Scan completed. 35 duplicates detected. Marked: 0. Deleted: 0. Displayed: 0. Not done: 35 (see the error "
         u"log)."},
        {"large counts", u"Scan completed. 123456 duplicates detected. Marked: 100000. Deleted: 0. Displayed: 0."},
        {"one word longer than the pane", std::u16string(200, u'W')},
        {"a word longer than the pane after a short one", u"Folder " + std::u16string(200, u'x')},
        {"blanks before the cut", u"Not done:      " + std::u16string(60, u'y') + u" " + std::u16string(60, u'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.bar->SetPaneText(0, c.text);
        const QString whole = QString::fromStdU16String(c.text);
        const QString shown = f.bar->ShownPaneText(0);
        // Each case must be wider than its pane, or the checks below would test nothing.
        ASSERT_GT(metrics.horizontalAdvance(whole), f.bar->Pane(0)->itemRect.width()) << "the case must not fit";
        EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
        const QString kept = shown.chopped(1);
        // The shown text, ellipsis included, fits the pane width less the 13 + 1 + 3 pixels that
        // come before the text, 13 of them the icon.
        EXPECT_LE(metrics.horizontalAdvance(shown), f.bar->Pane(0)->itemRect.width() - (13 + 1 + 3))
            << "the text starts after the icon";
        EXPECT_TRUE(whole.startsWith(kept)) << shown.toStdString();
        // Blanks before the cut are dropped, so the ellipsis never follows a space.
        EXPECT_FALSE(kept.endsWith(QLatin1Char(' ')));
        // Cut between words where the text has a word that fits.
        const bool wordFits = metrics.horizontalAdvance(whole.section(QLatin1Char(' '), 0, 0)) <
                              f.bar->Pane(0)->itemRect.width() - 40;
        if (wordFits) {
            EXPECT_EQ(whole.at(kept.size()), QLatin1Char(' ')) << "a word shown in part: " << shown.toStdString();
        }
        // The whole text comes first, and the pane's own tip follows on a new line.
        EXPECT_EQ(f.bar->ToolTipAt(centre), whole + QStringLiteral("\nGeneral Information"));
    }
    f.bar->SetPaneText(0, u"Ready.");
    EXPECT_EQ(f.bar->ShownPaneText(0), QStringLiteral("Ready."));
    // Once the text fits again, the tooltip is the pane's own tip alone.
    EXPECT_EQ(f.bar->ToolTipAt(centre), QStringLiteral("General Information"));
}

TEST(StatusBar, UnchangedTextIsNotRepainted)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, kMainPaneFlags, 0, true);
    // The bar is shown and events are processed so that its first paint is done before counting
    // starts.
    f.owner.show();
    QApplication::processEvents();
    PaintCounter counter;
    f.bar->installEventFilter(&counter);

    f.bar->SetPaneText(0, u"Scanning...");
    // The new text is painted at once, before any event processing.
    EXPECT_EQ(counter.paints, 1) << "a new text is drawn at once";
    QApplication::processEvents();
    const int afterFirst = counter.paints;
    f.bar->SetPaneText(0, u"Scanning...");
    QApplication::processEvents();
    // Setting the same text again adds no paint, even after events are processed.
    EXPECT_EQ(counter.paints, afterFirst);

    // While pane id 2 has a hold, a new text is ignored. After the tick the next text is taken.
    f.bar->SetPaneTextHold(2, 1);
    f.bar->SetPaneText(0, u"Held back");
    EXPECT_EQ(f.bar->Pane(0)->text, u"Scanning...");
    f.bar->TickKeyTimer();
    f.bar->SetPaneText(0, u"Now shown");
    EXPECT_EQ(f.bar->Pane(0)->text, u"Now shown");
}

TEST(StatusBar, PressesReportThePaneIdAndTheMouseMessage)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, kMainPaneFlags, 0, false);
    f.bar->AddPane(9, 0, SBPF_NOTIFY | SBPF_SINGLECLICKS | SBPF_DOUBLECLICKS | SBPF_LEFTBUTTON, 40, true);
    f.bar->resize(400, 24);
    f.Press(f.Centre(0), Qt::LeftButton);
    f.Press(f.Centre(0), Qt::RightButton);
    f.Press(f.Centre(0), Qt::MiddleButton);
    f.Press(f.Centre(0), Qt::LeftButton, QEvent::MouseButtonDblClick); // pane 2 has no 0x100
    f.Press(f.Centre(1), Qt::LeftButton, QEvent::MouseButtonDblClick);
    f.Press(f.Centre(1), Qt::RightButton);
    // Pane 2 reports its left, right and middle presses but not its double click. Pane 9 reports
    // its double click as 0x0203 with id 9 but not its right press, because its flags name only
    // the left button.
    EXPECT_EQ(f.commands, (std::vector<uint32_t>{0x02010002, 0x02040002, 0x02070002, 0x02030009}));

    // Even a press its flags allow emits no PaneCommandSent here.
    CStatusBarEx orphan; // a bar without an owner reports nothing
    orphan.AddPane(2, 0, kMainPaneFlags, 50, true);
    int reports = 0;
    QObject::connect(&orphan, &CStatusBarEx::PaneCommandSent, [&reports](uint32_t) { ++reports; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(orphan.Pane(0)->itemRect.center()), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&orphan, &press);
    EXPECT_EQ(reports, 0);
}

TEST(StatusBar, FitToTextPanesTakeTheWidthOfTheirTextAndIcon)
{
    BarFixture f;
    f.bar->AddPane(4, kMainPaneStyle, 0, 0, false);
    f.bar->AddPane(5, 0, SBPF_FITTOTEXT, 0, true);
    f.bar->SetPaneText(1, u"1234 messages");
    // No text font exists until the first text is set, and the fitted width is measured with that
    // font.
    ASSERT_NE(f.bar->TextFont(), nullptr) << "the first text brings the default font";
    const QFontMetrics metrics(*f.bar->TextFont());
    EXPECT_EQ(f.bar->Pane(1)->width, metrics.horizontalAdvance(QStringLiteral("1234 messages")) + 3);
    EXPECT_EQ(f.bar->TextFont()->family(), QStringLiteral("Tahoma"));

    f.bar->SetPaneIcon(1, CreateSolidColourIcon(13, 13, 0, 128, 0));
    // A 13-pixel icon widens the pane by 13 and is recorded in iconWidth.
    EXPECT_EQ(f.bar->Pane(1)->width, metrics.horizontalAdvance(QStringLiteral("1234 messages")) + 13 + 3);
    EXPECT_EQ(f.bar->Pane(1)->iconWidth, 13);

    // Texts changed many times before the bar is ever shown still fit their pane.
    for (const char16_t* text : {u"1", u"22", u"333", u"4444", u"a much longer text"})
        f.bar->SetPaneText(1, text);
    // Only the last text counts: the width follows it, not the widest or the first.
    EXPECT_EQ(f.bar->Pane(1)->width, metrics.horizontalAdvance(QStringLiteral("a much longer text")) + 13 + 3);
}

TEST(StatusBar, KeyStatePanesFollowTheKeyboardEveryTick)
{
    bool caps = true;
    // The reader answers only Caps Lock. Every other key gets nullopt, which leaves its pane
    // blank.
    SetKeyToggleReader([&caps](uint16_t key) -> std::optional<bool> {
        if (key == VK_CAPITAL)
            return caps;
        return std::nullopt;
    });
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, 0, 0, false);
    f.bar->AddPane(20, 0, PaneCapsLock, 30, false);
    f.bar->AddPane(21, 0, PaneNumLock, 30, true);
    // Before the first tick, a key pane shows nothing.
    EXPECT_EQ(f.bar->Pane(1)->displayText, u"");
    f.bar->TickKeyTimer();
    EXPECT_EQ(f.bar->Pane(1)->displayText, u"CAP");
    EXPECT_EQ(f.bar->Pane(2)->displayText, u"") << "a key state that cannot be read is blank";
    caps = false;
    f.bar->TickKeyTimer();
    EXPECT_EQ(f.bar->Pane(1)->displayText, u"");
    // The reader captures caps by reference, so it is replaced with an empty one before caps goes
    // out of scope.
    SetKeyToggleReader({});
}

TEST(StatusBar, BlinkingTextAlternatesWithTheTimer)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, 0, 0, true);
    f.bar->SetPaneText(0, u"Paused");
    f.bar->SetPaneBlinkText(2, true);
    f.bar->TickKeyTimer();
    const std::u16string first = f.bar->Pane(0)->displayText;
    f.bar->TickKeyTimer();
    // Each tick switches the shown text, so two ticks in a row differ.
    EXPECT_NE(first, f.bar->Pane(0)->displayText);
    f.bar->SetPaneBlinkText(2, false);
    // Turning blinking off restores the full text at once, without waiting for a tick.
    EXPECT_EQ(f.bar->Pane(0)->displayText, u"Paused");
}

TEST(StatusBar, ProgressFillsItsShareInsideTheFrame)
{
    QImage image(102, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Draws a 102-by-20 pane at 50 percent: the frame sits in columns 0 and 101 and rows 0 and
        // 19, and the fill covers columns 1 through 50.
        CStatusBarEx::DrawPaneProgress(RGB(0, 0, 255), 50, painter, 0, 0, 102, 20);
    }
    const QColor blue(0, 0, 255);
    // The frame takes the system active-border colour.
    const QColor frame = ToQColor(GetSysColor(COLOR_ACTIVEBORDER));
    EXPECT_EQ(image.pixelColor(0, 10), frame);
    EXPECT_EQ(image.pixelColor(1, 10), blue);
    EXPECT_EQ(image.pixelColor(50, 10), blue);
    EXPECT_EQ(image.pixelColor(51, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(101, 10), frame);
    EXPECT_EQ(image.pixelColor(50, 0), frame);
    EXPECT_EQ(image.pixelColor(50, 19), frame) << "the bottom line is the last row";
    EXPECT_EQ(image.pixelColor(50, 18), blue);

    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // A colour with 0x01 in its top byte is drawn black, matching ProgressFillColour's result
        // of 0.
        CStatusBarEx::DrawPaneProgress(0x01FF0000, 100, painter, 0, 0, 102, 20);
    }
    EXPECT_EQ(image.pixelColor(60, 10), QColor(Qt::black));
}

TEST(StatusBar, GrabShowsTheColoursAndTheProgressFill)
{
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, 0, 0, false);
    f.bar->AddPane(3, SBPS_NOBORDERS, PaneProgress, 96, false);
    f.bar->AddPane(6, 0, 0, 40, true);
    f.bar->SetBkColor(RGB(200, 220, 240), true);
    f.bar->SetPaneBkColor(6, 255, 255, 0, false);
    f.bar->SetPaneProgress(3, 50);
    f.bar->SetPaneProgressColor(3, RGB(255, 0, 0));
    const QImage picture = f.bar->grab().toImage();
    const QRect progress = f.bar->Pane(1)->itemRect;
    // The layout must give the progress pane the same 102-pixel width as the drawing test above,
    // so that the same columns hold.
    ASSERT_EQ(progress.width(), 102);
    const int y = progress.center().y();
    EXPECT_EQ(picture.pixelColor(progress.left() + 1, y), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(progress.left() + 50, y), QColor(255, 0, 0));
    // The unfilled part shows the bar's background colour, not white.
    EXPECT_EQ(picture.pixelColor(progress.left() + 51, y), QColor(200, 220, 240));
    // The pane with id 6 is the third pane, the one given the yellow background.
    EXPECT_EQ(picture.pixelColor(f.bar->Pane(2)->itemRect.center()), QColor(255, 255, 0));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(200, 220, 240));
}

TEST(StatusBar, OneIconGivenToTwoPanesStaysWithTheOtherWhenOneIsReplaced)
{
    BarFixture f;
    f.bar->AddPane(2, 0, 0, 60, false);
    f.bar->AddPane(3, 0, 0, 60, true);
    const QIcon shared = CreateSolidColourIcon(13, 13, 0, 160, 0);
    f.bar->SetPaneIcon(0, shared);
    f.bar->SetPaneIcon(1, shared);
    // Replacing pane 0's icon must leave pane 1 with the shared green icon.
    f.bar->SetPaneIcon(0, CreateSolidColourIcon(13, 13, 160, 0, 0));
    const QImage picture = f.bar->grab().toImage();
    const QRect second = f.bar->Pane(1)->itemRect;
    // The icon sits at (1, 1) inside the pane's 1-pixel border.
    EXPECT_EQ(picture.pixelColor(second.left() + 1 + 1 + 6, second.top() + 1 + 1 + 6), QColor(0, 160, 0));
    const QRect first = f.bar->Pane(0)->itemRect;
    EXPECT_EQ(picture.pixelColor(first.left() + 1 + 1 + 6, first.top() + 1 + 1 + 6), QColor(160, 0, 0));
}

TEST(StatusBar, EachPaneShowsItsOwnCursor)
{
    BarFixture f;
    f.bar->AddPane(2, 0, 0, 60, false);
    f.bar->AddPane(3, 0, 0, 60, true);
    // The cursor is set by id 3, the second pane, and the first pane keeps the arrow.
    f.bar->SetPaneCursorById(3, QCursor(Qt::PointingHandCursor));
    auto move = [&f](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(f.bar->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(f.bar, &event);
    };
    // Each move over a pane changes the bar's cursor to that pane's cursor.
    move(f.Centre(1));
    EXPECT_EQ(f.bar->cursor().shape(), Qt::PointingHandCursor);
    move(f.Centre(0));
    EXPECT_EQ(f.bar->cursor().shape(), Qt::ArrowCursor);
}

TEST(StatusBar, InsertPaneFollowsThePressesOfInsert)
{
    SetKeyToggleReader({});
    BarFixture f;
    f.bar->AddPane(2, kMainPaneStyle, 0, 0, false);
    f.bar->AddPane(23, 0, PaneInsert, 30, true);
    f.bar->TickKeyTimer();
    // The result is compared with the state read before the presses, so the test holds whichever
    // mode the pane starts in.
    const bool before = f.bar->Pane(1)->displayText == u"OVR";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
    // The press and release go to the owner, not the bar, and still flip the pane after the next
    // tick.
    QApplication::sendEvent(&f.owner, &press);
    QApplication::sendEvent(&f.owner, &release);
    f.bar->TickKeyTimer();
    EXPECT_EQ(f.bar->Pane(1)->displayText == u"OVR", !before);
}
