/*
 * Tests the inline style helpers on elements built by HtmlFixture. The getters report whether a
 * property is present, and the setters write font and colour properties. Other helpers clear font
 * properties, copy the missing ones from element to element, and keep a runtime background colour
 * out of the markup. Expected values are the style text read back: property names come out upper
 * case, existing properties keep their place and new ones follow them. Null elements and styles
 * give false, S_FALSE or empty text, and the copy helpers return without effect.
 */
#include "htmledit/inline_style.h"
#include "htmledit/style_text.h"
#include "htmledit_fixture.h"

TEST(InlineStyle, GettersReadPresence)
{
    // Each property covers one case: font-size with an empty value, width as a bare number, height
    // with a unit.
    HtmlFixture doc(u"<div id=a style=\"font-size: ; color: #ff0000; width: 20; height: 5px; display: block\">x</div>");
    HtmlStylePtr style = InlineStyleOf(doc[u"a"]);
    HtmlVariant value;
    std::u16string text;
    EXPECT_FALSE(GetStyleFontSize(style, value));   // empty text
    EXPECT_TRUE(GetStyleColor(style, value));
    EXPECT_EQ(value.text, u"#ff0000");
    EXPECT_FALSE(GetStyleWidth(style, value));      // a number reads as absent
    EXPECT_TRUE(GetStyleHeight(style, value));
    EXPECT_TRUE(GetStyleDisplay(style, text));
    EXPECT_EQ(text, u"block");
    EXPECT_FALSE(GetStyleFontFamily(style, text));
    EXPECT_FALSE(GetStyleDisplay(nullptr, text));
    EXPECT_FALSE(GetStyleColor(nullptr, value));
}

TEST(InlineStyle, FontSizeValues)
{
    struct Case {
        int number;
        int unit;
        const char16_t* css;
    };
    // Unit 1 writes pt, unit 0 px and unit 2 a bare number; unit 3 maps the number to a keyword, 3
    // to medium and 5 to x-large, and 9 also gives medium.
    const Case cases[] = {{12, 1, u"FONT-SIZE: 12pt"}, {12, 0, u"FONT-SIZE: 12px"}, {3, 3, u"FONT-SIZE: medium"},
                          {5, 3, u"FONT-SIZE: x-large"}, {9, 3, u"FONT-SIZE: medium"}, {9, 2, u"FONT-SIZE: 9"}};
    for (const Case& c : cases) {
        HtmlFixture doc(u"<span id=s>x</span>");
        EXPECT_TRUE(SetElementFontSizeValue(doc[u"s"], c.number, c.unit));
        EXPECT_EQ(GetElementStyleText(doc[u"s"]), c.css) << c.number << " " << c.unit;
    }
    EXPECT_FALSE(SetElementFontSizeValue(nullptr, 1, 1));
}

TEST(InlineStyle, SettersAndClear)
{
    HtmlFixture doc(u"<span id=s style=\"color: red\">x</span>");
    const HtmlElementPtr s = doc[u"s"];
    EXPECT_TRUE(SetElementFontFamily(s, u"Arial"));
    EXPECT_TRUE(SetElementFontSize(s, u"10pt"));
    EXPECT_TRUE(SetElementColor(s, u"blue"));
    EXPECT_EQ(GetElementStyleText(s), u"COLOR: blue; FONT-FAMILY: Arial; FONT-SIZE: 10pt");
    // Code 9 changes nothing; codes 1 and 0 between them remove the family and the size, and code
    // 2 then removes the colour, leaving no style attribute in the markup.
    EXPECT_TRUE(ClearElementFontProperty(s, 9));
    EXPECT_EQ(GetElementStyleText(s), u"COLOR: blue; FONT-FAMILY: Arial; FONT-SIZE: 10pt");
    EXPECT_TRUE(ClearElementFontProperty(s, 1));
    EXPECT_TRUE(ClearElementFontProperty(s, 0));
    EXPECT_EQ(GetElementStyleText(s), u"COLOR: blue");
    EXPECT_TRUE(ClearElementFontProperty(s, 2));
    EXPECT_EQ(s->OuterHtml(), u"<SPAN id=s>x</SPAN>");
    // Surrounding spaces are dropped and the text is rewritten as "NAME: value".
    EXPECT_TRUE(SetElementStyleText(s, u"  font-weight:bold  "));
    EXPECT_EQ(GetElementStyleText(s), u"FONT-WEIGHT: bold");
    const HtmlElementPtr none;
    EXPECT_FALSE(SetElementFontFamily(none, u"a"));
    EXPECT_FALSE(SetElementColor(none, u"a"));
    EXPECT_FALSE(ClearElementFontProperty(none, 0));
    EXPECT_FALSE(SetElementStyleText(none, u"a:b"));
    EXPECT_EQ(GetElementStyleText(none), u"");
}

