// Text ranges of the document layer: the rendered text model, offsets and moves by unit across
// blocks, findText, htmlText of partial selections, pasting, end points and the selection.
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text_range.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace html_test;

namespace {

// A range over rendered offsets [from, to) of the body.
HtmlTextRangePtr Span(const HtmlDocumentPtr& document, long from, long to)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Collapse(true);
    range->MoveEnd(HtmlTextUnit::Character, to);
    // A moved start goes into the element of the text after it.
    range->MoveStart(HtmlTextUnit::Character, from + 1);
    range->MoveStart(HtmlTextUnit::Character, -1);
    return range;
}

const char16_t* kThreeBlocks = u"<p>One  two.\n Three</p><div>Four <b>five</b> six</div><pre>a  b\nc</pre>";

} // namespace

TEST(HtmlTextRange, RenderedTextCollapsesBlanksKeepsPreAndBreaksAtBlocks)
{
    struct Case {
        const char16_t* body;
        const char16_t* text;
    };
    const std::vector<Case> cases = {
        {kThreeBlocks, u"One two. Three\r\nFour five six\r\na  b\r\nc"},
        {u"a<br>b", u"a\r\nb"},
        {u"  lead <i> in </i> trail  ", u"lead in trail"},
        {u"x<script>hidden</script><style>p{}</style>y", u"xy"},
        {u"<p>a</p><p></p><p>b</p>", u"a\r\nb"},
    };
    for (const auto& test : cases) {
        HtmlDocumentPtr document = Load(test.body);
        HtmlTextRangePtr range = HtmlTextRange::Create(document);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->Text(), test.text);
        EXPECT_EQ(range->Text(), document->Body()->InnerText());
    }
}

TEST(HtmlTextRange, ImageIsOnePositionWithoutCharacter)
{
    HtmlDocumentPtr document = Load(u"ab<img src=x.png>cd");
    const auto units = RenderedUnits(document->Body());
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[2].image, First(document, u"IMG").get());
    HtmlTextRangePtr range = Span(document, 1, 4);
    EXPECT_EQ(range->Text(), u"bc");
    EXPECT_EQ(range->HtmlText(), u"b<IMG src=x.png>c");
}

TEST(HtmlTextRange, OffsetsAndMovesAcrossBlocks)
{
    HtmlDocumentPtr document = Load(kThreeBlocks);
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Collapse(true);
    EXPECT_EQ(range->StartOffset(), 0);

    // Characters: the break between blocks counts as one.
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, 16), 16);
    EXPECT_EQ(range->Text(), u"One two. Three\r\nF");
    EXPECT_EQ(range->EndOffset(), 16);

    // Words: a word and its blanks; punctuation stands alone.
    range->Collapse(true);
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Word, 1), 1);
    EXPECT_EQ(range->Text(), u"One ");
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Word, 2), 2);
    EXPECT_EQ(range->Text(), u"One two. ");
    // A line break is a word of its own.
    EXPECT_EQ(range->Move(HtmlTextUnit::Word, 2), 2);
    EXPECT_EQ(range->StartOffset(), 15);
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Word, 1), 1);
    EXPECT_EQ(range->Text(), u"Four ");
    EXPECT_EQ(range->MoveStart(HtmlTextUnit::Word, -2), -2);
    EXPECT_EQ(range->Text(), u"Three\r\nFour ");

    // Sentences end after a full stop and its blanks, or at a line break.
    range->Collapse(true);
    range->Move(HtmlTextUnit::TextEdit, -1);
    EXPECT_EQ(range->StartOffset(), 0);
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Sentence, 2), 2);
    EXPECT_EQ(range->Text(), u"One two. Three\r\n");

    // TextEdit goes to the ends; moves stop there and report what they did.
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::TextEdit, 1), 1);
    EXPECT_EQ(range->Text(), document->Body()->InnerText());
    EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, 5), 0);
    EXPECT_EQ(range->Move(HtmlTextUnit::TextEdit, 1), 0);   // collapsed at the end already
    EXPECT_EQ(range->Move(HtmlTextUnit::Character, -1000), -static_cast<long>(RenderedUnits(document->Body()).size()));
    EXPECT_TRUE(range->IsEmpty());
}

TEST(HtmlTextRange, EndsAreLiveAndFollowEdits)
{
    HtmlDocumentPtr document = Load(u"<p>alpha beta</p>");
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    ASSERT_TRUE(range->FindText(u"beta"));
    First(document, u"P")->ChildNodes().at(0)->SetData(u"alpha beta");   // same text: no shift
    HtmlTextRangePtr front = HtmlTextRange::Create(document);
    front->MoveToElementText(First(document, u"P"));
    front->Collapse(true);
    ASSERT_TRUE(front->PutText(u"new "));
    EXPECT_EQ(range->Text(), u"beta");
    EXPECT_EQ(document->Body()->InnerText(), u"new alpha beta");
}

