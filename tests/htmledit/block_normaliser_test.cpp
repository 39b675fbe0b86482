/*
 * Checks NormalizeElementForEditing, which rewrites the element with id x and returns how many
 * changes it made, against a table of bodies and rule groups, and on table parts added by code
 * outside any table. It also checks PeelBlockquoteText and PeelBlockquotes. These take leading
 * line breaks and BLOCKQUOTE start tags off a text, append each start tag to a list in order, and
 * drop the matching closing tags. Each case builds a fresh HtmlFixture, so no state passes from
 * one case to the next.
 */
#include "htmledit/block_normaliser.h"
#include "htmledit_fixture.h"

namespace {

// One row of the rules table: group is passed as the second argument of
// NormalizeElementForEditing, and count is the value the call must return.
struct Case {
    const char16_t* body;   // the element to normalise has id=x
    int group;
    int count;
    const char16_t* result;   // the body's inner markup afterwards
};

} // namespace

TEST(BlockNormaliser, RulesTable)
{
    const Case cases[] = {
        {u"<P id=x class=c>a</P>", 2, 1, u"<DIV id=x class=c>a</DIV>"},
        {u"<DIV><P id=x>a</P></DIV>", 2, 0, u"<DIV><P id=x>a</P></DIV>"},
        {u"<HR id=x>", 2, 1, u"<DIV><HR id=x></DIV>"},
        {u"<TABLE><TR><TD id=x>a</TD></TR></TABLE>", 2, 0, u"<TABLE><TBODY><TR><TD id=x>a</TD></TR></TBODY></TABLE>"},
        {u"<PRE id=x>a</PRE>", 2, 1, u"<DIV><PRE id=x>a</PRE></DIV>"},
        {u"<BLOCKQUOTE><CODE id=x>a</CODE></BLOCKQUOTE>", 2, 0, u"<BLOCKQUOTE><CODE id=x>a</CODE></BLOCKQUOTE>"},
        {u"<DIV><DIV id=d><CENTER id=x>a<B>b</B></CENTER></DIV></DIV>", 2, 1,
         u"<DIV><DIV id=d align=center>a<B>b</B></DIV></DIV>"},
        {u"<CENTER id=x>a</CENTER>", 2, 1, u"a"},
        {u"<FORM id=x action=y>a<B onclick=z>b</B></FORM>", 2, 1, u"a<B>b</B>"},
        {u"a<INPUT id=x>b", 2, 1, u"ab"},
        {u"<IFRAME id=x src=y onload=z></IFRAME>", 2, 1, u"<SPAN OriginalTag=IFRAME id=x src=y></SPAN>"},
        {u"t<SCRIPT id=x>alert(1)</SCRIPT>", 2, 1, u"t<SPAN OriginalTag=SCRIPT id=x>alert(1)</SPAN>"},
        {u"<EMBED id=x src=\"javascript:a()\" onError=y>", 2, 1, u"<SPAN OriginalTag=EMBED id=x></SPAN>"},
        {u"<OBJECT id=x data=d><IMG src=a onerror=b></OBJECT>", 2, 1,
         u"<SPAN OriginalTag=OBJECT id=x data=d><IMG src=a></SPAN>"},
        {u"<MAP id=x name=m><AREA href=\" JaVaScript:x\"></MAP>", 2, 1, u"<SPAN OriginalTag=MAP id=x name=m><AREA></SPAN>"},
        {u"<SPAN id=x>a</SPAN>", 2, 0, u"<SPAN id=x>a</SPAN>"},
        // the text of a script or frame stays text in the SPAN
        {u"t<SCRIPT id=x>document.write('<img src=y onerror=z>')</SCRIPT>", 2, 1,
         u"t<SPAN OriginalTag=SCRIPT id=x>document.write('&lt;img src=y onerror=z&gt;')</SPAN>"},
        {u"<IFRAME id=x title=\"a>b\"><script>s()</script></IFRAME>", 2, 1,
         u"<SPAN OriginalTag=IFRAME id=x title=\"a>b\">&lt;script&gt;s()&lt;/script&gt;</SPAN>"},
        {u"<DIV>a<BR id=x>b</DIV>", 17, 1, u"<DIV>a<BR id=OBSOLETE>b</DIV>"},
        {u"<UL><LI>a<BR id=x>b</LI></UL>", 17, 0, u"<UL><LI>a<BR id=x>b</LI></UL>"},
        {u"<UL id=x><LI>a</LI></UL>", 12, 1, u"<DIV><UL id=x><LI>a</LI></UL></DIV>"},
        {u"<DIV><OL id=x><LI>a</LI></OL></DIV>", 11, 0, u"<DIV><OL id=x><LI>a</LI></OL></DIV>"},
        {u"<DD id=x>a</DD>", 14, 1, u"<DL><DD id=x>a</DD></DL>"},
        {u"<DIV><BLOCKQUOTE id=x></BLOCKQUOTE></DIV>", 3, 0, u"<DIV><BLOCKQUOTE id=x>\u200E</BLOCKQUOTE></DIV>"},
        {u"<BLOCKQUOTE id=x>q</BLOCKQUOTE>", 3, 1, u"<DIV><BLOCKQUOTE id=x>q</BLOCKQUOTE></DIV>"},
        {u"<P id=x>a</P>", 1, 0, u"<P id=x>a</P>"},
        {u"<P id=x>a</P>", 9, 0, u"<P id=x>a</P>"},
    };
    for (const Case& c : cases) {
        // All rows run inside one test, so each failure is labelled with its body and group to
        // show which row broke.
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.body)) + " group " + std::to_string(c.group));
        HtmlFixture doc(c.body);
        EXPECT_EQ(NormalizeElementForEditing(doc[u"x"], c.group), c.count);
        std::u16string result = doc.Body()->InnerHtml();
        // Serialising may put CR and LF between block elements; removing both lets the expected
        // markup be written on one line.
        result.erase(std::remove(result.begin(), result.end(), u'\r'), result.end());
        result.erase(std::remove(result.begin(), result.end(), u'\n'), result.end());
        EXPECT_EQ(result, c.result);
    }
    // A null element is allowed and makes no change, so the count is 0.
    EXPECT_EQ(NormalizeElementForEditing(nullptr, 2), 0);
}

