// The pseudo-layout: boxes of blocks, inline elements, line breaks, indents and hidden elements,
// asked one element at a time or for a whole document at once.
#include "platform/mshtml/html_layout.h"
#include "platform/mshtml/html_markup.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using html_test::ById;

} // namespace

TEST(HtmlLayout, BoxesTable)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(
        u"<head><style>.gone{display:none}</style></head><body>"
        u"<div id=d1>ab<b id=b>cd</b><br id=br>e</div>"
        u"<div id=empty></div>"
        u"<blockquote id=q><div id=inq>x</div></blockquote>"
        u"<p id=p>one <span id=s style=\"display:block\">two</span> three</p>"
        u"<div id=hidden class=gone>h<b id=inhidden>i</b></div><img id=img width=40><span id=after>z</span>"
        u"<script id=sc>s()</script></body>"));
    struct Row {
        const char16_t* id;
        bool laidOut;
        HtmlLayoutBox box;
    };
    const Row rows[] = {
        {u"d1", true, {0, 0, 800, 32}},       // two lines: "abcd" and "e"
        {u"b", true, {16, 0, 32, 16}},
        {u"br", true, {32, 0, 32, 16}},
        {u"empty", true, {0, 32, 800, 48}},   // an empty block still takes a line
        {u"q", true, {0, 48, 800, 64}},
        {u"inq", true, {40, 48, 800, 64}},
        {u"p", true, {0, 64, 800, 112}},      // "one", the block "two", "three"
        {u"s", true, {0, 80, 800, 96}},
        {u"hidden", false, {}},
        {u"inhidden", false, {}},
        {u"img", true, {0, 112, 40, 128}},
        {u"after", true, {40, 112, 48, 128}},
        {u"sc", false, {}},
    };
    // The boxes of the whole document, from one layout, answer as each element's own layout.
    const HtmlLayoutBoxes boxes(document);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.id)));
        HtmlLayoutBox box{1, 1, 1, 1};
        EXPECT_EQ(LayoutBoxOf(ById(document, row.id), box), row.laidOut);
        EXPECT_EQ(box, row.box);
        HtmlLayoutBox fromAll{1, 1, 1, 1};
        EXPECT_EQ(boxes.BoxOf(ById(document, row.id), fromAll), row.laidOut);
        EXPECT_EQ(fromAll, row.box);
    }
    for (const HtmlLayoutBoxes* layout : {static_cast<const HtmlLayoutBoxes*>(nullptr), &boxes}) {
        const auto boxOf = [layout](const HtmlElementPtr& element, HtmlLayoutBox& box) {
            return layout ? layout->BoxOf(element, box) : LayoutBoxOf(element, box);
        };
        HtmlLayoutBox box;
        EXPECT_TRUE(boxOf(document->Body(), box));
        EXPECT_EQ(box, (HtmlLayoutBox{0, 0, 800, 128}));
        EXPECT_FALSE(boxOf(nullptr, box));
        EXPECT_FALSE(boxOf(HtmlElement::Create(u"div"), box));
        EXPECT_FALSE(boxOf(document->Head(), box));
    }
    // An element of another document has no box among these.
    HtmlDocumentPtr other = HtmlDocument::Create();
    ASSERT_TRUE(other->Write(u"<body><div id=d1>ab</div></body>"));
    HtmlLayoutBox box;
    EXPECT_FALSE(boxes.BoxOf(ById(other, u"d1"), box));
    EXPECT_FALSE(HtmlLayoutBoxes(nullptr).BoxOf(document->Body(), box));
}

namespace {

// Each element of the body (and the body) has the box a fresh layout of the whole document
// gives it, or none when that has none.
void ExpectBoxesOfAFreshLayout(const HtmlDocumentPtr& document, const std::string& where)
{
    const HtmlLayoutBoxes fresh(document);
    std::vector<HtmlElementPtr> elements = document->Body()->All().Items();
    elements.push_back(document->Body());
    for (const HtmlElementPtr& element : elements) {
        HtmlLayoutBox kept, expected;
        const bool laidOut = fresh.BoxOf(element, expected);
        EXPECT_EQ(LayoutBoxOf(element, kept), laidOut) << where << " " << ::testing::PrintToString(element->OuterHtml());
        EXPECT_EQ(kept, expected) << where << " " << ::testing::PrintToString(element->OuterHtml());
    }
}

} // namespace

