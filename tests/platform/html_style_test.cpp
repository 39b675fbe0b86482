// Inline and run-time styles, style sheets and the small cascade of the document layer.
#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

namespace {

// Writes the markup into a new document. A failed Write is recorded as a non-fatal failure, and
// the document is still returned, so the test goes on with whatever was parsed.
HtmlDocumentPtr Parse(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(html));
    return document;
}

using html_test::ById;

// Reads the style's cssText into a string that starts empty. A result other than S_OK is recorded
// without stopping the test.
std::u16string CssText(const HtmlStylePtr& style)
{
    std::u16string text;
    EXPECT_EQ(style->GetCssText(text), S_OK);
    return text;
}

} // namespace

// Each case is read three times: after PutCssText, after writing that reading back, and after
// reparsing the body's innerHTML. So the engine form must stay the same when read again. Names
// come out in capitals and values as written, joined by "; ". Empty declarations, ones without a
// colon and bad names are dropped. For example, "  font-size : 12pt ;color: #FF0000;  " reads
// "FONT-SIZE: 12pt; COLOR: #FF0000".
TEST(HtmlStyle, CssTextIsWrittenInTheEngineFormAndRoundTrips)
{
    struct Case {
        const char16_t* input;
        const char16_t* cssText;
    };
    // A value holding braces drops its whole declaration. "color: {red}; width: 2px" keeps only
    // WIDTH, and the trailing "x" of the family case is dropped because it has no colon.
    const Case cases[] = {
        {u"color:red", u"COLOR: red"},
        {u"  font-size : 12pt ;color: #FF0000;  ", u"FONT-SIZE: 12pt; COLOR: #FF0000"},
        {u"color: red; color: blue", u"COLOR: blue"},
        // a repeated name keeps its first place, whatever its case, and takes the last value
        {u"color: red; width: 1px; COLOR: blue; width: 2px", u"COLOR: blue; WIDTH: 2px"},
        {u"font-family: 'a; b', serif; x", u"FONT-FAMILY: 'a; b', serif"},
        {u"background: url(a;b.png) no-repeat", u"BACKGROUND: url(a;b.png) no-repeat"},
        {u"COLOR: Red; ; :x; bad name: 1", u"COLOR: Red"},
        // open quotes and parentheses are closed, so that later declarations stay their own
        {u"color: red; font-family: 'x; width: 1", u"COLOR: red; FONT-FAMILY: 'x; width: 1'"},
        {u"background: url(a; color: b", u"BACKGROUND: url(a; color: b)"},
        {u"color: {red}; width: 2px", u"WIDTH: 2px"},
        // properties the style objects do not know are kept
        {u"mso-line-height-rule: exactly; color: red", u"MSO-LINE-HEIGHT-RULE: exactly; COLOR: red"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's input, so one table row can be told from another.
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.input)));
        HtmlDocumentPtr document = Parse(u"<div id=a>x</div>");
        HtmlStylePtr style = InlineStyleOf(ById(document, u"a"));
        ASSERT_EQ(style->PutCssText(c.input), S_OK);
        EXPECT_EQ(CssText(style), c.cssText);
        // Written back as it reads, and read again the same.
        ASSERT_EQ(style->PutCssText(CssText(style)), S_OK);
        EXPECT_EQ(CssText(style), c.cssText);
        // Reparsing the serialised body checks that the style attribute survives the markup writer
        // and parser too, including values with quotes and semicolons such as 'a; b'.
        HtmlDocumentPtr again = Parse(document->Body()->InnerHtml());
        EXPECT_EQ(CssText(InlineStyleOf(ById(again, u"a"))), c.cssText);
    }
}

