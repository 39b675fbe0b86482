// Events and the edit view: a key reaches its handler, bubbles, can be cancelled before its
// default action; points map to elements and characters through the pseudo-layout; the host
// window hears about the caret and scrolling.
#include "platform/mshtml/html_events.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace html_test;

namespace {

struct ViewFixture {
    explicit ViewFixture(const std::u16string& body) : document(Load(body)), view(document, host) {}
    void CaretAt(long offset)
    {
        HtmlTextRangePtr range = HtmlTextRange::Create(document);
        range->Collapse(true);
        range->Move(HtmlTextUnit::Character, offset + 1);
        range->Move(HtmlTextUnit::Character, -1);
        view.Selection().SelectText(*range);
    }
    HtmlDocumentPtr document;
    FakeHostWindow host;
    HtmlEditView view;
};

} // namespace

TEST(HtmlEvents, ScriptedKeyReachesHandlerBubblesAndCanBeCancelled)
{
    ViewFixture fixture(u"<div id=d><p>ab</p></div>");
    std::vector<std::u16string> seen;
    bool cancel = false;
    fixture.view.Events().AttachEvent(First(fixture.document, u"P"), u"keypress", [&](HtmlEvent& event) {
        seen.push_back(u"P:" + std::u16string(1, static_cast<char16_t>(event.keyCode)));
        if (cancel)
            event.returnValue = false;
    });
    const int divHandler = fixture.view.Events().AttachEvent(First(fixture.document, u"DIV"), u"keypress",
                                                             [&](HtmlEvent& event) {
                                                                 seen.push_back(u"DIV:" + event.srcElement->TagName());
                                                             });
    fixture.CaretAt(1);
    EXPECT_TRUE(fixture.view.KeyPress(u'x'));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"P:x", u"DIV:P"}));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"axb");
    EXPECT_TRUE(fixture.host.caretShown);
    EXPECT_EQ(fixture.host.caret.left, 2 * kCharWidth);

    cancel = true;
    EXPECT_FALSE(fixture.view.KeyPress(u'y'));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"axb");   // no default action

    // cancelBubble stops the way up; a detached handler is not called.
    seen.clear();
    cancel = false;
    fixture.view.Events().AttachEvent(First(fixture.document, u"P"), u"keypress",
                                      [](HtmlEvent& event) { event.cancelBubble = true; });
    fixture.view.KeyPress(u'z');
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"P:z"}));
    EXPECT_TRUE(fixture.view.Events().DetachEvent(divHandler));
    EXPECT_FALSE(fixture.view.Events().DetachEvent(divHandler));
}

TEST(HtmlEvents, DefaultKeyActionsEditAndMoveTheCaret)
{
    ViewFixture fixture(u"<p>abc</p>");
    fixture.CaretAt(1);
    EXPECT_TRUE(fixture.view.KeyDown(VkRight));
    EXPECT_TRUE(fixture.view.KeyDown(VkBack));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"ac");
    EXPECT_TRUE(fixture.view.KeyDown(VkDelete));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"a");

    bool blocked = true;
    fixture.view.Events().AttachEvent(fixture.document->Body(), u"keydown", [&](HtmlEvent& event) {
        if (blocked && event.keyCode == VkBack)
            event.returnValue = false;
    });
    EXPECT_FALSE(fixture.view.KeyDown(VkBack));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"a");
}

TEST(HtmlEvents, DefaultActionsTakeTheSelectionTheHandlersLeave)
{
    ViewFixture fixture(u"<div>abc</div>");
    fixture.CaretAt(3);
    fixture.view.Events().AttachEvent(fixture.document->Body(), u"keydown", [&fixture](HtmlEvent&) {
        fixture.CaretAt(0);
    });
    fixture.view.Events().AttachEvent(fixture.document->Body(), u"keypress", [&fixture](HtmlEvent&) {
        fixture.CaretAt(1);
    });
    EXPECT_TRUE(fixture.view.KeyDown(VkDelete));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"bc");
    EXPECT_TRUE(fixture.view.KeyPress(u'x'));
    EXPECT_EQ(fixture.document->Body()->InnerText(), u"bxc");
}

