// What a document keeps from its tree so that long documents stay fast (the markup positions of
// its nodes, the pseudo-layout's boxes, where a node stands among its siblings) must never
// outlive a change: after any change, by any route, the answers are those of the changed tree.
#include "platform/mshtml/html_layout.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_text_range.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>
#include <string>
#include <vector>

using namespace html_test;

namespace {

// Markup positions worked out from scratch, as the class comment of html_markup.h counts them:
// one for an element's start and one for its end, one per character.
long Size(const HtmlNode& node)
{
    if (node.Kind() == HtmlNodeKind::Text)
        return static_cast<long>(node.Data().size());
    long size = node.Kind() == HtmlNodeKind::Document ? 0 : 2;
    for (const HtmlNodePtr& child : node.ChildNodes())
        size += Size(*child);
    return size;
}

long PositionOf(const HtmlNode& node, size_t offset)
{
    long position = node.Kind() == HtmlNodeKind::Element ? 1 : 0;
    if (node.Kind() == HtmlNodeKind::Text)
        position += static_cast<long>(offset);
    for (size_t i = 0; node.Kind() != HtmlNodeKind::Text && i < offset; ++i)
        position += Size(*node.ChildNodes()[i]);
    const HtmlNode* at = &node;
    for (HtmlNodePtr parent = at->Parent(); parent; at = parent.get(), parent = parent->Parent()) {
        for (const HtmlNodePtr& sibling : parent->ChildNodes()) {
            if (sibling.get() == at)
                break;
            position += Size(*sibling);
        }
        position += parent->Kind() == HtmlNodeKind::Element ? 1 : 0;
    }
    return position;
}

// The place a markup position names, found by a walk down from the document that counts sizes
// afresh: the start of the first child the position reaches, or a place inside the child it
// falls in; false for a position between the start and end of an element without content or
// beyond the document.
bool PlaceAt(const HtmlDocumentPtr& document, long position, HtmlNodePtr& node, size_t& offset)
{
    HtmlNodePtr container = document;
    long remaining = position;
    for (;;) {
        const auto& children = container->ChildNodes();
        size_t i = 0;
        for (; i < children.size() && remaining > 0 && remaining >= Size(*children[i]); ++i)
            remaining -= Size(*children[i]);
        if (remaining == 0 || i == children.size()) {
            node = container;
            offset = i;
            return remaining == 0;
        }
        if (children[i]->Kind() == HtmlNodeKind::Text) {
            node = children[i];
            offset = static_cast<size_t>(remaining);
            return true;
        }
        if (IsNoScope(*children[i]))
            return false;
        container = children[i];
        remaining -= 1;
    }
}

struct Change {
    const char* name;
    std::function<void(const HtmlDocumentPtr&)> apply;
    bool movesLaterPlaces = true;
};

// Changes before the places the tests look at, so that every kept answer goes out of date.
std::vector<Change> Changes()
{
    return {
        {"a text's data", [](const HtmlDocumentPtr& d) { First(d, u"B")->ChildNodes().at(0)->SetData(u"much bolder"); }},
        {"a child removed", [](const HtmlDocumentPtr& d) { First(d, u"P")->RemoveChild(First(d, u"B")); }},
        {"a child inserted",
         [](const HtmlDocumentPtr& d) { First(d, u"P")->InsertChild(0, HtmlNode::CreateText(u"new start ")); }},
        {"inner markup", [](const HtmlDocumentPtr& d) { First(d, u"P")->PutInnerHtml(u"<i>1</i><br><i>2</i>"); }},
        // The text is passed as the entry of its parent's child list that the split moves.
        {"a text split", [](const HtmlDocumentPtr& d) { HtmlMutation::SplitText(First(d, u"B")->ChildNodes().at(0), 2); },
         false},
        {"a text spliced",
         [](const HtmlDocumentPtr& d) { HtmlMutation::SpliceData(First(d, u"B")->ChildNodes().at(0), 1, 2, u"xyz"); }},
        {"a text cut short", [](const HtmlDocumentPtr& d) { First(d, u"P")->ChildNodes().at(0)->SetData(u"o"); }},
        {"a comment's data", [](const HtmlDocumentPtr& d) {
             First(d, u"P")->InsertChild(0, HtmlNode::CreateComment(u"c"));
             EXPECT_EQ(MarkupSize(*d), Size(*d));   // the sizes are known again
             First(d, u"P")->ChildNodes().at(0)->SetData(u"a longer comment");
             First(d, u"B")->ChildNodes().at(0)->SetData(u"much bolder");
         }},
        {"markup services", [](const HtmlDocumentPtr& d) {
             auto at = HtmlMarkupPointer::Create();
             at->MoveToContent(First(d, u"P"), true);
             HtmlMarkupServices::InsertText(u"typed ", *at);
         }},
        {"undo of a change", [](const HtmlDocumentPtr& d) {
             First(d, u"P", 1)->PutInnerHtml(u"");
             d->Watch().UndoLog().UndoTo();
         },
         false},
        {"the whole document", [](const HtmlDocumentPtr& d) {
             d->Write(u"<body><div>new</div><p>one <b>bold</b> two</p><p>three</p><p>last</p></body>");
         }},
    };
}

const std::u16string kBody = u"<p>one <b>bold</b> two</p><p>three</p><p>last</p>";

} // namespace

