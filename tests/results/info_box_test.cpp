// The message box: its line count, the places of its parts, its countdown, and the window's
// buttons, keys and close box.
#include "results/form_info_box.h"
#include "results/info_box_layout.h"
#include "support/long_box_texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

// Returns a run of length copies of fill, so a test can pass text of a known number of UTF-16
// units.
std::u16string Line(size_t length, char16_t fill = u'x')
{
    return std::u16string(length, fill);
}

// Builds count lines of ten x each, joined by CR LF with none after the last: Lines(3) is 10 + 2 +
// 10 + 2 + 10 = 34 units, and Lines(0) is empty.
std::u16string Lines(size_t count)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? u"\r\n" : u"") + Line(10);
    return text;
}

// The expected counts are what CountInfoBoxLines must give: an empty text still takes one line, 70
// units take one and 71 take two, and no text counts more than 10 (Line(2000) and Lines(20) both
// give 10).
TEST(InfoBoxLayout, LineCount)
{
    // One text with the number of lines the box is expected to give it.
    struct Case {
        std::u16string text;
        int32_t lines;
    } cases[] = {
        {u"", 1},
        {Line(70), 1},
        {Line(71), 2},
        {Line(140), 3},
        {Line(2000), 10},
        {Line(80) + u"\r\n" + Line(10) + u"\r\n" + Line(10), 4},
        {Line(10) + u"\r\n" + Line(10), 2},
        {Line(10) + u"\r\n", 2},
        {Line(10) + u"\r\n" + Line(200), 2}, // the stretch after the last line end is one line
        {Lines(20), 10},
        {Lines(10), 10},
        {Lines(9), 9},
        {u"a\nb\nc", 1}, // only CR LF ends a line
    };
    // The text's size goes into the failure message so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(CountInfoBoxLines(c.text), c.lines) << c.text.size();
}

// In a 480 by 300 client, one button of 100 by 30 is centred at (480 - 100) / 2 = 190 and ends 5
// above the bottom. Line(140) counts three lines of 16, so the text runs from 5 to 53. The details
// start 5 below it at 58, leaving the left 50 for icon 2.
TEST(InfoBoxLayout, PlacesOfTheParts)
{
    const STR_RECT client{0, 0, 480, 300};
    const STR_INFO_BOX_LAYOUT one = LayOutInfoBox(client, 0, Line(140));
    EXPECT_EQ(one.Button1, (STR_RECT{190, 265, 290, 295}));
    EXPECT_EQ(one.Text, (STR_RECT{5, 5, 475, 53}));
    EXPECT_EQ(one.Details, (STR_RECT{50, 58, 475, 250}));
    EXPECT_EQ(one.Icon1, (STR_RECT{5, 263, 37, 295}));
    EXPECT_EQ(one.Icon2, (STR_RECT{5, 58, 37, 90}));

    // Two buttons are 90 wide, with 120 on each outer side and 60 between them (210 to 270); one
    // line of text ends at 5 + 16 = 21, so the details start at 26.
    const STR_INFO_BOX_LAYOUT two = LayOutInfoBox(client, 1, u"short");
    EXPECT_EQ(two.Button1, (STR_RECT{120, 265, 210, 295}));
    EXPECT_EQ(two.Button2, (STR_RECT{270, 265, 360, 295}));
    EXPECT_EQ(two.Text, (STR_RECT{5, 5, 475, 21}));
    EXPECT_EQ(two.Details.top, 26);

    // A box widened for its details keeps its buttons' size, about the middle.
    const STR_RECT wide{0, 0, 700, 200};
    // The button row is centred on the wider client: (700 - 100) / 2 = 300, and its top is 200 -
    // 35 = 165.
    EXPECT_EQ(LayOutInfoBox(wide, 0, u"").Button1, (STR_RECT{300, 165, 400, 195}));
    const STR_INFO_BOX_LAYOUT wideTwo = LayOutInfoBox(wide, 1, u"");
    // The two buttons lie 30 to each side of the centre at 350; the details still keep a 5 margin
    // at the right, 700 - 5 = 695.
    EXPECT_EQ(wideTwo.Button1, (STR_RECT{230, 165, 320, 195}));
    EXPECT_EQ(wideTwo.Button2, (STR_RECT{380, 165, 470, 195}));
    EXPECT_EQ(wideTwo.Details.right, 695);
}

