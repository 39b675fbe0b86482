// libFuzzer target over the regular-expression search: pattern and text from the input, in the
// wide and the narrow form, and pattern validation. No input may crash the search or hold it
// longer than the work bound it is given allows.
#include "text/codepage.h"
#include "text/regex_search.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
// About a second of the matcher's work under the sanitizers and the fuzzer's coverage, where a
// step costs up to half a microsecond.
constexpr uint64_t kFuzzMostWork = 2'000'000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // First byte: bit 0 the case flag, the other bits how often the text is repeated (long
    // texts are where a recursing matcher fails). Then the pattern, a NUL, and the text.
    const std::uint8_t caseFlag = data[0] & 1;
    const size_t repeats = 1 + (data[0] >> 1);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = rest.find('\0');
    const std::string pattern(rest.substr(0, cut));
    std::string text;
    if (cut != std::string_view::npos) {
        const std::string_view once = rest.substr(cut + 1);
        for (size_t i = 0; i < repeats && text.size() < 20'000; ++i)
            text.append(once);
    }

    std::u16string widePattern;
    std::u16string wideText;
    // Whatever the decoder makes of malformed bytes is searched as well: its status is not looked at.
    [[maybe_unused]] const bool patternDecoded = DecodeCodePage(kCodePageUtf8, pattern, widePattern);
    [[maybe_unused]] const bool textDecoded = DecodeCodePage(kCodePageUtf8, text, wideText);
    // A search without back-references or lookaheads has no bound of its own, and a short
    // pattern of many states over a long text can take minutes: each search here is given one.
    RegexWork work;
    work.most = kFuzzMostWork;
    (void)RegexSearchOutcome(wideText, widePattern, caseFlag, work);
    work = {};
    work.most = kFuzzMostWork;
    (void)RegexSearchOutcomeA(text, pattern, caseFlag, work);
    // The search without a given bound, where its work is small whatever the pattern.
    if (text.size() <= 64 && pattern.size() <= 64 && pattern.find('{') == std::string::npos)
        (void)RegexSearchA(text, pattern, caseFlag);
    std::string message;
    (void)ValidateRegex(widePattern, message);
    return 0;
}
