// Element access of the document layer: tree, attributes, collections, markup and text put
// and get, element lifetime, and the bounds that keep untrusted markup cheap.
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_text.h"
#include "support/repeat_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

HtmlDocumentPtr Load(const std::u16string& body)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + body + u"</body>"));
    return document;
}

size_t MaxDepth(const HtmlNode& root)
{
    size_t deepest = 0;
    std::vector<std::pair<const HtmlNode*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : node->ChildNodes())
            stack.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

} // namespace

TEST(HtmlNode, ElementAccessTagNamesAttributesAndRelatives)
{
    HtmlDocumentPtr document = Load(u"<div id=' a1 ' class='c  d' Title=T><p>x<span>y</span></p><p>z</p></div>");
    HtmlElementPtr div = document->GetElementsByTagName(u"div").Item(0);
    ASSERT_TRUE(div);
    EXPECT_EQ(div->TagName(), u"DIV");
    EXPECT_EQ(div->Id(), u" a1 ");
    EXPECT_EQ(div->ClassName(), u"c  d");
    std::u16string value;
    EXPECT_TRUE(div->GetAttribute(u"TITLE", value));
    EXPECT_EQ(value, u"T");
    EXPECT_FALSE(div->GetAttribute(u"missing", value));

    EXPECT_EQ(div->Children().Length(), 2u);
    EXPECT_EQ(div->All().Length(), 3u);
    EXPECT_EQ(div->All().Item(1)->TagName(), u"SPAN");   // document order
    EXPECT_FALSE(div->All().Item(3));
    EXPECT_EQ(div->ParentElement(), document->Body());
    EXPECT_EQ(document->Body()->ParentElement(), document->DocumentElement());
    EXPECT_FALSE(document->DocumentElement()->ParentElement());
    EXPECT_EQ(document->GetElementsByTagName(u"P").Length(), 2u);
    EXPECT_EQ(document->GetElementsByTagName(u"*").Length(), document->All().Length());
    EXPECT_EQ(div->All().Item(1)->Closest(u"div"), div);

    div->SetAttribute(u"title", u"new");
    div->SetId(u"b2");
    EXPECT_TRUE(div->RemoveAttribute(u"CLASS"));
    EXPECT_FALSE(div->RemoveAttribute(u"class"));
    EXPECT_EQ(div->OuterHtml(), u"<DIV id=b2 title=new>\r\n<P>x<SPAN>y</SPAN></P>\r\n<P>z</P></DIV>");
}

TEST(HtmlNode, CollectionsAreSnapshots)
{
    HtmlDocumentPtr document = Load(u"<b>1</b><b>2</b>");
    HtmlElementCollection bolds = document->GetElementsByTagName(u"B");
    document->Body()->PutInnerHtml(u"<i>gone</i>");
    ASSERT_EQ(bolds.Length(), 2u);
    EXPECT_EQ(bolds.Item(0)->InnerText(), u"1");
    EXPECT_FALSE(bolds.Item(0)->Parent());
}

TEST(HtmlNode, ElementOutlivesItsDocument)
{
    HtmlElementPtr kept;
    {
        HtmlDocumentPtr document = Load(u"<div><img src=a.png></div>");
        kept = document->GetElementsByTagName(u"IMG").Item(0);
    }
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->ParentElement());
    EXPECT_EQ(kept->ParentNode(), nullptr);
    EXPECT_FALSE(kept->OwnerDocument());
    EXPECT_EQ(kept->OuterHtml(), u"<IMG src=a.png>");

    // A text whose line left the document and went: it is in no tree, and changing it tells
    // the document nothing.
    HtmlDocumentPtr document = Load(u"<div>one</div><div>two</div>");
    ASSERT_TRUE(document->Watch().UndoLog().Enable(true));
    HtmlNodePtr text = document->GetElementsByTagName(u"DIV").Item(0)->ChildNodes().at(0);
    EXPECT_EQ(text->OwnerDocument(), document);
    document->GetElementsByTagName(u"DIV").Item(0)->Detach();
    document->Watch().UndoLog().Clear();   // the log held the line
    EXPECT_EQ(text->ParentNode(), nullptr);
    EXPECT_FALSE(text->Parent());
    EXPECT_FALSE(text->OwnerDocument());
    const unsigned long changes = document->Watch().ChangeCount();
    text->SetData(u"gone");
    EXPECT_EQ(document->Watch().ChangeCount(), changes);
    EXPECT_TRUE(document->Watch().UndoLog().Undoable().empty());
    EXPECT_EQ(document->Body()->InnerHtml(), u"<DIV>two</DIV>");
}

