/*
 * Tests list styles written to and read from an element's inline CSS, the font size tables, face,
 * size and colour read from FONT or styled elements, and two rewrites of nested styled spans. Each
 * case builds a small document in HtmlFixture and calls one function on the element with a known
 * id. It then compares the record fields filled in, or the markup left behind, with literals.
 */
#include "htmledit/font_info.h"
#include "htmledit/inline_style.h"
#include "htmledit/list_styles.h"
#include "htmledit_fixture.h"

// Circle and square give kind 12 and set the bullet marker, numbered or unknown types give 11,
// "none" gives 14 and no list-item display gives 0. A negative margin is read as its absolute
// value, -30px giving 30.
TEST(ListStyles, ReadTable)
{
    struct Case {
        const char16_t* style;
        int kind;
        int marker;
        int numbering;
        int indent;
    };
    const Case cases[] = {
        {u"display: list-item; list-style-type: circle; margin-left: 40px", 12, 1, 5, 40},
        {u"display: list-item; list-style-type: SQUARE; margin-left: -30px", 12, 2, 5, 30},
        {u"display: list-item", 11, 9, 5, 0},
        {u"display: list-item; list-style-type: lower-greek; margin-left: 12px", 11, 9, 6, 12},
        {u"display: list-item; list-style-type: fancy; margin-left: 2px", 11, 9, 5, 2},
        {u"display: list-item; list-style-type: none; margin-left: 25px", 14, 9, 5, 25},
        {u"display: block; list-style-type: disc", 0, 9, 5, 99},
        {u"", 0, 9, 5, 99},
    };
    for (const Case& c : cases) {
        HtmlFixture doc(u"<div id=d style=\"" + std::u16string(c.style) + u"\">x</div>");
        STR_LIST_BULLET bullet;
        // Sentinels 9, 99 and 5 show which fields a call overwrites: any field the style does not
        // reach keeps its sentinel.
        bullet.marker = 9;
        bullet.indent = 99;
        STR_LIST_NUMBERING numbering;
        numbering.numbering = 5;
        numbering.indent = 99;
        std::uint16_t custom = 99;
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.style)));
        EXPECT_EQ(ReadListStyle(doc[u"d"], bullet, numbering, custom), c.kind);
        EXPECT_EQ(bullet.marker, c.marker);
        EXPECT_EQ(numbering.numbering, c.numbering);
        // The indent is read from the bullet record for kind 12, from the numbering record for 11,
        // and otherwise from the custom value, which stays 99 for kind 0.
        const int indent = c.kind == 12 ? bullet.indent : c.kind == 11 ? numbering.indent : custom;
        EXPECT_EQ(indent, c.indent);
    }
    STR_LIST_BULLET bullet;
    STR_LIST_NUMBERING numbering;
    std::uint16_t custom = 0;
    EXPECT_EQ(ReadListStyle(nullptr, bullet, numbering, custom), 0);
}

TEST(ListStyles, ApplyAndClear)
{
    HtmlFixture doc(u"<div id=d class=old>x</div>");
    const HtmlElementPtr d = doc[u"d"];
    STR_LIST_BULLET bullet;
    bullet.marker = 1;
    bullet.indent = 30;
    STR_LIST_NUMBERING numbering;
    numbering.numbering = 9;
    STR_LIST_CUSTOM custom;
    custom.className = u"mark";
    // With all three records given, the bullet record sets the type (circle) and the margin
    // (30px).
    EXPECT_TRUE(ApplyListStyle(d, &bullet, &numbering, &custom));
    EXPECT_EQ(GetElementStyleText(d), u"DISPLAY: list-item; LIST-STYLE-POSITION: outside; LIST-STYLE-TYPE: circle; MARGIN-LEFT: 30px");
    // With numbering alone, the type declaration is dropped and the margin becomes 15px.
    EXPECT_TRUE(ApplyListStyle(d, nullptr, &numbering, nullptr));
    EXPECT_EQ(GetElementStyleText(d), u"DISPLAY: list-item; LIST-STYLE-POSITION: outside; MARGIN-LEFT: 15px");
    // The custom record sets the class and appends LIST-STYLE-TYPE: none after the existing
    // declarations.
    EXPECT_TRUE(ApplyListStyle(d, nullptr, &numbering, &custom));
    EXPECT_EQ(d->ClassName(), u"mark");
    EXPECT_EQ(GetElementStyleText(d), u"DISPLAY: list-item; LIST-STYLE-POSITION: outside; MARGIN-LEFT: 15px; LIST-STYLE-TYPE: none");
    // Clearing removes both the style and the class, leaving only the id.
    EXPECT_TRUE(ClearListStyle(d));
    EXPECT_EQ(d->OuterHtml(), u"<DIV id=d>x</DIV>");
    EXPECT_FALSE(ApplyListStyle(d, nullptr, nullptr, nullptr));
    // Declarations the line had stay in their places; a list property it had takes the new
    // value where it stands; clearing takes only the list's properties.
    HtmlFixture styled(u"<div id=s style=\"color: red; margin-left: 4px; list-style-type:square\">x</div>");
    const HtmlElementPtr s = styled[u"s"];
    // Existing declarations keep their places and take upper-case names. Declarations the element
    // did not have are appended after them.
    EXPECT_TRUE(ApplyListStyle(s, &bullet, nullptr, nullptr));
    EXPECT_EQ(GetElementStyleText(s), u"COLOR: red; MARGIN-LEFT: 30px; LIST-STYLE-TYPE: circle; DISPLAY: list-item; "
                                      u"LIST-STYLE-POSITION: outside");
    EXPECT_TRUE(ClearListStyle(s));
    EXPECT_EQ(GetElementStyleText(s), u"COLOR: red");
    EXPECT_FALSE(ApplyListStyle(nullptr, &bullet, nullptr, nullptr));
    EXPECT_FALSE(ClearListStyle(nullptr));
}

