/*
 * Tests the paragraph formatting helpers that parse colours and alignment keywords and that read
 * and write an element's inline style: indent, width, line spacing, text alignment, borders,
 * outline, horizontal rules and a summary format record. Elements come from HtmlFixture markup,
 * looked up by id. Each setter is judged by the style text it leaves, which reads back with
 * property names in upper case. A zero value removes the property rather than writing it. A null
 * element makes the setters return false and the getters return 0.
 */
#include "htmledit/inline_style.h"
#include "htmledit/paragraph_format.h"
#include "htmledit_fixture.h"

TEST(ParagraphFormat, ParseRgbColor)
{
    struct Case {
        const char16_t* text;
        int r, g, b;
    };
    // The "rgb(" prefix is optional. An empty field leaves all three values untouched at 7, and so
    // does empty text. A non-number field gives 0, and values are not clamped: 300 and -4 stay.
    const Case cases[] = {{u"rgb(255, 0, 128)", 255, 0, 128}, {u"12,34,56", 12, 34, 56}, {u"rgb(1,,3)", 7, 7, 7},
                          {u"rgb(300, x, -4)", 300, 0, -4},   {u"", 7, 7, 7}};
    for (const Case& c : cases) {
        int r = 7, g = 7, b = 7;
        ParseRgbColor(c.text, r, g, b);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.r, c.g, c.b})) << ::testing::PrintToString(std::u16string(c.text));
    }
    // Keywords match in any case; unknown ones such as "middle" give 0.
    EXPECT_EQ(AlignKeywordToCode(u"CENTER"), 2);
    EXPECT_EQ(AlignKeywordToCode(u"justify"), 4);
    EXPECT_EQ(AlignKeywordToCode(u"middle"), 0);
}

TEST(ParagraphFormat, IndentWidthSpacing)
{
    HtmlFixture doc(u"<div id=d>x</div>");
    const HtmlElementPtr d = doc[u"d"];
    // The indent is written as a left margin in px; 0 removes it.
    EXPECT_TRUE(SetElementIndent(d, 20));
    EXPECT_EQ(GetElementStyleText(d), u"MARGIN-LEFT: 20px");
    EXPECT_EQ(GetElementIndent(d), 20);
    EXPECT_TRUE(SetElementIndent(d, 0));
    EXPECT_EQ(GetElementStyleText(d), u"");
    const struct {
        const char16_t* style;
        int indent;
    } indents[] = {{u"margin-left: -20px", 20}, {u"margin-left: auto", 0}, {u"margin-left: 15PX", 15}, {u"", 0}};
    for (const auto& c : indents) {
        SetElementStyleText(d, c.style);
        EXPECT_EQ(GetElementIndent(d), c.indent) << ::testing::PrintToString(std::u16string(c.style));
    }
    const struct {
        int percent;
        const char16_t* css;
    } widths[] = {{75, u"MARGIN-RIGHT: 25%"}, {100, u""}, {0, u""}, {150, u""}, {-20, u""}, {1, u"MARGIN-RIGHT: 99%"}};
    for (const auto& c : widths) {
        SetElementStyleText(d, u"margin-right: 5%");
        EXPECT_TRUE(SetElementWidth(d, c.percent));
        EXPECT_EQ(GetElementStyleText(d), c.css) << c.percent;
    }
    SetElementStyleText(d, u"");
    EXPECT_TRUE(SetElementLineSpacing(d, 18));
    EXPECT_EQ(GetElementStyleText(d), u"LINE-HEIGHT: 18px");
    EXPECT_TRUE(SetElementLineSpacing(d, 0));
    EXPECT_EQ(GetElementStyleText(d), u"");
    EXPECT_FALSE(SetElementIndent(nullptr, 1));
    EXPECT_FALSE(SetElementWidth(nullptr, 1));
    EXPECT_FALSE(SetElementLineSpacing(nullptr, 1));
    EXPECT_EQ(GetElementIndent(nullptr), 0);
}