TEST(HtmlNode, MarkupAndTextPut)
{
    HtmlDocumentPtr document = Load(u"<div id=d><b>old</b></div><p id=p>t</p>");
    HtmlElementPtr div = document->All().Item(3);
    ASSERT_EQ(div->Id(), u"d");

    EXPECT_TRUE(div->PutInnerHtml(u"<i>new</i> &amp; <u>more</u>"));
    EXPECT_EQ(div->InnerHtml(), u"<I>new</I> &amp; <U>more</U>");
    EXPECT_EQ(div->InnerText(), u"new & more");

    HtmlElementPtr italic = div->GetElementsByTagName(u"I").Item(0);
    EXPECT_TRUE(italic->PutOuterHtml(u"<s>a</s><s>b</s>"));
    EXPECT_EQ(div->InnerHtml(), u"<S>a</S><S>b</S> &amp; <U>more</U>");
    EXPECT_FALSE(italic->Parent());
    EXPECT_FALSE(italic->PutOuterHtml(u"<b>x</b>"));   // detached: no parent to take it

    EXPECT_TRUE(div->PutInnerText(u"1 < 2\r\nline"));
    EXPECT_EQ(div->InnerHtml(), u"1 &lt; 2<BR>line");
    HtmlElementPtr p = document->GetElementsByTagName(u"P").Item(0);
    EXPECT_TRUE(p->PutOuterText(u"plain"));
    EXPECT_EQ(document->Body()->InnerHtml(), u"<DIV id=d>1 &lt; 2<BR>line</DIV>plain");

    HtmlElementPtr br = div->GetElementsByTagName(u"BR").Item(0);
    EXPECT_FALSE(br->PutInnerHtml(u"x"));   // void elements hold nothing
    EXPECT_FALSE(br->PutInnerText(u"x"));

    HtmlElementPtr table = HtmlElement::Create(u"table");
    ASSERT_TRUE(document->Body()->AppendChild(table));
    EXPECT_TRUE(table->PutInnerHtml(u"<tr><td>c</td></tr>"));
    EXPECT_EQ(table->InnerHtml(), u"<TBODY>\r\n<TR>\r\n<TD>c</TD></TR></TBODY>");
}

TEST(HtmlNode, TreeChangesRefuseCycles)
{
    HtmlElementPtr outer = HtmlElement::Create(u"DIV");
    HtmlElementPtr inner = HtmlElement::Create(u"SPAN");
    ASSERT_TRUE(outer->AppendChild(inner));
    EXPECT_FALSE(inner->AppendChild(outer));
    EXPECT_FALSE(outer->AppendChild(outer));
    EXPECT_FALSE(outer->AppendChild(nullptr));
    HtmlNodePtr text = HtmlNode::CreateText(u"t");
    EXPECT_FALSE(text->AppendChild(HtmlElement::Create(u"B")));
    EXPECT_FALSE(HtmlElement::Create(u""));
    EXPECT_FALSE(HtmlElement::Create(u"a b"));
    // moving a node takes it out of its old parent
    HtmlElementPtr other = HtmlElement::Create(u"P");
    ASSERT_TRUE(other->AppendChild(inner));
    EXPECT_TRUE(outer->ChildNodes().empty());
    EXPECT_EQ(inner->ParentElement(), other);
}

