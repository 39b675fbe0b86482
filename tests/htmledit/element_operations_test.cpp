// Operations on live elements and markup pointers: links, unwrapping, first elements of
// fragments, tables as SPANs, removal with content, pointer positions.
#include "htmledit/element_operations.h"

#include "htmledit/inline_style.h"
#include "htmledit_fixture.h"

#include <gtest/gtest.h>

TEST(ElementOperations, LinksUnwrapAndFirstElements)
{
    HtmlFixture html(u"<body><div id=d><a href=\"http://a\">a</a><p><a href=\"http://b\">b</a></p><a>c</a></div>"
                     u"<div id=u>x<b>y\r\n<i>w</i></b>z</div><input name=n1 id=i1><input name=n1 id=i2></body>");
    std::list<std::u16string> hrefs;
    // Only A children of d that carry an href are collected; the link inside the P and the A
    // without href are skipped.
    CollectChildLinkHrefs(html[u"d"], hrefs);
    EXPECT_EQ(hrefs, (std::list<std::u16string>{u"http://a"}));
    // A null element leaves the list as it was.
    CollectChildLinkHrefs(nullptr, hrefs);
    EXPECT_EQ(hrefs.size(), 1u);

    UnwrapElementsByTag(html[u"u"], u"b");
    EXPECT_EQ(html[u"u"]->InnerHtml(), u"xy<I>w</I>z");
    // Nested elements of the tag go as well, at any depth.
    HtmlFixture nested(u"<body><div id=n>a<b>b<b>c<i><b>d</b></i></b></b>e</div></body>");
    UnwrapElementsByTag(nested[u"n"], u"B");
    EXPECT_EQ(nested[u"n"]->InnerHtml(), u"abc<I>d</I>e");
    // Of the two inputs named n1, the first in document order is returned.
    EXPECT_EQ(GetFirstElementByName(html.Document(), u"n1"), html[u"i1"]);
    EXPECT_FALSE(GetFirstElementByName(html.Document(), u"n2"));

    STR_LINE_FORMAT format;
    // Only the first element is read; its style comes back normalized as "COLOR: red".
    ReadFirstElementAttributes(u"<a class=k id=j style=\"color:red\" href=\"http://h\">t</a><p>x</p>", format);
    EXPECT_EQ(format.tagName, u"a");   // as written
    EXPECT_EQ(format.className, u"k");
    EXPECT_EQ(format.id, u"j");
    EXPECT_EQ(format.style, u"COLOR: red");
    EXPECT_EQ(format.href, u"http://h");

    struct Case {
        int attribute;
        const char16_t* result;
    };
    // Code 1 sets class, 2 id and 3 style, and code 4 leaves the DIV without attributes. Each
    // result holds only the first element; the P is gone from the markup.
    for (const Case& c : {Case{1, u"<DIV class=q>a</DIV>"}, Case{2, u"<DIV id=q>a</DIV>"},
                          Case{3, u"<DIV style=\"COLOR: red\">a</DIV>"}, Case{4, u"<DIV>a</DIV>"}}) {
        std::u16string markup = u"<DIV>a</DIV><P>b</P>";
        // Style gets "color:red" so the check can see it normalized to "COLOR: red".
        SetFirstElementAttribute(markup, c.attribute, c.attribute == 3 ? u"color:red" : u"q");
        EXPECT_EQ(markup, c.result);
    }
}

TEST(ElementOperations, TablesAsSpans)
{
    HtmlFixture html(u"<body><table id=t><tr><td id=c style=\"color:red\">a<br>b</td></tr><tr></tr></table>"
                     u"<table id=e></table><p id=p>x</p></body>");
    // Each row becomes a pTableRow SPAN and each cell a pTableCell SPAN whose style is the TD's
    // style text, read here after the conversion. An empty row still gives an empty row SPAN.
    const std::u16string spans = ConvertTableToSpans(html[u"t"]);
    EXPECT_EQ(spans, u"<SPAN class=\"pTableRow\" style=\"display:inline;clear:both\"><SPAN class=\"pTableCell\" "
                     u"style=\"" + GetElementStyleText(html[u"c"]) + u"\">a<BR>b</SPAN></SPAN>"
                     u"<SPAN class=\"pTableRow\" style=\"display:inline;clear:both\"></SPAN>");
    EXPECT_NE(GetElementStyleText(html[u"c"]).find(u"COLOR: red"), std::u16string::npos);
    // "left" and "35px" appear only in declarations the conversion writes, since the markup has
    // neither.
    EXPECT_NE(spans.find(u"left"), std::u16string::npos) << std::string(spans.begin(), spans.end());
    EXPECT_NE(spans.find(u"35px"), std::u16string::npos);
    EXPECT_EQ(ConvertTableToSpans(html[u"e"]), u"");

    // Double quotes of a cell's style value stay inside the SPAN's style attribute.
    HtmlFixture hostile(u"<body><table id=t><tr><td style='font-family: \"x\" onmouseover=\"alert(1)\"'>a</td>"
                        u"</tr></table></body>");
    const std::u16string quoted = ConvertTableToSpans(hostile[u"t"]);
    // Reparsing the output shows how a browser-style parser would read its attributes.
    HtmlFixture reparsed(u"<body>" + quoted + u"</body>");
    // Only class and style may appear, so the quotes in the cell's font-family cannot open new
    // attributes.
    for (const HtmlElementPtr& element : reparsed.Document()->All()) {
        for (const HtmlAttribute& attribute : element->Attributes())
            EXPECT_TRUE(attribute.name == u"class" || attribute.name == u"style")
                << std::string(attribute.name.begin(), attribute.name.end());
    }
    std::u16string cellStyle;
    // The second SPAN in document order is the cell's SPAN.
    ASSERT_TRUE(reparsed.Document()->GetElementsByTagName(u"SPAN").Item(1)->GetAttribute(u"style", cellStyle));
    EXPECT_NE(cellStyle.find(u"\"x\" onmouseover=\"alert(1)\""), std::u16string::npos);
    EXPECT_EQ(ConvertTableToSpans(html[u"p"]), u"");
    EXPECT_EQ(ConvertTableToSpans(nullptr), u"");
}