TEST(HtmlTextRange, MoveToElementTextAndParentElement)
{
    HtmlDocumentPtr document = Load(kThreeBlocks);
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    ASSERT_TRUE(range->MoveToElementText(First(document, u"B")));
    EXPECT_EQ(range->Text(), u"five");
    EXPECT_EQ(range->ParentElement(), First(document, u"B"));
    EXPECT_EQ(range->HtmlText(), u"<B>five</B>");

    range = Span(document, 3, 18);
    EXPECT_EQ(range->ParentElement(), document->Body());
    range = Span(document, 15, 20);
    EXPECT_EQ(range->ParentElement(), First(document, u"DIV"));

    HtmlDocumentPtr other = Load(u"x");
    EXPECT_FALSE(range->MoveToElementText(First(other, u"BODY")));
    EXPECT_FALSE(range->MoveToElementText(nullptr));
    EXPECT_EQ(range->Text(), u"Four ");
}

TEST(HtmlTextRange, HtmlTextOfPartialSelections)
{
    HtmlDocumentPtr document = Load(u"<p>ab<b>cd</b></p><p class=x>ef<i>gh</i></p>");
    struct Case {
        long from, to;
        const char16_t* html;
    };
    const std::vector<Case> cases = {
        {3, 4, u"<B>d</B>"},
        {1, 3, u"b<B>c</B>"},
        {3, 7, u"<P><B>d</B></P>\r\n<P class=x>ef</P>"},
        {0, 10, u"<P>ab<B>cd</B></P>\r\n<P class=x>ef<I>gh</I></P>"},
    };
    for (const auto& test : cases) {
        HtmlTextRangePtr range = Span(document, test.from, test.to);
        EXPECT_EQ(range->HtmlText(), test.html) << test.from << ".." << test.to;
    }
}

TEST(HtmlTextRange, FindTextForwardBackwardWithinAndAcrossBlocks)
{
    HtmlDocumentPtr document = Load(u"<p>The cat</p><div>cat<b>alog</b> Cat</div>");
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Collapse(true);
    ASSERT_TRUE(range->FindText(u"cat"));
    EXPECT_EQ(range->StartOffset(), 4);
    range->Collapse(false);
    ASSERT_TRUE(range->FindText(u"catalog"));   // tags do not break a match
    EXPECT_EQ(range->Text(), u"catalog");
    EXPECT_EQ(range->HtmlText(), u"cat<B>alog</B>");
    range->Collapse(false);
    ASSERT_TRUE(range->FindText(u"cat", 1, FindMatchCase | FindWholeWord) == false);
    ASSERT_TRUE(range->FindText(u"Cat", 1, FindMatchCase));
    EXPECT_EQ(range->StartOffset(), 16);

    range->Collapse(true);
    ASSERT_TRUE(range->FindText(u"cat", -1, FindWholeWord));   // back from the caret
    EXPECT_EQ(range->StartOffset(), 4);
    EXPECT_FALSE(range->FindText(u"cat\r\ncat"));               // not within the found range
    range->Collapse(true);
    ASSERT_TRUE(range->FindText(u"cat\r\ncat"));               // across the blocks
    EXPECT_EQ(range->HtmlText(), u"<P>cat</P>\r\n<DIV>cat</DIV>");
    EXPECT_FALSE(Span(document, 0, 3)->FindText(u"cat"));      // a range limits the search
    EXPECT_FALSE(range->FindText(u""));

    // A space finds a no-break space and the other way round, with or without case.
    HtmlDocumentPtr spaces = Load(u"<p>no&nbsp;break, no break</p>");
    HtmlTextRangePtr found = HtmlTextRange::Create(spaces);
    found->Collapse(true);
    ASSERT_TRUE(found->FindText(u"no break", 1, FindMatchCase));
    EXPECT_EQ(found->Text(), u"no\u00A0break");
    found->Collapse(false);
    ASSERT_TRUE(found->FindText(u"NO\u00A0BREAK"));
    EXPECT_EQ(found->StartOffset(), 10);
}

TEST(HtmlTextRange, PasteHtmlReplacesTheSelection)
{
    HtmlDocumentPtr document = Load(u"<p>one two three</p>");
    HtmlTextRangePtr range = Span(document, 4, 7);
    ASSERT_TRUE(range->PasteHtml(u"<b>2</b><i>x</i>"));
    EXPECT_EQ(document->Body()->InnerHtml(), u"<P>one <B>2</B><I>x</I> three</P>");
    EXPECT_TRUE(range->IsEmpty());
    ASSERT_TRUE(range->PasteHtml(u"!"));
    EXPECT_EQ(document->Body()->InnerText(), u"one 2x! three");

    document->Watch().UndoLog().Enable(true);
    range = Span(document, 0, 3);
    ASSERT_TRUE(range->PasteHtml(u"<u>1</u>"));
    EXPECT_EQ(document->Body()->InnerText(), u"1 2x! three");
    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(document->Body()->InnerText(), u"one 2x! three");
}