// A NUL reads as HTML parsing reads it: U+FFFD inside a tag (where an attribute's name begins
// too, so that "\0src" is no source), left out of the text. A ">" in a quoted value ends no tag.
TEST(HtmlNode, NulsReadAsHtmlParsingReadsThem)
{
    using namespace std::string_literals;
    struct Case {
        std::u16string body;
        const char16_t* source; // the image's src, null when it has none
        const char16_t* title;  // the paragraph's title
        const char16_t* text;   // the paragraph's text
    };
    const Case cases[] = {
        {u"<img \0src='x'><p title=t>a</p>"s, nullptr, u"t", u"a"},
        {u"<img src='a\0b'><p title=t>a\0b</p>"s, u"a\uFFFDb", u"t", u"ab"},
        {u"<img alt=y \0 src=x><p title=\"x>\0\">t\0u</p>"s, u"x", u"x>\uFFFD", u"tu"},
        {u"<img src=x/\0><p title='\0'\0>\0</p>"s, u"x/\uFFFD", u"\uFFFD", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        HtmlDocumentPtr document = Load(c.body);
        HtmlElementPtr image = document->GetElementsByTagName(u"img").Item(0);
        HtmlElementPtr paragraph = document->GetElementsByTagName(u"p").Item(0);
        ASSERT_TRUE(image && paragraph);
        std::u16string value;
        EXPECT_EQ(image->GetAttribute(u"src", value), c.source != nullptr);
        if (c.source != nullptr) {
            EXPECT_EQ(value, c.source);
        }
        ASSERT_TRUE(paragraph->GetAttribute(u"title", value));
        EXPECT_EQ(value, c.title);
        EXPECT_EQ(paragraph->InnerText(), c.text);
    }
}

TEST(HtmlNode, InnerTextCollapsesBlanksAndBreaksLines)
{
    struct Case {
        const char16_t* body;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"  a \r\n b\t\tc  ", u"a b c"},
        {u"<div>one</div><div>two</div>", u"one\r\ntwo"},
        {u"a<br>b<br><br>c", u"a\r\nb\r\n\r\nc"},
        {u"x<p>para</p>y", u"x\r\npara\r\ny"},
        {u"<pre>  keep\n  this</pre>", u"  keep\r\n  this"},
        {u"a<script>var s;</script><style>p{}</style>b", u"ab"},
        {u"a&nbsp;&nbsp;b", u"a\u00A0\u00A0b"},
        {u"<b>bo</b>ld <i> it </i> end", u"bold it end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.body)->Body()->InnerText(), c.text) << ::testing::PrintToString(std::u16string(c.body));
}

// Whether an element renders text is told without writing it out, and always as writing it out
// tells: for the element, every descendant and every text node.
TEST(HtmlNode, RendersTextAnswersAsTheWrittenText)
{
    const char16_t* const bodies[] = {
        u"",
        u"  \r\n\t ",
        u"<div> </div><span>\t</span>",
        u"<div><b> </b><i>x</i></div>",
        u"<br>",
        u"<script>var s;</script><style>p{}</style>",
        u"<script><br></script> <noscript>shown?</noscript>",
        u"<pre> </pre>",
        u"<pre><b>\n</b></pre>",
        u"<div><pre></pre></div>&nbsp;",
        u"<textarea> </textarea>",
        u"<table><tr><td> </td><td><font>\u200E</font></td></tr></table>",
        u"<img src=a.png><hr>",
        u"<!-- note --> <p> </p>",
    };
    for (const char16_t* body : bodies) {
        const auto document = Load(body);
        std::vector<HtmlNodePtr> nodes{document->Body()};
        for (size_t i = 0; i < nodes.size(); ++i) {
            const HtmlNodePtr node = nodes[i];
            EXPECT_EQ(RendersText(*node), !RenderText(*node).empty())
                << ::testing::PrintToString(std::u16string(body)) << " node " << i;
            for (const HtmlNodePtr& child : node->ChildNodes())
                nodes.push_back(child);
        }
    }
}

TEST(HtmlNode, DeepNestingIsBoundedAndFast)
{
    const auto started = std::chrono::steady_clock::now();
    for (const char16_t* tag : {u"<div>", u"<span>", u"<b>", u"<svg>", u"<table><tr><td>"}) {
        HtmlDocumentPtr document = HtmlDocument::Create();
        ASSERT_TRUE(document->Write(Repeat(tag, 30000) + u"deep"));
        EXPECT_LE(MaxDepth(*document), HtmlParseLimits::kMaxDepth + HtmlParseLimits::kMaxOpenFormatting + 8) << ::testing::PrintToString(std::u16string(tag));
        EXPECT_NE(document->Body()->InnerText().find(u"deep"), std::u16string::npos);
        // serialising and text rendering walk the tree without recursion
        EXPECT_FALSE(document->Body()->OuterHtml().empty());
    }
    // Formatting elements that the parser would re-open in every block.
    HtmlDocumentPtr document = HtmlDocument::Create();
    std::u16string reopen;
    for (int i = 0; i < 5000; ++i)
        reopen += u"<p><b id=" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"x" +
                  std::u16string(1, static_cast<char16_t>(u'a' + (i / 26) % 26)) + u">t</p>";
    ASSERT_TRUE(document->Write(reopen));
    EXPECT_LT(document->All().Length(), 5000u * (HtmlParseLimits::kMaxOpenFormatting + 4));
    // Generous: the unbounded parser needs minutes for these inputs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// Shapes that gumbo builds deeper than a plain scan of the tags suggests, or that cost it
// seconds and gigabytes, each well past the limits (the tools replay them at the sizes that
// overflowed the stack). The guard must bound them by itself: the first tree gumbo builds is
// within the depth limit, and gumbo's memory within its cap.
TEST(HtmlNode, HostileShapesStayWithinTheBounds)
{
    struct Case {
        const char* name;
        std::u16string markup;
    };
    std::u16string attributes = u"<img src=cid:a";
    for (int i = 0; i < 5000; ++i)
        attributes += u" a" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                      std::u16string(1, static_cast<char16_t>(u'a' + i / 26 % 26)) + u"=1";
    attributes += u">";
    std::u16string reopened = u"<div>";
    for (int i = 0; i < 24; ++i)
        reopened += u"<b id=b" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u">";
    reopened += u"</div>";
    const Case cases[] = {
        {"end tags ignored in table cells", Repeat(u"<div><table><tr><td></div>", 3000)},
        {"NOSCRIPT content", u"<body><noscript>" + Repeat(u"<div>", 3000)},
        {"STYLE under SVG", u"<body><svg><style>" + Repeat(u"<g>", 3000)},
        {"SCRIPT under MathML", u"<body><math><script>" + Repeat(u"<mrow>", 3000)},
        {"TEXTAREA under SVG", u"<svg><textarea>" + Repeat(u"<i><p>", 3000)},
        {"attributes of one tag", attributes},
        {"void elements", Repeat(u"<br>", HtmlParseLimits::kMaxTags + 1000)},
        {"comments", Repeat(u"<!---->", HtmlParseLimits::kMaxTags + 1000)},
        {"blocks in misnested formatting", Repeat(u"<b><div></b>", 3000)},
        {"blocks in a repeated link", Repeat(u"<a href=x><div>", 3000)},
        {"sections in list items", Repeat(u"<li><section>", 3000)},
        {"blocks after a form's end", Repeat(u"<form><div></form>", 3000)},
        {"rows outside a table", Repeat(u"<tr><div><td><div>", 3000)},
        {"options around blocks", Repeat(u"<option><div>", 3000)},
        {"void names under SVG", u"<svg>" + Repeat(u"<input>", 3000)},
        {"rows under SVG in a cell", Repeat(u"<table><tr><td><svg><tr>", 3000)},
        {"cells under a template", Repeat(u"<table><tr><td><template><tr><td>", 3000)},
        // The parser opens the 24 formatting elements again in every paragraph.
        {"formatting opened again", reopened + Repeat(u"<p>x", 30000)},
        // The second link is over the formatting limit and left out, so the parser never
        // closes the first one and the 23 elements inside it for it.
        {"closes of a left-out link", Repeat(u"<table><tr><td><a>" + Repeat(u"<b>", 23) + u"<a>", 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HtmlDocumentPtr document = HtmlDocument::Create();
        ASSERT_TRUE(document->Write(c.markup + u"end"));
        const HtmlParseStats stats = LastHtmlParseStats();
        EXPECT_LE(stats.builtDepth, HtmlParseLimits::kMaxBuiltDepth);
        EXPECT_FALSE(stats.strictRetry);
        EXPECT_FALSE(stats.overCap);
        EXPECT_LE(MaxDepth(*document), HtmlParseLimits::kMaxBuiltDepth + 1);
        // Text after the markup is kept (inside NOSCRIPT or STYLE it is no rendered text).
        EXPECT_NE(document->Body()->OuterHtml().find(u"end"), std::u16string::npos);
    }
}

TEST(HtmlNode, AttributesAndTagsBeyondTheLimitsAreLeftOut)
{
    std::string markup = "<img src=cid:a";
    for (size_t i = 0; i < HtmlParseLimits::kMaxAttributesPerTag + 10; ++i)
        markup += " a" + std::to_string(i) + "='>'";
    markup += " last><p>after</p>";
    EXPECT_TRUE(BoundHtmlNesting(markup));
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(std::u16string(markup.begin(), markup.end())));
    const HtmlElementPtr image = document->GetElementsByTagName(u"IMG").Item(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Attributes().size(), HtmlParseLimits::kMaxAttributesPerTag);
    EXPECT_FALSE(image->HasAttribute(u"last"));
    EXPECT_EQ(document->Body()->InnerText(), u"after");

    // Void elements count as tags.
    std::string breaks;
    for (size_t i = 0; i < HtmlParseLimits::kMaxTags + 5; ++i)
        breaks += "<br>";
    EXPECT_TRUE(BoundHtmlNesting(breaks));
    EXPECT_EQ(breaks.size(), HtmlParseLimits::kMaxTags * 4);
}

TEST(HtmlNode, StrictModeBoundsTheDepthWithoutClosingAnything)
{
    // Closed elements count as open in strict mode: a tree too deep for the ordinary guard
    // is parsed again with this one.
    std::string closed;
    for (int i = 0; i < 600; ++i)
        closed += "<span></span>";
    std::string ordinary = closed;
    EXPECT_FALSE(BoundHtmlNesting(ordinary));
    EXPECT_TRUE(BoundHtmlNesting(closed, true));
    EXPECT_EQ(closed.size(), 600 * 13 - (600 - HtmlParseLimits::kMaxDepth / 2) * 6);
}

TEST(HtmlNode, DeepTreesBuiltInCodeAreReleasedWithoutRecursion)
{
    HtmlElementPtr root = HtmlElement::Create(u"DIV");
    HtmlElementPtr current = root;
    for (int i = 0; i < 1000000; ++i) {
        HtmlElementPtr child = HtmlElement::Create(u"DIV");
        current->AppendChild(child);
        current = child;
    }
    current.reset();
    root.reset();   // a recursive release would overflow the stack here
    SUCCEED();
}

// Child lists are changed at the place of the last change and far from it, by the same node
// moving within its list, and by nodes coming from another parent; a list read any way gives
// the order a plain vector gives, and holds its children for exactly as long as they are in it.
TEST(HtmlNode, ChildListsFollowChangesAtAnyPlaceAndReleaseWhatTheyHeld)
{
    std::mt19937 random(7);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    HtmlElementPtr parent = HtmlElement::Create(u"BODY");
    HtmlElementPtr other = HtmlElement::Create(u"DIV");
    std::vector<HtmlNodePtr> model;
    std::vector<std::weak_ptr<HtmlNode>> gone;   // nodes that left and that nothing else holds
    for (int step = 0; step < 3000; ++step) {
        const size_t kind = pick(6);
        if (kind <= 1 || model.empty()) {
            // Near the last change or anywhere: a new node, or one from the other parent.
            HtmlNodePtr node = HtmlElement::Create(u"DIV");
            if (kind == 1) {
                other->AppendChild(node);
                ASSERT_EQ(node->ParentNode(), other.get());
            }
            const size_t at = pick(model.size() + 1);
            ASSERT_TRUE(parent->InsertChild(at, node));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), node);
            EXPECT_TRUE(other->ChildNodes().empty());
        } else if (kind == 2) {
            // A child moved within the list, named by its own entry in the list: the tree
            // change takes the final index, the node's call the index before the move.
            const size_t from = pick(model.size());
            HtmlNodePtr node = model[from];
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
            const size_t to = pick(model.size() + 1);
            if (pick(2) == 0)
                ASSERT_TRUE(HtmlMutation::Insert(parent, to, parent->ChildNodes()[from]));
            else
                ASSERT_TRUE(parent->InsertChild(to + (to > from ? 1 : 0), node));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), node);
        } else if (kind == 3) {
            const size_t at = pick(model.size());
            gone.push_back(model[at]);
            ASSERT_TRUE(parent->RemoveChild(model[at]));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (kind == 4) {
            // Taken out through the list's own entry, which goes with it, or by the node.
            const size_t at = pick(model.size());
            gone.push_back(model[at]);
            if (pick(2) == 0)
                ASSERT_TRUE(parent->RemoveChild(parent->ChildNodes()[at]));
            else
                model[at]->Detach();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            EXPECT_FALSE(parent->RemoveChild(HtmlElement::Create(u"DIV")));   // not a child
        }
        const HtmlChildList& children = parent->ChildNodes();
        ASSERT_EQ(children.size(), model.size()) << "step " << step;
        ASSERT_TRUE(std::equal(children.begin(), children.end(), model.begin(), model.end())) << "step " << step;
        ASSERT_TRUE(std::equal(children.rbegin(), children.rend(), model.rbegin(), model.rend())) << "step " << step;
        const std::vector<HtmlNodePtr> copy = children;
        ASSERT_EQ(copy, model);
        for (size_t i = 0; i < model.size(); i += 1 + pick(50)) {
            ASSERT_EQ(children[i], model[i]);
            ASSERT_EQ(model[i]->IndexInParent(), i) << "step " << step;
            ASSERT_EQ(model[i]->ParentNode(), parent.get());
        }
    }
    for (const auto& node : gone)
        EXPECT_TRUE(node.expired());
    EXPECT_THROW((void)parent->ChildNodes().at(model.size()), std::out_of_range);

    // A child someone else holds outlives its parent, with no parent; the rest go with it.
    ASSERT_GE(model.size(), 2u);
    const HtmlNodePtr kept = model[model.size() / 2];
    const std::weak_ptr<HtmlNode> first = model.front();
    const HtmlNode* parentSeen = parent.get();
    model.clear();
    EXPECT_EQ(kept->ParentNode(), parentSeen);
    parent.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(kept->ParentNode(), nullptr);
    EXPECT_FALSE(kept->Parent());
    EXPECT_EQ(kept->IndexInParent(), 0u);

    // Emptied outside any document: the children are released and no longer know the node.
    HtmlElementPtr list = HtmlElement::Create(u"UL");
    std::vector<std::weak_ptr<HtmlNode>> items;
    for (int i = 0; i < 100; ++i) {
        HtmlNodePtr item = HtmlElement::Create(u"LI");
        list->InsertChild(pick(list->ChildNodes().size() + 1), item);
        items.push_back(item);
    }
    const HtmlNodePtr held = items[40].lock();
    list->RemoveAllChildren();
    EXPECT_TRUE(list->ChildNodes().empty());
    EXPECT_EQ(held->ParentNode(), nullptr);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].expired(), i != 40) << i;
    ASSERT_TRUE(list->AppendChild(held));
    EXPECT_EQ(list->ChildNodes().front(), held);
}

