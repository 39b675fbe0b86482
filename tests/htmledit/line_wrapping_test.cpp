#include "htmledit/line_wrapping.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit_fixture.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_parser.h"

namespace {

HtmlTextRangePtr Select(const HtmlFixture& page, int start, int end)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(page.Document());
    MoveRangeToTextOffsets(*range, {start, end});
    return range;
}

HtmlTextRangePtr CaretIn(const HtmlFixture& page, const std::u16string& id)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(page.Document());
    range->MoveToElementText(page[id]);
    range->Collapse(true);
    return range;
}

STR_LINE_WRAP Wrap(const std::u16string& wrapper, int mode, const std::u16string& inner = {},
                   const std::u16string& middle = {}, const std::u16string& second = {})
{
    return STR_LINE_WRAP{wrapper, mode, inner, middle, second};
}

} // namespace

TEST(LineWrapping, AnEmptyLineGetsAFillerOnlyInOldDocumentModes)
{
    for (int documentMode : {7, 8}) {
        SCOPED_TRACE(documentMode);
        HtmlFixture page(u"<BODY><DIV id=a>one</DIV><DIV id=e></DIV></BODY>");
        HtmlTextRangePtr caret = CaretIn(page, u"e");
        ASSERT_TRUE(WrapSelectedLines(*caret, documentMode, Wrap(u"<BLOCKQUOTE>", WrapLines)));
        EXPECT_EQ(page[u"e"]->InnerHtml(),
                  documentMode < 8 ? u"<BLOCKQUOTE>\u200E</BLOCKQUOTE>" : u"<BLOCKQUOTE></BLOCKQUOTE>");
    }
}

TEST(LineWrapping, WrappingKeepsTheSelectedText)
{
    HtmlFixture page(u"<BODY><DIV id=a>abc <IMG src=x.png> def</DIV><DIV id=b>ghi jkl</DIV><DIV>mno</DIV></BODY>");
    // "ef" to "gh": after an image, across two lines.
    HtmlTextRangePtr selection = Select(page, 7, 12);
    const std::u16string selected = selection->Text();
    ASSERT_TRUE(WrapSelectedLines(*selection, 9, Wrap(u"<BLOCKQUOTE>", WrapLines)));
    EXPECT_EQ(page[u"a"]->InnerHtml(), u"<BLOCKQUOTE>abc <IMG src=x.png> def</BLOCKQUOTE>");
    EXPECT_EQ(page[u"b"]->InnerHtml(), u"<BLOCKQUOTE>ghi jkl</BLOCKQUOTE>");
    EXPECT_EQ(selection->Text(), selected);

    // Unwrapping gives the lines back, the selection still in place.
    ASSERT_TRUE(WrapSelectedLines(*selection, 9, Wrap(u"<BLOCKQUOTE>", WrapDecideByFirstLine)));
    EXPECT_EQ(page[u"a"]->InnerHtml(), u"abc <IMG src=x.png> def");
    EXPECT_EQ(selection->Text(), selected);
}

TEST(LineWrapping, QuotingStopsAtTheDepthAReparseKeeps)
{
    // A line quoted over and over gets no deeper than the parser keeps elements; its text stays.
    std::u16string body = u"<BODY><DIV id=a>";
    for (size_t i = 0; i + 20 < HtmlParseLimits::kMaxDepth; ++i)
        body += u"<BLOCKQUOTE>";
    body += u"deep</DIV><DIV>next</DIV></BODY>";
    HtmlFixture page(body);
    for (int round = 0; round < 30; ++round) {
        HtmlTextRangePtr selection = Select(page, 1, 1);
        WrapSelectedLines(*selection, 9, Wrap(u"<BLOCKQUOTE>", WrapLines));
    }
    size_t deepest = 0;
    // The elements' depth, the document counted as one level.
    for (HtmlNodePtr at = page[u"a"]; at && at->IsElement();
         at = at->ChildNodes().empty() ? HtmlNodePtr() : at->ChildNodes().front())
        deepest = std::max(deepest, [&] {
            size_t depth = 0;
            for (HtmlNodePtr up = at; up; up = up->Parent())
                ++depth;
            return depth;
        }());
    EXPECT_LE(deepest, HtmlParseLimits::kMaxDepth);
    EXPECT_EQ(page[u"a"]->InnerText(), u"deep");
}