TEST(HtmlTextRange, PastedBlocksLeaveTheInlineElementsAroundThem)
{
    struct Case {
        const char* name;
        long start, end;
        const char16_t* html;
    };
    const Case cases[] = {
        // Lines pasted in a highlight split it; the parts keep their text.
        {"inside", 8, 8,
         u"<DIV>Hello <SPAN class=highlight>th</SPAN><DIV>d1</DIV><SPAN class=highlight>ere</SPAN></DIV>"},
        // At an edge no empty part stays behind.
        {"at the start", 6, 6, u"<DIV>Hello <DIV>d1</DIV><SPAN class=highlight>there</SPAN></DIV>"},
        {"over all of it", 6, 11, u"<DIV>Hello <DIV>d1</DIV></DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HtmlDocumentPtr document = Load(u"<div>Hello <span class=highlight>there</span></div>");
        HtmlTextRangePtr range = Span(document, each.start, each.end);
        if (each.start == each.end)
            range->Collapse(true);
        ASSERT_TRUE(range->PasteHtml(u"<div>d1</div>"));
        std::u16string flat;
        for (char16_t c : document->Body()->InnerHtml()) {
            if (c != u'\r' && c != u'\n')
                flat += c;
        }
        EXPECT_EQ(flat, each.html);
    }
    // Inline markup still goes in where the range is.
    HtmlDocumentPtr document = Load(u"<div>Hello <span class=highlight>there</span></div>");
    HtmlTextRangePtr caret = Span(document, 8, 8);
    caret->Collapse(true);
    ASSERT_TRUE(caret->PasteHtml(u"<i>x</i>"));
    EXPECT_EQ(document->Body()->InnerHtml(), u"<DIV>Hello <SPAN class=highlight>th<I>x</I>ere</SPAN></DIV>");
}

TEST(HtmlTextRange, EndPointsCompareAndSet)
{
    HtmlDocumentPtr document = Load(kThreeBlocks);
    HtmlTextRangePtr a = Span(document, 2, 6);
    HtmlTextRangePtr b = Span(document, 4, 10);
    EXPECT_EQ(a->CompareEndPoints(u"StartToStart", *b), -1);
    EXPECT_EQ(a->CompareEndPoints(u"EndToStart", *b), 1);
    EXPECT_EQ(a->CompareEndPoints(u"EndToEnd", *a), 0);
    bool ok = true;
    EXPECT_EQ(a->CompareEndPoints(u"Middle", *b, &ok), 0);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(a->SetEndPoint(u"EndToEnd", *b));
    EXPECT_EQ(a->Text(), u"e two. T");
    EXPECT_TRUE(a->InRange(*b));
    EXPECT_FALSE(b->InRange(*a));
    ASSERT_TRUE(a->SetEndPoint(u"StartToEnd", *b));   // crossing the end takes it along
    EXPECT_TRUE(a->IsEmpty());
    EXPECT_EQ(a->StartOffset(), 10);
    EXPECT_FALSE(a->SetEndPoint(u"sideways", *b));
    EXPECT_FALSE(a->SetEndPoint(u"StartToStart", *HtmlTextRange::Create(Load(u"x"))));
}

TEST(HtmlSelection, NoneTextAndControl)
{
    HtmlDocumentPtr document = Load(u"ab<img>");
    HtmlSelection selection;
    EXPECT_EQ(selection.TypeName(), u"None");
    EXPECT_FALSE(selection.CreateRange());

    HtmlTextRangePtr range = Span(document, 0, 1);
    selection.SelectText(*range);
    EXPECT_EQ(selection.TypeName(), u"Text");
    HtmlTextRangePtr copy = selection.CreateRange();
    ASSERT_TRUE(copy);
    copy->MoveEnd(HtmlTextUnit::Character, 1);   // a copy: the selection stays
    EXPECT_EQ(selection.CreateRange()->Text(), u"a");

    selection.SelectControls({First(document, u"IMG"), nullptr});
    EXPECT_EQ(selection.TypeName(), u"Control");
    EXPECT_EQ(selection.Controls().size(), 1u);
    EXPECT_FALSE(selection.CreateRange());
    selection.SelectControls({});
    EXPECT_EQ(selection.Type(), HtmlSelection::Kind::None);
}

namespace {

} // namespace

// A range's text read after a change, from its line alone where it lies in one, is the body's
// rendered text between its ends: over generated bodies of lines with blanks around blocks and
// breaks, quotes, lists, tables, images, comments, preformatted text and lines inside lines,
// for pairs of places anywhere in them.
TEST(HtmlTextRange, TextInOneLineReadsAsTheBodysText)
{
    static const std::u16string kLines[] = {
        u"<DIV>plain <B>bold</B> line</DIV>", u"<DIV><BLOCKQUOTE> quoted  <I>it</I> </BLOCKQUOTE></DIV>",
        u"<P>para</P>", u"<UL><LI>one</LI><LI> two </LI></UL>", u"<PRE>a  b\r\n c </PRE>",
        u"<DIV>x<DIV>inner</DIV>tail </DIV>", u"<DIV><IMG src=\"i.png\"> y</DIV>", u"<DIV> <!--c--> z</DIV>",
        u"<TABLE><TR><TD>c1</TD><TD> c2 </TD></TR></TABLE>", u"loose text ", u"<DIV>a<BR>b<BR></DIV>",
        u"<DIV>&nbsp; sp  aces </DIV>", u"<DIV></DIV>", u"<DIV><SPAN> </SPAN></DIV>", u"\r\n",
        u"<DIV><BLOCKQUOTE><DIV>deep</DIV></BLOCKQUOTE></DIV>", u"<DIV><STYLE>p{}</STYLE>styled</DIV>"};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        std::u16string body;
        for (int line = std::uniform_int_distribution<int>(1, 6)(random); line > 0; --line)
            body += kLines[std::uniform_int_distribution<size_t>(0, std::size(kLines) - 1)(random)];
        const HtmlDocumentPtr document = Load(body);
        std::vector<std::pair<HtmlNodePtr, size_t>> places;
        CollectPlaces(document->Body(), places);
        ASSERT_FALSE(places.empty());
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        auto a = HtmlMarkupPointer::Create();
        auto b = HtmlMarkupPointer::Create();
        std::uniform_int_distribution<size_t> pick(0, places.size() - 1);
        for (int pair = 0; pair < 60; ++pair) {
            size_t first = pick(random), last = pick(random);
            if (first > last)
                std::swap(first, last);
            ASSERT_TRUE(a->MoveTo(places[first].first, places[first].second));
            ASSERT_TRUE(b->MoveTo(places[last].first, places[last].second));
            ASSERT_TRUE(range->MoveToPointers(*a, *b));
            // A change that keeps every character drops what the document kept of its text.
            const HtmlNodePtr& changed = places[first].first;
            if (changed->Kind() == HtmlNodeKind::Text)
                changed->SetData(changed->Data());
            else
                document->Body()->AppendChild(HtmlNode::CreateText(u""));
            const std::u16string text = range->Text();

            const long from = a->MarkupPosition(), to = b->MarkupPosition();
            std::u16string expected;
            for (const HtmlRenderedUnit& unit : RenderedTextOf(document->Body())->units) {
                if (unit.start >= from && unit.start < to && unit.end <= to)
                    expected += unit.text;
            }
            ASSERT_EQ(text, expected) << "seed " << seed << " places " << first << "-" << last << "\n"
                                      << std::string(body.begin(), body.end());
        }
    }
}

