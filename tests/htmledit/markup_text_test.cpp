/*
 * Exercises the free functions that test, cut, extract and count HTML tags in UTF-16 strings, each
 * against expected output on small inputs. Tag names match in any case, and a whole name must
 * match, so "<BR" is no "<B". The removers search again from the start after each cut, and quoted
 * attribute values, comments and scripts hide any tags written inside them. Most removers leave a
 * start tag that never closes with '>'.
 */
#include "htmledit/markup_text.h"

#include <gtest/gtest.h>

TEST(MarkupText, TestsAndCuts)
{
    // True is expected only when the trimmed text starts with the tag carrying attributes and ends
    // with its end tag; a bare "<DIV>" or a missing end tag gives false.
    EXPECT_TRUE(StartsWithTag(u" <DIV class=a>x</DIV> ", u"div"));
    EXPECT_FALSE(StartsWithTag(u"<DIV>x</DIV>", u"DIV"));
    EXPECT_FALSE(StartsWithTag(u"<DIV class=a>x", u"DIV"));
    std::u16string html = u"  <B>x ";
    // Blanks are trimmed and the missing end tag is appended; once the end tag is there, a second
    // call returns false.
    EXPECT_TRUE(CloseTagIfOpen(html, u"B"));
    EXPECT_EQ(html, u"<B>x</B>");
    EXPECT_FALSE(CloseTagIfOpen(html, u"B"));
    html = u" <I>x</I> ";
    // A different tag returns false, but the blanks are still trimmed.
    EXPECT_FALSE(CloseTagIfOpen(html, u"B"));
    EXPECT_EQ(html, u"<I>x</I>");
    // One outer layer goes: the first start tag, even with attributes, and the final end tag.
    EXPECT_EQ(StripOuterTag(u"<DIV a=1><DIV>x</DIV></DIV>", u"DIV"), u"<DIV>x</DIV>");
    EXPECT_EQ(StripOuterTagRepeatedly(u"<DIV a=1><DIV>x</DIV></DIV>", u"DIV"), u"x");
    // With no start tag at the front there is no layer to strip, so stray end tags stay whatever
    // their case.
    EXPECT_EQ(StripOuterTagRepeatedly(u"x</DIV></div>", u"DIV"), u"x</DIV></div>");
    // A start tag that never closes with '>' leaves nothing behind.
    EXPECT_EQ(StripOuterTag(u"<DIV", u"DIV"), u"");
    EXPECT_EQ(GetMarkupContent(u"<B>bold</B>"), u"bold");
    EXPECT_EQ(GetMarkupContent(u"plain"), u"plain");
}

TEST(MarkupText, FindRemoveCount)
{
    std::u16string html = u"<B>a</B><b>c</b><B class=x>d</B>";
    // With false, only attribute-free "<B>" tags go, in either case, and the count is returned;
    // "<B class=x>" and all end tags stay.
    EXPECT_EQ(RemoveBareTags(html, u"B", false), 2);
    EXPECT_EQ(html, u"a</B>c</b><B class=x>d</B>");
    // End tags of every case go, so the three left over from the line before give 3.
    EXPECT_EQ(RemoveEndTags(html, u"b"), 3);
    EXPECT_EQ(html, u"ac<B class=x>d");
    html = u"<B>a<BR>b<BODY x=1>c</B>";   // a tag's whole name is matched: "<BR" is no "<B"
    EXPECT_EQ(RemoveStartTags(html, u"B"), 1);
    EXPECT_EQ(html, u"a<BR>b<BODY x=1>c</B>");
    // The closed "<B>" is removed, but a trailing "<B" with no '>' is not a tag and stays.
    html = u"<B>a<B";
    EXPECT_EQ(RemoveStartTags(html, u"B"), 1);
    EXPECT_EQ(html, u"a<B");
    // An unclosed "<P" at the end of the text is still counted, giving 2.
    EXPECT_EQ(CountTagOccurrences(u"<P>a<P", u"P"), 2);
    // The '<' inside "<P a<P>" belongs to the first tag, so only one tag is seen.
    EXPECT_EQ(CountTagOccurrences(u"<P a<P>b", u"P"), 1);
    EXPECT_EQ(CountTagOccurrences(u"none", u"P"), 0);

    std::vector<std::u16string> tags;
    html = u"<FONT a=1>x<font b=2>y</FONT></font><FONT";
    // Start and end tags of every case go, and each start tag is collected as written, in order;
    // the trailing unclosed "<FONT" is dropped as well, leaving "xy".
    RemoveTagsCollectStartTags(html, u"FONT", tags);
    EXPECT_EQ(html, u"xy");
    EXPECT_EQ(tags, std::vector<std::u16string>({u"<FONT a=1>", u"<font b=2>"}));
    html = u"x</FONT>";
    tags.clear();
    // An end tag with no start tag before it is kept.
    RemoveTagsCollectStartTags(html, u"FONT", tags);
    EXPECT_EQ(html, u"x</FONT>");
}