// Blanks that do not show (collapsed, or at a line's edges) are not counted where the selection
// is put back: a caret or selection anywhere in such a line keeps its place, quoted and unquoted.
TEST(LineWrapping, BlanksThatDoNotShowLeaveTheSelectionInPlace)
{
    const char16_t* const lines[] = {u" a  b \t cd ", u"x <B> y</B>  <IMG src=x.png>  z"};
    for (size_t which = 0; which < std::size(lines); ++which) {
        const char16_t* const line = lines[which];
        const std::u16string markup = std::u16string(u"<BODY><DIV>") + line + u"</DIV><DIV>next</DIV></BODY>";
        HtmlFixture measure(markup);
        const long length = HtmlTextRange::Create(measure.Document())->EndOffset() - 5;   // "next" and its break
        for (long start = 0; start <= length; ++start) {
            for (const long end : {start, std::min(start + 2, length)}) {
                SCOPED_TRACE("line " + std::to_string(which) + ", " + std::to_string(start) + "-" + std::to_string(end));
                HtmlFixture page(markup);
                HtmlTextRangePtr selection = Select(page, static_cast<int>(start), static_cast<int>(end));
                for (const int mode : {WrapLines, WrapDecideByFirstLine}) {
                    ASSERT_TRUE(WrapSelectedLines(*selection, 9, Wrap(u"<BLOCKQUOTE>", mode)));
                    EXPECT_EQ(selection->StartOffset(), start);
                    EXPECT_EQ(selection->EndOffset(), end);
                }
            }
        }
    }
}

TEST(LineWrapping, ListsAndDefinitionsAroundTheLineContent)
{
    HtmlFixture page(u"<BODY><DIV id=a>content</DIV><DIV id=b>item</DIV></BODY>");
    ASSERT_TRUE(WrapSelectedLines(*CaretIn(page, u"a"), 9, Wrap(u"<DL>", WrapLines, u"<DT>", u"Term", u"<DD>")));
    EXPECT_EQ(GetElementInnerHtml(page[u"a"], 1), u"<DL><DT>Term</DT><DD>content</DD></DL>");
    ASSERT_TRUE(WrapSelectedLines(*CaretIn(page, u"b"), 9, Wrap(u"<UL>", WrapLines, u"<LI>")));
    EXPECT_EQ(GetElementInnerHtml(page[u"b"], 1), u"<UL><LI>item</LI></UL>");
}

TEST(LineWrapping, UnwrapChangesOnlyQuotes)
{
    // A list found in lower case chooses unwrapping, which changes nothing but a quote.
    HtmlFixture page(u"<BODY><DIV id=a><ul><li>x</li></ul></DIV><DIV id=b>plain</DIV>"
                     u"<DIV id=c><BLOCKQUOTE>\u200E</BLOCKQUOTE>tail</DIV></BODY>");
    const std::u16string before = page.Body()->InnerHtml();
    ASSERT_TRUE(WrapSelectedLines(*CaretIn(page, u"a"), 9, Wrap(u"<UL>", WrapDecideByFirstLine)));
    EXPECT_EQ(page.Body()->InnerHtml(), before);

    // Unwrapping lines without quotes leaves them and the selection alone.
    HtmlTextRangePtr caret = Select(page, 4, 5);
    const long start = caret->StartOffset();
    ASSERT_TRUE(WrapSelectedLines(*caret, 9, Wrap(u"<BLOCKQUOTE>", UnwrapLines)));
    EXPECT_EQ(page.Body()->InnerHtml(), before);
    EXPECT_EQ(caret->StartOffset(), start);

    // A quote holding only the filler goes without a trace.
    ASSERT_TRUE(WrapSelectedLines(*CaretIn(page, u"c"), 9, Wrap(u"<BLOCKQUOTE>", UnwrapLines)));
    EXPECT_EQ(page[u"c"]->InnerHtml(), u"tail");
}