// A stand-in for a proportional font: capitals 9 pixels, small letters 6, anything else 4.
int32_t Proportional(std::u16string_view text)
{
    int32_t width = 0;
    // Only ASCII letters are told apart, so tabs, digits, blanks, colons and brackets all count 4.
    for (const char16_t c : text)
        width += (c >= u'A' && c <= u'Z') ? 9 : (c >= u'a' && c <= u'z') ? 6 : 4;
    return width;
}

// The settings overview shown before a scan, as the main dialog builds it.
const std::u16string kOverview = u"Scanning Method: \t\t\tStandard\r\n"
                                 u"Number of checked folders: \t\t12\r\n"
                                 u"Cross-Folders Comparison: \t\tNo\r\n"
                                 u"Filters Suspended: \t\t\tNo\r\n"
                                 u"Action to Perform on Duplicates: \tDisplay Results (Manual action)\r\n"
                                 u"Auto-Stop Scanning: \t\tOff\r\n"
                                 u"Scanning Speed: \t\t\tNormal\r\n"
                                 u"\r\n"
                                 u"Start the scan now?";

// Each case gives the text as the details box shows it and the tab width. CR LF becomes LF, a run
// of tabs becomes one, and a lone CR is kept. The tab width is the widest text before any tab plus
// kInfoBoxColumnGap: "abcdef:" is 7 * 8 = 56, and a leading tab gives the gap alone.
TEST(InfoBoxLayout, TabBuiltColumnsLineUp)
{
    // A fixed width of 8 per unit makes each expected tab width a simple product.
    const auto eight = [](std::u16string_view text) { return static_cast<int32_t>(8 * text.size()); };
    struct Case {
        const char* name;
        std::u16string details;
        std::u16string shown;
        int32_t tabWidth;
    } cases[] = {
        {"no tab", u"one\r\ntwo", u"one\ntwo", 0},
        {"runs of tabs are one column break", u"ab:\t\t\t1\r\nabcdef:\t2", u"ab:\t1\nabcdef:\t2",
         7 * 8 + kInfoBoxColumnGap},
        {"three columns", u"a\tbb\tc\r\nddd\te\tf", u"a\tbb\tc\nddd\te\tf", 3 * 8 + kInfoBoxColumnGap},
        {"a lone CR stays", u"a\rb\tc", u"a\rb\tc", 3 * 8 + kInfoBoxColumnGap},
        {"a leading tab", u"\tx", u"\tx", kInfoBoxColumnGap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One tab width serves every column, as the three-column case shows: its widest cell,
        // "ddd", sets it.
        const STR_INFO_BOX_COLUMNS columns = ArrangeInfoBoxColumns(c.details, eight);
        EXPECT_EQ(columns.Text, c.shown);
        EXPECT_EQ(columns.TabWidth, c.tabWidth);
    }

    // Every value of the overview starts at one column in a proportional font, though its
    // lines carry one to three tabs ("Auto-Stop Scanning: " two, as wide as those with three).
    const STR_INFO_BOX_COLUMNS overview = ArrangeInfoBoxColumns(kOverview, Proportional);
    // With the proportional widths, the place where each value starts must be the same on all
    // seven lines that carry a value, and at least the gap past the label's own width.
    int32_t column = -1;
    size_t start = 0;
    for (int line = 0; line < 7; ++line) {
        // Each of the first seven lines of kOverview ends in a line end, so end is never npos
        // inside this loop.
        const size_t end = overview.Text.find(u'\n', start);
        const std::u16string_view text = std::u16string_view(overview.Text).substr(start, end - start);
        const size_t tab = text.find(u'\t');
        ASSERT_NE(tab, std::u16string_view::npos);
        // The width of the label up to and including its first tab is where the value begins.
        const int32_t at = InfoBoxLineWidth(text.substr(0, tab + 1), overview.TabWidth, Proportional);
        if (column < 0)
            column = at;
        EXPECT_EQ(at, column) << line;
        EXPECT_GE(at - Proportional(text.substr(0, tab)), kInfoBoxColumnGap) << line;
        start = end + 1;
    }
    // "ab" is 16 wide, so the tab runs to the stop at 20 and "c" ends at 28.
    EXPECT_EQ(InfoBoxLineWidth(u"ab\tc", 20, eight), 20 + 8);
    // "abc" is 24 wide, already past the stop at 20, so the tab moves on to 40 and "c" ends at 48.
    EXPECT_EQ(InfoBoxLineWidth(u"abc\tc", 20, eight), 40 + 8); // a stop reached exactly moves on
}

// Worked sizes: one line of main text ends at 5 + 16 = 21, the gap is 5 and the button row is 50,
// so a box without details is 76 high. Two details lines take 2 * 16 + 10 chrome = 42. Beside icon
// 2, one details line takes 32 rather than 26.
TEST(InfoBoxLayout, SizeFollowsTheText)
{
    STR_INFO_BOX_METRICS metrics;
    // Every unit is 7 pixels wide, so 100 units of details need 700 pixels.
    metrics.TextWidth = [](std::u16string_view text) { return static_cast<int32_t>(7 * text.size()); };
    metrics.DetailsLineHeight = 16;
    metrics.DetailsChromeWidth = 30;
    metrics.DetailsChromeHeight = 10;
    // The available area is large enough that none of the cases below is held back, unless it
    // gives its own.
    const STR_BOX_SIZE screen{1000, 700};
    // Main text of one line ends at 21; the button row takes 50 under a gap of 5.
    struct Case {
        const char* name;
        // In the tab case, the widest text before a tab is "xxxxx", 35 pixels; the gap and the
        // widest second column, 90 * 7 = 630, add to it.
        std::u16string text;
        std::u16string details;
        bool icon2;
        STR_BOX_SIZE available;
        STR_BOX_SIZE size;
    } cases[] = {
        {"one line, no details", u"Done.", u"", false, screen, {480, 76}},
        {"three lines, no details", u"a\r\n\r\nb", u"", false, screen, {480, 108}},
        {"two short details lines", u"Start?", u"x\r\ny", false, screen, {480, 21 + 5 + 42 + 50}},
        {"one details line beside icon 2", u"Start?", u"x", true, screen, {480, 21 + 5 + 32 + 50}},
        {"a long details line widens the box", u"Start?", Line(100), false, screen, {50 + 30 + 700 + 5, 118 - 16}},
        {"too wide for the screen: the line breaks", u"Start?", Line(100), false, {600, 700}, {600, 21 + 5 + 42 + 50}},
        {"too tall for the screen: the details scroll", u"Start?", Lines(200), false, {1000, 500}, {480, 500}},
        {"a tiny screen: the box is no larger than the screen", u"Start?", Lines(200), false, {300, 50}, {300, 50}},
        {"tab columns count in the width", u"Start?", u"a\t" + Line(90) + u"\r\n" + Line(5) + u"\tb", false, screen,
         {50 + 30 + (35 + kInfoBoxColumnGap + 630) + 5, 118}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeInfoBox(c.text, c.details, c.icon2, metrics, c.available), c.size);
    }
}

// A text of words and line ends from the seed: words of 1 to 12 letters, now and then one of
// hundreds without a break opportunity, and blanks or line ends between them.
std::u16string GeneratedBoxText(std::mt19937& random, size_t length)
{
    // Whether this text has line ends, and whether it has blanks, is drawn once for the whole
    // text.
    std::u16string text;
    const bool lineEnds = random() % 2 == 0;
    const bool blanks = random() % 3 != 0;
    while (text.size() < length) {
        // One word in twenty is 100 to 999 letters long, so it needs breaking inside the word. The
        // others are 1 to 12 letters.
        const size_t word = random() % 20 == 0 ? 100 + random() % 900 : 1 + random() % 12;
        // The letters stop at length, but a line end or blank may still follow, so the text can
        // run up to two units past length. A length of zero gives an empty text.
        for (size_t i = 0; i < word && text.size() < length; ++i)
            text += static_cast<char16_t>(u'a' + random() % 26);
        if (lineEnds && random() % 10 == 0)
            text += u"\r\n";
        else if (blanks)
            text += u' ';
    }
    return text;
}

// The seed comes from an environment variable read as a decimal number, so a failing run can be
// repeated. Unset or empty, it is 7112; text that is not a number reads as 0.
unsigned BoxSeed()
{
    const char* text = std::getenv("PRVX_INFO_BOX_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 7112u;
}

// Edges count as inside, so a rectangle equal to outer is inside it.
bool Inside(const STR_RECT& inner, const STR_RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Whatever the main text and the screen, the box fits the screen, its buttons lie inside it
// and the main text and shown details lie above the buttons, apart.
TEST(InfoBoxLayout, EveryBoxFitsTheScreenWithItsButtons)
{
    // The same metrics both size the box and lay it out below, so the two agree on every width and
    // height.
    STR_INFO_BOX_METRICS metrics;
    metrics.TextWidth = [](std::u16string_view text) { return static_cast<int32_t>(7 * text.size()); };
    // Lines broken at the width, inside words too, 16 high.
    metrics.TextHeight = [](std::u16string_view text, int32_t width) {
        // Seven pixels per unit gives the units a line holds. At least one is kept, so a narrow
        // width still counts progress. For example, width 70 holds 10 units, so a stretch of 25
        // units takes 3 lines, 48 pixels.
        const size_t perLine = std::max<size_t>(static_cast<size_t>(width) / 7, 1);
        int32_t lines = 0;
        size_t start = 0;
        for (;;) {
            const size_t end = text.find(u"\r\n", start);
            const size_t length = (end == std::u16string_view::npos ? text.size() : end) - start;
            // An empty stretch, between two line ends, still takes one line.
            lines += static_cast<int32_t>(std::max<size_t>((length + perLine - 1) / perLine, 1));
            if (end == std::u16string_view::npos)
                return 16 * lines;
            // The search goes on past the two units of CR LF.
            start = end + 2;
        }
    };
    metrics.DetailsLineHeight = 16;
    metrics.DetailsChromeWidth = 30;
    metrics.DetailsChromeHeight = 10;
    std::mt19937 random(BoxSeed());
    // Every draw from random, including those inside GeneratedBoxText and the icon draw below,
    // comes in a fixed order. Adding or moving one changes every later case for the same seed.
    for (int run = 0; run < 2000; ++run) {
        // A quarter of the texts run up to 20000 units, the rest up to 3000.
        const size_t length = random() % 4 == 0 ? random() % 20001 : random() % 3001;
        const std::u16string text = GeneratedBoxText(random, length);
        const std::u16string details = random() % 3 == 0 ? GeneratedBoxText(random, random() % 3000) : u"";
        // Screens from 300 to 1799 wide and 200 to 1199 high.
        const STR_BOX_SIZE available{static_cast<int32_t>(300 + random() % 1500),
                                     static_cast<int32_t>(200 + random() % 1000)};
        const int16_t kind = static_cast<int16_t>(random() % 2);
        // The trace names the seed and run, so the case can be rebuilt from the environment
        // variable.
        SCOPED_TRACE("seed " + std::to_string(BoxSeed()) + " run " + std::to_string(run) + ": " +
                     std::to_string(text.size()) + " units on " + std::to_string(available.width) + "x" +
                     std::to_string(available.height));
        // The box is sized for this area and then laid out in a client of exactly that size, as
        // the window would be.
        const STR_BOX_SIZE size = SizeInfoBox(text, details, random() % 2 == 0, metrics, available);
        ASSERT_LE(size.width, available.width);
        ASSERT_LE(size.height, available.height);
        const STR_RECT client{0, 0, size.width, size.height};
        // Details count as shown only when there are any, matching how the box was sized.
        const InfoBoxDetails shown = details.empty() ? InfoBoxDetails::Hidden : InfoBoxDetails::Shown;
        const STR_INFO_BOX_LAYOUT layout = LayOutInfoBox(client, kind, text, &metrics, shown);
        ASSERT_TRUE(Inside(layout.Button1, client));
        if (kind == 1) {
            ASSERT_TRUE(Inside(layout.Button2, client));
        }
        ASSERT_TRUE(Inside(layout.Text, client));
        ASSERT_LE(layout.Text.bottom, layout.Button1.top);
        if (shown == InfoBoxDetails::Shown) {
            ASSERT_GE(layout.Details.top, layout.Text.bottom);
            // Shown details always keep room for at least one line and their chrome, however small
            // the screen.
            ASSERT_GE(layout.Details.Height(), metrics.DetailsLineHeight + metrics.DetailsChromeHeight);
            ASSERT_LE(layout.Details.bottom, layout.Button1.top);
        }
    }
}

// An empty text gives the default for the kind (OK for kind 0, Yes for kind 1, and No for the
// second button); any other text is used as given.
TEST(InfoBoxLayout, ButtonTexts)
{
    EXPECT_EQ(InfoBoxButton1Text(u"", 0), u"&OK");
    EXPECT_EQ(InfoBoxButton1Text(u"", 1), u"&Yes");
    EXPECT_EQ(InfoBoxButton1Text(u"&Start", 1), u"&Start");
    EXPECT_EQ(InfoBoxButton2Text(u""), u"&No");
    EXPECT_EQ(InfoBoxButton2Text(u"&Cancel"), u"&Cancel");
}

// A countdown of 3 starts with the plain text and a disabled button. Each tick shows the ticks
// left in brackets. The third tick returns true once and enables the button; a fourth changes
// nothing and returns false.
TEST(InfoBoxLayout, Countdown)
{
    CInfoBoxCountdown countdown(3, u"Try &Again");
    struct Step {
        std::u16string text;
        bool enabled;
        bool ended;
    } steps[] = {
        {u"Try &Again [2]", false, false},
        {u"Try &Again [1]", false, false},
        {u"Try &Again", true, true},
        {u"Try &Again", true, false}, // a late tick changes nothing
    };
    EXPECT_EQ(countdown.ButtonText(), u"Try &Again");
    EXPECT_FALSE(countdown.IsButtonEnabled());
    for (const Step& step : steps) {
        EXPECT_EQ(countdown.Tick(), step.ended);
        EXPECT_EQ(countdown.ButtonText(), step.text);
        EXPECT_EQ(countdown.IsButtonEnabled(), step.enabled);
    }
    // A count of zero or below starts with the button already enabled.
    EXPECT_TRUE(CInfoBoxCountdown(0, u"x").IsButtonEnabled());
    EXPECT_TRUE(CInfoBoxCountdown(-5, u"x").IsButtonEnabled());
}

// Sends a key press only, with no release, straight to the widget, and returns after it has been
// handled.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The default caption and button are used when only the text is set. The button's top is 76 - 35 =
// 41, the same row as in the layout test, in a box as tall as one line.
TEST(FormInfoBox, OneButtonBox)
{
    STR_INFO_BOX box;
    box.Text = u"Done.";
    FormInfoBox dialog(box);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Info-Box"));
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog.Button1()->geometry(), QRect(190, 41, 100, 30));
    EXPECT_FALSE(dialog.Button2()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Button2()->isEnabled());
    EXPECT_FALSE(dialog.DetailsBox()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Icon1Label()->isVisibleTo(&dialog)); // no icon given
    // As tall as its one line of text and the button row.
    EXPECT_EQ(dialog.size(), QSize(480, 76));
    // Its title bar holds the caption only.
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The title hint stays while the system menu, minimize, maximize, close and help buttons are
    // all cleared.
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                          Qt::WindowContextHelpButtonHint));
    // A cancel still ends the box, with 0.
    QTimer::singleShot(0, &dialog, [&dialog] { PressKey(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), 0);
}

// The main text is never cut: where the font needs more room than the counted lines give, the
// box grows, and the buttons stay below the text.
TEST(FormInfoBox, TheMainTextHasTheRoomItsFontNeeds)
{
    // A two-paragraph message, words of 30, 60 and 60 letters that cannot share a line, and a
    // one-word text.
    const std::u16string texts[] = {
        u"2 of the 5 messages were not deleted; their rows stay as they were.\r\n\r\nThe file \"Errors.log\" in "
        u"the program's data folder says why for each message.",
        std::u16string(30, u'x') + u" " + std::u16string(60, u'y') + u" " + std::u16string(60, u'z'),
        u"Done.",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        STR_INFO_BOX box;
        box.Text = text;
        box.Details = u"one detail";
        FormInfoBox dialog(box);
        const QLabel* label = dialog.TextLabel();
        // heightForWidth is the height the label's wrapping needs at its width; a lower label
        // would cut the text off.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // When the label is exactly as high as its pane, the pane has nothing to scroll.
        EXPECT_EQ(label->height(), dialog.TextPane()->height()) << "the text scrolls";
        EXPECT_LE(dialog.TextPane()->geometry().bottom(), dialog.DetailsBox()->geometry().top());
        EXPECT_LE(dialog.DetailsBox()->geometry().bottom(), dialog.Button1()->geometry().top());
        EXPECT_LE(dialog.Button1()->geometry().bottom(), dialog.height());
    }
}

// Kind 1 with empty button texts gives Yes and No. Return answers with the first button, 1.
TEST(FormInfoBox, TwoButtonsWithDetailsAndIcons)
{
    STR_INFO_BOX box;
    box.Kind = 1;
    box.Text = u"Start?";
    box.Details = u"first\r\nsecond";
    box.Caption = u"Parvex";
    box.Icon1 = kProgramIconId;
    box.Icon2 = kProgramIconId;
    FormInfoBox dialog(box);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parvex"));
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(dialog.Button2()->text(), QStringLiteral("&No"));
    EXPECT_TRUE(dialog.Button2()->isVisibleTo(&dialog));
    // The details' CR LF line ends are shown as single line ends.
    EXPECT_EQ(dialog.DetailsBox()->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_TRUE(dialog.DetailsBox()->isReadOnly());
    EXPECT_TRUE(dialog.Icon1Label()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Icon2Label()->isVisibleTo(&dialog));
    QTimer::singleShot(0, &dialog, [&dialog] { PressKey(&dialog, Qt::Key_Return); });
    EXPECT_EQ(dialog.exec(), 1);
}

// The details box as sized for its text: every line shown whole, unbroken, and the overview's
// values in one column of the box's own font.
TEST(FormInfoBox, DetailsShowWholeWithValuesInOneColumn)
{
    // Replacing the 31 units of "Display Results (Manual action)" with a longer value makes that
    // line the widest, so the box must widen for it.
    const std::u16string mark = u"Mark (As specified via settings category: 'Duplicates Marking')";
    std::u16string withMark = kOverview;
    withMark.replace(withMark.find(u"Display Results (Manual action)"), 31, mark);
    for (const std::u16string& details : {kOverview, withMark}) {
        STR_INFO_BOX box;
        box.Kind = 1;
        box.Text = u"Settings Overview:";
        box.Details = details;
        box.Icon2 = kProgramIconId;
        FormInfoBox dialog(box);
        // Shown, so the geometry and the text layout are final before they are read.
        dialog.show();
        QPlainTextEdit& edit = *dialog.DetailsBox();
        // A scroll bar maximum of 0 means every line fits without vertical scrolling.
        EXPECT_EQ(edit.verticalScrollBar()->maximum(), 0);
        // kOverview has nine lines, so nine blocks, one per line.
        EXPECT_EQ(edit.document()->blockCount(), 9);
        EXPECT_LT(dialog.height(), 300);
        int column = -1;
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
            SCOPED_TRACE(block.text().toStdString());
            // A block of more than one layout line would mean the box's width made the line wrap.
            EXPECT_EQ(block.layout()->lineCount(), 1);
            const int tab = static_cast<int>(block.text().indexOf(QLatin1Char('\t')));
            if (tab < 0)
                continue;
            QTextCursor cursor(block);
            // The cursor just after the first tab; the left of its rectangle is where the value is
            // drawn.
            cursor.setPosition(block.position() + tab + 1);
            const int at = edit.cursorRect(cursor).left();
            if (column < 0)
                column = at;
            EXPECT_EQ(at, column);
        }
        // The longest line ends near the details' right edge.
        int widest = 0;
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
            widest = std::max(widest, static_cast<int>(block.layout()->lineAt(0).naturalTextWidth()));
        // The widest line ends within 30 pixels of the viewport's right edge, so the box is not
        // much wider than its text.
        EXPECT_LE(edit.viewport()->width() - widest, 30);
    }
}

// 400 details lines cannot fit on a screen: the box stops at the screen's available height and the
// details get a scroll range.
TEST(FormInfoBox, LongDetailsScrollWithinTheScreen)
{
    STR_INFO_BOX box;
    box.Text = u"Report";
    box.Details = Lines(400);
    FormInfoBox dialog(box);
    dialog.show();
    const QRect work = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.height(), work.height());
    EXPECT_GT(dialog.height(), 300);
    EXPECT_GT(dialog.DetailsBox()->verticalScrollBar()->maximum(), 0);
}