TEST(MarkupText, ElementsAndStartTags)
{
    struct Case {
        std::u16string html;
        std::u16string result;
    };
    // A whole element goes, content included, only when its start tag comes before an end tag;
    // stray end tags and unclosed starts stay.
    const Case removals[] = {
        {u"a<S>x</S>b<s>y</s>c", u"abc"},
        {u"</S>x<S>y", u"</S>x<S>y"},           // the end tag comes first: nothing to remove
        {u"a<S>x</S>b</S>c<S>d", u"ab</S>c<S>d"},
        {u"<S>x", u"<S>x"},
    };
    for (const Case& c : removals) {
        std::u16string html = c.html;
        RemoveElementsByTag(html, u"S");
        EXPECT_EQ(html, c.result) << ::testing::PrintToString(c.html);
    }
    std::u16string element;
    // When an end tag comes before any start tag, that end tag alone is returned with true.
    EXPECT_TRUE(ExtractElementHtml(u"</B>x<B>y", u"B", element));
    EXPECT_EQ(element, u"</B>");
    // The end tag is returned in the case of the name passed, so "</b>" comes back as "</B>".
    EXPECT_TRUE(ExtractElementHtml(u"a<B c=1>y</b>z", u"B", element));
    EXPECT_EQ(element, u"<B c=1>y</B>");
    EXPECT_FALSE(ExtractElementHtml(u"<B>y", u"B", element));

    std::u16string html = u"<DIV a=1><DIV>x</DIV></DIV>";
    std::u16string tag;
    // With both flags true, the start tag is handed back and the outer layer is stripped from
    // html.
    EXPECT_TRUE(ExtractStartTag(html, u"DIV", tag, true, true));
    EXPECT_EQ(tag, u"<DIV a=1>");
    EXPECT_EQ(html, u"<DIV>x</DIV>");
    html = u"<DIV a=1>x";
    // With both flags false, html is left as it was, and the name matches in any case.
    EXPECT_TRUE(ExtractStartTag(html, u"div", tag, false, false));
    EXPECT_EQ(html, u"<DIV a=1>x");
    html = u"<DIV a=1";
    // A start tag without '>' gives false and leaves html unchanged.
    EXPECT_FALSE(ExtractStartTag(html, u"DIV", tag, true, true));
    EXPECT_EQ(html, u"<DIV a=1");
}

TEST(MarkupText, ACutThatJoinsANewTagRemovesItToo)
{
    // Every search starts again at the beginning of the changed text, so the pieces left
    // around a cut can form a tag that goes as well, also after many cuts.
    struct Case {
        int function;   // 0 bare start tags, 1 end tags, 2 start tags, 3 elements, 4 collected start tags, 5 counted start tags
        std::u16string html;
        std::u16string result;
        int count;      // for 0 to 2
    };
    // 3000 copies make the text long enough to need thousands of cuts, each followed by a fresh
    // search from the start.
    auto repeat = [](const std::u16string& piece) {
        std::u16string text;
        for (int i = 0; i < 3000; ++i)
            text += piece;
        return text;
    };
    const std::u16string many = repeat(u"<B>x</b>");
    // In "<<B>B>", cutting the inner "<B>" joins "<" and "B>" into a new "<B>", which goes too, so
    // the count is 2.
    const Case cases[] = {
        {0, u"<<B>B>", u"", 2},
        {0, u"<<<B>B>B>!", u"!", 3},
        {0, u"a<<b>b>c<B>", u"ac", 3},
        {1, u"</</b>b>x<</B/B>", u"</</b>b>x<", 1},   // "</<" starts a comment; "</B/B>" ends a B
        {2, u"<<B x>B y>z", u"z", 2},
        {2, u"<B<B>>", u"<B<B>>", 0},                 // one tag, named "B<B"
        {3, u"<S<S>x</S>>y</S>z", u"<S<S>x</S>>y</S>z", 0},   // an end tag comes first
        {3, u"<<S>a</S>S>b</S>c", u"c", 0},
        {4, u"<<FONT a>FONT b>x</FONT>", u"x", 0},
        {0, many, repeat(u"x</b>"), 3000},
        {1, many, repeat(u"<B>x"), 3000},
        {2, many, repeat(u"x</b>"), 3000},
        {3, repeat(u"<S>x</S>") + u"y", u"y", 0},
        {5, many + u"<b", many + u"<b", 3001},
    };
    // Functions 3 and 4 report no count, so their rows expect 0 from the variable set on the next
    // lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.html.substr(0, 40)));
        std::u16string html = c.html;
        std::vector<std::u16string> tags;
        int count = 0;
        if (c.function == 0)
            count = RemoveBareTags(html, u"b", false);
        else if (c.function == 1)
            count = RemoveEndTags(html, u"b");
        else if (c.function == 2)
            count = RemoveStartTags(html, u"b");
        else if (c.function == 3)
            RemoveElementsByTag(html, u"s");
        else if (c.function == 4)
            RemoveTagsCollectStartTags(html, u"font", tags);
        else
            count = CountTagOccurrences(html, u"B");
        EXPECT_EQ(html, c.result);
        EXPECT_EQ(count, c.count);
    }
}

