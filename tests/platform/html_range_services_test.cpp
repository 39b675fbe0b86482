// The editing host's services over ranges: pointers to and from a range, and highlight
// segments that follow the edits of their document.
#include "platform/mshtml/html_range_services.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

using namespace html_test;

namespace {

// The rendered text between two pointers.
std::u16string TextBetween(const HtmlDocumentPtr& document, const HtmlMarkupPointer& start,
                           const HtmlMarkupPointer& end)
{
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    return range->MoveToPointers(start, end) ? range->Text() : u"(no range)";
}

} // namespace

TEST(HtmlRangeServices, PointersAndRangesMoveBothWays)
{
    const HtmlDocumentPtr document = Load(u"<p>one two</p><p>three</p>");
    const HtmlRangeServices services;
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    ASSERT_TRUE(range->FindText(u"two"));
    const auto start = HtmlMarkupPointer::Create(), end = HtmlMarkupPointer::Create();
    ASSERT_TRUE(services.MovePointersToRange(*range, *start, *end));
    EXPECT_EQ(TextBetween(document, *start, *end), u"two");

    // Pointers given the wrong way round still make a range in order.
    ASSERT_TRUE(end->MoveToContent(First(document, u"P", 1), false));
    const HtmlTextRangePtr other = HtmlTextRange::Create(document);
    ASSERT_TRUE(services.MoveRangeToPointers(*end, *start, *other));
    EXPECT_EQ(other->Text(), u"two\r\nthree");

    // An unplaced pointer, or one in another document, leaves the range as it was.
    const auto unplaced = HtmlMarkupPointer::Create();
    EXPECT_FALSE(services.MoveRangeToPointers(*start, *unplaced, *other));
    const HtmlDocumentPtr elsewhere = Load(u"<p>x</p>");
    const auto foreign = HtmlMarkupPointer::Create();
    ASSERT_TRUE(foreign->MoveToContent(First(elsewhere, u"P"), true));
    EXPECT_FALSE(services.MoveRangeToPointers(*foreign, *end, *other));
    EXPECT_EQ(other->Text(), u"two\r\nthree");
}

TEST(HtmlHighlightRenderingServices, SegmentsFollowEditsAndAreRemovedOnlyOnce)
{
    const HtmlDocumentPtr document = Load(u"<p>alpha beta gamma</p>");
    HtmlHighlightRenderingServices services;
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    ASSERT_TRUE(range->FindText(u"beta"));
    const HtmlHighlightSegmentPtr segment = services.AddSegment(range->Start(), range->End());
    ASSERT_TRUE(segment);

    // Text put before the highlight and at either edge stays outside it.
    const HtmlTextRangePtr edit = HtmlTextRange::Create(document);
    ASSERT_TRUE(edit->MoveToElementText(First(document, u"P")));
    edit->Collapse(true);
    ASSERT_TRUE(edit->PutText(u"new "));
    ASSERT_TRUE(edit->FindText(u"beta"));
    const HtmlTextRangePtr before = edit->Duplicate(), after = edit->Duplicate();
    before->Collapse(true);
    after->Collapse(false);
    ASSERT_TRUE(before->PutText(u"<"));
    ASSERT_TRUE(after->PutText(u">"));
    const auto from = HtmlMarkupPointer::Create(), to = HtmlMarkupPointer::Create();
    ASSERT_TRUE(segment->GetPointers(*from, *to));
    EXPECT_EQ(TextBetween(document, *from, *to), u"beta");
    EXPECT_EQ(document->Body()->InnerText(), u"new alpha <beta> gamma");

    EXPECT_TRUE(services.RemoveSegment(segment));
    EXPECT_FALSE(services.RemoveSegment(segment));
    EXPECT_FALSE(services.RemoveSegment(nullptr));
    EXPECT_TRUE(services.Segments().empty());

    // No segment over an unplaced pointer; a rewritten document takes its segments' places.
    EXPECT_FALSE(services.AddSegment(*HtmlMarkupPointer::Create(), *to));
    const HtmlHighlightSegmentPtr kept = services.AddSegment(*from, *to);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(document->Write(u"<body><p>other</p></body>"));
    EXPECT_FALSE(kept->GetPointers(*from, *to));
}
