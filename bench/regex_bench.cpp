// Regular-expression filters over a long To field (an address list of display names and
// addresses, as a list mail holds): a lookahead conjunction found at the list's end, a
// lookahead that never holds, and the same question without a lookahead. Each row runs at n and
// 2n characters; the growth report gives the time at 2n over the time at n (about 2: linear).
#include <benchmark/benchmark.h>

#include "text/regex_search.h"

#include <string>

namespace {

// An address list of the given length in characters, ending with "Boss <boss@corp.example>".
std::u16string AddressList(std::size_t chars)
{
    static const char16_t* const kNames[] = {u"Anna M\u00FCller", u"Jean Dupont", u"Li Wei", u"Olga Petrova",
                                              u"Sam O'Neil", u"Mar\u00EDa Garc\u00EDa"};
    std::u16string text;
    for (std::size_t i = 0; text.size() < chars; ++i) {
        const std::u16string number = std::u16string(u"0123456789").substr(i % 10, 1);
        text += std::u16string(kNames[i % std::size(kNames)]) + u" <user" + number + u"@list" + number +
                u".example.org>, ";
    }
    text.resize(chars);
    return text + u"Boss <boss@corp.example>";
}

void Search(benchmark::State& state, const char16_t* pattern, bool expected)
{
    const std::u16string text = AddressList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const bool found = RegexSearch(text, pattern, 0);
        if (found != expected)
            state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}

void BM_RegexLookaheadConjunction(benchmark::State& state)
{
    Search(state, u"(?=.*corp\\.example)boss", true);
}
BENCHMARK(BM_RegexLookaheadConjunction)->ArgName("chars")->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_RegexLookaheadNeverHolds(benchmark::State& state)
{
    Search(state, u"(?=.*\\bzzz\\b)", false);
}
BENCHMARK(BM_RegexLookaheadNeverHolds)->ArgName("chars")->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_RegexWithoutLookahead(benchmark::State& state)
{
    Search(state, u"corp\\.example.*boss", false);
}
BENCHMARK(BM_RegexWithoutLookahead)->ArgName("chars")->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace
