// Markup pointers, markup services and the undo log of the document layer: walks report the
// right contexts and positions, pointers follow every change of the tree, and undo puts back
// the same element objects.
#include "platform/mshtml/html_markup.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace html_test;

namespace {

HtmlNodePtr TextOf(const HtmlNodePtr& node, size_t index = 0)
{
    return node->ChildNodes().at(index);
}

std::u16string Body(const HtmlDocumentPtr& document)
{
    return document->Body()->InnerHtml();
}

struct ExpectedStep {
    HtmlMarkupContext context;
    const char16_t* tag;    // element entered, left or passed; empty for none
    const char16_t* text;   // characters passed
};

std::u16string TagOf(const HtmlMarkupStep& step)
{
    return step.element ? step.element->TagName() : std::u16string();
}

// Where a place is, told by the indices from the body down, so that two documents compare.
std::vector<size_t> PathOf(const HtmlMarkupPointer& at)
{
    std::vector<size_t> indices{at.Offset()};
    for (const HtmlNode* node = at.Node().get();
         node != nullptr && node->ParentNode() != nullptr && node->ParentNode()->Kind() != HtmlNodeKind::Document;
         node = node->ParentNode())
        indices.push_back(node->IndexInParent());
    return indices;
}

// A pointer at every place of the body, with either gravity.
std::vector<HtmlMarkupPointerPtr> PointersAtEveryPlace(const HtmlDocumentPtr& document)
{
    std::vector<HtmlMarkupPointerPtr> pointers;
    std::vector<std::pair<HtmlNodePtr, size_t>> places;
    CollectPlaces(document->Body(), places);
    for (const auto& [node, offset] : places) {
        for (const HtmlGravity gravity : {HtmlGravity::Left, HtmlGravity::Right}) {
            auto pointer = HtmlMarkupPointer::Create();
            EXPECT_TRUE(pointer->MoveTo(node, offset));
            pointer->SetGravity(gravity);
            pointers.push_back(pointer);
        }
    }
    return pointers;
}

// Two documents changed two ways hold the same body, and each pointer of the first stands where
// its twin in the second does.
void ExpectSameBodiesAndPlaces(const HtmlDocumentPtr (&documents)[2],
                               const std::vector<HtmlMarkupPointerPtr> (&pointers)[2])
{
    EXPECT_EQ(Body(documents[0]), Body(documents[1]));
    ASSERT_EQ(pointers[0].size(), pointers[1].size());
    for (size_t i = 0; i < pointers[0].size(); ++i) {
        EXPECT_EQ(PathOf(*pointers[0][i]), PathOf(*pointers[1][i])) << i;
        EXPECT_EQ(pointers[0][i]->MarkupPosition(), pointers[1][i]->MarkupPosition()) << i;
    }
}

} // namespace

TEST(HtmlMarkupPointer, WalksReportContextsAndPositionsBothWays)
{
    HtmlDocumentPtr document = Load(u"a<b>bc</b><img>d<!--n-->");
    auto pointer = HtmlMarkupPointer::Create();
    ASSERT_TRUE(pointer->MoveToContent(document->Body(), true));
    const long start = pointer->MarkupPosition();
    // HTML start, HEAD start and end, BODY start.
    EXPECT_EQ(start, 4);

    const std::vector<ExpectedStep> right = {
        {HtmlMarkupContext::Text, u"", u"a"},          {HtmlMarkupContext::EnterScope, u"B", u""},
        {HtmlMarkupContext::Text, u"", u"bc"},         {HtmlMarkupContext::ExitScope, u"B", u""},
        {HtmlMarkupContext::NoScope, u"IMG", u""},     {HtmlMarkupContext::Text, u"", u"d"},
        {HtmlMarkupContext::NoScope, u"", u""},        {HtmlMarkupContext::ExitScope, u"BODY", u""},
        {HtmlMarkupContext::ExitScope, u"HTML", u""},  {HtmlMarkupContext::None, u"", u""},
    };
    const std::vector<long> positions = {5, 6, 8, 9, 11, 12, 14, 15, 16, 16};
    for (size_t i = 0; i < right.size(); ++i) {
        SCOPED_TRACE(i);
        HtmlMarkupStep peek = pointer->Right(false);
        HtmlMarkupStep step = pointer->Right(true);
        EXPECT_EQ(peek.context, step.context);
        EXPECT_EQ(step.context, right[i].context);
        EXPECT_EQ(TagOf(step), right[i].tag);
        EXPECT_EQ(step.text, right[i].text);
        EXPECT_EQ(pointer->MarkupPosition(), positions[i]);
    }
    // Back to the body's start: the same steps in reverse; passing an end tag leftwards
    // enters the element.
    const std::vector<ExpectedStep> left = {
        {HtmlMarkupContext::EnterScope, u"HTML", u""}, {HtmlMarkupContext::EnterScope, u"BODY", u""},
        {HtmlMarkupContext::NoScope, u"", u""},        {HtmlMarkupContext::Text, u"", u"d"},
        {HtmlMarkupContext::NoScope, u"IMG", u""},     {HtmlMarkupContext::EnterScope, u"B", u""},
        {HtmlMarkupContext::Text, u"", u"c"},          {HtmlMarkupContext::Text, u"", u"b"},
        {HtmlMarkupContext::ExitScope, u"B", u""},     {HtmlMarkupContext::Text, u"", u"a"},
    };
    for (size_t i = 0; i < left.size(); ++i) {
        SCOPED_TRACE(i);
        HtmlMarkupStep step = pointer->Left(true, 1);
        EXPECT_EQ(step.context, left[i].context);
        EXPECT_EQ(TagOf(step), left[i].tag);
        EXPECT_EQ(step.text, left[i].text);
    }
    EXPECT_EQ(pointer->MarkupPosition(), start);

    // Every position but the inside of an element without content can be gone to and read back.
    auto probe = HtmlMarkupPointer::Create();
    for (long position = 0; position <= 16; ++position) {
        SCOPED_TRACE(position);
        const bool inside = position == 10 || position == 13;
        ASSERT_EQ(probe->MoveToMarkupPosition(document, position), !inside);
        if (!inside) {
            EXPECT_EQ(probe->MarkupPosition(), position);
        }
    }
    EXPECT_FALSE(probe->MoveToMarkupPosition(document, 17));
    EXPECT_FALSE(probe->MoveToMarkupPosition(document, -1));
    EXPECT_EQ(HtmlMarkupPointer().MarkupPosition(), -1);
}

TEST(HtmlMarkupPointer, PlacesAtPositionsAreTheSameThroughTheIndexAsByAWalk)
{
    // An empty text, an element without content, a comment and nesting: a document that has no
    // watch yet is walked, one whose pointers keep an index is searched through it.
    const std::u16string markup = u"<div>a<b></b><i>bc<u>d</u></i><img>e<!--n--></div><p></p>f";
    const auto load = [&markup] {
        HtmlDocumentPtr document = Load(markup);
        HtmlMutation::Insert(document->Body()->ChildNodes()[0], 1, HtmlNode::CreateText(u""));
        return document;
    };
    // The place as a path of child indexes from the document and the offset.
    const auto placeOf = [](const HtmlMarkupPointer& pointer) {
        std::vector<size_t> path{pointer.Offset()};
        for (HtmlNodePtr node = pointer.Node(); node && node->Parent(); node = node->Parent())
            path.insert(path.begin(), node->IndexInParent());
        return path;
    };
    HtmlDocumentPtr indexed = load();
    auto probe = HtmlMarkupPointer::Create();
    ASSERT_TRUE(probe->MoveToContainer(indexed, false));
    const long end = probe->MarkupPosition();
    // The first questions after the document was loaded are walked; the index is built once
    // many were asked, so the positions are asked over several times.
    for (int pass = 0; pass < 4; ++pass) {
        for (long position = 0; position <= end + 1; ++position) {
            SCOPED_TRACE(std::to_string(pass) + ": " + std::to_string(position));
            HtmlDocumentPtr walked = load();
            ASSERT_EQ(walked->WatchIfAny(), nullptr);
            auto first = HtmlMarkupPointer::Create();
            const bool found = first->MoveToMarkupPosition(walked, position);
            ASSERT_EQ(probe->MoveToMarkupPosition(indexed, position), found);
            if (found) {
                EXPECT_EQ(placeOf(*probe), placeOf(*first));
                EXPECT_EQ(probe->MarkupPosition(), position);
            }
        }
    }
}