TEST(HtmlNode, NestingGuardLeavesOrdinaryMarkupAlone)
{
    std::string markup =
        "<html><body><table><tr><td><p>a<p>b<ul><li>1<li>2</ul><font><b>x</b></font>"
        "<script>if (a<b) document.write('<div><div>')</script><!-- <div> -->"
        "<td>c</td></tr><tr><td>d</table><div title='>'>e</div></body></html>";
    const std::string before = markup;
    EXPECT_FALSE(BoundHtmlNesting(markup));
    EXPECT_EQ(markup, before);
    // SVG drawings, closed lists and links around inline text keep all their tags.
    std::string drawing = "<svg viewBox='0 0 10 10'>";
    for (int i = 0; i < 2000; ++i)
        drawing += "<g><path d='M0 0'/><rect/></g><text x=1>t</text>";
    drawing += "</svg>";
    for (int i = 0; i < 2000; ++i)
        drawing += "<a href=x><span>t</span></a><ul><li>x</li></ul><p>a<b>b</b>";
    EXPECT_FALSE(BoundHtmlNesting(drawing));

    std::string deep;
    for (int i = 0; i < 600; ++i)
        deep += "<div>";
    EXPECT_TRUE(BoundHtmlNesting(deep));
    EXPECT_EQ(deep.size(), HtmlParseLimits::kMaxDepth * 5);
}

