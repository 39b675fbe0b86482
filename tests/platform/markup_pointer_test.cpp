// Positions in a document of the HTML layer: placing pointers next to elements, their order,
// steps to the left and right with what they pass, the text of a range, the selection and the
// highlight segments.
#include "platform/mshtml/markup_pointer.h"

#include <gtest/gtest.h>

namespace {

HtmlDocumentPtr Parse(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(html));
    return document;
}

HtmlElementPtr ById(const HtmlDocumentPtr& document, const std::u16string& id)
{
    for (const HtmlElementPtr& element : document->All())
        if (element->Id() == id)
            return element;
    return nullptr;
}

CMarkupPointer At(const HtmlElementPtr& element, ELEMENT_ADJACENCY adjacency)
{
    CMarkupPointer pointer;
    EXPECT_TRUE(pointer.MoveAdjacentToElement(element, adjacency));
    return pointer;
}

TEST(MarkupPointer, PlacesNextToAnElementAreOrderedInTheDocument)
{
    const HtmlDocumentPtr document = Parse(u"<body><div id=a>one<b id=b>two</b>x</div><p id=c>three</p></body>");
    const HtmlElementPtr a = ById(document, u"a"), b = ById(document, u"b"), c = ById(document, u"c");
    // In document order: before a, inside a, before b, inside b, after b, end of a, after a, before c.
    const CMarkupPointer order[] = {At(a, ELEM_ADJ_BeforeBegin), At(a, ELEM_ADJ_AfterBegin),
                                    At(b, ELEM_ADJ_BeforeBegin), At(b, ELEM_ADJ_AfterBegin),
                                    At(b, ELEM_ADJ_AfterEnd),    At(a, ELEM_ADJ_BeforeEnd),
                                    At(a, ELEM_ADJ_AfterEnd),    At(c, ELEM_ADJ_AfterBegin)};
    const size_t count = std::size(order);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            SCOPED_TRACE(testing::Message() << i << " " << j);
            EXPECT_EQ(order[i].IsLeftOf(order[j]), i < j);
            EXPECT_EQ(order[i].IsRightOf(order[j]), i > j);
            EXPECT_EQ(order[i].IsEqualTo(order[j]), i == j);
            EXPECT_EQ(order[i].IsLeftOfOrEqualTo(order[j]), i <= j);
        }
    }
    // The ends of a text are the places around its node: after "one" is before b.
    CMarkupPointer afterOne;
    ASSERT_TRUE(afterOne.MoveToContainer(a->ChildNodes()[0], 3));
    EXPECT_TRUE(afterOne.IsEqualTo(At(b, ELEM_ADJ_BeforeBegin)));
    CMarkupPointer insideOne;
    ASSERT_TRUE(insideOne.MoveToContainer(a->ChildNodes()[0], 1));
    EXPECT_TRUE(insideOne.IsRightOf(At(a, ELEM_ADJ_AfterBegin)) && insideOne.IsLeftOf(afterOne));

    // Unplaced pointers and pointers of two documents compare as nothing.
    CMarkupPointer none;
    EXPECT_FALSE(none.MoveAdjacentToElement(nullptr, ELEM_ADJ_AfterBegin));
    EXPECT_FALSE(none.IsEqualTo(none));
    EXPECT_FALSE(none.IsLeftOf(order[0]) || order[0].IsLeftOf(none));
    const HtmlDocumentPtr other = Parse(u"<body><div id=a>one</div></body>");
    const CMarkupPointer elsewhere = At(ById(other, u"a"), ELEM_ADJ_AfterBegin);
    EXPECT_FALSE(elsewhere.IsEqualTo(order[1]) || elsewhere.IsLeftOf(order[7]) || order[7].IsLeftOf(elsewhere));
    // A free element has no place before or after it.
    EXPECT_FALSE(none.MoveAdjacentToElement(HtmlElement::Create(u"DIV"), ELEM_ADJ_BeforeBegin));
    EXPECT_FALSE(none.MoveToContainer(a, 9));
}