TEST(ParagraphFormat, TextAlign)
{
    HtmlFixture doc(u"<div id=d>x</div>");
    const HtmlElementPtr d = doc[u"d"];
    // Code 4 writes three properties: justify, inter-word and a left last line.
    EXPECT_TRUE(SetElementTextAlign(d, 4));
    EXPECT_EQ(GetElementStyleText(d), u"TEXT-ALIGN: justify; TEXT-JUSTIFY: inter-word; TEXT-ALIGN-LAST: left");
    // With true, justified text reads as 0 and its style is left in place.
    EXPECT_EQ(GetElementTextAlignCode(d, true), 0);
    EXPECT_EQ(GetElementStyleText(d), u"TEXT-ALIGN: justify; TEXT-JUSTIFY: inter-word; TEXT-ALIGN-LAST: left");
    EXPECT_TRUE(SetElementTextAlign(d, 2));
    EXPECT_EQ(GetElementStyleText(d), u"TEXT-ALIGN: center");
    EXPECT_EQ(GetElementTextAlignCode(d, false), 2);
    // For centred text, true returns 2 and then removes the alignment, leaving the style empty.
    EXPECT_EQ(GetElementTextAlignCode(d, true), 2);
    EXPECT_EQ(GetElementStyleText(d), u"");
    EXPECT_TRUE(SetElementTextAlign(d, 0));
    EXPECT_FALSE(SetElementTextAlign(nullptr, 1));
    EXPECT_EQ(GetElementTextAlignCode(nullptr, true), 0);
}

TEST(ParagraphFormat, Borders)
{
    STR_HTML_BORDER border;
    border.red = 1;
    border.green = 2;
    border.blue = 3;
    border.lineStyle = LineDashed;
    HtmlFixture doc(u"<div id=d>x</div>");
    const HtmlElementPtr d = doc[u"d"];
    // Each side adds four properties in order: 1px padding, colour, width and line style; later
    // sides are appended after earlier ones.
    EXPECT_TRUE(SetElementBorder(d, border, BorderLeft, 2));
    EXPECT_TRUE(SetElementBorder(d, border, BorderTop, 3));
    EXPECT_EQ(GetElementStyleText(d), u"PADDING-LEFT: 1px; BORDER-LEFT-COLOR: rgb(1,2,3); BORDER-LEFT-WIDTH: 2px; "
                                      u"BORDER-LEFT-STYLE: dashed; PADDING-TOP: 1px; BORDER-TOP-COLOR: rgb(1,2,3); "
                                      u"BORDER-TOP-WIDTH: 3px; BORDER-TOP-STYLE: dashed");
    EXPECT_EQ(GetElementBorderWidth(d, BorderLeft), 2);
    EXPECT_EQ(GetElementBorderWidth(d, BorderTop), 3);
    EXPECT_EQ(GetElementBorderWidth(d, BorderBottom), 0);
    // BorderAll is not read as a side, so it gives 0 even with sides set.
    EXPECT_EQ(GetElementBorderWidth(d, BorderAll), 0);
    // A width of 0 removes all four properties of that side, padding included.
    EXPECT_TRUE(SetElementBorder(d, border, BorderLeft, 0));
    EXPECT_EQ(GetElementStyleText(d), u"PADDING-TOP: 1px; BORDER-TOP-COLOR: rgb(1,2,3); BORDER-TOP-WIDTH: 3px; "
                                      u"BORDER-TOP-STYLE: dashed");
    // Side 7 with a width draws all four sides; with 0, like side 0, it clears every side.
    border.lineStyle = 9;
    EXPECT_TRUE(SetElementBorder(d, border, BorderAll, 1));
    for (int side = BorderLeft; side <= BorderBottom; ++side)
        EXPECT_EQ(GetElementBorderWidth(d, side), 1) << side;
    // A property unrelated to borders survives when every side is cleared.
    SetElementStyleText(d, GetElementStyleText(d) + u"; color: red");
    EXPECT_TRUE(SetElementBorder(d, border, BorderAll, 0));
    EXPECT_EQ(GetElementStyleText(d), u"COLOR: red");
    EXPECT_TRUE(SetElementBorder(d, border, BorderLeft, 1));
    // BorderNone writes nothing even with width 5, and the left border set just before is gone.
    EXPECT_TRUE(SetElementBorder(d, border, BorderNone, 5));
    EXPECT_EQ(GetElementStyleText(d), u"COLOR: red");
    // BorderBox is rejected with false.
    EXPECT_FALSE(SetElementBorder(d, border, BorderBox, 1));
    EXPECT_FALSE(SetElementBorder(nullptr, border, BorderLeft, 1));
    // An empty outline clears the one just written.
    EXPECT_TRUE(SetElementOutline(d, u"1px solid red"));
    EXPECT_TRUE(SetElementOutline(d, u""));
    EXPECT_EQ(GetElementStyleText(d), u"COLOR: red");
}