TEST(HtmlNode, MarkupOverTheSizeLimitLeavesAnEmptyDocument)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    std::u16string huge(HtmlParseLimits::kMaxInputBytes + 1, u'a');
    EXPECT_FALSE(document->Write(huge));
    ASSERT_TRUE(document->Body());
    EXPECT_TRUE(document->Body()->ChildNodes().empty());
    std::vector<HtmlNodePtr> nodes;
    EXPECT_FALSE(ParseHtmlFragment(huge, u"DIV", nodes));
    EXPECT_TRUE(nodes.empty());
}

// Markup with more tags than the parser would ever keep a quarter of is refused before it is
// converted: counted are "<" before a letter, "/", "!" or "?", not a "<" in text.
TEST(HtmlNode, MarkupFarOverTheTagLimitIsRefusedBeforeParsing)
{
    std::string breaks;
    for (size_t i = 0; i < HtmlParseLimits::kMaxMarkupTags; ++i)
        breaks += i % 4 == 0 ? "<br>" : i % 4 == 1 ? "</p>" : i % 4 == 2 ? "<!---->" : "<?x>";
    EXPECT_FALSE(IsHtmlMarkupOverLimits(breaks));
    EXPECT_FALSE(IsHtmlMarkupOverLimits(breaks + "a < b <1 <>"));
    EXPECT_TRUE(IsHtmlMarkupOverLimits(breaks + "<b>"));
    const std::u16string wide = std::u16string(breaks.begin(), breaks.end()) + u"<B>";
    EXPECT_TRUE(IsHtmlMarkupOverLimits(wide));
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_FALSE(document->Write(wide));
    EXPECT_EQ(LastHtmlParseStats().inputBytes, 0u) << "the markup was converted and parsed";

    // Counted in pieces, a "<" at the end of one piece opens a tag in the next.
    for (const std::string& tail : {std::string("a < b <1 <>"), std::string("<b>")}) {
        const std::string markup = breaks + tail;
        const std::u16string wideMarkup(markup.begin(), markup.end());
        for (const size_t piece : {1u, 7u, 4096u}) {
            HtmlMarkupLimitCount count;
            HtmlMarkupLimitCount wideCount;
            for (size_t at = 0; at < markup.size(); at += piece) {
                count.Add(std::string_view(markup).substr(at, piece));
                wideCount.Add(std::u16string_view(wideMarkup).substr(at, piece));
            }
            EXPECT_EQ(count.Over(), IsHtmlMarkupOverLimits(markup)) << piece;
            EXPECT_EQ(wideCount.Over(), IsHtmlMarkupOverLimits(wideMarkup)) << piece;
        }
    }
}