TEST(HtmlKeptTreeFacts, MarkupPositionsAreThoseOfTheChangedTree)
{
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.name);
        const HtmlDocumentPtr document = Load(kBody);
        document->Watch().UndoLog().Enable(true);
        // Pointers in the last paragraph: in its text, before it, at the end of the body.
        auto inText = HtmlMarkupPointer::Create();
        auto before = HtmlMarkupPointer::Create();
        auto atEnd = HtmlMarkupPointer::Create();
        ASSERT_TRUE(inText->MoveTo(First(document, u"P", 2)->ChildNodes().at(0), 2));
        ASSERT_TRUE(before->MoveAdjacentToElement(First(document, u"P", 2), HtmlAdjacency::BeforeBegin));
        ASSERT_TRUE(atEnd->MoveToContent(document->Body(), false));
        const std::vector<HtmlMarkupPointer*> pointers = {inText.get(), before.get(), atEnd.get()};
        for (HtmlMarkupPointer* pointer : pointers)
            EXPECT_EQ(pointer->MarkupPosition(), PositionOf(*pointer->Node(), pointer->Offset()));
        const long inTextBefore = inText->MarkupPosition();

        change.apply(document);
        if (!inText->IsPositioned()) {   // the whole document was written again
            ASSERT_TRUE(inText->MoveTo(First(document, u"P", 2)->ChildNodes().at(0), 2));
            ASSERT_TRUE(before->MoveAdjacentToElement(First(document, u"P", 2), HtmlAdjacency::BeforeBegin));
            ASSERT_TRUE(atEnd->MoveToContent(document->Body(), false));
        }
        for (HtmlMarkupPointer* pointer : pointers)
            EXPECT_EQ(pointer->MarkupPosition(), PositionOf(*pointer->Node(), pointer->Offset()));
        // The sizes kept in the nodes, and the line numbers counted from them.
        EXPECT_EQ(static_cast<long>(MarkupSize(*document)), Size(*document));
        for (const HtmlElementPtr& element : document->All())
            EXPECT_EQ(static_cast<long>(MarkupSize(*element)), Size(*element));
        if (change.movesLaterPlaces) {
            EXPECT_NE(inText->MarkupPosition(), inTextBefore) << "the change should have moved the place";
        }

        // An element's span from the kept positions, and none for a node outside the tree.
        long start = 0, end = 0;
        const HtmlElementPtr last = First(document, u"P", 2);
        ASSERT_TRUE(MarkupSpanOf(document, *last, start, end));
        EXPECT_EQ(start, PositionOf(*last->Parent(), last->IndexInParent()));
        EXPECT_EQ(end, start + Size(*last));
        EXPECT_FALSE(MarkupSpanOf(document, *HtmlElement::Create(u"P"), start, end));
        EXPECT_FALSE(MarkupSpanOf(Load(kBody), *last, start, end));
    }
}

