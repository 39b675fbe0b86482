// Element collections of the editor's document, contentEditable on all elements, and class
// marks applied, found and removed.
#include "htmledit/element_collections.h"

#include "htmledit_fixture.h"

#include <gtest/gtest.h>

using namespace htmledit;

namespace {

// Selects the first occurrence of the text.
HtmlTextRangePtr SelectText(const HtmlFixture& html, HtmlSelection& selection, const std::u16string& text)
{
    // Collapsing to the start makes FindText search from the top of the document, which is how the
    // first occurrence is found.
    HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    range->Collapse(true);
    EXPECT_TRUE(range->FindText(text));
    // The range is also returned, so callers can collapse or move it after the selection is set.
    selection.SelectText(*range);
    return range;
}

std::u16string SelectedText(const HtmlSelection& selection)
{
    HtmlTextRangePtr range = selection.CreateRange();
    return range ? range->Text() : u"<none>";
}

} // namespace

TEST(ElementCollections, AllElementsLeaveOutBodyAndHtmlAndCarryTheirAncestry)
{
    HtmlFixture html(u"<body><div id=d><blockquote><span class=s>a</span></blockquote><x-tag>b</x-tag></div></body>");
    std::vector<STR_HTML_NODE> nodes;
    // The returned count must equal the number of entries written.
    const int count = CollectAllElements(html.Document(), nodes);
    EXPECT_EQ(count, static_cast<int>(nodes.size()));
    EXPECT_EQ(count, 5);   // HEAD, DIV, BLOCKQUOTE, SPAN, X-TAG
    for (const auto& node : nodes) {
        EXPECT_NE(node.code, HtmlTagBody);
        EXPECT_NE(node.tagName, u"BODY");
        EXPECT_NE(node.tagName, u"HTML");
    }
    auto find = [&](const std::u16string& tag) -> const STR_HTML_NODE& {
        for (const auto& node : nodes) {
            if (node.tagName == tag)
                return node;
        }
        // The static fallback keeps the returned reference valid after a failed lookup.
        static STR_HTML_NODE none;
        ADD_FAILURE() << "no such tag";
        return none;
    };
    const STR_HTML_NODE& span = find(u"SPAN");
    EXPECT_EQ(span.code, HtmlTagSpan);
    EXPECT_EQ(span.outerHtml, u"<SPAN class=s>a</SPAN>");
    EXPECT_EQ(span.innerText, u"a");
    // Ancestry lists the nearest ancestor first and stops below BODY.
    ASSERT_EQ(span.ancestry.size(), 2u);   // BLOCKQUOTE, DIV
    EXPECT_EQ(span.ancestry[0].code, HtmlTagBlockquote);
    EXPECT_EQ(span.ancestry[1].code, HtmlTagDiv);
    EXPECT_TRUE(find(u"X-TAG").ancestry.empty());   // unknown tags get none

    // The vector is cleared so each size check sees only that call's results.
    nodes.clear();
    CollectElementsOfCode(html.Document(), nodes, HtmlTagSpan);
    ASSERT_EQ(nodes.size(), 1u);
    // Collected by code, the SPAN has no ancestry entries while the BLOCKQUOTE has one, unlike the
    // two the SPAN had from CollectAllElements.
    EXPECT_TRUE(nodes[0].ancestry.empty());
    nodes.clear();
    CollectElementsOfCode(html.Document(), nodes, HtmlTagBlockquote);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].ancestry.size(), 1u);
}