TEST(MarkupText, LooksLikeHtml)
{
    // With false, any tag such as "<br/>" counts as HTML; the x-html and HTML wrappers count with
    // either flag.
    EXPECT_TRUE(LooksLikeHtmlText(u"a<br/>b", false));
    EXPECT_TRUE(LooksLikeHtmlText(u"<x-html>t</x-html>", false));
    EXPECT_TRUE(LooksLikeHtmlText(u"<x-html>t</x-html>", true));
    EXPECT_TRUE(LooksLikeHtmlText(u"<HTML>t</HTML>", false));
    // With true, loose '<' and '>' and a lone "<b>" are not taken for HTML.
    EXPECT_FALSE(LooksLikeHtmlText(u"a < b > c", true));
    EXPECT_FALSE(LooksLikeHtmlText(u"<b>", true));
}

TEST(MarkupText, BlockBoundaries)
{
    // start and end are offsets into innerHtml; for "plain" they cover it all, 0 to 5.
    STR_HTML_BLOCK block;
    block.innerHtml = u"plain";
    int start = -1;
    int end = -1;
    LocateBlockBoundaries(block, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    block.innerHtml = u"<BLOCKQUOTE class=q><P>text</P></BLOCKQUOTE>";
    STR_HTML_ELEMENT quote;
    quote.startTag = u"<BLOCKQUOTE class=q>";
    block.quotedBlocks.push_back(quote);
    // With the quote's start tag recorded, the range skips that tag and the P wrapper and stops
    // before "</P>", selecting "text".
    LocateBlockBoundaries(block, start, end);
    EXPECT_EQ(block.innerHtml.substr(start, end - start), u"text");
}

TEST(MarkupText, QuotedValuesCommentsAndScriptsHoldNoTags)
{
    // Read as a browser reads them (Python's html.parser gives the same tags): a ">" or a tag
    // written inside a quoted attribute value, a comment or a script is no markup.
    struct Case {
        int function;   // 0 start tags, 1 end tags, 2 collected start tags, 3 elements
        std::u16string html;
        std::u16string tag;
        std::u16string result;
    };
    const Case cases[] = {
        {0, u"<FONT color=blue title=\"a > b\">x</FONT>", u"FONT", u"x</FONT>"},
        {0, u"<IMG alt='x<FONT color=red>y'><FONT>z", u"FONT", u"<IMG alt='x<FONT color=red>y'>z"},
        {1, u"<IMG alt=\"</BLOCKQUOTE></DIV>\">q</BLOCKQUOTE>", u"BLOCKQUOTE", u"<IMG alt=\"</BLOCKQUOTE></DIV>\">q"},
        {2, u"<BLOCKQUOTE title=\"<BLOCKQUOTE>\">q</BLOCKQUOTE>", u"BLOCKQUOTE", u"q"},
        {3, u"<IMG alt=\"<RUBY>3</RUBY>\">a<RUBY>2</RUBY>b", u"RUBY", u"<IMG alt=\"<RUBY>3</RUBY>\">ab"},
        {0, u"<!-- <FONT> -->x<FONT a=1>y", u"FONT", u"<!-- <FONT> -->xy"},
        {0, u"<SCRIPT>if (a <FONT) {}</SCRIPT><FONT>y", u"FONT", u"<SCRIPT>if (a <FONT) {}</SCRIPT>y"},
        {1, u"<A title='it>s'>a</A>b</a>", u"A", u"<A title='it>s'>ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.html));
        std::u16string html = c.html;
        std::vector<std::u16string> tags;
        if (c.function == 0)
            RemoveStartTags(html, c.tag);
        else if (c.function == 1)
            RemoveEndTags(html, c.tag);
        else if (c.function == 2)
            RemoveTagsCollectStartTags(html, c.tag, tags);
        else
            RemoveElementsByTag(html, c.tag);
        EXPECT_EQ(html, c.result);
    }

    std::u16string html = u"<FONT color=blue title=\"a > b\">zero";
    std::u16string tag;
    // The '>' inside the quoted title does not end the tag, so the whole tag is returned.
    ASSERT_TRUE(ExtractStartTag(html, u"FONT", tag, false, false));
    EXPECT_EQ(tag, u"<FONT color=blue title=\"a > b\">");
    std::u16string element;
    ASSERT_TRUE(ExtractElementHtml(u"<IMG alt=\"<RUBY>3</RUBY>\"><RUBY>1</RUBY>", u"RUBY", element));
    EXPECT_EQ(element, u"<RUBY>1</RUBY>");
    EXPECT_EQ(StripOuterTag(u"<DIV title=\"a>b\">x</DIV>", u"DIV"), u"x");
    // The real IMG and the lowercase img are counted, giving 2; the "<IMG>" inside the alt value
    // is not.
    EXPECT_EQ(CountTagOccurrences(u"<IMG alt=\"<IMG>\"><img>", u"IMG"), 2);
    EXPECT_FALSE(LooksLikeHtmlText(u"<x title=\"</b>\">", false));
}