// A write through the inline style rewrites the style attribute at once in the engine form. Once
// its last declaration is removed, the attribute leaves the markup entirely. Color is removed by a
// null variant and font-weight by empty text.
TEST(HtmlStyle, InlineStyleIsTheStyleAttribute)
{
    HtmlDocumentPtr document = Parse(u"<p id=a style=\"color: red\">x</p>");
    HtmlElementPtr p = ById(document, u"a");
    HtmlStylePtr style = InlineStyleOf(p);
    ASSERT_EQ(style->PutText(u"font-weight", u"bold"), S_OK);
    EXPECT_EQ(p->OuterHtml(), u"<P id=a style=\"COLOR: red; FONT-WEIGHT: bold\">x</P>");
    ASSERT_EQ(style->PutVariant(u"color", HtmlVariant::Null()), S_OK);
    ASSERT_EQ(style->PutText(u"font-weight", u""), S_OK);
    EXPECT_EQ(p->OuterHtml(), u"<P id=a>x</P>");
    // An element pointer of null gives a null style rather than a style with no element.
    EXPECT_EQ(InlineStyleOf(nullptr), nullptr);
}

// A value of digits only reads as a Number with an empty text member: "20" gives 20, while "5px"
// stays text. An absent property is not an error: it reads as a Text variant with nullText set.
TEST(HtmlStyle, VariantRules)
{
    HtmlDocumentPtr document = Parse(u"<div id=a style=\"width: 20; height: 5px\">x</div>");
    HtmlStylePtr style = InlineStyleOf(ById(document, u"a"));
    HtmlVariant value;
    // A value made of digits reads as a number: the text member is empty.
    ASSERT_EQ(style->GetVariant(u"width", value), S_OK);
    EXPECT_EQ(value.type, HtmlVariant::Type::Number);
    EXPECT_EQ(value.number, 20);
    EXPECT_EQ(value.TextMember(), u"");
    ASSERT_EQ(style->GetVariant(u"height", value), S_OK);
    EXPECT_EQ(value.TextMember(), u"5px");
    // Absent: a null text.
    ASSERT_EQ(style->GetVariant(u"font-size", value), S_OK);
    EXPECT_TRUE(value.type == HtmlVariant::Type::Text && value.nullText);
    // A number written is stored as digits; null text, null and empty remove.
    ASSERT_EQ(style->PutVariant(u"font-size", HtmlVariant::Number(9)), S_OK);
    EXPECT_EQ(CssText(style), u"WIDTH: 20; HEIGHT: 5px; FONT-SIZE: 9");
    ASSERT_EQ(style->PutVariant(u"width", HtmlVariant::NullText()), S_OK);
    ASSERT_EQ(style->PutVariant(u"height", HtmlVariant()), S_OK);
    ASSERT_EQ(style->PutVariant(u"font-size", HtmlVariant::Text(u"")), S_OK);
    EXPECT_EQ(CssText(style), u"");
    // Unknown properties fail; a style without element fails.
    EXPECT_EQ(style->PutText(u"no-such-thing", u"1"), E_INVALIDARG);
    // A style built on a null element fails every read and write with E_POINTER.
    HtmlStyle orphan(nullptr, HtmlStyleKind::Inline);
    std::u16string text;
    EXPECT_EQ(orphan.GetText(u"color", text), E_POINTER);
    EXPECT_EQ(orphan.PutCssText(u"color: red"), E_POINTER);
}

// Writing a shorthand removes only its own longhands. Empty padding removes padding-left, and
// border-left removes border-left-color but keeps border-top-width. The new shorthand is appended
// at the end.
TEST(HtmlStyle, ShorthandReplacesItsLonghandsAndValuesCannotEscape)
{
    HtmlDocumentPtr document = Parse(u"<div id=a>x</div>");
    HtmlStylePtr style = InlineStyleOf(ById(document, u"a"));
    style->PutVariant(u"padding-left", HtmlVariant::Text(u"1px"));
    style->PutVariant(u"border-top-width", HtmlVariant::Text(u"2px"));
    style->PutVariant(u"border-left-color", HtmlVariant::Text(u"red"));
    ASSERT_EQ(style->PutText(u"padding", u""), S_OK);
    ASSERT_EQ(style->PutText(u"border-left", u"1px solid blue"), S_OK);
    EXPECT_EQ(CssText(style), u"BORDER-TOP-WIDTH: 2px; BORDER-LEFT: 1px solid blue");
    // A ";" would start another declaration: the value ends there.
    ASSERT_EQ(style->PutText(u"font-family", u"Arial; position: fixed\r\n"), S_OK);
    std::u16string family;
    style->GetText(u"font-family", family);
    EXPECT_EQ(family, u"Arial");
    // An open quote is closed when stored, so "'Open" reads "'Open'", even after another property
    // is written.
    ASSERT_EQ(style->PutText(u"font-family", u"'Open"), S_OK);
    ASSERT_EQ(style->PutText(u"color", u"red"), S_OK);
    style->GetText(u"font-family", family);
    EXPECT_EQ(family, u"'Open'");
    // A stray closing brace makes the value empty, so the font-family declaration reads empty.
    ASSERT_EQ(style->PutText(u"font-family", u"a}b"), S_OK);
    style->GetText(u"font-family", family);
    EXPECT_EQ(family, u"");
}