TEST(HtmlNode, TheRootANodeKeepsIsTheOneAWalkUpFinds)
{
    // Nodes move between two documents and free subtrees, leave, split and go; after every step
    // each node's root (and document) is the one a walk over the parents finds.
    std::mt19937 random(75);
    const HtmlDocumentPtr documents[] = {Load(u"<div>a<b>b</b></div><div><i>c</i>d</div>"), Load(u"<p>e</p>")};
    std::vector<std::weak_ptr<HtmlNode>> seen;
    std::vector<HtmlNodePtr> held;
    for (const auto& document : documents) {
        for (const auto& element : document->All())
            seen.push_back(element);
    }
    const auto pick = [&]() -> HtmlNodePtr {
        for (int tries = 0; tries < 8; ++tries) {
            if (HtmlNodePtr node = seen[random() % seen.size()].lock())
                return node;
        }
        return documents[0];
    };
    const auto walkedRoot = [](const HtmlNodePtr& node) {
        HtmlNodePtr root = node;
        for (HtmlNodePtr up = root->Parent(); up; up = root->Parent())
            root = up;
        return root.get();
    };
    for (int step = 0; step < 3000; ++step) {
        const HtmlNodePtr node = pick();
        switch (random() % 6) {
        case 0:   // a new element, maybe with a text, under a node
            if (HtmlElementPtr made = HtmlElement::Create(random() % 2 ? u"SPAN" : u"DIV")) {
                if (random() % 2)
                    made->AppendChild(HtmlNode::CreateText(u"t"));
                seen.push_back(made);
                if (!made->ChildNodes().empty())
                    seen.push_back(made->ChildNodes()[0]);
                if (!node->AppendChild(made))
                    held.push_back(made);
            }
            break;
        case 1:   // moves under another node (refused when it would hold itself)
            pick()->InsertChild(random() % 3, node);
            break;
        case 2:   // leaves, kept or let go
            if (random() % 2)
                held.push_back(node);
            if (node->Kind() != HtmlNodeKind::Document)
                node->Detach();
            break;
        case 3:
            if (node->Kind() == HtmlNodeKind::Text && node->Parent())
                seen.push_back(HtmlMutation::SplitText(node, 0));
            break;
        case 4:   // kept subtrees go
            if (!held.empty())
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(random() % held.size()));
            break;
        case 5:
            if (node->IsElement() && random() % 4 == 0)
                node->RemoveAllChildren();
            break;
        }
        for (const auto& weak : seen) {
            const HtmlNodePtr kept = weak.lock();
            if (!kept)
                continue;
            ASSERT_EQ(kept->TreeRoot(), walkedRoot(kept)) << "step " << step;
            const HtmlNode* root = walkedRoot(kept);
            const bool inDocument = root == documents[0].get() || root == documents[1].get();
            ASSERT_EQ(kept->OwnerDocument().get(), inDocument ? root : nullptr) << "step " << step;
        }
    }
}
