// The rendered text a document keeps for its ranges: the same until the tree changes, and
// worked out again after any change, whichever way the change was made.
#include "platform/mshtml/html_events.h"
#include "platform/mshtml/html_text_range.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
        // The pointer taken here is held across the change, so the checks below can compare the
        // object that was kept with the object handed out afterwards.
        const HtmlRenderedTextPtr before = RenderedTextOf(document->Body());
        EXPECT_EQ(before->text, u"one bold two\r\nthree");
        // Pointer equality, not text equality: a second query on an unchanged tree must hand back
        // the very object it kept.
        EXPECT_EQ(RenderedTextOf(document->Body()), before);   // kept, not worked out again
        // The count is read before the change so that a strict rise shows the document heard the
        // edit through whichever route the case takes.
        const unsigned long changes = document->Watch().ChangeCount();
        test.change(document);
        EXPECT_GT(document->Watch().ChangeCount(), changes);
        const HtmlRenderedTextPtr after = RenderedTextOf(document->Body());
        // A different object proves the text was worked out again rather than edited in place.
        EXPECT_NE(after, before);
        EXPECT_EQ(after->text, test.text);
        EXPECT_EQ(after->text, document->Body()->InnerText());
        // The earlier object still reads the old text, so a change replaces what is kept and never
        // alters what a holder already has.
        EXPECT_EQ(before->text, u"one bold two\r\nthree");   // a holder's copy stays as it was
    }
}

TEST(HtmlRenderedTextCache, UndoAndElementsOfTheirOwn)
{
    const HtmlDocumentPtr document = Load(u"<p>alpha</p><p>beta</p>");
    // With the undo log on, the undo below must drop the kept texts just as a direct edit does.
    document->Watch().UndoLog().Enable(true);
    const HtmlElementPtr second = First(document, u"P", 1);
    EXPECT_EQ(RenderedTextOf(second)->text, u"beta");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\nbeta");
    // One edit inside the second paragraph must drop the text kept for that element and the text
    // kept for the body around it.
    second->PutInnerHtml(u"gamma");
    EXPECT_EQ(RenderedTextOf(second)->text, u"gamma");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\ngamma");
    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(RenderedTextOf(second)->text, u"beta");
    EXPECT_EQ(RenderedTextOf(document->Body())->text, u"alpha\r\nbeta");

    // An element outside any document is worked out each time and kept nowhere.
    const HtmlElementPtr free = HtmlElement::Create(u"P");
    free->AppendChild(HtmlNode::CreateText(u"loose"));
    // A detached element and a null node both yield an object with no units rather than a null
    // pointer, since the result is dereferenced at once.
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
            // Each unit covers at least one markup position.
            EXPECT_LT(unit.start, unit.end) << i;
            if (i > 0) {
                // Units are in markup order and never overlap; this ordering is what lets the
                // later test find offsets by a binary search over unit ends.
                EXPECT_LE(rendered->units[i - 1].end, unit.start) << i;
            }
        }
        // Offsets found by searching match the units counted one by one.
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        range->Collapse(true);
        // The bound is inclusive, so the last pass checks the offset just past the final unit
        // after every one-character move.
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
    // A collapsed range at offset 0 moves its end 5 and then its start 3, giving offsets 3 and 5
    // and the text "aa" between them.
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, 5), 5);
    EXPECT_EQ(range->MoveStart(HtmlTextUnit::Character, 3), 3);
    EXPECT_EQ(range->StartOffset(), 3);
    EXPECT_EQ(range->EndOffset(), 5);
    EXPECT_EQ(range->Text(), u"aa");
    HtmlLayoutBox box;
    // The layout box is found even though the text is not kept, and it has a positive width.
    EXPECT_TRUE(LayoutBoxOfRange(*range, box));
    EXPECT_LT(box.left, box.right);
}