// A character of a block found from the block's own text is where a range moved there by
// characters from the body's start lands: for each line and each count within it, in lines
// with quotes, blanks at their edges, breaks, images, preformatted text and a line inside a
// line. A block that shows nothing, or a count that leads out of the block, is not told.
TEST(HtmlTextRange, CharacterOfABlockFromItsOwnText)
{
    const HtmlDocumentPtr document =
        Load(u"text<div>one <b>two</b></div>\r\n<div><blockquote> quoted  <i>x</i> </blockquote></div>"
             u"<div><br>after a break<img src=a.png>z</div><div></div><div>a<div>inner</div>rest</div>"
             u"<pre>pre\r\n  kept</pre><div>  <blockquote><blockquote>deep</blockquote></blockquote>  </div>");
    int told = 0;
    for (const std::u16string tag : {u"DIV", u"BLOCKQUOTE", u"PRE"}) {
        for (const HtmlElementPtr& block : document->GetElementsByTagName(tag)) {
            for (long count = 0; count < 16; ++count) {
                auto local = HtmlMarkupPointer::Create();
                if (!MoveToCharacterInBlock(*local, block, count))
                    continue;
                ++told;
                const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                ASSERT_TRUE(range->MoveToElementText(block));
                range->Collapse(true);
                const long at = range->StartOffset() + count;
                range->MoveStart(HtmlTextUnit::Character, -100000);
                range->Collapse(true);
                range->Move(HtmlTextUnit::Character, at);
                EXPECT_TRUE(local->IsEqualTo(range->Start())) << std::string(tag.begin(), tag.end()) << " " << count;
            }
        }
    }
    EXPECT_GT(told, 40);
    auto place = HtmlMarkupPointer::Create();
    EXPECT_FALSE(MoveToCharacterInBlock(*place, First(document, u"DIV", 3), 0));   // shows nothing
    EXPECT_FALSE(MoveToCharacterInBlock(*place, First(document, u"DIV"), 7));      // "one two" has 7
    EXPECT_TRUE(MoveToCharacterInBlock(*place, First(document, u"DIV"), 6));
    EXPECT_FALSE(MoveToCharacterInBlock(*place, document->Body(), 0));

    // A character beyond the BMP before the block does not shift the place: it is the block's
    // own first character and the count after it.
    const HtmlDocumentPtr astral = Load(u"<div>\U0001F600\U0001F600</div><div>ab\U0001F600cd</div>");
    auto expected = HtmlMarkupPointer::Create();
    ASSERT_TRUE(expected->MoveTo(First(astral, u"DIV", 1)->ChildNodes().at(0), 0));
    ASSERT_TRUE(MoveToCharacterInBlock(*place, First(astral, u"DIV", 1), 0));
    EXPECT_TRUE(place->IsEqualTo(*expected));
    ASSERT_TRUE(expected->MoveTo(First(astral, u"DIV", 1)->ChildNodes().at(0), 4));   // after "a", "b" and the pair
    ASSERT_TRUE(MoveToCharacterInBlock(*place, First(astral, u"DIV", 1), 3));
    EXPECT_TRUE(place->IsEqualTo(*expected));
}

