// Tag codes, tag names and the small tag-text helpers.
#include "platform/mshtml/html_tags.h"

#include <gtest/gtest.h>

// Names are compared without regard to case. BODY, html and X-HTML share code 0. CENTER, the empty
// name and unknown names all get 35. The loop then checks that the name given for every code from
// 0 to 40, "Unknown" included, maps back to a code other than HtmlTagUnassigned.
TEST(HtmlTags, TagNameToCodeIgnoresCaseAndMapsUnknownNamesTo35)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"BODY", 0}, {u"html", 0}, {u"X-HTML", 0}, {u"div", 1}, {u"DIV", 1}, {u"Blockquote", 3},
        {u"li", 13}, {u"LI", 13}, {u"dd", 16}, {u"br", 17}, {u"a", 19}, {u"span", 20}, {u"embed", 28},
        {u"em", 31}, {u"meta", 33}, {u"STYLE", 34}, {u"CENTER", 35}, {u"", 35}, {u"Unknown", 35}, {u"DIVX", 35},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(TagNameToCode(name), code) << ::testing::PrintToString(std::u16string(name));
    for (int code = 0; code <= 40; ++code)
        EXPECT_NE(TagNameToCode(TagCodeToName(static_cast<HtmlTagCode>(code))), HtmlTagUnassigned);
}

// Table names keep their own case: "li" in lower case and "BLOCKQUOTE" in capitals. Codes 0, 32,
// 35, 36 and negative ones read "Unknown", and codes outside the table map to element tag id 40.
// The classes are ranges: paragraph 2 to 5, block 1 to 16, container the block range plus 20 to 31
// and 33.
TEST(HtmlTags, CodeTablesAndClasses)
{
    EXPECT_EQ(TagCodeToName(HtmlTagLi), u"li");
    EXPECT_EQ(TagCodeToName(HtmlTagDt), u"dt");
    EXPECT_EQ(TagCodeToName(HtmlTagDd), u"dd");
    EXPECT_EQ(TagCodeToName(HtmlTagBlockquote), u"BLOCKQUOTE");
    for (int code : {0, 32, 35, 36, -1})
        EXPECT_EQ(TagCodeToName(static_cast<HtmlTagCode>(code)), u"Unknown");
    for (int code : {0, 32, 35, 99, -5})
        EXPECT_EQ(TagCodeToElementTagId(static_cast<HtmlTagCode>(code)), 40);
    EXPECT_EQ(TagCodeToElementTagId(HtmlTagTr), 101);
    EXPECT_EQ(TagCodeToElementTagId(HtmlTagA), 2);
    EXPECT_EQ(TagCodeToElementTagId(HtmlTagStyle), 89);

    for (int code = 0; code <= 36; ++code) {
        const auto c = static_cast<HtmlTagCode>(code);
        EXPECT_EQ(IsParagraphTagCode(code), code >= 2 && code <= 5) << code;
        EXPECT_EQ(IsBlockTagCode(c), code >= 1 && code <= 16) << code;
        EXPECT_EQ(IsContainerTagCode(c), (code >= 1 && code <= 16) || (code >= 20 && code <= 31) || code == 33)
            << code;
    }
}

// GetFirstTag returns the first tag with its brackets, or the whole text when there is none.
// GetFirstTagName also returns plain text as it stands.
TEST(HtmlTags, TagTextHelpers)
{
    EXPECT_EQ(GetTagNameOfMarkup(u"<A href=x>"), u"A");
    EXPECT_EQ(GetTagNameOfMarkup(u"<BR>"), u"BR");
    EXPECT_EQ(GetTagNameOfMarkup(u"DIV"), u"DIV");
    EXPECT_EQ(GetTagNameOfMarkup(u"a b<DIV>"), u"");   // the blank before the tag ends the name early
    EXPECT_EQ(MakeEndTag(u"DIV"), u"</DIV>");
    EXPECT_EQ(GetFirstTag(u"text <B class=x>bold</B>"), u"<B class=x>");
    EXPECT_EQ(GetFirstTag(u"plain"), u"plain");
    EXPECT_EQ(GetFirstTagName(u"<DIV class=x>...</DIV>"), u"DIV");
    EXPECT_EQ(GetFirstTagName(u"<BR>"), u"BR");
    EXPECT_EQ(GetFirstTagName(u"<P>"), u"P");
    EXPECT_EQ(GetFirstTagName(u"plain"), u"plain");
}
