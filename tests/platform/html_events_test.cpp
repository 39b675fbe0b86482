// Events and the edit view: a key reaches its handler, bubbles, can be cancelled before its
// default action; points map to elements and characters through the pseudo-layout; the host
// window hears about the caret and scrolling.
#include "platform/mshtml/html_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HtmlDocumentPtr Load(const std::u16string& body)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + body + u"</body>"));
    return document;
}

HtmlElementPtr First(const HtmlDocumentPtr& document, const std::u16string& tag, size_t index = 0)
{
    return document->GetElementsByTagName(tag).Item(index);
}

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
    EXPECT_TRUE(fixture.view.KeyDown(VkDown));
    EXPECT_EQ(offsets(), "12-12");
    EXPECT_TRUE(fixture.view.KeyDown(VkDown));   // no line below: the caret stays
    EXPECT_EQ(offsets(), "12-12");
    EXPECT_TRUE(fixture.view.KeyDown(VkUp, true));
    EXPECT_EQ(offsets(), "9-12");
}

TEST(HtmlEvents, EnterSplitsTheBlockAtTheCaret)
{
    ViewFixture fixture(u"<div class=a id=x>ab<b>cd</b></div><div>ef</div>");
    fixture.CaretAt(3);   // "ab" "c|d"
    EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
    EXPECT_EQ(fixture.document->Body()->InnerHtml(),
              u"<DIV class=a id=x>ab<B>c</B></DIV>\r\n<DIV class=a><B>d</B></DIV>\r\n<DIV>ef</DIV>");
    fixture.view.KeyPress(u'X');
    EXPECT_EQ(fixture.document->GetElementsByTagName(u"DIV").Item(1)->InnerHtml(), u"<B>Xd</B>");
    // At the start of a block the block it leaves behind is empty.
    fixture.CaretAt(7);   // before "ef"
    EXPECT_TRUE(fixture.view.KeyDown(VkEnter));
    EXPECT_EQ(fixture.document->GetElementsByTagName(u"DIV").Item(2)->InnerHtml(), u"");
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