// The units between two places of one block, worked out from the block alone, are the body's
// units there: for every pair of places in lines with quotes (whose end leaves a break pending),
// breaks, images, preformatted text and a line inside a line, with and without anything shown
// after the last line.
TEST(HtmlTextRange, UnitsAroundPlacesInOneBlockAreTheBodysUnits)
{
    for (const std::u16string tail : {u"<div>after</div>", u"<div> </div><!--c-->", u""}) {
        const std::u16string body =
            u"<div>one <b>two</b></div>\r\n<div><blockquote> quoted  <i>x</i> </blockquote></div>"
            u"<div><br>after a break<img src=a.png>z</div><div>a<div>inner</div>rest</div>"
            u"<pre>pre\r\n  kept</pre><div>  <blockquote><blockquote>deep</blockquote></blockquote>  </div>" + tail;
        const HtmlDocumentPtr expectedDocument = Load(body);
        const std::vector<HtmlRenderedUnit> expected = RenderedUnits(expectedDocument->Body());
        const HtmlDocumentPtr document = Load(body);   // its body's text is never kept
        std::vector<std::pair<HtmlNodePtr, size_t>> places;
        CollectPlaces(document->Body(), places);
        auto start = HtmlMarkupPointer::Create();
        auto end = HtmlMarkupPointer::Create();
        int pairs = 0;
        for (size_t a = 0; a < places.size(); ++a) {
            for (size_t b = a; b < places.size(); b += 3) {
                ASSERT_TRUE(start->MoveTo(places[a].first, places[a].second));
                ASSERT_TRUE(end->MoveTo(places[b].first, places[b].second));
                // Places in one block only: others read the body's text, which is then kept.
                HtmlElementPtr block = start->CurrentScope();
                while (block && block != document->Body() &&
                       (!IsBlockTagName(block->TagName()) || !IsInclusiveAncestor(block.get(), end->Node().get())))
                    block = block->ParentElement();
                if (!block || block == document->Body())
                    continue;
                const long first = start->MarkupPosition();
                const long last = end->MarkupPosition();
                const auto within = [&](const std::vector<HtmlRenderedUnit>& units) {
                    std::vector<std::tuple<std::u16string, long, long>> inside;
                    for (const HtmlRenderedUnit& unit : units) {
                        if (unit.start >= first && unit.end <= last)
                            inside.emplace_back(unit.text, unit.start, unit.end);
                    }
                    return inside;
                };
                ++pairs;
                ASSERT_EQ(within(RenderedTextAround(*start, *end)->units), within(expected))
                    << "places " << a << " and " << b;
            }
        }
        EXPECT_GT(pairs, 300);
    }
}

namespace {

// Every text of the body cut into texts of one character each (a character beyond the BMP
// whole): the same rendered text, but no place lies inside a text.
void CutTextsIntoCharacters(const HtmlNodePtr& node)
{
    if (node->Kind() == HtmlNodeKind::Text) {
        for (HtmlNodePtr text = node; text && text->Data().size() > 1;)
            text = HtmlMutation::SplitText(text, 1);
        return;
    }
    const std::vector<HtmlNodePtr> children(node->ChildNodes().begin(), node->ChildNodes().end());
    for (const HtmlNodePtr& child : children)
        CutTextsIntoCharacters(child);
}

} // namespace

// A step of one character or one cluster back (as Backspace takes it) or on (as Delete does)
// from every place of lines with plain words, single and double blanks, marks, flags, emoji
// sequences, a soft hyphen, a tab, hidden text and preformatted text lands where the same step
// from the same offset lands in a copy whose texts hold one character each, where no place lies
// between the characters of a text and every step reads the body's rendered text.
TEST(HtmlTextRange, StepsFromPlacesInsideTextsLandAsStepsFromTheirOffsets)
{
    const std::u16string body =
        u"<div>ab cd  ef\u00A0gh<b>ij</b> o\u0302\u0323xy \U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8 "
        u"\U0001F469\u200D\U0001F52C kl\u00ADmn a\tb ab\u200Dcd \u0915\u094D\u0937ab x\u0301yz</div>"
        u"<div>x<script>var a = 1;</script>yz<span style=\"display:none\">hid den</span>qr</div>"
        u"<pre>pre  kept tt\r\nnext</pre><div>tail end</div>";
    const HtmlDocumentPtr document = Load(body);
    const HtmlDocumentPtr cut = Load(body);
    CutTextsIntoCharacters(cut->Body());
    ASSERT_EQ(HtmlTextRange::Create(cut)->Text(), HtmlTextRange::Create(document)->Text());
    // A place of the copy at each offset.
    std::vector<std::pair<HtmlNodePtr, size_t>> cutPlaces;
    CollectPlaces(cut->Body(), cutPlaces);
    std::map<long, std::pair<HtmlNodePtr, size_t>> cutPlaceAt;
    auto at = HtmlMarkupPointer::Create();
    for (const auto& place : cutPlaces) {
        const HtmlTextRangePtr range = HtmlTextRange::Create(cut);
        ASSERT_TRUE(at->MoveTo(place.first, place.second));
        ASSERT_TRUE(range->MoveToPointers(*at, *at));
        cutPlaceAt.emplace(range->StartOffset(), place);
    }
    std::vector<std::pair<HtmlNodePtr, size_t>> places;
    CollectPlaces(document->Body(), places);
    int steps = 0;
    for (const auto& [node, offset] : places) {
        if (node->Kind() != HtmlNodeKind::Text)
            continue;
        for (const HtmlTextUnit unit : {HtmlTextUnit::Character, HtmlTextUnit::Cluster}) {
            for (const long count : {-1L, 1L}) {
                ASSERT_TRUE(at->MoveTo(node, offset));
                const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                ASSERT_TRUE(range->MoveToPointers(*at, *at));
                const long from = range->StartOffset();
                const HtmlTextRangePtr expected = HtmlTextRange::Create(cut);
                ASSERT_EQ(cutPlaceAt.count(from), 1U);
                ASSERT_TRUE(at->MoveTo(cutPlaceAt[from].first, cutPlaceAt[from].second));
                ASSERT_TRUE(expected->MoveToPointers(*at, *at));
                ASSERT_EQ(expected->StartOffset(), from);
                const long moved = count < 0 ? range->MoveStart(unit, count) : range->MoveEnd(unit, count);
                const long expectedMoved = count < 0 ? expected->MoveStart(unit, count) : expected->MoveEnd(unit, count);
                SCOPED_TRACE(testing::Message() << "place " << offset << " of \"" << std::string(node->Data().begin(), node->Data().end())
                                                << "\", unit " << static_cast<int>(unit) << ", count " << count);
                EXPECT_EQ(moved, expectedMoved);
                EXPECT_EQ(range->StartOffset(), expected->StartOffset());
                EXPECT_EQ(range->EndOffset(), expected->EndOffset());
                ++steps;
            }
        }
    }
    EXPECT_GT(steps, 400);
}