TEST(LineWrapping, NoLineNoChange)
{
    HtmlFixture page(u"<BODY><P id=p>no lines</P></BODY>");
    EXPECT_FALSE(WrapSelectedLines(*CaretIn(page, u"p"), 9, Wrap(u"<BLOCKQUOTE>", WrapLines)));
    EXPECT_EQ(page[u"p"]->InnerHtml(), u"no lines");
}

// Taking several quote levels away in one rewrite leaves the lines and the selection as that
// many single unwrappings do, for every selection of bodies with quotes of several depths,
// lines inside lines, images, collapsed blanks and quotes holding only the filler.
TEST(LineWrapping, SeveralLevelsAtOnceAsOneByOne)
{
    const std::u16string bodies[] = {
        u"<DIV>plain</DIV><DIV><BLOCKQUOTE>one <B>b</B></BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE>two</BLOCKQUOTE></BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>three <A href=x>link</A></BLOCKQUOTE></BLOCKQUOTE>"
        u"</BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE>a  b\r\n c <IMG src=x.png> d</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE>x</BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>y</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE>outer<DIV><BLOCKQUOTE><BLOCKQUOTE>inner</BLOCKQUOTE></BLOCKQUOTE></DIV>rest"
        u"</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>after</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV></DIV><DIV><BLOCKQUOTE><BLOCKQUOTE></BLOCKQUOTE></BLOCKQUOTE></DIV><DIV><BLOCKQUOTE><P>para</P>"
        u"</BLOCKQUOTE></DIV>",
    };
    {
        // Lines that keep their text lose all their levels in one rewrite.
        HtmlFixture page(u"<BODY>" + bodies[0] + u"</BODY>");
        const HtmlTextRangePtr all = HtmlTextRange::Create(page.Document());
        EXPECT_EQ(UnwrapSelectedQuotes(*all, 9, 5), 4);   // the fourth level finds no quote left
        EXPECT_EQ(page.Body()->GetElementsByTagName(u"BLOCKQUOTE").Length(), 0u);
    }
    for (const std::u16string& body : bodies) {
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        HtmlFixture probe(u"<BODY>" + body + u"</BODY>");
        const long characters = HtmlTextRange::Create(probe.Document())->EndOffset();
        for (long start = 0; start <= characters; ++start) {
            for (long end = start; end <= characters; ++end) {
                for (int levels : {2, 3}) {
                    SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end) + " levels " +
                                 std::to_string(levels));
                    HtmlFixture once(u"<BODY>" + body + u"</BODY>");
                    HtmlFixture each(u"<BODY>" + body + u"</BODY>");
                    HtmlTextRangePtr together = Select(once, static_cast<int>(start), static_cast<int>(end));
                    HtmlTextRangePtr apart = Select(each, static_cast<int>(start), static_cast<int>(end));
                    const int done = UnwrapSelectedQuotes(*together, 9, levels);
                    ASSERT_GE(done, 1);
                    ASSERT_LE(done, levels);
                    for (int level = 0; level < done; ++level)
                        ASSERT_TRUE(WrapSelectedLines(*apart, 9, Wrap(u"<BLOCKQUOTE>", UnwrapLines)));
                    ASSERT_EQ(once.Body()->InnerHtml(), each.Body()->InnerHtml());
                    ASSERT_EQ(together->StartOffset(), apart->StartOffset());
                    ASSERT_EQ(together->EndOffset(), apart->EndOffset());
                    ASSERT_EQ(together->Text(), apart->Text());
                }
            }
        }
    }
}