TEST(HtmlRenderedTextCache, UnitsKeptAloneGiveTheOffsetsAndTextOfTheWholeText)
{
    const std::vector<std::u16string> bodies = {
        u"",
        u"plain",
        u"<p> a  <b> b </b> </p>  <div> c<br> d </div>",
        u"x<pre>\r\n p\r\n\r\nq </pre> y <img src=a.png> z",
        u"<ul><li> one</li><li>two </li></ul><hr><table><tr><td>c1</td><td> c2</td></tr></table>",
        u"<div> <span> </span> </div><script>s()</script> tail<p></p>",
        u"<p>e\u0301 \U0001F600x\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA&nbsp;\u00A0end</p>",
        u"<blockquote type=cite><p>quoted</p><blockquote><p>deeper</p></blockquote></blockquote>after",
        u"<p>a<br><br>b</p><p><br></p><p><img src=b.png><img src=c.png></p>",
        u"<style>p{}</style><p>shown<span style=\"display:none\">hidden</span></p><noscript>n</noscript>",
        u"<div>\U00010437</div><div>\U00010437\U00010437</div>",
        u"   \r\n \t  ",
    };
    // Random bodies made of the ones above, so that their edges meet in every way.
    std::vector<std::u16string> all = bodies;
    std::uint32_t seed = 12345;
    const auto next = [&seed](size_t bound) {
        // A linear congruential step; the shift below drops the low bits, whose cycles are the
        // shortest.
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 8) % bound);
    };
    for (int i = 0; i < 60; ++i) {
        std::u16string body;
        // next(4) gives 0 to 3, so each random body joins 2 to 5 of the fixed bodies.
        for (size_t parts = 2 + next(4); parts > 0; --parts)
            body += bodies[next(bodies.size())];
        all.push_back(body);
    }
    // Images are compared only by presence, since the two sides come from different documents and
    // never share image objects.
    const auto sameUnits = [](const std::vector<HtmlRenderedUnit>& got, const std::vector<HtmlRenderedUnit>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i].text == want[i].text) << i;
            EXPECT_EQ(got[i].start, want[i].start) << i;
            EXPECT_EQ(got[i].end, want[i].end) << i;
            EXPECT_EQ(got[i].image != nullptr, want[i].image != nullptr) << i;
        }
    };
    for (const std::u16string& body : all) {
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        const HtmlDocumentPtr whole = Load(body);
        const HtmlRenderedTextPtr want = RenderedTextOf(whole->Body());

        // The units alone, worked out first, are the whole text's units.
        const HtmlDocumentPtr document = Load(body);
        const auto units = RenderedUnitsKept(document->Body());
        sameUnits(*units, want->units);
        EXPECT_EQ(RenderedUnitsKept(document->Body()), units);   // kept, not worked out again

        // Every place of the body has the offset that the whole text gives it.
        const auto first = HtmlMarkupPointer::Create();
        const auto last = HtmlMarkupPointer::Create();
        ASSERT_TRUE(first->MoveToContent(document->Body(), true));
        ASSERT_TRUE(last->MoveToContent(document->Body(), false));
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        ASSERT_TRUE(range);
        const auto at = HtmlMarkupPointer::Create();
        long places = 0;
        // Every markup position from the start to the end of the body's content is tried;
        // positions that fall inside a tag cannot hold a pointer and are skipped.
        for (long position = first->MarkupPosition(); position <= last->MarkupPosition(); ++position) {
            if (!at->MoveToMarkupPosition(document, position))
                continue;   // inside a tag
            ++places;
            ASSERT_TRUE(range->MoveToPointers(*at, *last));
            // The expected offset is the number of units that end at or before the position; with
            // units [0,1) and [2,3) and position 2 it is 1. partition_point is valid only because
            // unit ends rise.
            const long offset = std::partition_point(want->units.begin(), want->units.end(),
                                                     [position](const HtmlRenderedUnit& unit) {
                                                         return unit.end <= position;
                                                     }) -
                                want->units.begin();
            EXPECT_EQ(range->StartOffset(), offset) << position;
            // The range ends at the body's end, so its end offset is always the count of all
            // units.
            EXPECT_EQ(range->EndOffset(), static_cast<long>(want->units.size())) << position;
        }
        // Guards against a body whose positions all failed, which would leave the loop checking
        // nothing.
        EXPECT_GT(places, 0);

        // The whole text asked for afterwards is the one worked out at once, and is kept.
        const HtmlRenderedTextPtr text = RenderedTextOf(document->Body());
        sameUnits(text->units, want->units);
        EXPECT_EQ(text->text, want->text);
        EXPECT_EQ(text->unitOf, want->unitOf);
        EXPECT_EQ(text->images.size(), want->images.size());
        EXPECT_EQ(RenderedTextOf(document->Body()), text);
        // Asking for the whole text afterwards leaves the units that were kept alone still
        // matching.
        sameUnits(*RenderedUnitsKept(document->Body()), want->units);

        // Units kept alone are dropped on a change like the whole text.
        const HtmlDocumentPtr changed = Load(body);
        // Units are kept before the append, so a stale set would show in the comparison with a
        // fresh document that received the same append.
        RenderedUnitsKept(changed->Body());
        changed->Body()->AppendChild(HtmlNode::CreateText(u" more"));
        const HtmlDocumentPtr fresh = Load(body);
        fresh->Body()->AppendChild(HtmlNode::CreateText(u" more"));
        sameUnits(*RenderedUnitsKept(changed->Body()), RenderedTextOf(fresh->Body())->units);
        EXPECT_EQ(RenderedTextOf(changed->Body())->text, RenderedTextOf(fresh->Body())->text);
    }
}
