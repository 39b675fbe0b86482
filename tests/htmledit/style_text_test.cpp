/*
 * Checks string-level CSS handling: removing declarations by name and setting one, splitting style
 * sheet text into rules, and reading rules from a document's sheets. It also covers reading font
 * style from an inline style into STR_HTML_FORMAT and converting font sizes between names,
 * keywords and numbers. Table tests run one row at a time and print the input when a row fails.
 */
#include "htmledit/font_sizes.h"
#include "htmledit/inline_style.h"
#include "htmledit/style_text.h"
#include "htmledit_fixture.h"

TEST(StyleText, FilterAndSetDeclarations)
{
    struct Case {
        std::u16string style;
        std::u16string name;
        std::u16string filtered;
    };
    // Names match regardless of case, and the name font removes font-size and font-family too. The
    // rest are joined with no blank after ";", and the result ends in ";".
    const Case cases[] = {
        {u"color: red; font-size: 12pt", u"font-size", u"color: red;"},
        {u"", u"font-size", u""},
        {u"Font-Size:1px;color:red", u"font-size", u"color:red;"},
        {u"font-size: 1px; font-family: a; color: b", u"font", u"color: b;"},
        // a ";" inside a string, comment or url(...) ends no declaration
        {u"font-family: \"a;font-size:1px\"; color: b", u"font-size", u"font-family: \"a;font-size:1px\";color: b;"},
        {u"color: b /*; font-size: 1px */", u"font-size", u"color: b /*; font-size: 1px */;"},
        {u"background: url(a;font-size:1px)", u"font-size", u"background: url(a;font-size:1px);"},
    };
    for (const Case& c : cases) {
        std::u16string style = c.style;
        FilterStyleDeclarations(style, c.name);
        EXPECT_EQ(style, c.filtered) << ::testing::PrintToString(c.style);
    }
    std::u16string style = u"color: red;";
    SetStyleDeclaration(style, u"font-size", u"12pt");
    // A missing declaration is appended right after the existing ";".
    EXPECT_EQ(style, u"color: red;font-size: 12pt;");
    SetStyleDeclaration(style, u"font-size", u"9pt");
    // An existing declaration has its value replaced in place.
    EXPECT_EQ(style, u"color: red;font-size: 9pt;");
    style.clear();
    SetStyleDeclaration(style, u"font-size", u"12pt");
    // An empty style gets a leading ";" before the new declaration.
    EXPECT_EQ(style, u";font-size: 12pt;");
}

TEST(StyleText, StyleSheetRules)
{
    std::vector<STR_STYLE_ITEM> rules;
    ParseStyleSheetText(u"p { color: red } div{x}  ", rules);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].name, u"p");
    EXPECT_EQ(rules[0].value, u"color: red");
    // Names and values are trimmed of blanks, and index counts rules from 0 in order.
    EXPECT_EQ(rules[1].index, 1);
    rules.clear();
    ParseStyleSheetText(u"a{}", rules);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].value, u"");
    ParseStyleSheetText(u"no braces", rules);
    // Text without braces adds nothing, and parsing appends, so the earlier rule stays.
    EXPECT_EQ(rules.size(), 1u);

    STR_STYLE_ITEM found;
    rules.clear();
    ParseStyleSheetText(u"p{a:b}", rules);
    EXPECT_TRUE(FindStyleItemByName(u"P", rules, found));
    EXPECT_EQ(found.value, u"a:b");
    EXPECT_FALSE(FindStyleItemByName(u"div", rules, found));

    HtmlFixture doc(u"<head><style>P.x{color:red} DIV{}</style><style></style></head><body>t</body>");
    std::vector<HtmlStyleSheetPtr> sheets = StyleSheetsOf(doc.Document());
    ASSERT_EQ(sheets.size(), 2u);
    std::vector<STR_STYLE_ITEM> read;
    ReadStyleSheetRules(sheets[0], read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, u"P.x");
    // Values come back as the document rewrites them, with upper-case names and a blank after the
    // colon, while the selector keeps its case.
    EXPECT_EQ(read[0].value, u"COLOR: red");
    EXPECT_EQ(read[1].index, 1);
    ReadStyleSheetRules(sheets[1], read);
    ReadStyleSheetRules(nullptr, read);
    // An empty sheet and a null sheet add nothing.
    EXPECT_EQ(read.size(), 2u);
}