// Ordering tests take the positions but must not be misled where two places share one (on
// either side of an empty text).
TEST(HtmlKeptTreeFacts, RangeOverlapAroundAnEmptyText)
{
    const HtmlDocumentPtr document = Load(u"<div>one</div><img id=i><div>two</div>");
    const HtmlElementPtr image = First(document, u"IMG");
    const HtmlNodePtr body = document->Body();
    ASSERT_TRUE(body->InsertChild(image->IndexInParent(), HtmlNode::CreateText(u"")));
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    // Just before the empty text: the same position as the image's start, but left of it.
    ASSERT_TRUE(range->Start().MoveTo(body, image->IndexInParent() - 1));
    range->Collapse(true);
    EXPECT_FALSE(RangeOverlapsElement(*range, image));
    ASSERT_TRUE(range->Start().MoveTo(body, image->IndexInParent()));
    range->Collapse(true);
    EXPECT_TRUE(RangeOverlapsElement(*range, image));
    EXPECT_FALSE(RangeOverlapsElement(*range, First(document, u"DIV", 1)));
}

TEST(HtmlKeptTreeFacts, LayoutBoxesAreThoseOfTheChangedTree)
{
    const auto boxes = [](const HtmlDocumentPtr& document) {
        std::vector<std::pair<bool, HtmlLayoutBox>> all;
        for (const HtmlElementPtr& element : document->Body()->All()) {
            HtmlLayoutBox box;
            const bool laidOut = LayoutBoxOf(element, box);
            all.emplace_back(laidOut, box);
        }
        return all;
    };
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.name);
        const HtmlDocumentPtr document = Load(kBody);
        document->Watch().UndoLog().Enable(true);
        // The last paragraph first: the layout is worked out only that far, then on.
        HtmlLayoutBox box;
        ASSERT_TRUE(LayoutBoxOf(First(document, u"P", 1), box));
        EXPECT_EQ(box.top, 16);
        boxes(document);
        change.apply(document);
        EXPECT_EQ(boxes(document), boxes(Load(document->Body()->InnerHtml())));
    }

    // A run-time style is no change of the tree, but it changes the layout.
    const HtmlDocumentPtr document = Load(kBody);
    HtmlLayoutBox box;
    ASSERT_TRUE(LayoutBoxOf(First(document, u"P", 2), box));
    EXPECT_EQ(box.top, 32);
    ASSERT_EQ(RuntimeStyleOf(First(document, u"P", 1))->PutText(u"display", u"none"), S_OK);
    ASSERT_TRUE(LayoutBoxOf(First(document, u"P", 2), box));
    EXPECT_EQ(box.top, 16);
    EXPECT_FALSE(LayoutBoxOf(First(document, u"P", 1), box));
}

// A block's height worked out from the block alone is the height the whole layout gives it, and
// an element in a line or in a part that shows nothing gets what the whole layout says.
TEST(HtmlKeptTreeFacts, HeightOfABlockAloneIsThatOfTheWholeLayout)
{
    const std::u16string body =
        u"<style>.i{display:inline} .n{display:none}</style>text at the body's level"
        u"<div>one<br>two</div><div class=i>inline <b>x</b></div><div class=n><div>hidden</div></div>"
        u"<div><blockquote>q<div>in</div>r</blockquote></div><p>p <span style=\"display:block\">blk</span> t</p>"
        u"<div style=\"display:none\">z</div><ul><li>a<br></li></ul><div><img width=2000><br><br></div><div></div>";
    const size_t count = Load(body)->Body()->All().Length();
    ASSERT_GT(count, 15u);
    for (size_t i = 0; i < count; ++i) {
        // A fresh document for each, so that no layout is kept from the element before.
        const HtmlDocumentPtr document = Load(body);
        const HtmlElementPtr element = document->Body()->All().Item(i);
        SCOPED_TRACE(std::string(element->TagName().begin(), element->TagName().end()) + " " + std::to_string(i));
        std::int32_t height = -1;
        const bool alone = LayoutHeightOf(element, height);
        HtmlLayoutBox box;
        const bool whole = LayoutBoxOf(element, box);
        EXPECT_EQ(alone, whole);
        EXPECT_EQ(height, whole ? box.bottom - box.top : 0);
    }
}