TEST(HtmlStyle, ValuesWithCommentsEscapesAndBlocksAddNoDeclarations)
{
    // Each value is read as a CSS tokenizer reads it: a ";" inside a comment, a string with an
    // escaped quote, an unquoted url(...) or an open block ends nothing, one outside all of
    // them ends the value, and whatever is left open is closed. So the style text, read by a
    // real CSS parser, holds the font family and the colour and nothing else.
    struct Case {
        const char16_t* value;
        const char16_t* cssText;
    };
    const Case cases[] = {
        {u"red /* ' */; position: fixed; x: '", u"FONT-FAMILY: red /* ' */; COLOR: green"},
        {u"red /* ; position: fixed", u"FONT-FAMILY: red /* ; position: fixed*/; COLOR: green"},
        {u"url(a/*b); position: fixed; */", u"FONT-FAMILY: url(a/*b); COLOR: green"},
        {u"myurl(a/*b); position: fixed; */", u"FONT-FAMILY: myurl(a/*b); position: fixed; */); COLOR: green"},
        // a name with escapes is read decoded: these open a URL as well
        {u"u\\72l(a/*b); position: fixed; */", u"FONT-FAMILY: u\\72l(a/*b); COLOR: green"},
        {u"\\75rl(a/*b); position: fixed; */", u"FONT-FAMILY: \\75rl(a/*b); COLOR: green"},
        {u"\\75 RL(a/*b); position: fixed; */", u"FONT-FAMILY: \\75 RL(a/*b); COLOR: green"},
        {u"\\000055\\r\\l(a/*b); position: fixed; */", u"FONT-FAMILY: \\000055\\r\\l(a/*b); COLOR: green"},
        // and these do not: another name, a hash
        {u"u\\72lx(a/*b); position: fixed; */", u"FONT-FAMILY: u\\72lx(a/*b); position: fixed; */); COLOR: green"},
        {u"#url(a/*b); position: fixed; */", u"FONT-FAMILY: #url(a/*b); position: fixed; */); COLOR: green"},
        {u"url( 'a;b' ); position: fixed", u"FONT-FAMILY: url( 'a;b' ); COLOR: green"},
        {u"\"a\\\"; position: fixed; x: \"", u"FONT-FAMILY: \"a\\\"; position: fixed; x: \"; COLOR: green"},
        {u"x\\; position: fixed", u"FONT-FAMILY: x\\; position: fixed; COLOR: green"},
        {u"a\\", u"FONT-FAMILY: a; COLOR: green"},
        {u"'a\\", u"FONT-FAMILY: 'a'; COLOR: green"},
        {u"[; position: fixed", u"FONT-FAMILY: [; position: fixed]; COLOR: green"},
        {u"(a[b; position: fixed", u"FONT-FAMILY: (a[b; position: fixed]); COLOR: green"},
        {u"'a\f; position: fixed; x: '", u"FONT-FAMILY: 'a ; position: fixed; x: '; COLOR: green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
        HtmlDocumentPtr document = Parse(u"<div id=a>x</div>");
        HtmlStylePtr style = InlineStyleOf(ById(document, u"a"));
        ASSERT_EQ(style->PutText(u"font-family", c.value), S_OK);
        ASSERT_EQ(style->PutText(u"color", u"green"), S_OK);
        EXPECT_EQ(CssText(style), c.cssText);
        // Read back, the text gives the same two declarations.
        const std::vector<CssDeclaration> declarations = ParseCssDeclarations(CssText(style));
        ASSERT_EQ(declarations.size(), 2u);
        EXPECT_EQ(declarations[1].value, u"green");
    }
}

// The flag getters test for one keyword in the text-decoration value. The setters add or remove
// one keyword and keep the others in order: line-through is appended after overline. Removing
// underline when it is absent leaves the value as it was.
TEST(HtmlStyle, TextDecorationFlags)
{
    HtmlDocumentPtr document = Parse(u"<span id=a style=\"text-decoration: underline overline\">x</span>");
    HtmlStylePtr style = InlineStyleOf(ById(document, u"a"));
    bool underline = false;
    // Each flag starts opposite to the expected answer, so a getter that leaves its output
    // untouched fails the test.
    bool strike = true;
    style->GetTextDecorationUnderline(underline);
    style->GetTextDecorationLineThrough(strike);
    EXPECT_TRUE(underline);
    EXPECT_FALSE(strike);
    style->PutTextDecorationLineThrough(true);
    style->PutTextDecorationUnderline(false);
    EXPECT_EQ(CssText(style), u"TEXT-DECORATION: overline line-through");
    style->PutTextDecorationLineThrough(false);
    style->PutText(u"text-decoration", u"overline");
    style->PutTextDecorationUnderline(false);
    EXPECT_EQ(CssText(style), u"TEXT-DECORATION: overline");
}

// Runtime style writes go to their own store. They show in the runtime style's cssText and win in
// the computed style: green over the inline red. They never reach the markup or the inline style.
TEST(HtmlStyle, RuntimeStyleIsShownButNeverWritten)
{
    HtmlDocumentPtr document = Parse(u"<b id=a style=\"color: red\">x</b>");
    HtmlElementPtr b = ById(document, u"a");
    HtmlStylePtr runtime = RuntimeStyleOf(b);
    ASSERT_EQ(runtime->PutVariant(u"background-color", HtmlVariant::Text(u"yellow")), S_OK);
    ASSERT_EQ(runtime->PutVariant(u"color", HtmlVariant::Text(u"green")), S_OK);
    // The attribute keeps its source text "color: red", because nothing wrote through the inline
    // style. A write through it would rewrite the attribute in capitals.
    EXPECT_EQ(document->Body()->InnerHtml(), u"<B id=a style=\"color: red\">x</B>");
    EXPECT_EQ(CssText(InlineStyleOf(b)), u"COLOR: red");
    EXPECT_EQ(CssText(RuntimeStyleOf(b)), u"BACKGROUND-COLOR: yellow; COLOR: green");
    EXPECT_EQ(ComputedStyleValue(b, u"color"), u"green");
}

// A selector list makes one rule per selector, so "P, div.x" gives two rules, each with the same
// declarations. With A that makes three. The comment, the @media block and the @import are not
// listed as rules. Selectors keep the case they were written in.
TEST(HtmlStyleSheet, RulesAreReadAddedAndRemoved)
{
    HtmlDocumentPtr document = Parse(
        u"<head><style>/* c */ P, div.x { color: red; font-weight: bold }\r\n@media print { p { color: blue } }"
        u"@import url(a.css);\r\nA{}</style></head><body>t</body>");
    std::vector<HtmlStyleSheetPtr> sheets = StyleSheetsOf(document);
    ASSERT_EQ(sheets.size(), 1u);
    std::vector<HtmlStyleRule> rules = sheets[0]->Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].selectorText, u"P");
    EXPECT_EQ(rules[1].selectorText, u"div.x");
    EXPECT_EQ(rules[1].CssText(), u"COLOR: red; FONT-WEIGHT: bold");
    EXPECT_EQ(rules[2].selectorText, u"A");
    EXPECT_EQ(rules[2].CssText(), u"");

    // The index starts at -2, so the test sees AddRule write it. Inserting at 1 reports 1.
    // Appending with -1 then reports 4, because four rules already hold indexes 0 to 3.
    long index = -2;
    ASSERT_EQ(sheets[0]->AddRule(u"SPAN.q", u"font-style: italic", 1, index), S_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(sheets[0]->AddRule(u"EM", u"color: green", -1, index), S_OK);
    EXPECT_EQ(index, 4);
    // A selector containing a brace, or made only of blanks, is rejected.
    EXPECT_EQ(sheets[0]->AddRule(u"a{b", u"", -1, index), E_INVALIDARG);
    EXPECT_EQ(sheets[0]->AddRule(u"  ", u"", -1, index), E_INVALIDARG);
    ASSERT_EQ(sheets[0]->RemoveRule(0), S_OK);
    // After rule 0 (P) is removed, four rules hold indexes 0 to 3, so both 4 and -1 are out of
    // range.
    EXPECT_EQ(sheets[0]->RemoveRule(4), E_INVALIDARG);
    EXPECT_EQ(sheets[0]->RemoveRule(-1), E_INVALIDARG);
    // Each rule is written as the selector, " {", CRLF, a tab and its declarations, CRLF, then "}"
    // and CRLF. An empty rule has no declaration line. The @media and @import blocks do not appear
    // in this text.
    EXPECT_EQ(sheets[0]->CssText(), u"SPAN.q {\r\n\tFONT-STYLE: italic\r\n}\r\ndiv.x {\r\n\tCOLOR: red; FONT-WEIGHT: bold\r\n}\r\n"
                                    u"A {\r\n}\r\nEM {\r\n\tCOLOR: green\r\n}\r\n");
    // The snapshot taken before does not change; the sheet is the STYLE element's text.
    EXPECT_EQ(rules.size(), 3u);
    // Reparsing the whole document finds four rules, so every change was written into the STYLE
    // element's text. The vector read earlier is a copy that still holds three.
    EXPECT_EQ(StyleSheetsOf(Parse(document->DocumentElement()->OuterHtml()))[0]->Rules().size(), 4u);
}