TEST(StyleText, ElementFontStyle)
{
    struct Case {
        const char16_t* style;
        std::int16_t bold;
        std::int16_t italic;
        std::int16_t underline;
        std::int16_t strike;
        std::uint32_t colour;
    };
    // Bold is -1 for bold or weight 800, and italic is -1 for italic or OBLIQUE. Weight 600 and
    // style normal leave the preset 5. #102030 becomes 0x302010, its bytes reversed, and the name
    // red gives 0.
    const Case cases[] = {
        {u"font-weight: bold; font-style: italic; color: #102030", -1, -1, 0, 0, 0x302010},
        {u"font-weight: 600; font-style: normal", 5, 5, 0, 0, 0},
        {u"font-weight: 800; font-style: OBLIQUE; color: red", -1, -1, 0, 0, 0},
        {u"text-decoration: underline line-through", 5, 5, -1, -1, 0},
    };
    for (const Case& c : cases) {
        HtmlFixture doc(u"<span id=s style=\"" + std::u16string(c.style) + u"\">x</span>");
        STR_HTML_FORMAT format;
        // Presetting 5 lets the rows show which styles leave bold and italic untouched.
        format.bold = 5;
        format.italic = 5;
        ReadElementFontStyle(InlineStyleOf(doc[u"s"]), format);
        EXPECT_EQ(format.bold, c.bold) << ::testing::PrintToString(std::u16string(c.style));
        EXPECT_EQ(format.italic, c.italic);
        EXPECT_EQ(format.underline, c.underline);
        EXPECT_EQ(format.strikeThrough, c.strike);
        EXPECT_EQ(format.colour, c.colour);
    }
    HtmlFixture doc(u"<span id=s style=\"font: bold 12pt Arial; font-size: 3pt\">x</span>");
    STR_HTML_FORMAT format;
    ReadElementFontStyle(InlineStyleOf(doc[u"s"]), format);
    EXPECT_EQ(format.font, u"bold 12pt Arial");
    // The shorthand is kept whole as font, while fontSizeText takes the font-size declaration, not
    // the shorthand's 12pt.
    EXPECT_EQ(format.fontSizeText, u"3pt");
    ReadElementFontStyle(nullptr, format);
    // Null style objects are accepted: nothing is read and the text comes back empty.
    EXPECT_EQ(GetStyleCssText(nullptr), u"");
}

TEST(FontSizes, NamesKeywordsAndNumbers)
{
    EXPECT_EQ(ConvertFontSizeName(0, true), u"Tiny");
    EXPECT_EQ(ConvertFontSizeName(6, true), u"Humongous");
    // Out-of-range numbers fall back to the middle size. true gives display names and false gives
    // CSS keywords.
    EXPECT_EQ(ConvertFontSizeName(5, false), u"x-large");
    EXPECT_EQ(ConvertFontSizeName(7, false), u"medium");
    EXPECT_EQ(ConvertFontSizeName(-1, true), u"Medium");
    EXPECT_EQ(FontSizeKeywordToNumber(u"XX-LARGE", false), 6);
    // true adds one to the number, and a point size such as 12pt maps as well.
    EXPECT_EQ(FontSizeKeywordToNumber(u"XX-LARGE", true), 7);
    EXPECT_EQ(FontSizeKeywordToNumber(u"12pt", false), 3);
    EXPECT_EQ(FontSizeKeywordToNumber(u"12pt", true), 4);
    EXPECT_TRUE(IsFontSizeKeyword(u"Small"));
    // Keywords match regardless of case, and the relative larger is not one.
    EXPECT_FALSE(IsFontSizeKeyword(u"larger"));
    // Signed values are added to 3, bare numbers are taken as they are, and empty text or a lone
    // sign gives 3. Results are not held to 1 through 7.
    const struct {
        const char16_t* size;
        int number;
    } cases[] = {{u"+1", 4}, {u"-1", 2}, {u"5", 5}, {u"", 3}, {u"+", 3}, {u"+4", 7}, {u"-5", -2},
                 // Extreme sizes stay far out of range without overflowing.
                 {u"+2147483647", 1000000}, {u"-2147483648", -1000000}, {u"-2147483647", -1000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(FontSizeAttributeToNumber(c.size, false), c.number) << ::testing::PrintToString(std::u16string(c.size));
        EXPECT_EQ(FontSizeAttributeToNumber(c.size, true), c.number + 1);
    }
}