TEST(HtmlLayout, BoxesFollowEveryKindOfChangeAsAFreshLayoutGivesThem)
{
    // A body of lines (as the editor keeps) changed at random: lines put in, taken out, moved,
    // changed while out of the document and put back, their text typed into and cut, breaks and
    // hidden or inline styles set, blanks and text at the body's level, run-time styles, undo and
    // redo. After each change (or a few) every box is what a whole new layout gives.
    std::mt19937 random(20261214);
    const auto pick = [&random](size_t count) {
        return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, count - 1)(random));
    };
    const std::vector<std::u16string> lines = {
        u"<div>plain</div>", u"<div><blockquote>quoted <b>bold</b></blockquote></div>",
        u"<div>a<br>b<br></div>", u"<div></div>", u"<div>outer<div>inner</div>rest</div>",
        u"<div style='display:none'>hidden</div>", u"<!-- note -->", u"<div><blockquote><blockquote>x</blockquote></blockquote></div>",
        u"<div>one <span>two<br>three</span> four</div>", u"<ul><li>item</li></ul>", u"<div class=gone>ruled</div>",
    };
    // Style rules that hide a line, that set what does not move lines, or none.
    const std::u16string heads[] = {u"<style>.gone{display:none}</style>", u"<style>div{color:red}</style>", u""};
    for (int round = 0; round < 12; ++round) {
        HtmlDocumentPtr document = HtmlDocument::Create();
        std::u16string body = u"<div class=gone>ruled</div>";
        for (int i = 0; i < 12; ++i)
            body += lines[pick(lines.size())] + u"\r\n";
        ASSERT_TRUE(document->Write(u"<head>" + heads[round % 3] + u"</head><body>" + body + u"</body>"));
        document->Watch().UndoLog().Enable(true);
        ExpectBoxesOfAFreshLayout(document, "loaded");
        for (int step = 0; step < 60; ++step) {
            const HtmlElementPtr root = document->Body();
            const std::vector<HtmlElementPtr> all = root->All().Items();
            const auto& children = root->ChildNodes();
            const HtmlElementPtr element = all.empty() ? root : all[pick(all.size())];
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
            switch (pick(12)) {
            case 0: {   // a new line
                const HtmlElementPtr scratch = HtmlElement::Create(u"div");
                scratch->PutInnerHtml(lines[pick(lines.size())]);
                if (!scratch->ChildNodes().empty())
                    root->InsertChild(pick(children.size() + 1), scratch->ChildNodes().front());
                break;
            }
            case 1:   // a line (or what stands between lines) goes
                if (!children.empty())
                    root->RemoveChild(children[pick(children.size())]);
                break;
            case 2:   // an element moves elsewhere
                if (element != root && !IsInclusiveAncestor(element.get(), all[pick(all.size())].get()))
                    root->InsertChild(pick(children.size() + 1), element);
                break;
            case 3: {   // changed while out of the document, then put back where it was
                if (children.empty())
                    break;
                const size_t at = pick(children.size());
                const HtmlNodePtr line = children[at];
                root->RemoveChild(line);
                line->AppendChild(HtmlElement::Create(u"br"));
                line->AppendChild(HtmlNode::CreateText(u"more"));
                root->InsertChild(at, line);
                break;
            }
            case 4:   // typing and cutting
                for (const HtmlNodePtr& node : element->ChildNodes()) {
                    if (node->Kind() == HtmlNodeKind::Text) {
                        node->SetData(pick(2) == 0 ? node->Data() + u"x" : std::u16string(u" "));
                        break;
                    }
                }
                break;
            case 5:
                if (!element->ChildNodes().empty() && element->ChildNodes().front()->Kind() == HtmlNodeKind::Text)
                    HtmlMutation::SplitText(element->ChildNodes().front(), 1);
                break;
            case 6:
                element->AppendChild(HtmlElement::Create(pick(2) == 0 ? u"br" : u"div"));
                break;
            case 7: {
                const char16_t* styles[] = {u"display:none", u"display:inline", u"display:block", u""};
                element->SetAttribute(u"style", styles[pick(4)]);
                break;
            }
            case 8:   // text or blanks at the body's level
                root->InsertChild(pick(children.size() + 1), HtmlNode::CreateText(pick(2) == 0 ? u" \r\n" : u"loose"));
                break;
            case 9:
                element->SetRuntimeCssText(pick(2) == 0 ? u"display: none" : u"");
                break;
            case 10: {   // style rules that come, change and go with the lines
                const HtmlElementPtr style = HtmlElement::Create(u"style");
                style->AppendChild(HtmlNode::CreateText(pick(2) == 0 ? u".gone{color:red}" : u".gone{display:none}"));
                const std::vector<HtmlElementPtr> styles = document->GetElementsByTagName(u"STYLE").Items();
                if (styles.empty() || pick(3) == 0)
                    root->InsertChild(pick(children.size() + 1), style);
                else if (!styles.front()->ChildNodes().empty() && pick(2) == 0)
                    styles.front()->ChildNodes().front()->SetData(pick(2) == 0 ? u".gone{color:red}" : u".gone{display:none}");
                else
                    styles.front()->Detach();
                break;
            }
            default: {
                HtmlUndoLog& log = document->Watch().UndoLog();
                if (pick(2) == 0)
                    log.UndoTo();
                else
                    log.RedoTo();
                break;
            }
            }
            if (pick(3) != 0)
                ExpectBoxesOfAFreshLayout(document, where);
        }
        ExpectBoxesOfAFreshLayout(document, "round end");
    }
}

TEST(HtmlLayout, KeptBoxesFollowTheStyleRules)
{
    // Rules that hide a line come and go with a STYLE element in the body and in the head, and
    // with the text of one: the line's box follows each time.
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(u"<head></head><body><div>one</div><div class=gone id=g>two</div><div>three</div></body>"));
    const HtmlElementPtr gone = ById(document, u"g");
    const auto expectShown = [&](bool shown, const char* where) {
        ExpectBoxesOfAFreshLayout(document, where);
        HtmlLayoutBox box;
        EXPECT_EQ(LayoutBoxOf(gone, box), shown) << where;
    };
    expectShown(true, "no rules");
    const HtmlElementPtr style = HtmlElement::Create(u"style");
    style->AppendChild(HtmlNode::CreateText(u".gone{color:red}"));
    ASSERT_TRUE(document->Body()->InsertChild(0, style));
    expectShown(true, "a rule of colour");
    style->ChildNodes().front()->SetData(u".gone{display:none}");
    expectShown(false, "the rule hides");
    style->ChildNodes().front()->SetData(u".gone{color:blue}");
    expectShown(true, "the rule shows again");
    style->ChildNodes().front()->SetData(u".gone{display:none}");
    expectShown(false, "hidden again");
    style->Detach();
    expectShown(true, "the rule gone");
    ASSERT_TRUE(document->Head()->AppendChild(style));
    expectShown(false, "the rule in the head");
    style->ChildNodes().front()->SetData(u"");
    expectShown(true, "the head's rule emptied");
}