TEST(HtmlEvents, KeysTakeACharacterBeyondTheBmpWhole)
{
    // "a", U+1F600 as its two halves, "b": no key stops between the halves or takes only one.
    const std::u16string emoji = u"\U0001F600";
    const auto caret = [](ViewFixture& fixture) {
        return fixture.view.Selection().CreateRange()->StartOffset();
    };
    {
        ViewFixture fixture(u"<div>a" + emoji + u"b</div>");
        fixture.CaretAt(1);
        EXPECT_TRUE(fixture.view.KeyDown(VkRight));
        EXPECT_EQ(caret(fixture), 3);
        EXPECT_TRUE(fixture.view.KeyDown(VkLeft));
        EXPECT_EQ(caret(fixture), 1);
        EXPECT_TRUE(fixture.view.KeyDown(VkRight, true));
        EXPECT_EQ(fixture.view.Selection().CreateRange()->Text(), emoji);
    }
    {
        ViewFixture fixture(u"<div>a" + emoji + u"b</div>");
        fixture.CaretAt(3);
        EXPECT_TRUE(fixture.view.KeyDown(VkBack));
        EXPECT_EQ(fixture.document->Body()->InnerText(), u"ab");
    }
    {
        ViewFixture fixture(u"<div>a" + emoji + u"b</div>");
        fixture.CaretAt(1);
        EXPECT_TRUE(fixture.view.KeyDown(VkDelete));
        EXPECT_EQ(fixture.document->Body()->InnerText(), u"ab");
    }
    {
        // Up from the column of the second half: the caret goes before the character.
        ViewFixture fixture(u"<div>a" + emoji + u"b</div><div>xyz</div>");
        fixture.CaretAt(7);
        EXPECT_TRUE(fixture.view.KeyDown(VkUp));
        EXPECT_EQ(caret(fixture), 1);
    }
}

TEST(HtmlEvents, KeysTakeWhatAReaderSeesAsOneCharacterWhole)
{
    // "a", the cluster, "b": Backspace and Delete take the whole cluster, the arrows step over it.
    struct Case {
        const char* name;
        std::u16string cluster;
    };
    const Case cases[] = {
        {"a base with two combining marks", u"e\u0308\u0323"},
        {"a family joined by ZWJ", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"a flag", u"\U0001F1E9\U0001F1EA"},
        {"an emoji with a skin tone", u"\U0001F44D\U0001F3FD"},
        {"a base with three stacked marks", u"o\u0302\u0323\u0301"},
        {"Hangul jamo L V T", u"\u1100\u1161\u11A8"},
        {"a profession joined by ZWJ", u"\U0001F469\u200D\U0001F52C"},
    };
    const auto caret = [](ViewFixture& fixture) { return fixture.view.Selection().CreateRange()->StartOffset(); };
    const auto beforeLast = [](ViewFixture& fixture) {
        HtmlTextRangePtr range = HtmlTextRange::Create(fixture.document);
        range->Collapse(false);
        range->Move(HtmlTextUnit::Character, -1);
        fixture.view.Selection().SelectText(*range);
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::u16string body = u"<div>a" + each.cluster + u"b</div>";
        const long after = 1 + static_cast<long>(each.cluster.size());
        {
            ViewFixture fixture(body);
            beforeLast(fixture);
            EXPECT_TRUE(fixture.view.KeyDown(VkBack));
            EXPECT_EQ(fixture.document->Body()->InnerText(), u"ab");
        }
        {
            ViewFixture fixture(body);
            fixture.CaretAt(1);
            EXPECT_TRUE(fixture.view.KeyDown(VkDelete));
            EXPECT_EQ(fixture.document->Body()->InnerText(), u"ab");
        }
        {
            // The Delete command at a caret, as the editor's delete runs it, takes as much.
            ViewFixture fixture(body);
            fixture.CaretAt(1);
            HtmlTextRangePtr range = fixture.view.Selection().CreateRange();
            EXPECT_TRUE(fixture.view.Commands().Exec(*range, u"Delete"));
            EXPECT_EQ(fixture.document->Body()->InnerText(), u"ab");
        }
        {
            ViewFixture fixture(body);
            fixture.CaretAt(1);
            EXPECT_TRUE(fixture.view.KeyDown(VkRight));
            EXPECT_EQ(caret(fixture), after);
            EXPECT_TRUE(fixture.view.KeyDown(VkLeft));
            EXPECT_EQ(caret(fixture), 1);
            EXPECT_TRUE(fixture.view.KeyDown(VkRight, true));
            EXPECT_EQ(fixture.view.Selection().CreateRange()->Text(), each.cluster);
        }
    }
}