namespace {

// The nodes of a tree as a text: kinds, tags, attributes and texts, each node on its own.
std::u16string Structure(const HtmlNodePtr& node)
{
    std::u16string out;
    if (node->IsElement()) {
        const auto& element = static_cast<const HtmlElement&>(*node);
        out += u"<" + element.TagName();
        for (const HtmlAttribute& attribute : element.Attributes())
            out += u" " + attribute.name + u"=[" + attribute.value + u"]";
        out += u">";
    } else {
        out += u"{" + node->Data() + u"}";
    }
    for (const HtmlNodePtr& child : node->ChildNodes())
        out += Structure(child);
    if (node->IsElement())
        out += u"</>";
    return out;
}

} // namespace

// Taking a quote away gives the nodes that writing its content out and reading it in again
// gives, whether the content moves out as it is or is written and read: inline formats, links,
// images, quotes inside, blanks and no-break spaces, line breaks in texts and attributes, texts
// side by side, lines and paragraphs inside, and the filler alone. Undo gives the quote back.
TEST(LineWrapping, UnquotingGivesWhatReadingTheContentAgainGives)
{
    const std::u16string contents[] = {
        u"plain text",
        u" a <B>bold <I>both</I></B> and <A href=\"http://x.example/?a=1\" title=t>link</A> ",
        u"x<BR>y<IMG src=x.png alt=\"\">&nbsp;z",
        u"outer<BLOCKQUOTE>inner <SPAN class=highlight>mark</SPAN></BLOCKQUOTE>tail",
        u"<BLOCKQUOTE><BLOCKQUOTE>deep</BLOCKQUOTE></BLOCKQUOTE>",
        u"line\r\nbreak",
        u"<FONT face=\"a\r\nb\">f</FONT>",
        u"<A href=\"x&amp;y\">amp</A>",
        u"<A href=\"a\">one<B><A href=\"b\">two</A></B></A>",
        u"<B>bold<BLOCKQUOTE>quote in bold</BLOCKQUOTE></B>",
        u"<P>para</P>text",
        u"a<DIV>inner line</DIV>b",
        u"\u200E",
        u"<TABLE><TR><TD>cell</TD></TR></TABLE>",
        u"<svg><b>x</b></svg>",
    };
    for (const std::u16string& content : contents) {
        for (const bool sideBySide : {false, true}) {
            SCOPED_TRACE(std::string(content.begin(), content.end()) + (sideBySide ? " (texts side by side)" : ""));
            const std::u16string body =
                u"<BODY><DIV id=a>before<BLOCKQUOTE id=q>" + content + u"</BLOCKQUOTE>after</DIV></BODY>";
            HtmlFixture unquoted(body);
            HtmlFixture read(body);
            if (sideBySide) {
                ASSERT_TRUE(unquoted[u"q"]->AppendChild(HtmlNode::CreateText(u"one")));
                ASSERT_TRUE(unquoted[u"q"]->AppendChild(HtmlNode::CreateText(u"two")));
                ASSERT_TRUE(read[u"q"]->AppendChild(HtmlNode::CreateText(u"one")));
                ASSERT_TRUE(read[u"q"]->AppendChild(HtmlNode::CreateText(u"two")));
            }
            const std::u16string before = Structure(unquoted.Body());
            HtmlUndoLog& log = unquoted.Document()->Watch().UndoLog();
            ASSERT_TRUE(log.Enable(true));
            ASSERT_TRUE(WrapSelectedLines(*CaretIn(unquoted, u"a"), 9, Wrap(u"<BLOCKQUOTE>", UnwrapLines)));
            std::u16string written = GetElementInnerHtml(read[u"q"], 1);
            if (written == u"\u200E")
                written.clear();
            ASSERT_TRUE(read[u"q"]->PutOuterHtml(written));
            EXPECT_EQ(Structure(unquoted.Body()), Structure(read.Body()));
            ASSERT_TRUE(log.UndoTo());
            EXPECT_EQ(Structure(unquoted.Body()), before);
        }
    }
}