TEST(MarkupPointer, StepsReportWhatTheyPass)
{
    const HtmlDocumentPtr document = Parse(u"<body><div id=d>ab<br id=r><i id=i>c</i></div></body>");
    const HtmlElementPtr d = ById(document, u"d");
    CMarkupPointer pointer = At(d, ELEM_ADJ_BeforeEnd);
    struct Step {
        MARKUP_CONTEXT_TYPE context;
        std::u16string element; // id, or the tag for elements without one
        size_t characters;
    } expected[] = {
        {CONTEXT_TYPE_EnterScope, u"i", 0}, {CONTEXT_TYPE_Text, u"", 1},       {CONTEXT_TYPE_ExitScope, u"i", 0},
        {CONTEXT_TYPE_NoScope, u"r", 0},    {CONTEXT_TYPE_Text, u"", 1},       {CONTEXT_TYPE_Text, u"", 1},
        {CONTEXT_TYPE_ExitScope, u"d", 0},  {CONTEXT_TYPE_ExitScope, u"BODY", 0},
    };
    std::vector<CMarkupPointer> visited{pointer};
    for (const Step& step : expected) {
        MARKUP_CONTEXT_TYPE context = CONTEXT_TYPE_None;
        HtmlElementPtr element;
        size_t characters = 9;
        // Looking first moves nothing.
        CMarkupPointer before = pointer;
        ASSERT_TRUE(pointer.Left(false, &context, &element, &characters));
        EXPECT_TRUE(pointer.IsEqualTo(before));
        ASSERT_TRUE(pointer.Left(true, &context, &element, &characters));
        EXPECT_EQ(context, step.context);
        EXPECT_EQ(characters, step.characters);
        const std::u16string name = element ? (element->Id().empty() ? element->TagName() : element->Id()) : u"";
        EXPECT_EQ(name, step.element);
        EXPECT_TRUE(pointer.IsLeftOf(visited.back()));
        visited.push_back(pointer);
    }
    // And back to the right over the same places.
    for (size_t i = visited.size() - 1; i-- > 0;) {
        MARKUP_CONTEXT_TYPE context = CONTEXT_TYPE_None;
        ASSERT_TRUE(pointer.Right(true, &context, nullptr, nullptr));
        EXPECT_TRUE(pointer.IsEqualTo(visited[i])) << i;
    }
    // A whole text at once with no limit.
    CMarkupPointer start = At(d, ELEM_ADJ_AfterBegin);
    size_t characters = 0;
    ASSERT_TRUE(start.Right(true, nullptr, nullptr, &characters, 0));
    EXPECT_EQ(characters, 2u);
    EXPECT_TRUE(start.IsEqualTo(At(ById(document, u"r"), ELEM_ADJ_BeforeBegin)));
    // The document's edges end the walk.
    CMarkupPointer edge;
    ASSERT_TRUE(edge.MoveToContainer(document, 0));
    EXPECT_FALSE(edge.Left(true, nullptr, nullptr, nullptr));
}

TEST(TextRange, TextBetweenItsEnds)
{
    const HtmlDocumentPtr document = Parse(u"<body><p id=p>Hello <b>bold</b> world</p><p id=q>next</p></body>");
    CHtmlTextRange range(document);
    ASSERT_TRUE(range.MoveToElementText(ById(document, u"p")));
    EXPECT_EQ(range.Text(), u"Hello bold world");
    // Cut inside the texts at both ends.
    const HtmlElementPtr p = ById(document, u"p");
    ASSERT_TRUE(range.m_start.MoveToContainer(p->ChildNodes()[0], 2));
    ASSERT_TRUE(range.m_end.MoveToContainer(p->ChildNodes()[2], 3));
    EXPECT_EQ(range.Text(), u"llo bold wo");
    // Across elements, and inside one text.
    range.m_end = At(ById(document, u"q"), ELEM_ADJ_BeforeEnd);
    EXPECT_EQ(range.Text(), u"llo bold worldnext");
    range.m_end.MoveToContainer(p->ChildNodes()[0], 4);
    EXPECT_EQ(range.Text(), u"ll");
    range.Collapse(true);
    EXPECT_EQ(range.Text(), u"");
    EXPECT_FALSE(range.MoveToElementText(nullptr));
}

TEST(HtmlSelection, KindsAndRanges)
{
    const HtmlDocumentPtr document = Parse(u"<body><p id=p>text</p><img id=i src=a.png></body>");
    CHtmlSelection selection;
    EXPECT_EQ(selection.GetType(), u"None");
    EXPECT_FALSE(selection.CreateRange().text || selection.CreateRange().control);

    auto range = std::make_shared<CHtmlTextRange>(document);
    range->MoveToElementText(ById(document, u"p"));
    selection.SelectText(range);
    EXPECT_EQ(selection.GetType(), u"Text");
    const STR_SELECTION_RANGE made = selection.CreateRange();
    ASSERT_TRUE(made.text);
    EXPECT_EQ(made.text->Text(), u"text");
    made.text->Collapse(true); // a copy: the selection keeps its range
    EXPECT_EQ(selection.CreateRange().text->Text(), u"text");

    selection.SelectControls({ById(document, u"i")});
    EXPECT_EQ(selection.GetType(), u"Control");
    ASSERT_TRUE(selection.CreateRange().control);
    EXPECT_EQ(selection.CreateRange().control->elements.size(), 1u);
    selection.Clear();
    EXPECT_EQ(selection.GetKind(), CHtmlSelection::None);
}

TEST(HighlightServices, SegmentsAreRemovedOnlyOnce)
{
    const HtmlDocumentPtr document = Parse(u"<body><p id=p>text</p></body>");
    CHighlightRenderingServices services;
    const CMarkupPointer start = At(ById(document, u"p"), ELEM_ADJ_AfterBegin);
    const CMarkupPointer end = At(ById(document, u"p"), ELEM_ADJ_BeforeEnd);
    const HighlightSegmentPtr segment = services.AddSegment(start, end);
    CMarkupPointer from, to;
    ASSERT_TRUE(segment->GetPointers(from, to));
    EXPECT_TRUE(from.IsEqualTo(start) && to.IsEqualTo(end));
    EXPECT_TRUE(services.RemoveSegment(segment));
    EXPECT_FALSE(services.RemoveSegment(segment));
    EXPECT_FALSE(services.RemoveSegment(nullptr));
    EXPECT_TRUE(services.Segments().empty());
}

} // namespace