TEST(HtmlEvents, BackspaceAndDeleteFromInsideACharacterTakeOnlyWhatIsNextToTheCaret)
{
    // A caret put inside a cluster by an offset: the keys take one character, never the rest
    // of the cluster on the far side. The caret is given in characters (a pair is one).
    struct Case {
        const char* name;
        std::u16string text;
        long caret;
        std::u16string afterBack;
        std::u16string afterDelete;
    };
    const Case cases[] = {
        {"after the first of a ZWJ family", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", 2,
         u"a\u200D\U0001F469\u200D\U0001F467b", u"a\U0001F468\U0001F469\u200D\U0001F467b"},
        {"before the last of a ZWJ family", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", 5,
         u"a\U0001F468\u200D\U0001F469\U0001F467b", u"a\U0001F468\u200D\U0001F469\u200Db"},
        {"between a base and its marks", u"ae\u0308\u0323b", 2, u"a\u0308\u0323b", u"ae\u0323b"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        {
            ViewFixture fixture(u"<div>" + each.text + u"</div>");
            fixture.CaretAt(each.caret);
            EXPECT_TRUE(fixture.view.KeyDown(VkBack));
            EXPECT_EQ(fixture.document->Body()->InnerText(), each.afterBack);
        }
        {
            ViewFixture fixture(u"<div>" + each.text + u"</div>");
            fixture.CaretAt(each.caret);
            EXPECT_TRUE(fixture.view.KeyDown(VkDelete));
            EXPECT_EQ(fixture.document->Body()->InnerText(), each.afterDelete);
        }
    }
}

TEST(HtmlEvents, TheTwoTypedHalvesOfACharacterBeyondTheBmpGoInAsOne)
{
    const std::u16string emoji = u"\U0001F600";
    const auto line = [](ViewFixture& fixture) { return First(fixture.document, u"DIV"); };
    {
        ViewFixture fixture(u"<div>ab</div>");
        fixture.CaretAt(1);
        EXPECT_TRUE(fixture.view.KeyPress(emoji[0]));
        EXPECT_EQ(line(fixture)->InnerText(), u"ab");   // the first half waits for the second
        EXPECT_TRUE(fixture.view.KeyPress(emoji[1]));
        EXPECT_EQ(line(fixture)->InnerText(), u"a" + emoji + u"b");
        EXPECT_EQ(line(fixture)->ChildNodes().size(), 1u);
        EXPECT_EQ(fixture.view.Selection().CreateRange()->StartOffset(), 3);
    }
    {
        // A half without its partner goes nowhere; the next character is typed as usual.
        ViewFixture fixture(u"<div>ab</div>");
        fixture.CaretAt(1);
        EXPECT_TRUE(fixture.view.KeyPress(emoji[1]));
        EXPECT_TRUE(fixture.view.KeyPress(emoji[0]));
        EXPECT_TRUE(fixture.view.KeyPress(u'x'));
        EXPECT_EQ(line(fixture)->InnerText(), u"axb");
        EXPECT_TRUE(fixture.view.KeyPress(emoji[0]));
        EXPECT_TRUE(fixture.view.KeyDown(VkLeft));
        EXPECT_TRUE(fixture.view.KeyPress(emoji[1]));
        EXPECT_EQ(line(fixture)->InnerText(), u"axb");
    }
    {
        // A flag typed half by half, undone and redone: the caret follows the redone text,
        // never inside one of its characters.
        const std::u16string flag = u"\U0001F1E9\U0001F1EA";
        ViewFixture fixture(u"<div>ab</div>");
        HtmlUndoLog& log = fixture.document->Watch().UndoLog();
        log.Enable(true);
        fixture.CaretAt(1);
        for (char16_t half : flag)
            EXPECT_TRUE(fixture.view.KeyPress(half));
        ASSERT_TRUE(log.UndoTo(nullptr));
        ASSERT_TRUE(log.UndoTo(nullptr));
        ASSERT_TRUE(log.RedoTo(nullptr));
        ASSERT_TRUE(log.RedoTo(nullptr));
        EXPECT_TRUE(fixture.view.KeyPress(u'x'));
        EXPECT_EQ(line(fixture)->InnerText(), u"a" + flag + u"xb");
    }
}

TEST(HtmlEvents, UpAndDownMoveALineAndShiftExtendsTheSelection)
{
    ViewFixture fixture(u"<div>abcdef</div><div>gh</div><div>ijklmn</div>");
    fixture.CaretAt(4);
    auto offsets = [&] {
        const HtmlTextRangePtr range = fixture.view.Selection().CreateRange();
        return std::to_string(range->StartOffset()) + "-" + std::to_string(range->EndOffset());
    };
    EXPECT_TRUE(fixture.view.KeyDown(VkDown, true));
    EXPECT_EQ(offsets(), "4-9");   // to the end of the shorter line below
    EXPECT_TRUE(fixture.view.KeyDown(VkDown));   // back at the column it started from
    EXPECT_EQ(offsets(), "14-14");
    EXPECT_TRUE(fixture.view.KeyDown(VkDown));   // no line below: the caret stays
    EXPECT_EQ(offsets(), "14-14");
    EXPECT_TRUE(fixture.view.KeyDown(VkUp, true));
    EXPECT_EQ(offsets(), "9-14");
}

TEST(HtmlEvents, EnterSplitsADivKeepingItsClassAndFormat)
{
    ViewFixture fixture(u"<div class=a id=x>ab<b>cd</b></div><div>ef</div>");
    fixture.CaretAt(3);   // "ab" "c|d"
    EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
    EXPECT_EQ(fixture.document->Body()->InnerHtml(),
              u"<DIV class=a id=x>ab<B>c</B></DIV>\r\n<DIV class=a><B>d</B></DIV>\r\n<DIV>ef</DIV>");
    fixture.view.KeyPress(u'X');
    EXPECT_EQ(fixture.document->GetElementsByTagName(u"DIV").Item(1)->InnerHtml(), u"<B>Xd</B>");
    // At the start of a block the block it leaves behind is empty but for a no-break space,
    // which keeps it a line.
    fixture.CaretAt(7);   // before "ef"
    EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
    EXPECT_EQ(fixture.document->GetElementsByTagName(u"DIV").Item(2)->InnerHtml(), u"&nbsp;");
    EXPECT_EQ(fixture.document->GetElementsByTagName(u"DIV").Item(3)->InnerHtml(), u"ef");
}

TEST(HtmlEvents, PointsMapThroughThePseudoLayout)
{
    ViewFixture fixture(u"<p>first</p><p>second <b>bold</b></p>");
    EXPECT_EQ(fixture.view.ElementFromPoint(3, kLineHeight / 2), First(fixture.document, u"P"));
    EXPECT_EQ(fixture.view.ElementFromPoint(3 * kCharWidth, kLineHeight + 2), First(fixture.document, u"P", 1));
    EXPECT_EQ(fixture.view.ElementFromPoint(9 * kCharWidth, kLineHeight + 2), First(fixture.document, u"B"));
    EXPECT_EQ(fixture.view.ElementFromPoint(5, 50 * kLineHeight), nullptr);

    HtmlTextRangePtr range = HtmlTextRange::Create(fixture.document);
    ASSERT_TRUE(fixture.view.MoveToPoint(*range, 3 * kCharWidth, kLineHeight + 1));
    EXPECT_TRUE(range->IsEmpty());
    range->MoveEnd(HtmlTextUnit::Character, 3);
    EXPECT_EQ(range->Text(), u"ond");

    fixture.view.Selection().SelectText(*range);
    HtmlLayoutBox caret;
    ASSERT_TRUE(fixture.view.CaretLine(caret));
    EXPECT_EQ(caret.left, 6 * kCharWidth);
    EXPECT_EQ(caret.top, kLineHeight);

    fixture.view.ScrollTo(kLineHeight);
    EXPECT_EQ(fixture.host.scrollPosition, kLineHeight);
    EXPECT_EQ(fixture.view.ElementFromPoint(3, 1), First(fixture.document, u"P", 1));
    fixture.view.ScrollTo(100000);   // kept within the document
    EXPECT_EQ(fixture.view.ScrollTop(), fixture.host.scrollRange - kLineHeight);
}

namespace {

// The element at a point as found by trying the box of every child at each level (the plain
// way, kept here to check the view's search against).
HtmlElementPtr ElementFromPointByEveryBox(const HtmlDocumentPtr& document, std::int32_t x, std::int32_t y)
{
    HtmlElementPtr found;
    for (HtmlElementPtr at = document->Body(); at;) {
        HtmlLayoutBox box;
        if (!LayoutBoxOf(at, box) || x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            break;
        found = at;
        HtmlElementPtr next;
        for (const HtmlElementPtr& child : at->Children()) {
            HtmlLayoutBox childBox;
            if (LayoutBoxOf(child, childBox) && x >= childBox.left && x < childBox.right && y >= childBox.top &&
                y < childBox.bottom)
                next = child;
        }
        at = next;
    }
    return found;
}

} // namespace

TEST(HtmlEvents, ElementAtAPointIsTheOneEveryBoxTells)
{
    // Lines, quotes, inline runs over several lines, breaks, images, hidden and empty elements,
    // tables and lists: the element at every point of a grid over them (and around them).
    const std::vector<std::u16string> bodies = {
        u"<div>one</div><div><blockquote>two <b>bold</b> <a href=x>link</a></blockquote></div><div>three</div>",
        u"<div>a<div>inner</div>rest<br>next</div><div></div><div> </div><div>end</div>",
        u"text <span>spans<br>two<br>lines</span> after<p>para</p><b></b><i>x</i>",
        u"<div>a<span style='display:none'>hidden</span>b<img width=40>c<img></div><script>x</script><div>z</div>",
        u"<table><tr><td>cell</td><td>two</td></tr></table><ul><li>one</li><li>two<ol><li>n</li></ol></li></ul>",
        u"<span>a</span><span>b</span><span>c<div>block</div>d</span><span></span><br><br><div>x</div>",
        u"<div style='display:inline'>in</div><div style='display:inline-block'>ib</div><div>bl</div>",
    };
    for (size_t i = 0; i < bodies.size(); ++i) {
        ViewFixture fixture(bodies[i]);
        for (std::int32_t y = -kLineHeight; y < 14 * kLineHeight; y += kLineHeight / 2) {
            for (std::int32_t x = -kCharWidth; x < 30 * kCharWidth; x += kCharWidth / 2) {
                EXPECT_EQ(fixture.view.ElementFromPoint(x, y), ElementFromPointByEveryBox(fixture.document, x, y))
                    << "x " << x << " y " << y << " in body " << i;
            }
        }
    }
}

TEST(HtmlEvents, UpAndDownFollowTheLinesAndKeepTheColumn)
{
    // "first line" / "ab" / "third line": offsets 0-9, 11-12 and 14-23.
    ViewFixture fixture(u"<p>first line</p><p>ab</p><p>third line</p>");
    const auto offset = [&] { return fixture.view.Selection().CreateRange()->StartOffset(); };
    fixture.CaretAt(7);
    const struct {
        int key;
        long offset;
    } steps[] = {
        {VkUp, 7},     // no line above: the caret stays
        {VkDown, 13},  // the short line's end
        {VkDown, 21},  // back at the column it started from
        {VkDown, 21},  // no line below
        {VkUp, 13},
        {VkUp, 7},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(fixture.view.KeyDown(step.key));
        EXPECT_EQ(offset(), step.offset) << "after key " << step.key;
        EXPECT_TRUE(fixture.view.Selection().CreateRange()->IsEmpty());
    }
    EXPECT_EQ(fixture.host.caret.top, 0);
    EXPECT_EQ(fixture.host.caret.left, 7 * kCharWidth);

    // Lines broken by BR inside one block; a sideways move forgets the column.
    ViewFixture lines(u"<p>one<br>two three</p>");
    lines.CaretAt(2);
    EXPECT_TRUE(lines.view.KeyDown(VkDown));
    EXPECT_EQ(lines.view.Selection().CreateRange()->StartOffset(), 6);
    EXPECT_EQ(lines.host.caret.top, kLineHeight);
    EXPECT_TRUE(lines.view.KeyDown(VkRight));
    EXPECT_TRUE(lines.view.KeyDown(VkRight));
    EXPECT_TRUE(lines.view.KeyDown(VkUp));
    EXPECT_EQ(lines.view.Selection().CreateRange()->StartOffset(), 3);   // "one" is shorter
}

TEST(HtmlEvents, ShiftWithArrowsExtendsTheSelectionFromItsAnchor)
{
    // "abcdef" / "ghi": offsets 0-5 and 8-10.
    ViewFixture fixture(u"<p>abcdef</p><p>ghi</p>");
    const auto selected = [&] { return fixture.view.Selection().CreateRange()->Text(); };
    fixture.CaretAt(2);
    const struct {
        int key;
        bool shift;
        const char16_t* text;
        std::int32_t caretLeft;   // the caret sits at the end that moves
    } steps[] = {
        {VkRight, true, u"c", 3},
        {VkRight, true, u"cd", 4},
        {VkLeft, true, u"c", 3},
        {VkLeft, true, u"", 2},
        {VkLeft, true, u"b", 1},       // across the anchor: the start moves now
        {VkDown, true, u"cdef\r\ng", 1},
        {VkUp, true, u"b", 1},
        {VkRight, false, u"", 2},      // an arrow without Shift collapses to that side
        {VkDown, true, u"cdef\r\ngh", 2},
        {VkLeft, false, u"", 2},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(fixture.view.KeyDown(step.key, step.shift));
        EXPECT_EQ(selected(), step.text) << "after key " << step.key << (step.shift ? " with Shift" : "");
        EXPECT_EQ(fixture.host.caret.left, step.caretLeft * kCharWidth) << "after key " << step.key;
    }
    EXPECT_EQ(fixture.host.caret.top, 0);

    // A selection made otherwise grows from its start.
    HtmlTextRangePtr range = HtmlTextRange::Create(fixture.document);
    ASSERT_TRUE(range->FindText(u"gh"));
    fixture.view.Selection().SelectText(*range);
    EXPECT_TRUE(fixture.view.KeyDown(VkRight, true));
    EXPECT_EQ(selected(), u"ghi");
}

TEST(HtmlEvents, EnterSplitsTheBlockAtTheCaret)
{
    struct Case {
        const char* name;
        const char16_t* body;
        const char16_t* select;   // the text selected; empty: the caret at caret
        long caret;
        const char16_t* markup;   // the body's markup after Enter and "X" typed
    } cases[] = {
        {"inside a paragraph", u"<p>abcdef</p>", u"", 3, u"<P>abc</P>\r\n<P>Xdef</P>"},
        {"inside a bold run", u"<p>a<b>bcd</b></p>", u"", 2, u"<P>a<B>b</B></P>\r\n<P><B>Xcd</B></P>"},
        {"at the end", u"<p>abc</p><p>d</p>", u"", 3, u"<P>abc</P>\r\n<P>X</P>\r\n<P>d</P>"},
        {"at the start", u"<p>abc</p>", u"", 0, u"<P></P>\r\n<P>Xabc</P>"},
        {"a list item", u"<ul><li>one</li></ul>", u"", 2, u"<UL>\r\n<LI>on</LI>\r\n<LI>Xe</LI></UL>"},
        {"over a selection", u"<p>abcdef</p>", u"cd", 0, u"<P>ab</P>\r\n<P>Xef</P>"},
        {"a table cell breaks the line", u"<table><tr><td>ab</td></tr></table>", u"", 1,
         u"<TABLE>\r\n<TBODY>\r\n<TR>\r\n<TD>a<BR>Xb</TD></TR></TBODY></TABLE>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ViewFixture fixture(test.body);
        fixture.document->Watch().UndoLog().Enable(true);
        const std::u16string before = fixture.document->Body()->InnerHtml();
        const HtmlElementPtr first = fixture.document->Body()->Children().Item(0);
        if (*test.select == u'\0') {
            fixture.CaretAt(test.caret);
        } else {
            HtmlTextRangePtr range = HtmlTextRange::Create(fixture.document);
            ASSERT_TRUE(range->FindText(test.select));
            fixture.view.Selection().SelectText(*range);
        }
        EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
        EXPECT_TRUE(fixture.view.KeyPress(u'X'));
        EXPECT_EQ(fixture.document->Body()->InnerHtml(), test.markup);

        // The typing and Enter undo one step each; the elements come back as they were.
        ASSERT_TRUE(fixture.document->Watch().UndoLog().UndoTo());
        ASSERT_TRUE(fixture.document->Watch().UndoLog().UndoTo());
        EXPECT_EQ(fixture.document->Body()->InnerHtml(), before);
        EXPECT_EQ(fixture.document->Body()->Children().Item(0), first);
    }

    // A range after the caret follows its text into the new block.
    ViewFixture fixture(u"<p>abcdef</p>");
    HtmlTextRangePtr tail = HtmlTextRange::Create(fixture.document);
    ASSERT_TRUE(tail->FindText(u"ef"));
    fixture.CaretAt(3);
    EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
    EXPECT_EQ(tail->Text(), u"ef");
    EXPECT_EQ(tail->ParentElement(), First(fixture.document, u"P", 1));
}