// Every character of the box's main text is laid out in lines no wider than its label, however
// long its words, one paragraph for each of its lines; the box stays on the screen with its
// buttons, and where the text is taller than its pane, the pane scrolls through all of it.
void ExpectWholeTextInsideTheScreen(FormInfoBox& dialog, const std::u16string& text)
{
    // The available geometry leaves out areas the window system keeps, such as task bars.
    const QRect work = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.width(), work.width());
    EXPECT_LE(dialog.height(), work.height());
    // Button2 is checked even in a one-button box, so its geometry must lie within the box as
    // well.
    for (const QWidget* button : {static_cast<QWidget*>(dialog.Button1()), static_cast<QWidget*>(dialog.Button2())})
        EXPECT_TRUE(dialog.rect().contains(button->geometry()));
    const QLabel& label = *dialog.TextLabel();
    // The label holds the main text with each CR LF turned into a single line end.
    const QString shown = QString::fromStdU16String(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ASSERT_EQ(label.text(), shown);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The label's lines as the toolkit lays them out at its width.
    int laidOut = 0;
    for (const QString& line : lines) {
        // Each paragraph is laid out again in the label's font and wrapped the same way, at words
        // or, for a word too long for a line, anywhere, to see what the label must show.
        QTextLayout layout(line, label.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int characters = 0;
        for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
            piece.setLineWidth(label.width());
            characters += piece.textLength();
            // Half a pixel allows for fractional text widths.
            EXPECT_LE(piece.naturalTextWidth(), label.width() + 0.5) << "a line runs past the label";
            laidOut += static_cast<int>(std::ceil(piece.height()));
        }
        layout.endLayout();
        // Every character of the paragraph must land in some line.
        EXPECT_EQ(characters, line.size()) << "characters left out of the lines";
    }
    // Up to 2 pixels per paragraph are allowed for the rounding of line heights.
    EXPECT_GE(label.height() + 2 * static_cast<int>(lines.size()), laidOut) << "the label is lower than its lines";
    const QScrollArea& pane = *dialog.TextPane();
    EXPECT_TRUE(dialog.rect().contains(pane.geometry()));
    EXPECT_LE(pane.geometry().bottom(), dialog.Button1()->geometry().top());
    // The scroll range plus the visible height must reach the label's bottom, or the end of the
    // text stays out of view.
    EXPECT_GE(pane.verticalScrollBar()->maximum() + pane.viewport()->height(), label.height())
        << "the end of the text cannot be scrolled to";
}

