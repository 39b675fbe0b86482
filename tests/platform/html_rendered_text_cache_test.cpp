// The rendered text a document keeps for its ranges: the same until the tree changes, and
// worked out again after any change, whichever way the change was made.
#include "platform/mshtml/html_events.h"
#include "platform/mshtml/html_text_range.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace html_test;

TEST(HtmlRenderedTextCache, KeptUntilTheTreeChangesByAnyRoute)
{
    struct Case {
        const char* name;
        std::function<void(const HtmlDocumentPtr&)> change;
        std::u16string text;   // the body's rendered text afterwards
    };
    const std::vector<Case> cases = {
        {"a text's data", [](const HtmlDocumentPtr& d) { First(d, u"B")->ChildNodes().at(0)->SetData(u"BOLD"); },
         u"one BOLD two\r\nthree"},
        {"a child removed", [](const HtmlDocumentPtr& d) { First(d, u"P")->RemoveChild(First(d, u"B")); },
         u"one two\r\nthree"},
        {"a child appended",
         [](const HtmlDocumentPtr& d) { First(d, u"P", 1)->AppendChild(HtmlNode::CreateText(u" four")); },
         u"one bold two\r\nthree four"},
        {"inner markup", [](const HtmlDocumentPtr& d) { First(d, u"P", 1)->PutInnerHtml(u"<i>3</i>"); },
         u"one bold two\r\n3"},
        {"the whole document", [](const HtmlDocumentPtr& d) { d->Write(u"<body><div>new</div></body>"); }, u"new"},
        {"a range's text", [](const HtmlDocumentPtr& d) {
             const HtmlTextRangePtr range = HtmlTextRange::Create(d);
             range->FindText(u"two");
             range->PutText(u"2");
         },
         u"one bold 2\r\nthree"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // No pointer and no undo log hold the document: the kept text alone makes it hear changes.
        const HtmlDocumentPtr document = Load(u"<p>one <b>bold</b> two</p><p>three</p>");
        const HtmlRenderedTextPtr before = RenderedTextOf(document->Body());
        EXPECT_EQ(before->text, u"one bold two\r\nthree");
        EXPECT_EQ(RenderedTextOf(document->Body()), before);   // kept, not worked out again
        const unsigned long changes = document->Watch().ChangeCount();
        test.change(document);
        EXPECT_GT(document->Watch().ChangeCount(), changes);
        const HtmlRenderedTextPtr after = RenderedTextOf(document->Body());
        EXPECT_NE(after, before);
        EXPECT_EQ(after->text, test.text);
        EXPECT_EQ(after->text, document->Body()->InnerText());
        EXPECT_EQ(before->text, u"one bold two\r\nthree");   // a holder's copy stays as it was
    }
}

TEST(HtmlRenderedTextCache, UndoAndElementsOfTheirOwn)
{
    const HtmlDocumentPtr document = Load(u"<p>alpha</p><p>beta</p>");
    document->Watch().UndoLog().Enable(true);
    const HtmlElementPtr second = First(document, u"P", 1);
    EXPECT_EQ(RenderedTextOf(second)->text, u"beta");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\nbeta");
    second->PutInnerHtml(u"gamma");
    EXPECT_EQ(RenderedTextOf(second)->text, u"gamma");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\ngamma");
    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(RenderedTextOf(second)->text, u"beta");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\nbeta");

    // An element outside any document is worked out each time and kept nowhere.
    const HtmlElementPtr free = HtmlElement::Create(u"P");
    free->AppendChild(HtmlNode::CreateText(u"loose"));
    EXPECT_TRUE(RenderedTextOf(free)->units.empty());
    EXPECT_TRUE(RenderedTextOf(nullptr)->units.empty());
}

TEST(HtmlRenderedTextCache, UnitsNeverGoBackSoOffsetsCanBeSearched)
{
    const char16_t* bodies[] = {
        u"<p> a  <b> b </b> </p>  <div> c<br> d </div>",
        u"x<pre>\r\n p\r\n\r\nq </pre> y <img src=a.png> z",
        u"<ul><li> one</li><li>two </li></ul><hr><table><tr><td>c1</td><td> c2</td></tr></table>",
        u"<div> <span> </span> </div><script>s()</script> tail<p></p>",
    };
    for (const char16_t* body : bodies) {
        SCOPED_TRACE(std::string(body, body + std::char_traits<char16_t>::length(body)));
        const HtmlDocumentPtr document = Load(body);
        const HtmlRenderedTextPtr rendered = RenderedTextOf(document->Body());
        ASSERT_FALSE(rendered->units.empty());
        for (size_t i = 0; i < rendered->units.size(); ++i) {
            const HtmlRenderedUnit& unit = rendered->units[i];
            EXPECT_LT(unit.start, unit.end) << i;
            if (i > 0) {
                EXPECT_LE(rendered->units[i - 1].end, unit.start) << i;
            }
        }
        // Offsets found by searching match the units counted one by one.
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        range->Collapse(true);
        for (long offset = 0; offset <= static_cast<long>(rendered->units.size()); ++offset) {
            EXPECT_EQ(range->EndOffset(), offset);
            range->MoveEnd(HtmlTextUnit::Character, 1);
        }
    }
}

TEST(HtmlRenderedTextCache, ATextTooLargeToKeepServesEveryQuery)
{
    // More rendered characters than the cache keeps: each query works the text out and holds
    // it for as long as it reads it.
    const long size = (1L << 18) + 8000;
    const HtmlDocumentPtr document = Load(u"<div>" + std::u16string(static_cast<size_t>(size), u'a') + u"</div>");
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->EndOffset(), size);
    range->Collapse(true);
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, 5), 5);
    EXPECT_EQ(range->MoveStart(HtmlTextUnit::Character, 3), 3);
    EXPECT_EQ(range->StartOffset(), 3);
    EXPECT_EQ(range->EndOffset(), 5);
    EXPECT_EQ(range->Text(), u"aa");
    HtmlLayoutBox box;
    EXPECT_TRUE(LayoutBoxOfRange(*range, box));
    EXPECT_LT(box.left, box.right);
}