// A node finds its place among many siblings however the list changed before it.
TEST(HtmlKeptTreeFacts, PlaceAmongSiblingsAfterChanges)
{
    const HtmlDocumentPtr document = Load(u"");
    const HtmlNodePtr body = document->Body();
    std::vector<HtmlNodePtr> nodes;
    for (int i = 0; i < 60; ++i) {
        nodes.push_back(HtmlNode::CreateText(u"t"));
        ASSERT_TRUE(body->AppendChild(nodes.back()));
    }
    const auto expectPlaces = [&body]() {
        const auto& children = body->ChildNodes();
        for (size_t i = 0; i < children.size(); ++i)
            ASSERT_EQ(children[i]->IndexInParent(), i);
    };
    expectPlaces();
    ASSERT_TRUE(body->RemoveChild(nodes[3]));
    ASSERT_TRUE(body->RemoveChild(nodes[40]));
    expectPlaces();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(body->InsertChild(0, HtmlNode::CreateText(u"front")));
    expectPlaces();
    ASSERT_TRUE(body->InsertChild(30, nodes[59]));   // moved from the end to the middle
    expectPlaces();
    EXPECT_EQ(nodes[3]->IndexInParent(), 0u) << "a node without a parent";
}

// The elements around a range, found near its ends, are those that testing every element of the
// document finds, in the same order: for every range between two places of a body with lines
// inside lines, quotes, elements without content, a comment and empty texts beside them.
TEST(HtmlKeptTreeFacts, ElementsOverlappingARangeAreFoundAroundIt)
{
    const HtmlDocumentPtr document =
        Load(u"<div>one <b>bold</b><img></div><!--c--><div><blockquote>two<br>x</blockquote></div><hr>"
             u"<div>a<div>inner <a href=x>link</a></div>rest</div><div></div>");
    const HtmlNodePtr body = document->Body();
    // Empty texts where places share a position with their neighbours.
    ASSERT_TRUE(body->InsertChild(First(document, u"HR")->IndexInParent(), HtmlNode::CreateText(u"")));
    ASSERT_TRUE(body->InsertChild(First(document, u"HR")->IndexInParent() + 1, HtmlNode::CreateText(u"")));
    ASSERT_TRUE(body->InsertChild(First(document, u"HR")->IndexInParent() + 1, HtmlNode::CreateText(u"")));
    ASSERT_TRUE(body->InsertChild(First(document, u"HR")->IndexInParent(), HtmlNode::CreateText(u"")));
    ASSERT_TRUE(First(document, u"DIV")->AppendChild(HtmlNode::CreateText(u"")));
    ASSERT_TRUE(First(document, u"A")->InsertChild(0, HtmlNode::CreateText(u"")));
    std::vector<std::pair<HtmlNodePtr, size_t>> places;
    CollectPlaces(body, places);
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    int ranges = 0;
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a; b < places.size(); ++b) {
            ASSERT_TRUE(range->Start().MoveTo(places[a].first, places[a].second));
            ASSERT_TRUE(range->End().MoveTo(places[b].first, places[b].second));
            if (range->Start().IsRightOf(range->End()))
                continue;
            ++ranges;
            for (const std::u16string tag : {u"*", u"DIV", u"img"}) {
                std::vector<HtmlElementPtr> expected;
                for (const HtmlElementPtr& element : document->GetElementsByTagName(tag)) {
                    if (RangeOverlapsElement(*range, element))
                        expected.push_back(element);
                }
                ASSERT_EQ(ElementsOverlappingRange(*range, tag), expected)
                    << "places " << a << " and " << b << ", tag " << std::string(tag.begin(), tag.end());
            }
        }
    }
    EXPECT_GT(ranges, 1000);
}

// Sizes and line numbers kept in the nodes follow every kind of change.
TEST(HtmlKeptTreeFacts, SizesAndLineNumbersAreThoseOfTheChangedTree)
{
    const std::u16string lines = u"<div>one <b>bold</b></div><div><blockquote>two</blockquote><div>in</div></div>" + kBody;
    const auto expectFacts = [](const HtmlDocumentPtr& document) {
        long number = 0;
        for (const HtmlElementPtr& div : document->GetElementsByTagName(u"DIV"))
            EXPECT_EQ(LineNumberOf(*div), number++);
        for (const HtmlElementPtr& element : document->All())
            EXPECT_EQ(static_cast<long>(MarkupSize(*element)), Size(*element)) << std::string(element->TagName().begin(), element->TagName().end());
        for (const std::u16string tag : {u"DIV", u"B", u"BLOCKQUOTE", u"P", u"I", u"BR"}) {
            std::vector<HtmlElementPtr> all;
            for (const HtmlElementPtr& element : document->All()) {
                if (element->TagName() == tag)
                    all.push_back(element);
            }
            EXPECT_EQ(document->GetElementsByTagName(tag).Items(), all);
        }
        for (const HtmlElementPtr& element : document->All())
            EXPECT_TRUE(MayHoldTag(*document, element->TagName()) && MayHoldTag(*element, element->TagName()) &&
                        MayHoldTag(*document, u"html"));   // names are told without regard to case
        EXPECT_EQ(LineNumberOf(*First(document, u"P")), -1);
        EXPECT_EQ(LineNumberOf(*HtmlElement::Create(u"DIV")), -1);
    };
    std::vector<Change> changes = Changes();
    changes.push_back({"a line inserted", [](const HtmlDocumentPtr& d) {
                           First(d, u"DIV", 1)->InsertChild(0, HtmlElement::Create(u"DIV"));
                       }});
    changes.push_back({"a line removed", [](const HtmlDocumentPtr& d) { First(d, u"DIV")->Detach(); }});
    changes.push_back({"every child removed", [](const HtmlDocumentPtr& d) { First(d, u"DIV", 1)->RemoveAllChildren(); }});
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const HtmlDocumentPtr document = Load(lines);
        document->Watch().UndoLog().Enable(true);
        expectFacts(document);
        change.apply(document);
        expectFacts(document);
        if (document->Watch().UndoLog().UndoTo())
            expectFacts(document);
    }
}