TEST(ParagraphFormat, HorizontalRule)
{
    struct Case {
        const char16_t* style;
        int thickness, width, alignment, borders, lower;
        int line[3];
        int lowerColour[3];
    };
    // Rows expected: border-top-width wins over height (5, not 2); a px width reads as 100 while a
    // percentage is kept; text-align left gives alignment 1 against 2 otherwise. Top and bottom
    // border styles set drawnWithBorders and lowerStyle, and their colours fill the line and lower
    // colours. With double borders, the line colour comes from the background.
    const Case cases[] = {
        {u"height: 2px; border-top-width: 5px", 5, 100, 2, 1, 0, {68, 68, 68}, {68, 68, 68}},
        {u"width: 300px", 2, 100, 2, 0, 0, {68, 68, 68}, {68, 68, 68}},
        {u"width: 50%; text-align: left; height: 4PX", 4, 50, 1, 0, 0, {68, 68, 68}, {68, 68, 68}},
        {u"border-style: solid none dashed; border-top-color: rgb(1,2,3); border-bottom-color: rgb(4,5,6)", 2, 100,
         2, 1, 2, {1, 2, 3}, {4, 5, 6}},
        {u"border-style: double; background-color: rgb(9,9,9)", 2, 100, 2, 0, 0, {9, 9, 9}, {68, 68, 68}},
    };
    for (const Case& c : cases) {
        HtmlFixture doc(u"<hr id=h style=\"" + std::u16string(c.style) + u"\">");
        STR_HTML_RULE rule;
        ReadHorizontalRuleStyle(doc[u"h"], rule);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.style)));
        EXPECT_EQ(rule.thickness, c.thickness);
        EXPECT_EQ(rule.width, c.width);
        EXPECT_EQ(rule.alignment, c.alignment);
        EXPECT_EQ(rule.drawnWithBorders, c.borders);
        EXPECT_EQ(rule.lowerStyle, c.lower);
        EXPECT_EQ(std::vector<int>({rule.lineRed, rule.lineGreen, rule.lineBlue}), std::vector<int>(c.line, c.line + 3));
        EXPECT_EQ(std::vector<int>({rule.lowerRed, rule.lowerGreen, rule.lowerBlue}),
                  std::vector<int>(c.lowerColour, c.lowerColour + 3));
    }
    STR_HTML_RULE rule;
    // With a null element the record's furtherText is expected to read "-".
    ReadHorizontalRuleStyle(nullptr, rule);
    EXPECT_EQ(rule.furtherText, u"-");
}

TEST(ParagraphFormat, ReadElementFormat)
{
    HtmlFixture doc(u"<div id=d align=RIGHT class=c style=\"font-weight:bold; color: #0000FF\">x</div>"
                    u"<div id=e align=justify>y</div>");
    STR_HTML_FORMAT format;
    // align=RIGHT gives 3. The colour #0000FF is stored as 0xFF0000, with the red and blue bytes
    // swapped.
    EXPECT_TRUE(ReadElementFormat(doc[u"d"], format));
    EXPECT_EQ(format.alignment, 3);
    EXPECT_EQ(format.className, u"c");
    EXPECT_EQ(format.styleText, u"FONT-WEIGHT: bold; COLOR: #0000FF");
    EXPECT_EQ(format.bold, -1);
    EXPECT_EQ(format.colour, 0xFF0000u);
    // align=justify here gives 0, unlike the 4 from AlignKeywordToCode.
    EXPECT_TRUE(ReadElementFormat(doc[u"e"], format));
    EXPECT_EQ(format.alignment, 0);
    EXPECT_EQ(format.className, u"c");   // kept: e has no class
    EXPECT_FALSE(ReadElementFormat(nullptr, format));
}