// The line and column of every place of a block, counted as far as the place in a document
// whose rendered text is never kept, are those read from the block's kept text: for lines with
// breaks, images, collapsed blanks, a quote and a line inside a line, and preformatted text with
// CR, LF and CR LF.
TEST(HtmlTextRange, LineAndColumnCountedToThePlaceAreThoseOfTheKeptText)
{
    const std::u16string body =
        u"<div>one  <b>two</b> <br>after a break<img src=a.png>z  </div>"
        u"<div><blockquote> quoted  <i>x</i> </blockquote>a<div>inner</div>rest</div>"
        u"<pre id=p>x</pre><div>  </div><div>last</div>";
    const auto load = [&body]() {
        const HtmlDocumentPtr document = Load(body);
        First(document, u"PRE")->ChildNodes().at(0)->SetData(u"pre\r\nkept  \rcr\nlf\r\n\r\nend");
        return document;
    };
    const HtmlDocumentPtr document = load();
    const HtmlDocumentPtr kept = load();
    std::vector<std::pair<HtmlNodePtr, size_t>> places;
    CollectPlaces(document->Body(), places);
    std::vector<std::pair<HtmlNodePtr, size_t>> keptPlaces;
    CollectPlaces(kept->Body(), keptPlaces);
    ASSERT_EQ(places.size(), keptPlaces.size());
    auto at = HtmlMarkupPointer::Create();
    auto keptAt = HtmlMarkupPointer::Create();
    int counted = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        ASSERT_TRUE(at->MoveTo(places[i].first, places[i].second));
        ASSERT_TRUE(keptAt->MoveTo(keptPlaces[i].first, keptPlaces[i].second));
        for (const std::u16string tag : {u"DIV", u"PRE", u"BODY"}) {
            HtmlElementPtr block = at->CurrentScope();
            HtmlElementPtr keptBlock = keptAt->CurrentScope();
            while (block && block->TagName() != tag) {
                block = block->ParentElement();
                keptBlock = keptBlock->ParentElement();
            }
            if (!block)
                continue;
            std::int32_t line = -1, column = -1;
            RenderedLineAndColumn(block, at->MarkupPosition(), line, column);
            ASSERT_NE(RenderedTextOf(keptBlock), nullptr);   // kept from here on
            std::int32_t keptLine = -1, keptColumn = -1;
            RenderedLineAndColumn(keptBlock, keptAt->MarkupPosition(), keptLine, keptColumn);
            std::int32_t units = 0, unitsColumn = 0;
            for (const HtmlRenderedUnit& unit : RenderedTextOf(keptBlock)->units) {
                if (unit.end > keptAt->MarkupPosition())
                    break;
                unitsColumn = unit.text.IsLineBreak() ? 0 : unitsColumn + 1;
                units += unit.text.IsLineBreak() ? 1 : 0;
            }
            EXPECT_EQ(line, units) << "place " << i << " in " << std::string(tag.begin(), tag.end());
            EXPECT_EQ(column, unitsColumn) << "place " << i << " in " << std::string(tag.begin(), tag.end());
            EXPECT_EQ(keptLine, units);
            EXPECT_EQ(keptColumn, unitsColumn);
            ++counted;
        }
    }
    EXPECT_GT(counted, 150);
}

