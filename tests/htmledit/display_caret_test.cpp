// The display pointer and the caret of caret browsing over the pseudo-layout: points, line
// edges, window edges, line moves, showing and scrolling.
#include "htmledit/display_caret.h"

#include "htmledit_fixture.h"

#include <gtest/gtest.h>

using namespace htmledit;

namespace {

// Ten lines "line 0" ... "line 9", one DIV each; the view shows four lines.
class DisplayCaretTest : public ::testing::Test {
protected:
    DisplayCaretTest() : html(Lines()), view(html.Document(), host)
    {
        geometry.height = 4 * kLineHeight;
    }
    static std::u16string Lines()
    {
        std::u16string markup = u"<body>";
        for (int i = 0; i < 10; ++i)
            markup += u"<div>line " + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"</div>";
        return markup + u"</body>";
    }
    // Rendered offset of a place.
    long OffsetOf(const HtmlMarkupPointer& place)
    {
        HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
        EXPECT_TRUE(range->MoveToPointers(place, place));
        return range->StartOffset();
    }
    // The place at a rendered offset.
    HtmlMarkupPointerPtr At(long offset)
    {
        HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
        range->Collapse(true);
        range->Move(HtmlTextUnit::Character, offset);
        auto place = HtmlMarkupPointer::Create();
        place->MoveToPointer(range->Start());
        return place;
    }

    HtmlFixture html;
    FakeHostWindow host;
    HtmlEditView view;
    HtmlViewGeometry geometry;
};

// Each line is "line N" (6 characters) and a line break (one offset): line n starts at 7 n.
constexpr long LineStart(long n)
{
    return 7 * n;
}

} // namespace

TEST_F(DisplayCaretTest, PointsLineEdgesAndWindowEdges)
{
    HtmlDisplayPointer pointer(view, geometry);
    ASSERT_TRUE(pointer.MoveToPoint(0, 0));
    EXPECT_EQ(OffsetOf(pointer.Place()), 0);
    ASSERT_TRUE(pointer.MoveToPoint(2 * kCharWidth, kLineHeight + 3));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(1) + 2);
    // Far below the text: the last line.
    ASSERT_TRUE(pointer.MoveToPoint(0, 10000));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(9));

    ASSERT_TRUE(pointer.MoveToMarkupPointer(*At(LineStart(3) + 2)));
    ASSERT_TRUE(pointer.MoveUnit(DisplayMoveLineEnd));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(3) + 6);
    ASSERT_TRUE(pointer.MoveUnit(DisplayMoveLineStart));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(3));

    // With the view scrolled by two lines, its top is line 2 and its bottom line 5.
    view.ScrollTo(2 * kLineHeight);
    ASSERT_TRUE(pointer.MoveToMarkupPointer(*At(LineStart(3) + 1)));
    ASSERT_TRUE(pointer.MoveUnit(DisplayMoveTopOfWindow));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(2) + 1);
    ASSERT_TRUE(pointer.MoveUnit(DisplayMoveBottomOfWindow));
    EXPECT_EQ(OffsetOf(pointer.Place()), LineStart(5) + 1);
    EXPECT_FALSE(pointer.MoveUnit(99));

    HtmlDisplayPointer unplaced(view, geometry);
    EXPECT_FALSE(unplaced.MoveUnit(DisplayMoveLineStart));
}

TEST_F(DisplayCaretTest, LineMovesStopAtTheDocumentsEdges)
{
    auto place = At(LineStart(8) + 3);
    ASSERT_TRUE(MovePointerByLine(view, *place, true));
    EXPECT_EQ(OffsetOf(*place), LineStart(9));
    EXPECT_FALSE(MovePointerByLine(view, *place, true));
    EXPECT_EQ(OffsetOf(*place), LineStart(9));
    ASSERT_TRUE(MovePointerByLine(view, *place, false));
    EXPECT_EQ(OffsetOf(*place), LineStart(8));
    place = At(2);
    EXPECT_FALSE(MovePointerByLine(view, *place, false));
}

TEST_F(DisplayCaretTest, CaretShowsOnItsLineAndScrollsIntoView)
{
    HtmlDisplayPointer pointer(view, geometry);
    HtmlCaret caret(view, host, geometry);
    caret.Show(true);   // no place yet: stays hidden
    EXPECT_FALSE(caret.IsVisible());
    EXPECT_FALSE(host.caretShown);

    ASSERT_TRUE(pointer.MoveToMarkupPointer(*At(LineStart(7) + 2)));
    ASSERT_TRUE(caret.MoveCaretToPointer(pointer, true, CaretDirectionForward));
    caret.Show(true);
    EXPECT_TRUE(host.caretShown);
    // Line 7 is the last line of the four the view shows.
    EXPECT_EQ(view.ScrollTop(), 4 * kLineHeight);
    EXPECT_EQ(host.caret.top, 3 * kLineHeight);
    EXPECT_EQ(host.caret.left, 2 * kCharWidth);

    ASSERT_TRUE(pointer.MoveToMarkupPointer(*At(LineStart(1))));
    ASSERT_TRUE(caret.MoveCaretToPointer(pointer, true, CaretDirectionBackward));
    EXPECT_EQ(view.ScrollTop(), kLineHeight);
    EXPECT_EQ(host.caret.top, 0);
    caret.Hide();
    EXPECT_FALSE(host.caretShown);
}