namespace {

// Every place a pointer can take below the node, each offset of each text and container.
void AddPlaces(const HtmlNodePtr& node, std::vector<std::pair<HtmlNodePtr, size_t>>& places)
{
    if (node->Kind() == HtmlNodeKind::Comment || IsNoScope(*node))
        return;
    const size_t count = node->Kind() == HtmlNodeKind::Text ? node->Data().size() : node->ChildNodes().size();
    for (size_t offset = 0; offset <= count; ++offset)
        places.emplace_back(node, offset);
    for (const HtmlNodePtr& child : node->ChildNodes())
        AddPlaces(child, places);
}

} // namespace

// Two pointers compare as their markup positions do, and lie as far apart, for every pair of places (in each of the
// forms a position takes: around empty texts, at a text's edges, between comments and void
// elements) in nested markup, as loaded and after changes that leave kept sizes out of date.
TEST(HtmlKeptTreeFacts, PointersCompareAsTheirPositions)
{
    const std::u16string bodies[] = {
        u"<div>one <b>bold</b> two</div><div><blockquote>q<i></i>x</blockquote></div><div>three</div>",
        u"<p>a<br>b<img src=x><!-- note -->c</p><div><div><div>deep</div></div>after</div>",
        u"<table><tr><td>cell</td><td></td></tr></table><ul><li>item<li><b><i>two</i></b></ul>end",
    };
    for (const std::u16string& body : bodies) {
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        const HtmlDocumentPtr document = Load(body);
        const auto compareAll = [&](const char* step) {
            SCOPED_TRACE(step);
            std::vector<std::pair<HtmlNodePtr, size_t>> places;
            AddPlaces(document, places);
            ASSERT_GT(places.size(), 20u);
            auto first = HtmlMarkupPointer::Create();
            auto second = HtmlMarkupPointer::Create();
            for (const auto& [node, offset] : places) {
                ASSERT_TRUE(first->MoveTo(node, offset));
                const long mine = PositionOf(*node, offset);
                for (const auto& [otherNode, otherOffset] : places) {
                    ASSERT_TRUE(second->MoveTo(otherNode, otherOffset));
                    const long theirs = PositionOf(*otherNode, otherOffset);
                    // Places in one node go by their offsets, even with only empty texts between.
                    const int expected = node == otherNode ? (offset < otherOffset ? -1 : (offset > otherOffset ? 1 : 0))
                                                           : (mine < theirs ? -1 : (mine > theirs ? 1 : 0));
                    ASSERT_EQ(first->Compare(*second), expected) << "positions " << mine << " and " << theirs;
                    ASSERT_EQ(first->IsEqualTo(*second), expected == 0);
                    long distance = 0;
                    ASSERT_TRUE(MarkupDistance(*first, *second, distance));
                    ASSERT_EQ(distance, theirs - mine);
                }
            }
        };
        compareAll("as loaded");
        // Empty texts give places one position in several forms.
        for (const HtmlElementPtr& element : document->GetElementsByTagName(u"*")) {
            if (!IsNoScope(*element) && element->Parent()) {
                ASSERT_TRUE(element->Parent()->InsertChild(element->IndexInParent(), HtmlNode::CreateText(u"")));
            }
        }
        compareAll("with empty texts");
        const HtmlElementPtr added = HtmlElement::Create(u"B");
        ASSERT_TRUE(added->AppendChild(HtmlNode::CreateText(u"added")));
        ASSERT_TRUE(document->Body()->InsertChild(0, HtmlNode::CreateText(u"new start ")));
        ASSERT_TRUE(document->Body()->AppendChild(added));
        compareAll("after text and an element were added");
    }
}