// First the fixed long texts with two buttons, then 40 generated texts with the default kind, half
// of them with details.
TEST(FormInfoBox, LongWordsBreakAndLongTextsScrollWithinTheScreen)
{
    for (const LongBoxText& c : LongBoxTexts()) {
        SCOPED_TRACE(c.name);
        STR_INFO_BOX box;
        box.Kind = 1;
        box.Text = c.text;
        FormInfoBox dialog(box);
        dialog.show();
        ExpectWholeTextInsideTheScreen(dialog, c.text);
    }
    std::mt19937 random(BoxSeed());
    for (int run = 0; run < 40; ++run) {
        const std::u16string text = GeneratedBoxText(random, random() % 20001);
        SCOPED_TRACE("seed " + std::to_string(BoxSeed()) + " run " + std::to_string(run));
        STR_INFO_BOX box;
        box.Text = text;
        if (random() % 2 == 0)
            box.Details = GeneratedBoxText(random, random() % 2000);
        FormInfoBox dialog(box);
        dialog.show();
        ExpectWholeTextInsideTheScreen(dialog, text);
    }
}

// While the countdown runs, Button1 is disabled and Enter neither ends the box nor emits finished.
TEST(FormInfoBox, CountdownKeepsEnterFromEndingTheBox)
{
    STR_INFO_BOX box;
    box.Button1 = u"Try &Again";
    box.Countdown = 2;
    FormInfoBox dialog(box);
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
    dialog.show();
    EXPECT_FALSE(dialog.Button1()->isEnabled());
    PressKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(dialog.isVisible());
    // The ticks are called directly, so the test does not wait on the box's timer.
    dialog.OnCountdownTick();
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("Try &Again [1]"));
    dialog.OnCountdownTick();
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("Try &Again"));
    EXPECT_TRUE(dialog.Button1()->isEnabled());
    PressKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(result, 1);
}