// In long texts the count starts at checkpoints kept through the text's splices. For texts of
// several shapes (blanks collapsing across a checkpoint, CR LF cut by one, characters of two
// units and marks across one, a blank run over many), in a line after a format and in
// preformatted text, and after each splice of a series (typing, Backspace at a checkpoint,
// blanks and line breaks put in, a long stretch taken out, a long one put in; half through the
// splice undo and redo use), the line and column at places around the checkpoints and the
// splices are those counted from the kept text of a document loaded afresh with the same texts.
TEST(HtmlTextRange, LineAndColumnInLongTextsAreThoseOfTheKeptTextThroughSplices)
{
    constexpr size_t kSpacing = HtmlTextUnitIndex::kSpacing;
    // A text of that length from a repeated piece, with other pieces written over it at offsets
    // just before checkpoints.
    const auto make = [](const std::u16string& piece, std::vector<std::pair<size_t, std::u16string>> over) {
        std::u16string text;
        while (text.size() < 7 * kSpacing)
            text += piece;
        for (const auto& [at, what] : over)
            text.replace(at, what.size(), what);
        return text;
    };
    const std::u16string kClusters = u"o\u0302\u0323 \U0001F1EF\U0001F1F5 \U0001F469\u200D\U0001F52C ab";
    struct Row {
        const char* name;
        std::u16string text;
    };
    const Row rows[] = {
        {"words", make(u"abcdefgh ", {})},
        {"blanks", make(u"ab  \tcd\n ef ", {{kSpacing - 5, u"          "}, {2 * kSpacing - 1, u"  "}})},
        {"line breaks", make(u"line\r\n", {{kSpacing - 1, u"\r\n"}, {2 * kSpacing - 2, u"\r\r\n\n"},
                                           {3 * kSpacing - 1, u"\n\r"}})},
        {"clusters", make(kClusters, {{kSpacing - 1, u"\U0001F1EF\U0001F1F5"}, {2 * kSpacing - 1, u"e\u0301\u0301"}})},
        {"a long blank run", make(u"xy ", {{kSpacing / 2, std::u16string(5 * kSpacing / 2, u' ')}})},
        {"blanks first", u"   " + make(u"a b\r\nc ", {})},
    };
    struct Splice {
        size_t offset;
        size_t removed;
        std::u16string text;
    };
    const Splice splices[] = {
        {3 * kSpacing + 7, 0, u"x"},
        {2 * kSpacing, 1, u""},
        {kSpacing - 1, 0, u"  \r\n "},
        {kSpacing / 2, 3 * kSpacing, u""},
        {100, 0, make(u"put in ", {}).substr(0, 2 * kSpacing + 3)},
        {4 * kSpacing - 2, 4, u"\r"},
        {kSpacing + 1, 0, u"\n"},
    };
    const std::u16string shell = u"<div>lead <b>bold</b> <span id=t>t</span></div><pre id=p>p</pre><div>after</div>";
    // Line and column at each position of the block, as the kept text counts them.
    const auto kept = [](const HtmlElementPtr& block, std::vector<long> positions) {
        std::sort(positions.begin(), positions.end());
        std::map<long, std::pair<std::int32_t, std::int32_t>> counts;
        const auto& units = RenderedTextOf(block)->units;
        size_t next = 0;
        std::int32_t line = 0, column = 0;
        for (const long position : positions) {
            for (; next < units.size() && units[next].end <= position; ++next) {
                column = units[next].text.IsLineBreak() ? 0 : column + 1;
                line += units[next].text.IsLineBreak() ? 1 : 0;
            }
            counts[position] = {line, column};
        }
        return counts;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HtmlDocumentPtr document = Load(shell);
        const HtmlNodePtr texts[] = {ById(document, u"t")->ChildNodes().at(0), ById(document, u"p")->ChildNodes().at(0)};
        for (const HtmlNodePtr& text : texts)
            text->SetData(row.text);
        std::vector<size_t> near{0};
        for (int step = 0; step <= static_cast<int>(std::size(splices)); ++step) {
            SCOPED_TRACE(testing::Message() << "after " << step << " splices");
            if (step > 0) {
                const Splice& splice = splices[step - 1];
                for (const HtmlNodePtr& text : texts) {
                    if (step % 2 == 0)
                        HtmlMutation::SpliceData(text, splice.offset, splice.removed, splice.text);
                    else
                        HtmlMutation::ReplaceData(text, splice.offset, splice.removed, splice.text);
                }
                near.push_back(splice.offset);
                near.push_back(splice.offset + splice.text.size());
            }
            const HtmlDocumentPtr fresh = Load(shell);
            for (const HtmlNodePtr& text : texts) {
                const auto id = static_cast<const HtmlElement&>(*text->Parent()).Id();
                ById(fresh, id)->ChildNodes().at(0)->SetData(text->Data());
            }
            for (const HtmlNodePtr& text : texts) {
                const auto id = static_cast<const HtmlElement&>(*text->Parent()).Id();
                const auto blockOf = [](HtmlElementPtr element) {
                    while (element->TagName() != u"DIV" && element->TagName() != u"PRE")
                        element = element->ParentElement();
                    return element;
                };
                const HtmlElementPtr block = blockOf(text->ParentElement());
                const HtmlElementPtr freshBlock = blockOf(ById(fresh, id));
                auto at = HtmlMarkupPointer::Create();
                ASSERT_TRUE(at->MoveTo(text, 0));
                const long start = at->MarkupPosition();
                // Offsets around every half spacing (the checkpoints lie there or just after)
                // and around the splices, in rising order as a caret moving on would ask.
                std::vector<long> positions;
                for (size_t offset = 0; offset <= text->Data().size(); ++offset) {
                    const bool nearCheckpoint = offset % (kSpacing / 2) <= 3 || offset % (kSpacing / 2) >= kSpacing / 2 - 3;
                    const bool nearSplice = std::any_of(near.begin(), near.end(), [&](size_t n) {
                        return offset + 3 >= n && offset <= n + 3;
                    });
                    if (nearCheckpoint || nearSplice || offset % 331 == 0 || offset == text->Data().size())
                        positions.push_back(start + static_cast<long>(offset));
                }
                const auto expected = kept(freshBlock, positions);
                for (const long position : positions) {
                    std::int32_t line = -1, column = -1;
                    RenderedLineAndColumn(block, position, line, column);
                    ASSERT_EQ(std::make_pair(line, column), expected.at(position))
                        << "offset " << position - start << " in " << std::string(id.begin(), id.end());
                }
            }
            EXPECT_GT(texts[0]->UnitIndex().Checkpoints().size(), 3U);
        }
    }
}

