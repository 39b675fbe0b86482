/*
 * Tests the element accessors against markup parsed by HtmlFixture. They cover reading id, class,
 * title, name and other attributes, setting id, class and align, walking up to a tagged ancestor,
 * and reading rectangles of elements and text ranges from the fixture's layout. Each test builds
 * its own fixture, so no state passes between tests. Null elements and ranges are expected to give
 * an empty string, null, an empty HtmlRect or false.
 */
#include "htmledit/element_access.h"
#include "htmledit_fixture.h"

TEST(ElementAccess, IdentityAndAttributes)
{
    // Every attribute value carries surrounding spaces, so the checks below can show which getters
    // trim and which keep the value as written.
    HtmlFixture doc(u"<div id=\"  a1 \" class=\" c \" title=\" t \" name=\" n \">x</div><p id=p>y</p>");
    HtmlElementPtr div = doc.Body()->Children().Item(0);
    // The id " a1 " comes back trimmed, and so does name, while class and title keep their spaces.
    EXPECT_EQ(GetElementId(div), u"a1");
    EXPECT_EQ(GetElementClassName(div), u" c ");
    EXPECT_EQ(GetElementTitle(div), u" t ");
    EXPECT_EQ(GetElementNameAttribute(div), u"n");
    EXPECT_EQ(GetElementAttribute(div, u""), u"");
    // Attribute names are matched without regard to case, so "TITLE" finds the title attribute.
    EXPECT_EQ(GetElementAttribute(div, u"TITLE"), u" t ");
    // doc[...] looks an element up by id, so once its id is set the P is reachable as doc[u"q"] on
    // the next line.
    EXPECT_TRUE(SetElementId(doc[u"p"], u"q"));
    EXPECT_TRUE(SetElementClassName(doc[u"q"], u"k"));
    // Serialization upper-cases the tag, writes unquoted values and keeps id before class.
    EXPECT_EQ(doc.Body()->Children().Item(1)->OuterHtml(), u"<P id=q class=k>y</P>");
}

TEST(ElementAccess, NullElementGivesEmptyResultsAndFailure)
{
    // A default-constructed HtmlElementPtr is null; every getter must return empty and every
    // setter false.
    const HtmlElementPtr none;
    EXPECT_EQ(GetElementId(none), u"");
    EXPECT_EQ(GetElementClassName(none), u"");
    EXPECT_EQ(GetElementTitle(none), u"");
    EXPECT_EQ(GetElementNameAttribute(none), u"");
    EXPECT_FALSE(SetElementId(none, u"x"));
    EXPECT_FALSE(SetElementClassName(none, u"x"));
    EXPECT_FALSE(SetElementAlign(none, 1));
    EXPECT_EQ(FindAncestorElement(none, u"DIV"), nullptr);
    EXPECT_EQ(GetElementBoundingRect(none), HtmlRect());
}

TEST(ElementAccess, AlignCodes)
{
    struct Case {
        int code;
        const char16_t* markup;
    };
    // Code 1 writes left, 2 center, 3 right and 4 justify, code 7 writes an empty value, and code
    // 0 removes the attribute.
    const Case cases[] = {
        {1, u"<P id=p align=left>x</P>"},   {2, u"<P id=p align=center>x</P>"},
        {3, u"<P id=p align=right>x</P>"},  {4, u"<P id=p align=justify>x</P>"},
        {7, u"<P id=p align=\"\">x</P>"},    {0, u"<P id=p>x</P>"},
    };
    for (const Case& c : cases) {
        // Each case starts from align=center in a fresh fixture, so no case sees the result of the
        // one before.
        HtmlFixture doc(u"<p id=p align=center>x</p>");
        EXPECT_TRUE(SetElementAlign(doc[u"p"], c.code));
        EXPECT_EQ(doc[u"p"]->OuterHtml(), c.markup) << c.code;
    }
}

TEST(ElementAccess, FindAncestorStopsAtBody)
{
    HtmlFixture doc(u"<span id=top>a</span><table><tr><td><div id=d><b id=b>x</b></div></td></tr></table>");
    // The span has no DIV above it before BODY, so the search gives null.
    EXPECT_EQ(FindAncestorElement(doc[u"top"], u"DIV"), nullptr);
    // The tag is compared without regard to case, so "div" finds the DIV.
    EXPECT_EQ(FindAncestorElement(doc[u"b"], u"div"), doc[u"d"]);
    EXPECT_EQ(FindAncestorElement(doc[u"b"], u"TD")->TagName(), u"TD");
    EXPECT_EQ(FindAncestorElement(doc[u"b"], u"BODY"), doc.Body());
    // The starting element is not itself a candidate: d is a DIV, yet no DIV lies above it.
    EXPECT_EQ(FindAncestorElement(doc[u"d"], u"DIV"), nullptr);
    EXPECT_EQ(FindAncestorElement(doc[u"b"], u"HTML"), nullptr);
}