TEST(FontInfo, SizeTablesAndFontOfElements)
{
    std::vector<int> points;
    // The points table always gets seven sizes. The pixel table is filled only when empty, so the
    // preset {1, 2, 3} is left alone.
    InitFontSizePoints(points);
    EXPECT_EQ(points, std::vector<int>({7, 9, 12, 13, 18, 24, 32}));
    std::vector<int> pixels{1, 2, 3};
    InitFontSizePixels(pixels);
    EXPECT_EQ(pixels, std::vector<int>({1, 2, 3}));
    pixels.clear();
    InitFontSizePixels(pixels);
    EXPECT_EQ(pixels, std::vector<int>({9, 12, 16, 17, 24, 32, 42}));

    struct Case {
        const char16_t* markup;
        const char16_t* face;
        const char16_t* size;
        const char16_t* colour;
    };
    // FONT size n reads points[n-1], so 4 gives 13pt and 1 gives 7pt, while 9 and the minimum int
    // fall back to 13pt. Inline style overrides the attributes, and a unitless span font-size
    // gives no size.
    const Case cases[] = {
        {u"<font id=f size=4 face=Arial color=red>x</font>", u"Arial", u"13pt", u"red"},
        {u"<font id=f size=9>x</font>", u"", u"13pt", u""},
        {u"<font id=f size=1>x</font>", u"", u"7pt", u""},
        {u"<font id=f size=-2147483648>x</font>", u"", u"13pt", u""},
        {u"<font id=f size=2 style=\"font-size: 3em; font-family: B; color: blue\" face=A>x</font>", u"B", u"3em", u"blue"},
        {u"<span id=f style=\"font-size: 12\">x</span>", u"", u"", u""},
    };
    for (const Case& c : cases) {
        HtmlFixture doc(c.markup);
        STR_HTML_FONT_INFO info;
        ReadElementFontInfo(doc[u"f"], info);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.markup)));
        EXPECT_EQ(info.face, c.face);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.colour, c.colour);
    }
    STR_HTML_FONT_INFO info;
    info.face = u"kept";
    // A null element leaves the record untouched. On a record with only the face set,
    // HasOnlyFontProperty is true for 0 and false for 1 and 3.
    ReadElementFontInfo(nullptr, info);
    EXPECT_EQ(info.face, u"kept");
    EXPECT_TRUE(HasOnlyFontProperty(info, 0));
    EXPECT_FALSE(HasOnlyFontProperty(info, 1));
    EXPECT_FALSE(HasOnlyFontProperty(info, 3));
}

TEST(FontInfo, CollapseNestedFontElement)
{
    HtmlFixture doc(u"<span id=outer style=\"font-family: A; color: red; font-size: 9pt\"><span id=inner>x</span></span>"
                    u"<span id=o2 style=\"color: red\">t<span id=i2>x</span></span>");
    const HtmlElementPtr inner = doc[u"inner"];
    // The inner span takes the outer span's family and colour but not its font size, and replaces
    // the outer span under BODY. The span o2 also holds the text "t", so its child i2 is not
    // collapsed.
    EXPECT_TRUE(CollapseNestedFontElement(inner, 1));
    EXPECT_EQ(doc.Body()->InnerHtml(), u"<SPAN id=inner style=\"FONT-FAMILY: A; COLOR: red\">x</SPAN>"
                                       u"<SPAN id=o2 style=\"color: red\">t<SPAN id=i2>x</SPAN></SPAN>");
    EXPECT_EQ(inner->ParentElement(), doc.Body());
    EXPECT_FALSE(CollapseNestedFontElement(doc[u"i2"], 1));
    EXPECT_FALSE(CollapseNestedFontElement(inner, 1));   // its parent is BODY
    EXPECT_FALSE(CollapseNestedFontElement(nullptr, 1));
}

TEST(FontInfo, StripFontPropertyInside)
{
    HtmlFixture doc(u"<span id=top><span style=\"color: red\">a<span style=\"color: blue\">b</span></span>"
                    u"<span id=keep style=\"color: green; font-family: X\">c</span></span>");
    // All three colour declarations are removed and counted. Spans left without style are
    // unwrapped, which joins "a" and "b", while "keep" keeps its font-family.
    EXPECT_EQ(StripFontPropertyInside(doc[u"top"], 2), 3);
    EXPECT_EQ(doc.Body()->InnerHtml(), u"<SPAN id=top>ab<SPAN id=keep style=\"FONT-FAMILY: X\">c</SPAN></SPAN>");
    EXPECT_EQ(StripFontPropertyInside(nullptr, 2), 0);
}