TEST(InlineStyle, CopyMissingFontProperties)
{
    HtmlFixture doc(u"<span id=a style=\"font-weight: bold; font-style: italic; font-size: 9pt\">x</span>"
                    u"<span id=b style=\"font-style: normal\">y</span><span id=c style=\"font: 10pt Arial\">z</span>"
                    u"<span id=d style=\"font-size: 20\">w</span>");
    // Only properties b lacks are copied: its own "font-style: normal" stays, and size and weight
    // come from a.
    CopyElementFontStyle(doc[u"a"], doc[u"b"]);
    EXPECT_EQ(GetElementStyleText(doc[u"b"]), u"FONT-STYLE: normal; FONT-SIZE: 9pt; FONT-WEIGHT: bold");
    // The shorthand is copied before the destination's own longhands, which still hold.
    CopyElementFontStyle(doc[u"c"], doc[u"a"]);
    EXPECT_EQ(GetElementStyleText(doc[u"a"]), u"FONT: 10pt Arial; FONT-WEIGHT: bold; FONT-STYLE: italic; FONT-SIZE: 9pt");
    // A numeric size is absent in the source and in the destination.
    CopyElementFontStyle(doc[u"d"], doc[u"b"]);
    EXPECT_EQ(GetElementStyleText(doc[u"b"]), u"FONT-STYLE: normal; FONT-SIZE: 9pt; FONT-WEIGHT: bold");
    CopyElementFontStyle(nullptr, doc[u"b"]);
    // A null destination style must be tolerated too.
    CopyMissingFontProperties(InlineStyleOf(doc[u"a"]), nullptr);
}

TEST(InlineStyle, RuntimeBackgroundColour)
{
    HtmlFixture doc(u"<div id=a style=\"color: red\">x</div>");
    const HtmlElementPtr a = doc[u"a"];
    // Kept to show that the runtime colour never reaches the markup.
    const std::u16string markup = a->OuterHtml();
    EXPECT_EQ(SetRuntimeBackgroundColor(a, u"yellow"), S_OK);
    std::u16string colour = u"before";
    EXPECT_EQ(GetRuntimeBackgroundColor(a, colour), S_OK);
    EXPECT_EQ(colour, u"yellow");
    EXPECT_EQ(a->OuterHtml(), markup);
    // With true the check also removes the colour: the second call finds none, and the getter then
    // leaves the caller's string untouched.
    EXPECT_TRUE(HasRuntimeBackgroundColor(a, true));
    EXPECT_FALSE(HasRuntimeBackgroundColor(a, true));
    colour = u"kept";
    EXPECT_EQ(GetRuntimeBackgroundColor(a, colour), S_OK);
    EXPECT_EQ(colour, u"kept");
    EXPECT_EQ(SetRuntimeBackgroundColor(a, u"red"), S_OK);
    // Empty text clears the runtime colour; the inline "color: red" stays as it was.
    EXPECT_EQ(SetRuntimeBackgroundColor(a, u""), S_OK);
    EXPECT_FALSE(HasRuntimeBackgroundColor(a, false));
    EXPECT_EQ(GetElementStyleText(a), u"COLOR: red");
    EXPECT_EQ(SetRuntimeBackgroundColor(nullptr, u"red"), S_FALSE);
    EXPECT_EQ(GetRuntimeBackgroundColor(nullptr, colour), S_FALSE);
    EXPECT_FALSE(HasRuntimeBackgroundColor(nullptr, true));
}
