// Text range operations on a message-sized document: each works on the rendered text of the
// body, which is kept until the document changes.
#include "platform/mshtml/html_text_range.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A body of the given number of paragraphs, each a line of text with a bold word and a link.
HtmlDocumentPtr MakeDocument(int paragraphs)
{
    std::u16string body = u"<body>";
    for (int i = 0; i < paragraphs; ++i) {
        const std::u16string number(std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        body += u"<p>Paragraph " + number + u" holds <b>some bold</b> words and a <a href=\"http://example.com/\">"
                u"link</a> among plain text that runs on for a while.</p>\n";
    }
    body += u"<p>The closing line.</p></body>";
    HtmlDocumentPtr document = HtmlDocument::Create();
    document->Write(body);
    return document;
}

void BM_RangeOffsetsAndMoves(benchmark::State& state)
{
    const HtmlDocumentPtr document = MakeDocument(static_cast<int>(state.range(0)));
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Collapse(true);
    range->Move(HtmlTextUnit::Word, 40);
    for (auto _ : state) {
        range->MoveEnd(HtmlTextUnit::Character, 5);
        benchmark::DoNotOptimize(range->EndOffset());
        range->MoveEnd(HtmlTextUnit::Character, -5);
    }
}
BENCHMARK(BM_RangeOffsetsAndMoves)->ArgName("n")->Arg(20)->Arg(40)->Arg(200);

void BM_RangeFindText(benchmark::State& state)
{
    const HtmlDocumentPtr document = MakeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        range->Collapse(true);
        benchmark::DoNotOptimize(range->FindText(u"closing line"));
    }
}
BENCHMARK(BM_RangeFindText)->ArgName("n")->Arg(20)->Arg(40)->Arg(200);

// A case-blind search for a whole word past that many hits inside longer words, in one paragraph.
void BM_PointerFindWholeWordPastHits(benchmark::State& state)
{
    std::u16string body = u"<body><p>";
    for (int64_t i = 0; i < state.range(0); ++i)
        body += i % 2 == 0 ? u"Catalog " : u"scatter ";
    body += u"the CAT.</p></body>";
    const HtmlDocumentPtr document = HtmlDocument::Create();
    document->Write(body);
    const HtmlMarkupPointerPtr at = HtmlMarkupPointer::Create();
    for (auto _ : state) {
        at->MoveToContainer(document, true);
        benchmark::DoNotOptimize(at->FindText(u"cat", FindWholeWord));
    }
    state.counters["hits"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PointerFindWholeWordPastHits)->ArgName("n")->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An edit between two range operations: the kept rendered text is made again.
void BM_RangeEditThenOffset(benchmark::State& state)
{
    const HtmlDocumentPtr document = MakeDocument(static_cast<int>(state.range(0)));
    const HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->FindText(u"closing");
    const HtmlNodePtr text = document->GetElementsByTagName(u"P").Item(0)->ChildNodes().at(0);
    bool flip = false;
    for (auto _ : state) {
        text->SetData((flip = !flip) ? u"Paragraph A holds " : u"Paragraph B holds ");
        benchmark::DoNotOptimize(range->StartOffset());
    }
}
BENCHMARK(BM_RangeEditThenOffset)->ArgName("n")->Arg(20)->Arg(40)->Arg(200);

} // namespace