// A key pressed and released as a keyboard sends it, repeated or not: first offered as a
// shortcut (the buttons' mnemonics), as the window system offers it, then to the focus.
void SystemKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeated)
{
    // Keys go to the focused widget, or to the window if none has focus.
    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    // The shortcut override goes first; when a shortcut such as a button mnemonic takes the key,
    // no key press is sent. The release is always sent.
    if (!qt_sendShortcutOverrideEvent(focus, 0, key, modifiers, text, repeated)) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeated);
        QApplication::sendEvent(focus, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, repeated);
    QApplication::sendEvent(focus, &release);
    // Posted events are run, so what a key set off happens before the caller checks.
    QCoreApplication::processEvents();
}

// The keys that open a box (Alt+S on "&Start the Scan", Enter) repeat into it while they are
// held: the repeats answer nothing; a new press of the same key does.
TEST(FormInfoBox, HeldKeysRepeatingIntoTheBoxDoNotAnswerIt)
{
    // Alt+S presses "&Start" (1), Alt+C presses "&Cancel" (0), Enter answers with the first button
    // (1) and Escape cancels (0).
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int answer;
    } cases[] = {
        {"the mnemonic of the first button", Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 1},
        {"the mnemonic of the second button", Qt::Key_C, Qt::AltModifier, QStringLiteral("c"), 0},
        {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 1},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QString(), 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        STR_INFO_BOX box;
        box.Kind = 1;
        box.Text = u"Settings Overview:";
        box.Button1 = u"&Start";
        box.Button2 = u"&Cancel";
        FormInfoBox dialog(box);
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
        dialog.show();
        // Shortcuts reach only the active window, and activation comes later from the window
        // system, so the test waits up to ten seconds for it.
        dialog.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (QApplication::activeWindow() != &dialog && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(QApplication::activeWindow(), &dialog);
        // Two repeated presses, as a held key sends them.
        SystemKey(dialog, test.key, test.modifiers, test.text, true);
        SystemKey(dialog, test.key, test.modifiers, test.text, true);
        // A mnemonic presses its button at once and clicks it a moment later.
        EXPECT_FALSE(dialog.Button1()->isDown() || dialog.Button2()->isDown()) << "a repeat pressed a button";
        EXPECT_EQ(result, -1) << "a repeat answered the box";
        EXPECT_TRUE(dialog.isVisible());
        // One new press, not a repeat, which must answer the box.
        SystemKey(dialog, test.key, test.modifiers, test.text, false);
        waited.restart();
        // The answer may come a moment after the key, so the loop runs events until finished is
        // emitted or ten seconds pass.
        while (result == -1 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(result, test.answer);
    }
}

TEST(FormInfoBox, CloseEndsOnlyTheBoxThatAllowsIt)
{
    // Without CloseCancels, close is refused: finished is not emitted and the box stays shown.
    // With it, close ends the box with 0.
    for (const bool closeCancels : {false, true}) {
        STR_INFO_BOX box;
        box.CloseCancels = closeCancels;
        FormInfoBox dialog(box);
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
        dialog.show();
        dialog.close();
        EXPECT_EQ(result, closeCancels ? 0 : -1);
        EXPECT_EQ(dialog.isVisible(), !closeCancels);
    }
}

// A box asked for on another thread (a launcher's) is shown on the windows' thread, and the
// asking thread gets the user's answer.
TEST(FormInfoBox, ABoxAskedOnAnotherThreadRunsOnTheWindowsThread)
{
    STR_INFO_BOX box;
    box.Text = u"Help could not be opened.";
    bool shown = false;
    // The box runs its own loop on this thread: a timer of this thread finds and answers it.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&shown] {
        auto* dialog = qobject_cast<FormInfoBox*>(QApplication::activeModalWidget());
        if (dialog == nullptr || shown)
            return;
        shown = true;
        // The box must live on the application's thread, not on the asking one.
        EXPECT_EQ(dialog->thread(), QApplication::instance()->thread());
        EXPECT_EQ(dialog->TextLabel()->text(), QStringLiteral("Help could not be opened."));
        // accept gives the answer 1.
        dialog->accept();
    });
    answering.start(20);
    // The answer is written by the asking thread and read here, hence atomic; -1 means no answer
    // yet.
    std::atomic<int> answer{-1};
    std::thread asking([&box, &answer] { answer = RunFormInfoBox(box); });
    QElapsedTimer waited;
    waited.start();
    // This thread must keep running events, or the box asked for on the other thread is never
    // shown; after 20 seconds the test stops waiting.
    while (answer == -1 && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The asking thread is joined before the checks, so answer holds its final value.
    asking.join();
    EXPECT_TRUE(shown) << "no box on the windows' thread";
    EXPECT_EQ(answer, 1);
}

} // namespace