TEST(ElementCollections, ElementsInRangeIdAndNameLookupAndUnwrapping)
{
    HtmlFixture html(u"<body><div>one <a href=\"h1\" id=l1>first</a> two <a href=\"h2\" name=anchor>second</a> three"
                     u"<img src=x.png id=im></div><span class=highlight>h</span><span class=other>o</span></body>");
    HtmlSelection selection;
    // "rst two sec" overlaps part of each link, and both links are collected in document order.
    HtmlTextRangePtr range = SelectText(html, selection, u"rst two sec");
    std::vector<STR_HTML_NODE> links;
    CollectElementsInRange(range.get(), NodesLinks, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].href, u"h1");
    EXPECT_EQ(links[1].outerText, u"second");

    // A caret right after an image still touches it; one farther away does not.
    std::vector<STR_HTML_NODE> images;
    range = SelectText(html, selection, u"three");
    // The caret is collapsed to the end of "three", right before the IMG.
    range->Collapse(false);
    CollectElementsInRange(range.get(), NodesImages, images);
    EXPECT_EQ(images.size(), 1u);
    images.clear();
    range = SelectText(html, selection, u"one");
    CollectElementsInRange(range.get(), NodesImages, images);
    EXPECT_TRUE(images.empty());
    // Neither kind 9 nor a null range adds anything to the vector.
    CollectElementsInRange(range.get(), 9, images);
    CollectElementsInRange(nullptr, NodesAll, images);
    EXPECT_TRUE(images.empty());

    // Ids are matched without regard to case, so "L1" finds l1.
    EXPECT_EQ(FindElementByIdOrName(html.Document(), u"L1"), html[u"l1"]);
    // The second link has no id and is found by its name attribute.
    const HtmlElementPtr anchor = FindElementByIdOrName(html.Document(), u"anchor");
    ASSERT_TRUE(anchor);
    EXPECT_EQ(GetElementOuterText(anchor), u"second");
    EXPECT_FALSE(FindElementByIdOrName(html.Document(), u""));
    EXPECT_FALSE(FindElementByIdOrName(html.Document(), u"nowhere"));

    // Only the SPAN whose class matches "HIGHLIGHT" is unwrapped, without regard to case, and the
    // call returns how many were unwrapped.
    EXPECT_EQ(UnwrapElementsOfCode(html.Document(), HtmlTagSpan, u"HIGHLIGHT"), 1);
    EXPECT_EQ(html.Body()->GetElementsByTagName(u"SPAN").Length(), 1u);
    // An empty class unwraps the remaining SPAN whatever its class.
    EXPECT_EQ(UnwrapElementsOfCode(html.Document(), HtmlTagSpan, u""), 1);
    EXPECT_EQ(html.Body()->GetElementsByTagName(u"SPAN").Length(), 0u);
    // Unwrapping keeps the text, so "h" and "o" end up side by side.
    EXPECT_NE(html.Body()->InnerHtml().find(u"ho"), std::u16string::npos);
}

TEST(ElementCollections, ContentEditableOnEveryElementAndUnknownModesChangeNothing)
{
    HtmlFixture html(u"<body><div id=d><p id=p>a</p></div></body>");
    // With the second flag false, every element under BODY gets contentEditable="false", and BODY
    // itself gets no attribute.
    EXPECT_TRUE(SetContentEditableAll(html.Document(), true, false, EditableAttributeContentEditable));
    EXPECT_EQ(GetElementAttribute(html[u"p"], u"contentEditable"), u"false");
    EXPECT_EQ(GetElementAttribute(html[u"d"], u"contentEditable"), u"false");
    EXPECT_FALSE(html.Body()->HasAttribute(u"contentEditable"));

    const std::u16string before = html.Body()->OuterHtml();
    // Modes other than EditableAttributeContentEditable return false; the markup is then compared
    // to show nothing was touched.
    EXPECT_FALSE(SetContentEditableAll(html.Document(), true, true, 1));
    EXPECT_FALSE(SetContentEditableAll(html.Document(), false, true, -3));
    EXPECT_EQ(html.Body()->OuterHtml(), before);

    // Called with the first flag false, the attribute is taken off the elements again.
    EXPECT_TRUE(SetContentEditableAll(html.Document(), false, true, EditableAttributeContentEditable));
    EXPECT_FALSE(html[u"p"]->HasAttribute(u"contentEditable"));
}

TEST(ClassMarks, AppliedTestedSelectedAndRemoved)
{
    HtmlFixture html(u"<body><div id=d>alpha beta gamma</div></body>");
    HtmlSelection selection;
    SelectText(html, selection, u"beta");
    // The mark wraps exactly the selected text, and SelectWhole leaves that text selected
    // afterward.
    ASSERT_TRUE(ApplyClassMark(html.Document(), selection, HtmlTagSpan, u"note", false, SelectWhole));
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"alpha <SPAN class=note>beta</SPAN> gamma");
    EXPECT_EQ(SelectedText(selection), u"beta");

    // The mark is found as the selection's parent, in any case of tag and class.
    HtmlTextRangePtr range = selection.CreateRange();
    // The class is compared without regard to case; a different class or tag code finds no mark.
    EXPECT_TRUE(HasMarkedParent(html.Document(), range->Start(), range->End(), HtmlTagSpan, u"NOTE"));
    EXPECT_FALSE(HasMarkedParent(html.Document(), range->Start(), range->End(), HtmlTagSpan, u"other"));
    EXPECT_FALSE(HasMarkedParent(html.Document(), range->Start(), range->End(), HtmlTagFont, u"note"));

    std::u16string text;
    range->Collapse(true);
    // Collapsed at the start of "beta" and moved two characters, the caret sits between "be" and
    // "ta".
    range->Move(HtmlTextUnit::Character, 2);   // caret inside the mark
    selection.SelectText(*range);
    // The tag name is given in lower case here; SelectCaretAtEnd leaves an empty selection after
    // the mark's text and returns that text.
    ASSERT_TRUE(SelectMarkedParent(html.Document(), selection, text, u"span", u"note", SelectCaretAtEnd));
    EXPECT_EQ(text, u"beta");
    range = selection.CreateRange();
    EXPECT_TRUE(range->IsEmpty());
    // Extending the start back four characters covers exactly "beta", which shows the caret sat at
    // the mark's end.
    range->MoveStart(HtmlTextUnit::Character, -4);
    EXPECT_EQ(range->Text(), u"beta");

    SelectText(html, selection, u"alpha be");
    text.clear();
    // "alpha be" only partly overlaps the mark, yet the whole mark is found and selected.
    ASSERT_TRUE(SelectMarkedElementInSelection(html.Document(), selection, text, u"SPAN", u"note", SelectWhole));
    EXPECT_EQ(text, u"beta");
    EXPECT_EQ(SelectedText(selection), u"beta");
    SelectText(html, selection, u"gamma");
    EXPECT_FALSE(SelectMarkedElementInSelection(html.Document(), selection, text, u"SPAN", u"note", SelectWhole));
    EXPECT_FALSE(SelectMarkedParent(html.Document(), selection, text, u"SPAN", u"note", SelectWhole));

    // Unmarking takes the mark away, keeps its text and selects it.
    SelectText(html, selection, u"beta");
    // The true flag takes the mark off instead of adding one.
    ASSERT_TRUE(ApplyClassMark(html.Document(), selection, HtmlTagSpan, u"note", true, SelectWhole));
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"alpha beta gamma");
    EXPECT_EQ(SelectedText(selection), u"beta");
    // No mark is left under the selection, so unmarking again fails.
    EXPECT_FALSE(ApplyClassMark(html.Document(), selection, HtmlTagSpan, u"note", true, SelectWhole));
}

