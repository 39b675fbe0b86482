// The engine's whole-body operations on hostile but bounded markup: the markup-text removals
// over many tags, and the element collectors and simplification over many elements under deep
// nesting. Each should grow linearly with the input.
#include "htmledit/body_operations.h"
#include "htmledit/markup_text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::u16string Repeated(const std::u16string& piece, int count)
{
    std::u16string text;
    text.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Start tags removed from a text of the given number of "<B>x" pieces.
void BM_MarkupTextRemoveStartTags(benchmark::State& state)
{
    const std::u16string markup = Repeated(u"<B>x", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string html = markup;
        benchmark::DoNotOptimize(RemoveStartTags(html, u"B"));
    }
}
BENCHMARK(BM_MarkupTextRemoveStartTags)->ArgName("tags")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Bare end tags removed from the same kind of text.
void BM_MarkupTextRemoveEndTags(benchmark::State& state)
{
    const std::u16string markup = Repeated(u"x</B>", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string html = markup;
        benchmark::DoNotOptimize(RemoveEndTags(html, u"B"));
    }
}
BENCHMARK(BM_MarkupTextRemoveEndTags)->ArgName("tags")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Start tags counted in a text of the given number of "<IMG>x" pieces.
void BM_MarkupTextCountTags(benchmark::State& state)
{
    const std::u16string markup = Repeated(u"<IMG>x", static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CountTagOccurrences(markup, u"img"));
}
BENCHMARK(BM_MarkupTextCountTags)->ArgName("tags")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A body of the given number of elements (made by the piece) under 500 nested DIVs.
std::u16string DeepBody(const std::u16string& piece, int count)
{
    return u"<body>" + Repeated(u"<div>", 500) + Repeated(piece, count) + Repeated(u"</div>", 500) + u"</body>";
}

// The links of a body: every A element is collected with its record.
void BM_CollectLinksUnderDeepNesting(benchmark::State& state)
{
    const std::u16string html = DeepBody(u"<a href=\"http://e.com/\">l</a>", static_cast<int>(state.range(0)));
    CHtmlBodyDocument body;
    body.Load(html, false);
    for (auto _ : state) {
        std::vector<STR_URL_PARTS> links;
        body.CollectLinksByScheme(1, links);
        benchmark::DoNotOptimize(links.size());
    }
}
BENCHMARK(BM_CollectLinksUnderDeepNesting)->ArgName("n")->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// SPANs flattened under deep nesting, each in a paragraph of its own (each SPAN is collected
// with what encloses it); the load of the body is part of each round.
void BM_FlattenSpansUnderDeepNesting(benchmark::State& state)
{
    const std::u16string html = DeepBody(u"<p><span>s</span></p>", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CHtmlBodyDocument body;
        body.Load(html, false);
        CHtmlBodyOperations operations(body);
        benchmark::DoNotOptimize(operations.RunOperation(FlattenSpans, BodyInnerHtml));
    }
}
BENCHMARK(BM_FlattenSpansUnderDeepNesting)->ArgName("n")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Paragraphs after 24 formatting elements left open: the parser opens all of them again in each
// paragraph, and simplification writes each paragraph again through a parse of its own, so the
// round is some thousand small parses; the load of the body is part of each round.
void BM_SimplifyParagraphsReopeningFormatting(benchmark::State& state)
{
    std::u16string html = u"<body><div>";
    for (int i = 0; i < 24; ++i)
        html += u"<b id=b" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u">";
    html += u"</div>" + Repeated(u"<p>x", static_cast<int>(state.range(0))) + u"</body>";
    for (auto _ : state) {
        CHtmlBodyDocument body;
        body.Load(html, false);
        CHtmlBodyOperations operations(body);
        benchmark::DoNotOptimize(operations.RunOperation(SimplifyForEditor, BodyInnerHtml));
    }
}
BENCHMARK(BM_SimplifyParagraphsReopeningFormatting)->ArgName("paragraphs")->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

} // namespace