// The value's "</style><img src=y>" must not close the STYLE element once the sheet is serialised.
// Reparsing finds no IMG element and still one sheet. Here CreateStyleSheet adds the sheet to a
// document that had none.
TEST(HtmlStyleSheet, ValuesCannotEndTheStyleElement)
{
    HtmlDocumentPtr document = Parse(u"<body>t</body>");
    HtmlStyleSheetPtr sheet = CreateStyleSheet(document);
    ASSERT_TRUE(sheet);
    long index = 0;
    ASSERT_EQ(sheet->AddRule(u"P", u"font-family: x</style><img src=y>", -1, index), S_OK);
    HtmlDocumentPtr again = Parse(document->DocumentElement()->OuterHtml());
    EXPECT_EQ(again->GetElementsByTagName(u"IMG").Length(), 0u);
    EXPECT_EQ(StyleSheetsOf(again).size(), 1u);
}

// Tag defaults give DIV block, SPAN inline, B 700 and H1 700, and TR, TD, LI and SCRIPT their own
// displays. Sheet rules and inline styles then apply on top. Relative weights start from the
// parent: lighter turns 700 into 400 (s2 inside B) and 400 into 100 (s1, s3); bolder turns B's 700
// into 900 (i1). The rule "div p" does not change p1, which stays block.
TEST(HtmlComputedStyle, DisplayAndWeightTable)
{
    HtmlDocumentPtr document = Parse(
        u"<head><style>.blk{display:block} P.n{font-weight:normal} #w{font-weight:900} SPAN{font-weight:lighter}"
        u" div p{display:none}</style></head><body>"
        u"<div id=d><span id=s1>a</span><b id=b1>b<span id=s2>c</span><i id=i1 style=\"font-weight:bolder\">d</i></b>"
        u"<p id=p1>e</p><p id=p2 class=n>f<strong id=st>g</strong></p><span id=s3 class=blk>h</span>"
        u"<table><tr id=tr><td id=td>i</td></tr></table><ul><li id=li>j</li></ul>"
        u"<h1 id=h1>k</h1><em id=w style=\"display:inline-block\">l</em><script id=sc>x</script></div></body>");
    struct Row {
        const char16_t* id;
        const char16_t* display;
        const char16_t* weight;
    };
    const Row rows[] = {
        {u"d", u"block", u"400"},       {u"s1", u"inline", u"100"},  {u"b1", u"inline", u"700"},
        {u"s2", u"inline", u"400"},     {u"i1", u"inline", u"900"},  {u"p1", u"block", u"400"},
        {u"p2", u"block", u"400"},      {u"st", u"inline", u"700"},  {u"s3", u"block", u"100"},
        {u"tr", u"table-row", u"400"},  {u"td", u"table-cell", u"400"}, {u"li", u"list-item", u"400"},
        {u"h1", u"block", u"700"},      {u"w", u"inline-block", u"900"}, {u"sc", u"none", u"400"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.id)));
        HtmlElementPtr element = ById(document, row.id);
        ASSERT_TRUE(element);
        EXPECT_EQ(ComputedStyleValue(element, u"display"), row.display);
        EXPECT_EQ(ComputedStyleValue(element, u"font-weight"), row.weight);
    }
    // A null element and a property the computed style does not give both read as an empty string.
    EXPECT_EQ(ComputedStyleValue(nullptr, u"display"), u"");
    EXPECT_EQ(ComputedStyleValue(ById(document, u"d"), u"margin-left"), u"");
}