TEST(ClassMarks, MarkingTwiceNestsAndUnmarkingOnceRemovesTheInnerMark)
{
    HtmlFixture html(u"<body><div id=d>alpha beta gamma</div></body>");
    HtmlSelection selection;
    SelectText(html, selection, u"beta");
    const HtmlTextRangePtr range = selection.CreateRange();
    // The bounds are taken as markup positions, the form ApplyClassMarkAt takes.
    const long start = range->Start().MarkupPosition();
    const long end = range->End().MarkupPosition();
    ASSERT_TRUE(ApplyClassMarkAt(html.Document(), selection, start, end, HtmlTagSpan, u"q", false, SelectLeaveAlone));
    const HtmlTextRangePtr inner = HtmlTextRange::Create(html.Document());
    // The inner range covers the first SPAN's text, so the second mark is placed inside the first.
    ASSERT_TRUE(inner->MoveToElementText(html[u"d"]->GetElementsByTagName(u"SPAN").Item(0)));
    ASSERT_TRUE(ApplyClassMarkAt(html.Document(), selection, inner->Start().MarkupPosition(),
                                 inner->End().MarkupPosition(), HtmlTagSpan, u"q", false, SelectCaretAtStart));
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"alpha <SPAN class=q><SPAN class=q>beta</SPAN></SPAN> gamma");

    // SelectCaretAtStart left an empty selection; extending it by four characters selects "beta"
    // again.
    HtmlTextRangePtr caret = selection.CreateRange();
    ASSERT_TRUE(caret->IsEmpty());
    caret->MoveEnd(HtmlTextUnit::Character, 4);
    selection.SelectText(*caret);
    // One unmark removes only the innermost SPAN and keeps the outer mark.
    ASSERT_TRUE(ApplyClassMark(html.Document(), selection, HtmlTagSpan, u"q", true, SelectLeaveAlone));
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"alpha <SPAN class=q>beta</SPAN> gamma");

    // A class with a quote is escaped into the attribute; an unknown code marks nothing.
    HtmlFixture other(u"<body><div id=d>x y</div></body>");
    HtmlSelection otherSelection;
    SelectText(other, otherSelection, u"y");
    ASSERT_TRUE(ApplyClassMark(other.Document(), otherSelection, HtmlTagSpan, u"a\" onclick=\"b", false, SelectWhole));
    const HtmlElementPtr mark = other[u"d"]->GetElementsByTagName(u"SPAN").Item(0);
    ASSERT_TRUE(mark);
    // The class is stored exactly as given, quotes included, and no onclick attribute appears.
    EXPECT_EQ(mark->ClassName(), u"a\" onclick=\"b");
    EXPECT_FALSE(mark->HasAttribute(u"onclick"));
    // HtmlTagOther marks nothing, and positions outside the document fail.
    EXPECT_FALSE(ApplyClassMark(other.Document(), otherSelection, HtmlTagOther, u"n", false, SelectWhole));
    EXPECT_FALSE(ApplyClassMarkAt(other.Document(), otherSelection, -5, 99999, HtmlTagSpan, u"n", false, SelectWhole));
}