namespace {

// The seed of the generated word-step bodies: PRVX_WORD_STEP_SEED, else the fixed one.
unsigned WordStepSeed()
{
    const char* text = std::getenv("PRVX_WORD_STEP_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 9601u;
}

// The places of the rendered text (unit indexes) where ICU's character break rules put a
// boundary of user-perceived characters.
std::vector<bool> ClusterBoundaries(const HtmlRenderedText& rendered)
{
    std::vector<bool> boundary(rendered.units.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString text(false, rendered.text.data(), static_cast<int32_t>(rendered.text.size()));
    breaks->setText(text);
    for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next())
        boundary[static_cast<size_t>(rendered.unitOf[static_cast<size_t>(at)])] = true;
    return boundary;
}

} // namespace

// A word step (Ctrl+Backspace, Ctrl+Delete, the word moves of the walks) never ends inside a
// user-perceived character as ICU tells them: not after the joiner of an emoji sequence glued to
// a word, inside a flag, between a letter and its marks or inside a Hangul syllable of jamo.
// Over generated lines of such pieces, from every place, both ways.
TEST(HtmlTextRange, WordStepsNeverEndInsideAUserPerceivedCharacter)
{
    const char16_t* const pieces[] = {
        u"ab", u"cd", u" ", u"  ", u".", u"\U0001F469\u200D\U0001F52C", u"\U0001F3F3\uFE0F\u200D\U0001F308",
        u"\U0001F1EF\U0001F1F5", u"o\u0302\u0323", u"\u1100\u1161\u11A8", u"\u200D", u"\U0001F44D\U0001F3FD",
        u"1\uFE0F\u20E3", u"\u0915\u094D\u0937\u093F", u"<B>x</B>", u"<B>\u0301</B>", u"\u00A0", u"<IMG src=a.png>",
        u"\U0001D400",
    };
    const unsigned seed = WordStepSeed();
    std::mt19937 random(seed);
    for (int body = 0; body < 60; ++body) {
        std::u16string line;
        const int pieceCount = 4 + static_cast<int>(random() % 12);
        for (int i = 0; i < pieceCount; ++i)
            line += pieces[random() % std::size(pieces)];
        const HtmlDocumentPtr document = Load(u"<div>" + line + u"</div><div>" + line + u"</div>");
        const HtmlRenderedTextPtr rendered = RenderedTextOf(document->Body());
        const std::vector<bool> boundary = ClusterBoundaries(*rendered);
        const long size = static_cast<long>(rendered->units.size());
        for (long from = 0; from <= size; ++from) {
            if (!boundary[static_cast<size_t>(from)])
                continue;   // a step from inside a character is one character: not asked here
            for (const long count : {-1L, 1L}) {
                const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                range->Collapse(true);
                if (range->Move(HtmlTextUnit::Character, from) != from && from != 0)
                    continue;   // a place a character move does not reach (a pair's second half)
                if (range->StartOffset() != from)
                    continue;
                range->Move(HtmlTextUnit::Word, count);
                const long to = range->StartOffset();
                EXPECT_TRUE(boundary[static_cast<size_t>(to)])
                    << "seed " << seed << " body " << body << ": from " << from << " by " << count << " to " << to
                    << " in " << std::string(line.begin(), line.end());
            }
        }
        if (HasFailure())
            return;
    }
}

// A character move back over a horizontal rule lands after the rule, a place a pointer can take:
// moves of any length over the rule's line break, as a range's end and as its start.
TEST(HtmlTextRange, CharacterMovesOverARuleLandAfterIt)
{
    const HtmlDocumentPtr document =
        Load(u"<div>ab</div><div><img src=p.png><hr><b>\u1100\u1161\u11A8</b> cd<hr>ef</div><div><hr></div><div>gh</div>");
    const long size = static_cast<long>(RenderedTextOf(document->Body())->units.size());
    for (long from = 0; from <= size; ++from) {
        for (long back = 1; back <= from; ++back) {
            const HtmlTextRangePtr range = HtmlTextRange::Create(document);
            range->Collapse(true);
            ASSERT_EQ(range->MoveEnd(HtmlTextUnit::Character, from), from);
            ASSERT_EQ(range->EndOffset(), from);
            EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, -back), -back) << "from " << from << " back " << back;
            EXPECT_EQ(range->EndOffset(), from - back) << "from " << from << " back " << back;
            const HtmlTextRangePtr caret = HtmlTextRange::Create(document);
            caret->Collapse(true);
            caret->Move(HtmlTextUnit::Character, from);
            EXPECT_EQ(caret->MoveStart(HtmlTextUnit::Character, -back), -back) << "from " << from << " back " << back;
            EXPECT_EQ(caret->StartOffset(), from - back) << "from " << from << " back " << back;
        }
    }
}