namespace {

// Every node of the tree below the node (the node included), in document order.
void AllNodes(const HtmlNodePtr& node, std::vector<HtmlNodePtr>& nodes)
{
    nodes.push_back(node);
    for (const HtmlNodePtr& child : node->ChildNodes())
        AllNodes(child, nodes);
}

// A new subtree for the random changes: a line, a quote or an inline element around text,
// sometimes with a line inside it, or a lone text or comment.
HtmlNodePtr NewSubtree(std::mt19937& random)
{
    switch (random() % 6) {
    case 0:
        return HtmlNode::CreateText(u"text " + std::u16string(random() % 4, u'x'));
    case 1:
        return HtmlNode::CreateComment(u"c");
    default: {
        static const char16_t* const tags[] = {u"DIV", u"BLOCKQUOTE", u"B", u"SPAN", u"BR"};
        const HtmlElementPtr element = HtmlElement::Create(tags[random() % 5]);
        if (element->IsVoid())
            return element;
        element->AppendChild(HtmlNode::CreateText(u"in"));
        if (random() % 2 == 0) {
            const HtmlElementPtr inner = HtmlElement::Create(u"DIV");
            inner->AppendChild(HtmlNode::CreateText(u"inner"));
            element->AppendChild(inner);
        }
        return element;
    }
    }
}

// What a fresh count gives, set against what the nodes keep: every node's markup size, every
// line's number, and a tag found for every element in each of its ancestors.
void ExpectKeptFactsOfAFreshCount(const HtmlDocumentPtr& document)
{
    std::vector<HtmlNodePtr> nodes;
    AllNodes(document, nodes);
    long line = 0;
    for (const HtmlNodePtr& node : nodes) {
        ASSERT_EQ(static_cast<long>(MarkupSize(*node)), Size(*node));
        if (!node->IsElement())
            continue;
        const auto& element = static_cast<const HtmlElement&>(*node);
        if (element.TagName() == u"DIV") {
            ASSERT_EQ(LineNumberOf(element), line++);
        }
        for (const HtmlNode* up = node.get(); up != nullptr; up = up->ParentNode())
            ASSERT_TRUE(MayHoldTag(*up, element.TagName()));
    }
    ASSERT_EQ(document->GetElementsByTagName(u"DIV").Length(), static_cast<size_t>(line));
}

} // namespace