// The FONT attributes become styles that descendants inherit: color red, face Verdana, and size=+2
// read as large. U's underline reaches the anchor, whose own blue overrides the inherited red.
// PRE's white-space reaches I, but its normal font-style does not take I's italic. "color:inherit"
// takes gray from the class rule on DIV, and font-size falls back to medium.
TEST(HtmlComputedStyle, InheritedPropertiesAndTagDefaults)
{
    HtmlDocumentPtr document = Parse(
        u"<head><style>.q{color:gray;font-family:Arial}</style></head><body>"
        u"<div class=q><font id=f color=red face=Verdana size=+2>a<u id=u>b<a id=a href=x>c</a></u></font>"
        u"<pre id=pre>d<i id=i>e</i></pre><span id=s style=\"color:inherit\">f</span></div></body>");
    struct Row {
        const char16_t* id;
        const char16_t* property;
        const char16_t* value;
    };
    const Row rows[] = {
        {u"f", u"color", u"red"},           {u"f", u"font-family", u"Verdana"},
        {u"f", u"font-size", u"large"},     {u"u", u"font-size", u"large"},
        {u"u", u"text-decoration", u"underline"}, {u"a", u"text-decoration", u"underline"},
        {u"a", u"color", u"#0000ff"},       {u"pre", u"white-space", u"pre"},
        {u"i", u"white-space", u"pre"},     {u"i", u"font-family", u"monospace"},
        {u"i", u"font-style", u"italic"},   {u"pre", u"font-style", u"normal"},
        {u"s", u"color", u"gray"},          {u"s", u"font-family", u"Arial"},
        {u"s", u"font-size", u"medium"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.id) + u" " + row.property));
        EXPECT_EQ(ComputedStyleValue(ById(document, row.id), row.property), row.value);
    }
}