TEST(BlockNormaliser, TablePartsMadeByCodeOutsideATable)
{
    // The parser never leaves a TR or TD outside a table; code can put one there.
    HtmlFixture doc(u"<div id=d>x</div>");
    HtmlElementPtr td = HtmlElement::Create(u"td");
    td->AppendChild(HtmlNode::CreateText(u"cell"));
    ASSERT_TRUE(doc[u"d"]->AppendChild(td));
    // A TD whose parent is a DIV is counted once and taken out of the document, leaving it with no
    // parent.
    EXPECT_EQ(NormalizeElementForEditing(td, 2), 1);
    EXPECT_FALSE(td->Parent());
    HtmlElementPtr tr = HtmlElement::Create(u"tr");
    ASSERT_TRUE(doc[u"d"]->AppendChild(tr));
    EXPECT_EQ(NormalizeElementForEditing(tr, 2), 1);
    HtmlElementPtr cell = HtmlElement::Create(u"th");
    HtmlElementPtr row = HtmlElement::Create(u"tr");
    row->AppendChild(cell);
    ASSERT_TRUE(doc[u"d"]->AppendChild(row));
    EXPECT_EQ(NormalizeElementForEditing(cell, 2), 0);   // inside a TR
}

TEST(BlockNormaliser, PeelBlockquotes)
{
    std::u16string text = u"<br><BLOCKQUOTE style=x><BLOCKQUOTE>hi</BLOCKQUOTE></BLOCKQUOTE>";
    std::vector<std::u16string> tags;
    // The leading "<br>" goes, both start tags are kept with their attributes in outer-to-inner
    // order, and both closing tags are trimmed, leaving only "hi".
    PeelBlockquoteText(text, tags);
    EXPECT_EQ(text, u"hi");
    EXPECT_EQ(tags, std::vector<std::u16string>({u"<BLOCKQUOTE style=x>", u"<BLOCKQUOTE>"}));
    text = u"<BR> <br/>plain <B>x</B>";
    tags = {u"kept"};
    // Line breaks in either case, with or without a slash, are dropped, but with no quote present
    // the tag list keeps only what it already held.
    PeelBlockquoteText(text, tags);
    EXPECT_EQ(text, u"plain <B>x</B>");
    EXPECT_EQ(tags, std::vector<std::u16string>({u"kept"}));
    text = u"<BR";
    // "<BR" has no closing angle bracket, so it is not taken as a line break and the text stays as
    // it is.
    PeelBlockquoteText(text, tags);
    EXPECT_EQ(text, u"<BR");
    std::u16string peeled;
    std::vector<std::u16string> peeledTags;
    // A closing tag longer than what is left after the start tag is not the quote's end.
    peeled = u"<BLOCKQUOTE>QUOTE>";
    // After the 12-character start tag only 6 characters remain, fewer than the 13 of
    // "</BLOCKQUOTE>", so they stay as text.
    PeelBlockquoteText(peeled, peeledTags);
    EXPECT_EQ(peeled, u"QUOTE>");
    EXPECT_EQ(peeledTags, std::vector<std::u16string>({u"<BLOCKQUOTE>"}));
    // Many line breaks before the quotes, in either case and with blanks between them.
    peeledTags.clear();
    peeled.clear();
    // Even values of i add "<BR>" and odd ones add "<br/> \r\n", so 50000 breaks of both spellings
    // come before the quote.
    for (int i = 0; i < 50000; ++i)
        peeled += i % 2 ? u"<br/> \r\n" : u"<BR>";
    peeled += u"<blockquote>\t<BR><BLOCKQUOTE>deep </BLOCKQUOTE>\r\n</blockquote>";
    PeelBlockquoteText(peeled, peeledTags);
    // The tab and the BR inside the outer quote are dropped, and so are the blank and CRLF around
    // the inner text.
    EXPECT_EQ(peeled, u"deep");
    EXPECT_EQ(peeledTags, std::vector<std::u16string>({u"<blockquote>", u"<BLOCKQUOTE>"}));

    HtmlFixture doc(u"<DIV id=d>\r\n<BLOCKQUOTE class=cite>\r\n<BLOCKQUOTE class=cite>a</BLOCKQUOTE></BLOCKQUOTE></DIV>");
    PeelBlockquotes(doc[u"d"], text, tags);
    EXPECT_EQ(text, u"a");
    // PeelBlockquotes appends to the list, which still holds "kept" from before, so the two quotes
    // bring it to 3.
    EXPECT_EQ(tags.size(), 3u);
    PeelBlockquotes(nullptr, text, tags);
    // A null element empties the text instead of leaving its old value.
    EXPECT_EQ(text, u"");
}