// Structural changes of every kind, made one after another on a tree whose facts are known (the
// check before each change works them all out), leave in every node the facts that counting
// its subtree afresh gives: with and without an undo log, through undo and redo too.
TEST(HtmlKeptTreeFacts, FactsFollowRandomStructuralChanges)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Enough lines that the body keeps sums of its children (a long list), and a line with
        // many lines inside it.
        std::u16string lines;
        for (unsigned i = 0; i < 30 + seed % 20; ++i)
            lines += u"<div>line <b>" + std::u16string(i % 5, u'w') + u"</b></div>" + (i % 3 == 0 ? u"text" : u"");
        lines += u"<div>";
        for (unsigned i = 0; i < 20; ++i)
            lines += u"t<div>inner</div>";
        lines += u"</div>";
        const HtmlDocumentPtr document =
            Load(u"<div>one <b>bold</b></div><div><blockquote>two<div>in</div></blockquote></div><p>p</p>" + lines +
                 u"<div>three<br>four</div><!--c--><div><span>five</span></div>");
        const bool logged = seed % 4 != 0;
        document->Watch().UndoLog().Enable(logged);
        auto pointer = HtmlMarkupPointer::Create();
        ASSERT_TRUE(pointer->MoveToContent(document->Body(), false));
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(ExpectKeptFactsOfAFreshCount(document));
            if (pointer->IsPositioned()) {
                ASSERT_EQ(pointer->MarkupPosition(), PositionOf(*pointer->Node(), pointer->Offset()));
            }
            std::vector<HtmlNodePtr> nodes;
            AllNodes(document->Body(), nodes);
            // A few places after the change, too few for the document to index its positions.
            for (int i = 0; i < 8; ++i) {
                const HtmlNodePtr node = nodes[random() % nodes.size()];
                const size_t count = node->Kind() == HtmlNodeKind::Text ? node->Data().size() : node->ChildNodes().size();
                auto place = HtmlMarkupPointer::Create();
                if (!IsNoScope(*node) && place->MoveTo(node, random() % (count + 1))) {
                    const long position = place->MarkupPosition();
                    ASSERT_EQ(position, PositionOf(*place->Node(), place->Offset()));
                    // And back from the position (one more than it, too) to its place.
                    for (const long at : {position, position + 1}) {
                        HtmlNodePtr expectedNode;
                        size_t expectedOffset = 0;
                        const bool found = PlaceAt(document, at, expectedNode, expectedOffset);
                        ASSERT_EQ(place->MoveToMarkupPosition(document, at), found) << at;
                        if (found) {
                            ASSERT_EQ(place->Node(), expectedNode);
                            ASSERT_EQ(place->Offset(), expectedOffset);
                        }
                    }
                }
            }
            const HtmlNodePtr pick = nodes[random() % nodes.size()];
            const HtmlNodePtr other = nodes[random() % nodes.size()];
            const HtmlNodePtr container = other->Kind() == HtmlNodeKind::Element ? other : other->Parent();
            const size_t at = random() % (container->ChildNodes().size() + 1);
            const HtmlElementPtr element =
                pick->IsElement() ? std::static_pointer_cast<HtmlElement>(pick) : pick->ParentElement();
            switch (random() % 13) {
            case 0:
            case 1:   // a new subtree put in
                container->InsertChild(at, NewSubtree(random));
                break;
            case 2:   // a node taken out
                if (pick != document->Body())
                    pick->Detach();
                break;
            case 3:   // a node moved, within its parent or elsewhere (not into itself)
                if (pick != document->Body())
                    container->InsertChild(at, pick);
                break;
            case 4:   // attributes
                if (random() % 2 == 0)
                    element->SetAttribute(u"class", u"c" + std::u16string(random() % 3, u'x'));
                else
                    element->RemoveAttribute(u"class");
                break;
            case 5:   // a text's data, whole or spliced
                if (pick->Kind() == HtmlNodeKind::Text && random() % 2 == 0)
                    pick->SetData(std::u16string(random() % 7, u'y'));
                else if (pick->Kind() == HtmlNodeKind::Text)
                    HtmlMutation::SpliceData(pick, random() % (pick->Data().size() + 1), random() % 3, u"zz");
                else if (pick->Kind() == HtmlNodeKind::Comment)
                    pick->SetData(u"a longer comment");
                break;
            case 6:   // a text cut in two
                if (pick->Kind() == HtmlNodeKind::Text)
                    HtmlMutation::SplitText(pick, random() % (pick->Data().size() + 1));
                break;
            case 7:   // markup put in place of an element's content or of the element
                if (random() % 2 == 0)
                    element->PutInnerHtml(u"<div>x<b>y</b></div>z<blockquote><div>q</div></blockquote>");
                else if (element != document->Body())
                    element->PutOuterHtml(u"<span>o</span><div>u<i>t</i></div>");
                break;
            case 8:   // an element emptied
                element->RemoveAllChildren();
                break;
            case 11: {   // a run of a container's children wrapped in a new element, as one change
                const size_t count = random() % (container->ChildNodes().size() - std::min(at, container->ChildNodes().size()) + 1);
                HtmlMutation::WrapChildren(container, at, count, HtmlElement::Create(random() % 2 ? u"SPAN" : u"FONT"));
                break;
            }
            case 12:   // a container's children from the place on moved into an element, as one change
                HtmlMutation::MoveChildrenTo(container, at, element);
                break;
            case 9:
                document->Watch().UndoLog().UndoTo();
                break;
            case 10:
                document->Watch().UndoLog().RedoTo();
                break;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectKeptFactsOfAFreshCount(document));
        // Everything undone gives the facts of the loaded document.
        if (logged) {
            while (document->Watch().UndoLog().UndoTo()) {
                ASSERT_NO_FATAL_FAILURE(ExpectKeptFactsOfAFreshCount(document));
            }
        }
    }
}