TEST(HtmlMarkupPointer, MovesComparisonsUnitsAndFind)
{
    HtmlDocumentPtr document = Load(u"<p>One <b>tw</b>o, three</p><p>ONE more</p>");
    HtmlElementPtr b = First(document, u"B");
    auto p = HtmlMarkupPointer::Create();
    auto q = HtmlMarkupPointer::Create();
    ASSERT_TRUE(p->MoveAdjacentToElement(b, HtmlAdjacency::BeforeBegin));
    ASSERT_TRUE(q->MoveAdjacentToElement(b, HtmlAdjacency::AfterBegin));
    EXPECT_TRUE(p->IsLeftOf(*q));
    EXPECT_TRUE(q->IsRightOf(*p));
    EXPECT_EQ(q->CurrentScope(), b);
    EXPECT_EQ(p->CurrentScope(), First(document, u"P"));
    ASSERT_TRUE(q->MoveToPointer(*p));
    EXPECT_TRUE(q->IsEqualTo(*p));
    EXPECT_TRUE(q->IsLeftOfOrEqualTo(*p) && q->IsRightOfOrEqualTo(*p));

    // Pointers of two documents, or an unpositioned one, do not compare.
    HtmlDocumentPtr other = Load(u"x");
    auto elsewhere = HtmlMarkupPointer::Create();
    ASSERT_TRUE(elsewhere->MoveToContainer(other, true));
    bool ok = true;
    EXPECT_EQ(p->Compare(*elsewhere, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(p->IsEqualTo(HtmlMarkupPointer()));
    // Nothing to place a pointer in: a free element, a void element's content.
    EXPECT_FALSE(p->MoveAdjacentToElement(HtmlElement::Create(u"I"), HtmlAdjacency::BeforeBegin));
    EXPECT_FALSE(p->MoveToContent(First(Load(u"<img>"), u"IMG"), true));
    EXPECT_TRUE(p->IsEqualTo(*q));

    // Words pass tags: "tw</B>o" is one word.
    ASSERT_TRUE(p->MoveToContent(First(document, u"P"), true));
    const std::vector<std::pair<HtmlMoveUnit, long>> units = {
        {HtmlMoveUnit::NextWordBegin, 9},       // One |tw
        {HtmlMoveUnit::NextWordEnd, 14},        // two|,
        {HtmlMoveUnit::NextCharacter, 15},      // two,|
        {HtmlMoveUnit::NextWordBegin, 16},      // , |three
        {HtmlMoveUnit::PreviousWordBegin, 14},  // |, three
        {HtmlMoveUnit::PreviousWordBegin, 10},  // <B>|two
        {HtmlMoveUnit::PreviousCharacter, 8},   // One| 
    };
    for (const auto& [unit, position] : units) {
        ASSERT_TRUE(p->MoveUnit(unit));
        EXPECT_EQ(p->MarkupPosition(), position);
    }
    ASSERT_TRUE(p->MoveToContainer(document, false));
    EXPECT_FALSE(p->MoveUnit(HtmlMoveUnit::NextCharacter));

    // Find: across tags, case-blind unless asked, whole words, and within a limit.
    ASSERT_TRUE(p->MoveToContainer(document, true));
    ASSERT_TRUE(p->FindText(u"TWO", 0, q.get()));
    EXPECT_EQ(p->Node(), TextOf(b));
    EXPECT_EQ(q->Node()->Data(), u"o, three");
    EXPECT_EQ(q->Offset(), 1u);
    ASSERT_TRUE(p->MoveToContainer(document, true));
    ASSERT_TRUE(p->FindText(u"ONE", FindMatchCase, q.get()));
    EXPECT_EQ(p->Node()->Data(), u"ONE more");
    ASSERT_TRUE(p->MoveToContainer(document, true));
    EXPECT_FALSE(p->FindText(u"thr", FindWholeWord));
    // A whole word after hits inside words, in either case; a line's edge ends a word.
    const std::vector<std::tuple<const char16_t*, int, size_t>> wholeWords = {
        {u"Catcat catCAT CATS cAt.", 0, 19},
        {u"Catcat catCAT CATS cAt.", FindMatchCase, std::u16string::npos},
        {u"xcat<br>cat", 0, 0},   // in the text after the break
    };
    for (const auto& [html, flags, offset] : wholeWords) {
        SCOPED_TRACE(testing::Message() << "flags " << flags << ", " << std::u16string_view(html).size() << " characters");
        HtmlDocumentPtr words = Load(u"<p>" + std::u16string(html) + u"</p>");
        ASSERT_TRUE(p->MoveToContainer(words, true));
        EXPECT_EQ(p->FindText(u"cat", flags | FindWholeWord, q.get()), offset != std::u16string::npos);
        if (offset != std::u16string::npos) {
            EXPECT_EQ(p->Offset(), offset);
            EXPECT_EQ(q->Offset(), offset + 3);
        }
    }
    auto limit = HtmlMarkupPointer::Create();
    ASSERT_TRUE(limit->MoveAdjacentToElement(First(document, u"P", 1), HtmlAdjacency::BeforeBegin));
    ASSERT_TRUE(p->MoveToContainer(document, true));
    EXPECT_FALSE(p->FindText(u"more", 0, nullptr, limit.get()));
    EXPECT_TRUE(p->FindText(u"three", 0, nullptr, limit.get()));
}

TEST(HtmlMarkupPointer, PointersFollowChangesOfTheTreeWithTheirGravity)
{
    HtmlDocumentPtr document = Load(u"<p>ab</p><div><i>x</i></div>");
    HtmlNodePtr text = TextOf(First(document, u"P"));
    auto left = HtmlMarkupPointer::Create();
    auto right = HtmlMarkupPointer::Create();
    auto after = HtmlMarkupPointer::Create();
    ASSERT_TRUE(left->MoveTo(text, 1));
    ASSERT_TRUE(right->MoveTo(text, 1));
    right->SetGravity(HtmlGravity::Right);
    ASSERT_TRUE(after->MoveTo(text, 2));

    ASSERT_TRUE(HtmlMarkupServices::InsertText(u"XY", *left));
    EXPECT_EQ(text->Data(), u"aXYb");
    EXPECT_EQ(left->Offset(), 1u);
    EXPECT_EQ(right->Offset(), 3u);
    EXPECT_EQ(after->Offset(), 4u);

    // Inserting a node at a place between children.
    HtmlElementPtr div = First(document, u"DIV");
    auto before = HtmlMarkupPointer::Create();
    auto behind = HtmlMarkupPointer::Create();
    ASSERT_TRUE(before->MoveToContent(div, true));
    ASSERT_TRUE(behind->MoveToContent(div, true));
    behind->SetGravity(HtmlGravity::Right);
    ASSERT_TRUE(div->InsertChild(0, HtmlElement::Create(u"HR")));
    EXPECT_EQ(before->Offset(), 0u);
    EXPECT_EQ(behind->Offset(), 1u);

    // A pointer inside removed content goes to where the content was; set data keeps it
    // inside the text.
    auto inside = HtmlMarkupPointer::Create();
    HtmlElementPtr i = First(document, u"I");
    ASSERT_TRUE(inside->MoveTo(TextOf(i), 1));
    i->Detach();
    EXPECT_EQ(inside->Node(), div);
    EXPECT_EQ(inside->Offset(), 1u);
    text->SetData(u"z");
    EXPECT_EQ(after->Offset(), 1u);

    // A new content of the document leaves every pointer without a place.
    ASSERT_TRUE(document->Write(u"<p>new</p>"));
    EXPECT_FALSE(left->IsPositioned());
    EXPECT_FALSE(inside->IsPositioned());
    EXPECT_EQ(document->Watch().PointerCount(), 0u);

    // A pointer outlives its document without harm.
    auto survivor = HtmlMarkupPointer::Create();
    {
        HtmlDocumentPtr gone = Load(u"<p>q</p>");
        ASSERT_TRUE(survivor->MoveTo(TextOf(First(gone, u"P")), 0));
    }
    EXPECT_FALSE(survivor->IsPositioned());
}

TEST(HtmlMarkupPointer, NewDataMovesOnlyThePointersInTheChangedCharacters)
{
    // Undo and redo put a text's data back whole: a pointer keeps its place in the part the
    // two texts share and never lands inside a character beyond the BMP.
    struct Case {
        const char* name;
        std::u16string before;
        std::u16string after;
        size_t at;
        size_t expected;
    };
    const std::vector<Case> cases = {
        {"in the shared start", u"abcdef", u"abXYZdef", 1, 1},
        {"in the shared end", u"abcdef", u"abXYZdef", 4, 6},
        {"after a flag whose second half goes", u"a\U0001F1E9\U0001F1EAb", u"a\U0001F1E9b", 5, 3},
        {"after a character that changes", u"a\U0001F1E9", u"a\U0001F1EA", 3, 3},
        // The texts share the first half of the changed character: the change starts before it.
        {"inside the changed characters", u"a\U0001F1E9x", u"a\U0001F1EAyz", 3, 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HtmlDocumentPtr document = Load(u"<p>" + each.before + u"</p>");
        const HtmlNodePtr text = TextOf(First(document, u"P"));
        auto pointer = HtmlMarkupPointer::Create();
        ASSERT_TRUE(pointer->MoveTo(text, each.at));
        HtmlMutation::SetData(text, each.after);
        EXPECT_EQ(pointer->Node(), text);
        EXPECT_EQ(pointer->Offset(), each.expected);
    }
    // A text is never cut between the halves of a character.
    HtmlDocumentPtr document = Load(u"<p>a\U0001F600b</p>");
    const HtmlNodePtr text = TextOf(First(document, u"P"));
    const HtmlNodePtr rest = HtmlMutation::SplitText(text, 2);
    ASSERT_TRUE(rest);
    EXPECT_EQ(text->Data(), u"a\U0001F600");
    EXPECT_EQ(rest->Data(), u"b");
}

TEST(HtmlMarkupPointer, PointersInsideRemovedContentGoToItsPlaceAmongManyOthers)
{
    // Many pointers (as a search's occurrences keep) and a removed small element, a large one
    // and a text: each pointer inside goes to where the content was, the others stay.
    std::u16string many;
    for (int i = 0; i < 70; ++i)
        many += u"<i>q</i>";
    struct Case {
        const char* name;
        std::u16string content;   // of the removed SPAN; empty: the text "x" is removed
    };
    const Case cases[] = {{"small element", u"a<b>bc</b>"}, {"large element", many}, {"text", u""}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HtmlDocumentPtr document = Load(u"<div>x<span>" + each.content + u"</span>y</div><p>outside</p>");
        HtmlElementPtr div = First(document, u"DIV");
        std::vector<HtmlMarkupPointerPtr> outside;
        for (size_t i = 0; i < 20; ++i) {
            outside.push_back(HtmlMarkupPointer::Create());
            ASSERT_TRUE(outside.back()->MoveTo(TextOf(First(document, u"P")), i % 8));
        }
        const HtmlNodePtr removed = each.content.empty() ? div->ChildNodes()[0] : div->ChildNodes()[1];
        const size_t index = removed->IndexInParent();
        std::vector<HtmlMarkupPointerPtr> inside;
        for (HtmlNodePtr node = removed; node; node = node->ChildNodes().empty() ? nullptr : node->ChildNodes().back()) {
            inside.push_back(HtmlMarkupPointer::Create());
            ASSERT_TRUE(inside.back()->MoveTo(node, 1));
        }
        auto behind = HtmlMarkupPointer::Create();
        ASSERT_TRUE(behind->MoveTo(div, 3));
        removed->Detach();
        for (const auto& pointer : inside) {
            EXPECT_EQ(pointer->Node(), div);
            EXPECT_EQ(pointer->Offset(), index);
        }
        EXPECT_EQ(behind->Node(), div);
        EXPECT_EQ(behind->Offset(), 2u);
        for (size_t i = 0; i < outside.size(); ++i)
            EXPECT_EQ(outside[i]->Offset(), i % 8);
    }
}

TEST(HtmlMarkupPointer, EndOfATextTakesGravityForANodeInsertedAfterIt)
{
    HtmlDocumentPtr document = Load(u"<p>ab</p>");
    HtmlElementPtr p = First(document, u"P");
    HtmlNodePtr text = TextOf(p);
    auto left = HtmlMarkupPointer::Create();
    auto right = HtmlMarkupPointer::Create();
    auto inside = HtmlMarkupPointer::Create();
    ASSERT_TRUE(left->MoveTo(text, 2));
    ASSERT_TRUE(right->MoveTo(text, 2));
    right->SetGravity(HtmlGravity::Right);
    ASSERT_TRUE(inside->MoveTo(text, 1));
    inside->SetGravity(HtmlGravity::Right);
    HtmlElementPtr hr = HtmlElement::Create(u"HR");
    ASSERT_TRUE(p->InsertChild(1, hr));
    EXPECT_EQ(left->Node(), text);
    EXPECT_EQ(left->Offset(), 2u);
    EXPECT_EQ(right->Node(), p);
    EXPECT_EQ(right->Offset(), 2u);
    EXPECT_EQ(inside->Node(), text);   // not at the end: the text stays its place
    EXPECT_EQ(inside->Offset(), 1u);
    // The new element lies between the two.
    EXPECT_EQ(right->MarkupPosition() - left->MarkupPosition(), 2);
    EXPECT_EQ(left->Right(false).element, hr);
    EXPECT_EQ(right->Left(false).element, hr);
}

TEST(HtmlMarkupPointer, StartOfATextTakesGravityForANodeInsertedBeforeIt)
{
    HtmlDocumentPtr document = Load(u"<p>ab</p>");
    HtmlElementPtr p = First(document, u"P");
    HtmlNodePtr text = TextOf(p);
    auto left = HtmlMarkupPointer::Create();
    auto right = HtmlMarkupPointer::Create();
    ASSERT_TRUE(left->MoveTo(text, 0));
    ASSERT_TRUE(right->MoveTo(text, 0));
    right->SetGravity(HtmlGravity::Right);
    HtmlElementPtr hr = HtmlElement::Create(u"HR");
    ASSERT_TRUE(p->InsertChild(0, hr));
    EXPECT_EQ(left->Node(), p);
    EXPECT_EQ(left->Offset(), 0u);
    EXPECT_EQ(right->Node(), text);
    EXPECT_EQ(right->Offset(), 0u);
    // The new element lies between the two.
    EXPECT_EQ(right->MarkupPosition() - left->MarkupPosition(), 2);
    EXPECT_EQ(left->Right(false).element, hr);
    EXPECT_EQ(right->Left(false).element, hr);
}

TEST(HtmlMarkupServices, PointersInASplitElementFollowTheirContent)
{
    HtmlDocumentPtr document = Load(u"<p>ab<b>cd</b>ef<i>g</i></p><p>hk</p>");
    HtmlElementPtr p1 = First(document, u"P");
    HtmlElementPtr b = First(document, u"B");
    HtmlElementPtr i = First(document, u"I");
    HtmlNodePtr ef = TextOf(p1, 2);
    auto afterB = HtmlMarkupPointer::Create();    // between B and "ef"
    auto inEf = HtmlMarkupPointer::Create();      // inside "ef"
    auto atEnd = HtmlMarkupPointer::Create();     // end of the first P's content
    auto beforeSplit = HtmlMarkupPointer::Create();   // before "ab": stays in the first half
    ASSERT_TRUE(afterB->MoveTo(p1, 2));
    ASSERT_TRUE(inEf->MoveTo(ef, 1));
    ASSERT_TRUE(atEnd->MoveToContent(p1, false));
    ASSERT_TRUE(beforeSplit->MoveToContent(p1, true));
    const long positionB = afterB->MarkupPosition();

    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    ASSERT_TRUE(start->MoveTo(TextOf(p1), 1));
    ASSERT_TRUE(end->MoveTo(TextOf(First(document, u"P", 1)), 1));
    ASSERT_TRUE(HtmlMarkupServices::InsertElement(HtmlMarkupServices::CreateElement(u"span"), *start, *end));
    EXPECT_EQ(Body(document), u"<P>a</P><SPAN>\r\n<P>b<B>cd</B>ef<I>g</I></P>\r\n<P>h</P></SPAN>\r\n<P>k</P>");

    HtmlNodePtr copy = b->Parent();
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, p1);
    EXPECT_EQ(afterB->Node(), copy);
    EXPECT_EQ(afterB->Left(false).element, b);
    EXPECT_EQ(inEf->Node(), ef);
    EXPECT_EQ(inEf->Offset(), 1u);
    EXPECT_EQ(atEnd->Node(), copy);
    EXPECT_EQ(atEnd->Left(false).element, i);
    EXPECT_EQ(atEnd->Right(false).context, HtmlMarkupContext::ExitScope);
    EXPECT_EQ(beforeSplit->Node(), p1);
    EXPECT_EQ(beforeSplit->Offset(), 0u);
    // Still in order: the split and the new element only came before them.
    EXPECT_TRUE(beforeSplit->IsLeftOf(*afterB));
    EXPECT_TRUE(afterB->IsLeftOf(*inEf));
    EXPECT_TRUE(inEf->IsLeftOf(*atEnd));
    EXPECT_GT(afterB->MarkupPosition(), positionB);
}

TEST(HtmlMarkupServices, InsertElementSplitsAcrossParentsAndUndoKeepsElements)
{
    HtmlDocumentPtr document = Load(u"<p>ab<b>cd</b>ef</p><p>gh</p>");
    document->Watch().UndoLog().Enable(true);
    const std::u16string original = Body(document);
    HtmlElementPtr b = First(document, u"B");
    HtmlElementPtr p1 = First(document, u"P");
    HtmlElementPtr p2 = First(document, u"P", 1);
    HtmlNodePtr cd = TextOf(b);

    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    ASSERT_TRUE(start->MoveTo(cd, 1));
    ASSERT_TRUE(end->MoveTo(TextOf(p2), 1));
    HtmlElementPtr span = HtmlMarkupServices::CreateElement(u"span", u"class=q");
    ASSERT_TRUE(HtmlMarkupServices::InsertElement(span, *start, *end));
    const std::u16string wrapped = u"<P>ab<B>c</B></P><SPAN class=q>\r\n<P><B>d</B>ef</P>\r\n<P>g</P></SPAN>\r\n<P>h</P>";
    EXPECT_EQ(Body(document), wrapped);
    // Within one parent there is nothing to split.
    ASSERT_TRUE(start->MoveToContent(span, true));
    ASSERT_TRUE(end->MoveToContent(span, true));
    EXPECT_FALSE(HtmlMarkupServices::InsertElement(span, *start, *end));   // already in the tree

    ASSERT_EQ(document->Watch().UndoLog().Undoable().size(), 1u);
    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(Body(document), original);
    // The very same objects are back in their places.
    EXPECT_EQ(First(document, u"B"), b);
    EXPECT_EQ(TextOf(b), cd);
    EXPECT_EQ(First(document, u"P", 1), p2);
    EXPECT_EQ(b->Parent(), p1);
    EXPECT_FALSE(span->Parent());
    ASSERT_TRUE(document->Watch().UndoLog().RedoTo());
    EXPECT_EQ(Body(document), wrapped);
    EXPECT_EQ(span->Parent(), document->Body());
}

// Wrapping a run of siblings in a new element is one recorded change, and leaves the tree and
// every pointer (at every place, with either gravity) as putting the element in and then moving
// each sibling into it does, and so do its undo and redo.
TEST(HtmlMutation, WrappingSiblingsIsOneChangeThatEndsAsItsInserts)
{
    const std::u16string body = u"<div>ab<b>c</b>de<i>f</i>g</div><div>h</div>";
    // The runs over the line's children, as parsed ("ab", B, "de", I, "g") and with its texts cut
    // in two ("a", "b", B, "d", "e", I, "g"): places at the ends of texts side by side.
    struct Run {
        size_t index, count;
        bool cut;
    };
    const Run runs[] = {{0, 0, false}, {0, 1, false}, {1, 2, false}, {0, 5, false}, {2, 3, false}, {5, 0, false},
                        {4, 1, false}, {0, 2, true},  {1, 1, true},  {1, 3, true},  {3, 2, true},  {4, 3, true},
                        {0, 7, true},  {2, 0, true}};
    for (const auto& [index, count, cut] : runs) {
        SCOPED_TRACE(std::to_string(index) + " " + std::to_string(count) + (cut ? " cut" : ""));
        HtmlDocumentPtr documents[2] = {Load(body), Load(body)};
        std::vector<HtmlMarkupPointerPtr> pointers[2];
        for (int d = 0; d < 2; ++d) {
            if (cut) {
                const HtmlElementPtr line = First(documents[d], u"DIV");
                HtmlMutation::SplitText(line->ChildNodes()[2], 1);
                HtmlMutation::SplitText(line->ChildNodes()[0], 1);
            }
            documents[d]->Watch().UndoLog().Enable(true);
            pointers[d] = PointersAtEveryPlace(documents[d]);
        }
        {
            const HtmlElementPtr line = First(documents[0], u"DIV");
            HtmlChangeBatch batch(line.get(), u"wrap");
            ASSERT_TRUE(HtmlMutation::WrapChildren(line, index, count, HtmlElement::Create(u"SPAN")));
        }
        {
            const HtmlElementPtr line = First(documents[1], u"DIV");
            const HtmlElementPtr span = HtmlElement::Create(u"SPAN");
            HtmlChangeBatch batch(line.get(), u"wrap");
            ASSERT_TRUE(HtmlMutation::Insert(line, index, span));
            for (size_t moved = 0; moved < count; ++moved)
                ASSERT_TRUE(HtmlMutation::Insert(span, moved, line->ChildNodes()[index + 1]));
        }
        EXPECT_EQ(documents[0]->Watch().UndoLog().Undoable().front()->changes.size(), 1u);
        const auto expectSame = [&](const char* when) {
            SCOPED_TRACE(when);
            ExpectSameBodiesAndPlaces(documents, pointers);
        };
        expectSame("wrapped");
        for (int d = 0; d < 2; ++d)
            ASSERT_TRUE(documents[d]->Watch().UndoLog().UndoTo());
        EXPECT_EQ(Body(documents[0]), Body(Load(body)));
        expectSame("undone");
        for (int d = 0; d < 2; ++d)
            ASSERT_TRUE(documents[d]->Watch().UndoLog().RedoTo());
        expectSame("redone");
    }
    // Nothing is done for an element already in a tree, or a run beyond the children.
    HtmlDocumentPtr document = Load(body);
    const HtmlElementPtr line = First(document, u"DIV");
    EXPECT_FALSE(HtmlMutation::WrapChildren(line, 0, 1, First(document, u"B")));
    EXPECT_FALSE(HtmlMutation::WrapChildren(line, 5, 3, HtmlElement::Create(u"SPAN")));
    EXPECT_EQ(Body(document), Body(Load(body)));
}

// Moving the tail of an element's children to the end of another element is one recorded
// change, and leaves the tree and every pointer (at every place, with either gravity) as moving
// each child there, the last first, does; and so do its undo and redo.
TEST(HtmlMutation, MovingATailOfChildrenIsOneChangeThatEndsAsItsMoves)
{
    const std::u16string body = u"<div>ab<b>c</b>de<i>f</i>g</div><div>h<u>k</u>m</div>";
    struct Case {
        const char* name;
        size_t index;   // in the first line
        std::function<HtmlNodePtr(const HtmlDocumentPtr&)> container;
    };
    const auto newLine = [](const HtmlDocumentPtr& document) -> HtmlNodePtr {
        const HtmlElementPtr line = HtmlElement::Create(u"DIV");
        HtmlMutation::Insert(document->Body(), 1, line);
        return line;
    };
    const Case cases[] = {
        {"all into a new line", 0, newLine},
        {"the last into a new line", 4, newLine},
        {"three into a new line", 2, newLine},
        {"none", 5, newLine},
        {"into a line ending in a text", 1,
         [](const HtmlDocumentPtr& d) -> HtmlNodePtr { return First(d, u"DIV", 1); }},
        {"into an element before them", 2, [](const HtmlDocumentPtr& d) -> HtmlNodePtr { return First(d, u"B"); }},
        {"into the body", 3, [](const HtmlDocumentPtr& d) -> HtmlNodePtr { return d->Body(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HtmlDocumentPtr documents[2] = {Load(body), Load(body)};
        HtmlNodePtr containers[2];
        std::vector<HtmlMarkupPointerPtr> pointers[2];
        for (int d = 0; d < 2; ++d) {
            containers[d] = each.container(documents[d]);
            documents[d]->Watch().UndoLog().Enable(true);
            pointers[d] = PointersAtEveryPlace(documents[d]);
        }
        const std::u16string loaded = Body(documents[0]);
        {
            const HtmlElementPtr line = First(documents[0], u"DIV");
            HtmlChangeBatch batch(line.get(), u"move");
            ASSERT_TRUE(HtmlMutation::MoveChildrenTo(line, each.index, containers[0]));
        }
        {
            const HtmlElementPtr line = First(documents[1], u"DIV");
            HtmlChangeBatch batch(line.get(), u"move");
            const size_t at = containers[1]->ChildNodes().size();
            for (size_t i = line->ChildNodes().size(); i > each.index; --i)
                ASSERT_TRUE(HtmlMutation::Insert(containers[1], at, line->ChildNodes()[i - 1]));
        }
        const std::vector<HtmlUndoUnitPtr> units = documents[0]->Watch().UndoLog().Undoable();
        if (each.index < 5) {
            ASSERT_EQ(units.size(), 1u);
            EXPECT_EQ(units.front()->changes.size(), 1u);
        }
        const auto expectSame = [&](const char* when) {
            SCOPED_TRACE(when);
            ExpectSameBodiesAndPlaces(documents, pointers);
        };
        expectSame("moved");
        if (each.index < 5) {
            for (int d = 0; d < 2; ++d)
                ASSERT_TRUE(documents[d]->Watch().UndoLog().UndoTo());
            EXPECT_EQ(Body(documents[0]), loaded);
            expectSame("undone");
            for (int d = 0; d < 2; ++d)
                ASSERT_TRUE(documents[d]->Watch().UndoLog().RedoTo());
            expectSame("redone");
        }
    }
    // Nothing is done for a container among the moved children or inside one, a text, or an
    // index beyond the children.
    HtmlDocumentPtr document = Load(body);
    const HtmlElementPtr line = First(document, u"DIV");
    EXPECT_FALSE(HtmlMutation::MoveChildrenTo(line, 1, First(document, u"I")));
    EXPECT_FALSE(HtmlMutation::MoveChildrenTo(line, 0, First(document, u"B")));
    EXPECT_FALSE(HtmlMutation::MoveChildrenTo(line, 0, line));
    EXPECT_FALSE(HtmlMutation::MoveChildrenTo(line, 0, First(document, u"DIV", 1)->ChildNodes()[0]));
    EXPECT_FALSE(HtmlMutation::MoveChildrenTo(line, 6, First(document, u"DIV", 1)));
    EXPECT_EQ(Body(document), Body(Load(body)));
}

TEST(HtmlMarkupServices, RemoveTextAndParse)
{
    struct Case {
        const char16_t* body;
        long from, to;   // markup positions
        const char16_t* result;
    };
    // Body content starts at position 4.
    const std::vector<Case> cases = {
        {u"<p>ab<b>cd</b></p><p>ef</p>", 6, 14, u"<P>a</P>\r\n<P>f</P>"},   // a|b ... e|f
        {u"abcdef", 5, 8, u"aef"},                                        // in one text
        {u"<i>x</i>y", 4, 7, u"y"},                                       // a whole element
        {u"<i>xy</i>z", 6, 9, u"<I>x</I>"},                               // an element cut at its start
        {u"ab", 5, 5, u"ab"},                                             // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body, c.body + std::char_traits<char16_t>::length(c.body)));
        HtmlDocumentPtr document = Load(c.body);
        document->Watch().UndoLog().Enable(true);
        const std::u16string original = Body(document);
        const std::vector<HtmlElementPtr> elements = document->Body()->All().Items();
        auto start = HtmlMarkupPointer::Create();
        auto end = HtmlMarkupPointer::Create();
        ASSERT_TRUE(start->MoveToMarkupPosition(document, c.from));
        ASSERT_TRUE(end->MoveToMarkupPosition(document, c.to));
        // The order of the pointers does not matter.
        ASSERT_TRUE(HtmlMarkupServices::Remove(*end, *start));
        EXPECT_EQ(Body(document), c.result);
        if (c.from != c.to) {
            ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
            EXPECT_EQ(Body(document), original);
            EXPECT_EQ(document->Body()->All().Items(), elements);
        }
    }

    // Text goes only into elements; parsing gives a container with pointers at its body.
    HtmlDocumentPtr document = Load(u"");
    auto at = HtmlMarkupPointer::Create();
    ASSERT_TRUE(at->MoveToContainer(document, true));
    EXPECT_FALSE(HtmlMarkupServices::InsertText(u"x", *at));
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    HtmlDocumentPtr parsed = HtmlMarkupServices::ParseString(u"<div class=a>x</div>y", start.get(), end.get());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(start->Container(), parsed);
    EXPECT_EQ(start->Right(false).element, First(parsed, u"DIV"));
    EXPECT_EQ(end->Left(false).text, u"y");
    EXPECT_FALSE(HtmlMarkupServices::CreateElement(u""));
    EXPECT_EQ(HtmlMarkupServices::CreateElement(u"td", u"id=\"a b\" x")->OuterHtml(), u"<TD id=\"a b\" x></TD>");
}

TEST(HtmlUndoLog, UnitsDescriptionsUndoRedoAndEnable)
{
    HtmlDocumentPtr document = Load(u"<div id=d>one</div>");
    HtmlUndoLog& log = document->Watch().UndoLog();
    HtmlElementPtr div = First(document, u"DIV");
    // Off until enabled: nothing is recorded.
    div->SetAttribute(u"title", u"t");
    EXPECT_TRUE(log.Undoable().empty());
    EXPECT_FALSE(log.UndoTo());
    ASSERT_TRUE(log.Enable(true));

    div->SetAttribute(u"title", u"u");                       // unit 1 (no title)
    ASSERT_TRUE(div->PutInnerHtml(u"<b>two</b> words"));     // unit 2: one call, one unit
    HtmlMarkupServices::BeginUndoUnit(document, u"Format");  // unit 3
    HtmlMarkupServices::BeginUndoUnit(document, u"inner");
    div->RemoveAttribute(u"id");
    First(document, u"B")->SetAttribute(u"class", u"k");
    EXPECT_TRUE(HtmlMarkupServices::EndUndoUnit(document));
    div->ChildNodes().back()->SetData(u" more");
    EXPECT_FALSE(log.Enable(false));   // a unit is open
    EXPECT_FALSE(log.UndoTo());
    EXPECT_TRUE(HtmlMarkupServices::EndUndoUnit(document));
    EXPECT_FALSE(HtmlMarkupServices::EndUndoUnit(document));

    std::vector<HtmlUndoUnitPtr> units = log.Undoable();
    ASSERT_EQ(units.size(), 3u);
    std::u16string description;
    ASSERT_TRUE(log.LastUndoDescription(description));
    EXPECT_EQ(description, u"Format");
    EXPECT_FALSE(log.LastRedoDescription(description));
    EXPECT_EQ(div->OuterHtml(), u"<DIV title=u><B class=k>two</B> more</DIV>");
    HtmlElementPtr bold = First(document, u"B");

    // Undo down to the inner HTML unit: two units at once.
    ASSERT_TRUE(log.UndoTo(units[1].get()));
    EXPECT_EQ(div->OuterHtml(), u"<DIV id=d title=u>one</DIV>");
    EXPECT_EQ(log.Redoable().size(), 2u);
    ASSERT_TRUE(log.LastRedoDescription(description));
    EXPECT_EQ(description, u"");
    EXPECT_FALSE(log.UndoTo(units[1].get()));   // on the redo side now
    ASSERT_TRUE(log.RedoTo(units[0].get()));
    EXPECT_EQ(div->OuterHtml(), u"<DIV title=u><B class=k>two</B> more</DIV>");
    EXPECT_EQ(First(document, u"B"), bold);

    // A new change empties the redo side; disabling empties both.
    ASSERT_TRUE(log.UndoTo());
    div->SetAttribute(u"lang", u"en");
    EXPECT_TRUE(log.Redoable().empty());
    ASSERT_TRUE(log.Enable(false));
    EXPECT_TRUE(log.Undoable().empty());
    div->SetAttribute(u"lang", u"de");
    EXPECT_TRUE(log.Undoable().empty());

    // A new content of the document empties the log.
    ASSERT_TRUE(log.Enable(true));
    div->SetAttribute(u"lang", u"fr");
    ASSERT_TRUE(document->Write(u"<p>x</p>"));
    EXPECT_TRUE(log.Undoable().empty());
}

TEST(HtmlUndoLog, RemovingTheRootElementIsUndoneAndTheDocumentStillGoes)
{
    // The log records the document as the root element's parent; it must not keep the
    // document (which holds the log) alive once its last user lets it go.
    std::weak_ptr<HtmlDocument> gone;
    {
        HtmlDocumentPtr document = Load(u"<div id=d>one</div>");
        gone = document;
        ASSERT_TRUE(document->Watch().UndoLog().Enable(true));
        HtmlElementPtr root = document->DocumentElement();
        HtmlMarkupPointer start;
        HtmlMarkupPointer end;
        ASSERT_TRUE(start.MoveAdjacentToElement(root, HtmlAdjacency::BeforeBegin));
        ASSERT_TRUE(end.MoveAdjacentToElement(root, HtmlAdjacency::AfterEnd));
        ASSERT_TRUE(HtmlMarkupServices::Remove(start, end));
        EXPECT_FALSE(document->DocumentElement());

        ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
        EXPECT_EQ(document->DocumentElement(), root);
        EXPECT_EQ(Body(document), u"<DIV id=d>one</DIV>");
        ASSERT_TRUE(document->Watch().UndoLog().RedoTo());
        EXPECT_FALSE(document->DocumentElement());
    }
    EXPECT_TRUE(gone.expired());
}

TEST(HtmlUndoLog, ANodeTakenBackFromARemovedElementReturnsToItOnUndo)
{
    // A FONT leaves its line and its bold text is taken back into the line (as collapsing a
    // FONT into the one it replaces does): undo gives the FONT back with its content in order.
    HtmlDocumentPtr document = Load(u"<div id=d><font id=f>a<b>b</b></font></div>");
    ASSERT_TRUE(document->Watch().UndoLog().Enable(true));
    HtmlElementPtr div = First(document, u"DIV");
    HtmlElementPtr font = First(document, u"FONT");
    HtmlElementPtr bold = First(document, u"B");
    HtmlMarkupServices::BeginUndoUnit(document, u"Collapse");
    ASSERT_TRUE(div->RemoveChild(font));
    ASSERT_TRUE(div->InsertChild(0, bold));
    EXPECT_TRUE(HtmlMarkupServices::EndUndoUnit(document));
    EXPECT_EQ(Body(document), u"<DIV id=d><B>b</B></DIV>");

    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(Body(document), u"<DIV id=d><FONT id=f>a<B>b</B></FONT></DIV>");
    EXPECT_EQ(First(document, u"B"), bold);
    ASSERT_TRUE(document->Watch().UndoLog().RedoTo());
    EXPECT_EQ(Body(document), u"<DIV id=d><B>b</B></DIV>");
}

TEST(HtmlUndoLog, AUnitOfThousandsOfChangesOfEveryKindIsUndoneAndRedoneInOrder)
{
    // Each line's text is cut (before or after its middle), its first part changed, its end
    // changed (and on some lines cut again) and moved to the next line, and the line marked:
    // undo and redo walk the changes back and forth across the unit's blocks, and a cut is
    // undone with its end's text as it was when cut.
    constexpr int kLines = 700;
    std::u16string markup;
    for (int i = 0; i < kLines; ++i)
        markup += u"<div>line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" end</div>";
    HtmlDocumentPtr document = Load(markup);
    const std::u16string loaded = Body(document);
    ASSERT_TRUE(document->Watch().UndoLog().Enable(true));
    HtmlElementCollection lines = document->GetElementsByTagName(u"DIV");
    ASSERT_EQ(lines.Length(), static_cast<size_t>(kLines));
    HtmlMarkupServices::BeginUndoUnit(document, u"Everything");
    for (size_t i = 0; i < lines.Length(); ++i) {
        const HtmlNodePtr text = TextOf(lines.Item(i));
        const HtmlNodePtr rest = HtmlMutation::SplitText(text, i % 2 == 0 ? 5 : 2);
        ASSERT_TRUE(rest);
        text->SetData(u"LINE ");
        HtmlMutation::SpliceData(text, 0, 1, u"l");
        HtmlMutation::SpliceData(rest, 0, 1, u"#");
        if (i % 3 == 0) {
            ASSERT_TRUE(HtmlMutation::SplitText(rest, 1));
        }
        if (i + 1 < lines.Length()) {
            ASSERT_TRUE(lines.Item(i + 1)->InsertChild(0, rest));
        }
        lines.Item(i)->SetAttribute(u"class", u"k");
    }
    EXPECT_TRUE(HtmlMarkupServices::EndUndoUnit(document));
    const std::u16string changed = Body(document);
    ASSERT_NE(changed, loaded);
    ASSERT_EQ(document->Watch().UndoLog().Undoable().size(), 1u);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
        EXPECT_EQ(Body(document), loaded);
        EXPECT_EQ(First(document, u"DIV", 3), lines.Item(3));
        ASSERT_TRUE(document->Watch().UndoLog().RedoTo());
        EXPECT_EQ(Body(document), changed);
    }
}