TEST(ElementOperations, TablesAsSpansKeepACellsOneDeclarationWhole)
{
    // A ";" inside a string, comment, block or url(...) of a cell's one declaration ends
    // nothing: the cell SPAN's style holds that declaration and the nine the
    // conversion sets, and nothing else.
    const char16_t* const values[] = {
        u"\"x;float:\" /*;\";position:fixed;top:0;left:0;*/",
        u"'x;display:' /*;';position:fixed;top:0;*/",
        u"\"x;border-radius:\" /*;\";position:fixed;*/",
        u"\"x;width:\" [;\";position:fixed;]",
        u"x(\";padding:\" /*;\";position:fixed;*/)",
        u"url(a;float:b) /*;position:fixed;*/",
        u"u\\72l(a/*b;) /*;position:fixed;*/",
    };
    // The conversion writes these nine declarations in this order after the cell's own.
    const std::vector<std::u16string> set = {u"float",        u"display",      u"padding", u"border",  u"border-style",
                                             u"border-color", u"width",        u"height",  u"overflow"};
    for (const char16_t* value : values) {
        SCOPED_TRACE(std::string(value, value + std::char_traits<char16_t>::length(value)));
        HtmlFixture html(u"<body><table id=t><tr><td id=c>cell</td></tr></table></body>");
        // The style is set as a raw attribute, so the value reaches the conversion unparsed.
        html[u"c"]->SetAttribute(u"style", std::u16string(u"font-family: ") + value);
        const std::u16string spans = ConvertTableToSpans(html[u"t"]);
        HtmlFixture reparsed(u"<body>" + spans + u"</body>");
        const HtmlElementPtr cell = reparsed.Document()->GetElementsByTagName(u"SPAN").Item(1);
        ASSERT_TRUE(cell);
        std::u16string style;
        ASSERT_TRUE(cell->GetAttribute(u"style", style));
        const std::vector<CssDeclaration> declarations = ParseCssDeclarations(style);
        // Exactly one declaration from the cell plus the nine set ones, which shows no text from
        // the value leaked out as extra declarations.
        ASSERT_EQ(declarations.size(), set.size() + 1) << std::string(style.begin(), style.end());
        EXPECT_EQ(declarations[0].name, u"font-family");
        // as it was (with what it left open closed)
        EXPECT_TRUE(declarations[0].value.starts_with(value)) << std::string(style.begin(), style.end());
        for (size_t i = 0; i < set.size(); ++i)
            EXPECT_EQ(declarations[i + 1].name, set[i]);
    }
}

TEST(ElementOperations, RemoveWithContentAndPointerPositions)
{
    HtmlFixture html(u"<body>a<div id=d>b<i>c</i></div>e</body>");
    HtmlElementPtr div = html[u"d"];
    // The undo log is enabled before the removal so the removal can be undone.
    html.Document()->Watch().UndoLog().Enable(true);
    RemoveElementWithContent(div);
    EXPECT_EQ(html.Body()->InnerHtml(), u"ae");
    ASSERT_TRUE(html.Document()->Watch().UndoLog().UndoTo());
    // Undo puts back the same element object, not a copy.
    EXPECT_EQ(html.Body()->Children().Item(0), div);
    RemoveElementWithContent(nullptr);

    EXPECT_EQ(GetMarkupPosition(nullptr), -1);
    HtmlMarkupPointer pointer;
    // A pointer that was never placed also reports -1.
    EXPECT_EQ(GetMarkupPosition(&pointer), -1);
    MoveToElementContent(&pointer, div, 1);
    EXPECT_EQ(GetMarkupPosition(&pointer), 6);   // HTML, HEAD, /HEAD, BODY, a, DIV
    MoveToElementContent(&pointer, div, 0);
    EXPECT_EQ(GetMarkupPosition(&pointer), 10);  // b, I, c, /I
    // The absolute position 4 is reported back unchanged.
    MoveToMarkupPosition(html.Document(), &pointer, 4);
    EXPECT_EQ(GetMarkupPosition(&pointer), 4);
    // A null document or element leaves the pointer where it was, at 4.
    MoveToMarkupPosition(nullptr, &pointer, 1);
    MoveToElementContent(nullptr, div, 1);
    EXPECT_EQ(GetMarkupPosition(&pointer), 4);
}