TEST(ElementAccess, BoundingRectComesFromThePseudoLayout)
{
    HtmlFixture doc(u"<div id=a>x</div><div id=b>ab<i id=i>cd</i></div>");
    EXPECT_EQ(GetElementBoundingRect(doc[u"b"]), (HtmlRect{0, 16, 800, 32}));
    EXPECT_EQ(GetElementBoundingRect(doc[u"i"]), (HtmlRect{16, 16, 32, 32}));
    // An element created outside any document has no layout and gives an empty rect.
    EXPECT_EQ(GetElementBoundingRect(HtmlElement::Create(u"p")), HtmlRect());
    HtmlFixture empty(u"<div id=e></div><div id=f>y</div>");
    // Once inflated, the empty div e takes a 16-high line, so f below it starts at top 16.
    EXPECT_TRUE(SetElementInflateBlock(empty[u"e"]));
    EXPECT_EQ(GetElementBoundingRect(empty[u"f"]), (HtmlRect{0, 16, 800, 32}));
    EXPECT_FALSE(SetElementInflateBlock(nullptr));
}

TEST(ElementAccess, TextRangeBoundingRectCoversItsCharacters)
{
    // Lines: "x" at top 0; "abcd" at top 16; "ef" and "gh" (after BR) at tops 32 and 48.
    HtmlFixture doc(u"<div id=a>x</div><div id=b>ab<i id=i>cd</i></div><div id=c>ef<br>gh</div>");
    const struct {
        const char* name;
        const char16_t* text;   // found in the document; empty: the caret at the start of "cd"
        HtmlRect rect;
    } cases[] = {
        {"characters within a line", u"bc", {8, 16, 24, 32}},
        {"a range over two lines of one block", u"f\r\ng", {0, 32, 16, 64}},
        {"a range over blocks", u"d\r\ne", {0, 16, 32, 48}},
        {"an empty range: its caret", u"", {16, 16, 17, 32}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        HtmlTextRangePtr range = HtmlTextRange::Create(doc.Document());
        // An empty text selects the caret case instead of a text search.
        if (*test.text == u'\0') {
            ASSERT_TRUE(range->MoveToElementText(doc[u"i"]));
            // The caret's rect is 1 wide at the start of "cd": {16, 16, 17, 32}.
            range->Collapse(true);
        } else {
            ASSERT_TRUE(range->FindText(test.text));
        }
        // A range over several lines or blocks gives the union of its characters' boxes. For
        // example, "d" (24 to 32, top 16) and "e" (0 to 8, top 32) give {0, 16, 32, 48}.
        EXPECT_EQ(GetTextRangeBoundingRect(range.get()), test.rect);
    }
    EXPECT_EQ(GetTextRangeBoundingRect(nullptr), HtmlRect());
    HtmlFixture detached(u"<p>a</p>");
    HtmlTextRangePtr range = HtmlTextRange::Create(detached.Document());
    // The range was created before BODY was detached, so it now has no layout and gives an empty
    // rect.
    detached.Body()->Detach();
    EXPECT_EQ(GetTextRangeBoundingRect(range.get()), HtmlRect());
}

TEST(ElementAccess, ClearImageRecord)
{
    HtmlFixture doc(u"<img id=i src=a.png alt=x border=2>");
    STR_HTML_IMAGE record;
    // ReadImageElement fills the record from the IMG's attributes and keeps the element itself.
    ReadImageElement(doc[u"i"], record);
    ASSERT_TRUE(record.element);
    ClearImageRecord(record);
    EXPECT_FALSE(record.element);
    EXPECT_EQ(record.source, u"");
    EXPECT_EQ(record.altText, u"");
    EXPECT_EQ(record.border, 0);
    // Clearing an already cleared record is allowed and still leaves alignment at 0.
    ClearImageRecord(record);
    EXPECT_EQ(record.alignment, 0);
}