// One parse and format may lose parts of an odd sheet, but the result must then be a fixed point:
// a second pass returns it unchanged.
TEST(HtmlStyleSheet, OddSheetsAreReadTheSameOnceWritten)
{
    const char16_t* sheets[] = {
        u"a, @b {x:y}", u"p{color:'}'} q{a:b}", u"@media{", u"}}} p {a:b", u"p{", u"/* open", u"p{a:b;;;c:}",
        u"@import 'x';p{}", u"p\r\n  div {a:b}", u"{a:b} p{c:d}", u"p{font-family:\"a;b\"}",
    };
    for (const char16_t* css : sheets) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(css)));
        const std::u16string once = FormatStyleSheet(ParseStyleSheet(css));
        EXPECT_EQ(FormatStyleSheet(ParseStyleSheet(once)), once);
    }
    // From the selector list "a, @b" only a is kept. A line break inside a selector becomes one
    // space, as in "p div".
    EXPECT_EQ(FormatStyleSheet(ParseStyleSheet(u"a, @b {x:y}")), u"a {\r\n\tX: y\r\n}\r\n");
    EXPECT_EQ(FormatStyleSheet(ParseStyleSheet(u"p\r\n  div {a:b}")), u"p div {\r\n\tA: b\r\n}\r\n");
}
