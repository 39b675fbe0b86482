#include "text/regex_search.h"

#include <exception>
#include <locale>
#include <regex>
#include <thread>

#include <pthread.h>

namespace {

// Stack for the backtracking search that patterns with back-references need: it recurses
// about once per character, so it gets a thread of its own with a stack that fits the text.
constexpr size_t kBacktrackStackPerUnit = 2048;
constexpr size_t kBacktrackStackBase = size_t{8} << 20;
constexpr size_t kBacktrackStackMax = size_t{512} << 20;

std::wstring ToRegexText(const std::u16string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return wide;
}

template <class CharT>
std::basic_regex<CharT> Compile(const std::basic_string<CharT>& pattern, std::regex_constants::syntax_option_type flags)
{
    std::basic_regex<CharT> expression;
    // Ignoring case folds by the classic locale's rules (A to Z only), whatever the global locale.
    expression.imbue(std::locale::classic());
    expression.assign(pattern, flags);
    return expression;
}

template <class CharT>
std::basic_string<CharT> Widen(std::string_view ascii)
{
    return std::basic_string<CharT>(ascii.begin(), ascii.end());
}

struct BacktrackJob {
    const void* text;
    const void* expression;
    bool (*run)(const void* text, const void* expression);
    bool found;
    bool failed;
};

template <class CharT>
bool RunBacktrack(const void* text, const void* expression)
{
    return std::regex_search(*static_cast<const std::basic_string<CharT>*>(text),
                             *static_cast<const std::basic_regex<CharT>*>(expression));
}

void* BacktrackThread(void* argument)
{
    auto* job = static_cast<BacktrackJob*>(argument);
    try {
        job->found = job->run(job->text, job->expression);
    } catch (const std::exception&) {
        job->failed = true;
    }
    return nullptr;
}

// The backtracking search on a thread whose stack is sized for the text; false when no such
// stack can be had, as when the facility gives up on a text too long for the expression.
template <class CharT>
bool BacktrackSearch(const std::basic_string<CharT>& text, const std::basic_regex<CharT>& expression)
{
    if (text.size() > (kBacktrackStackMax - kBacktrackStackBase) / kBacktrackStackPerUnit)
        return false;
    BacktrackJob job{&text, &expression, &RunBacktrack<CharT>, false, false};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool started = pthread_attr_setstacksize(&attributes, kBacktrackStackBase + text.size() * kBacktrackStackPerUnit) == 0;
    pthread_t thread{};
    started = started && pthread_create(&thread, &attributes, &BacktrackThread, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    return job.found && !job.failed;
}

template <class CharT>
bool SearchAnywhere(const std::basic_string<CharT>& text, const std::basic_string<CharT>& pattern, uint8_t caseFlag)
{
    namespace rc = std::regex_constants;
    const rc::syntax_option_type base = caseFlag == 1 ? rc::ECMAScript : rc::ECMAScript | rc::icase;
    try {
        // A malformed pattern fails here, before it is wrapped (so that the wrapping cannot
        // balance it).
        std::basic_regex<CharT> plain = Compile(pattern, base);
        std::basic_regex<CharT> linear;
        try {
            // The state-set executor walks the text once, its recursion bounded by the
            // pattern; the lazy lead-in makes one walk find a match that starts anywhere.
            linear = Compile(Widen<CharT>("[\\s\\S]*?(?:") + pattern + Widen<CharT>(")"), base | rc::__polynomial);
        } catch (const std::regex_error& error) {
            if (error.code() != rc::error_complexity)
                throw;
            // Back-references need the backtracking executor.
            return BacktrackSearch(text, plain);
        }
        return std::regex_search(text, linear, rc::match_continuous);
    } catch (const std::exception&) {
        return false;
    }
}

template <class CharT>
bool ValidateAnywhere(const std::basic_string<CharT>& pattern, std::string& message)
{
    try {
        Compile(pattern, std::regex_constants::ECMAScript);
        return true;
    } catch (const std::regex_error& error) {
        message = error.what();
    } catch (const std::exception& error) {
        message = error.what();
    }
    return false;
}

} // namespace

bool RegexSearch(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag)
{
    return RegexSearchW(text, pattern, caseFlag);
}

bool RegexSearchW(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag)
{
    try {
        return SearchAnywhere(ToRegexText(text), ToRegexText(pattern), caseFlag);
    } catch (const std::exception&) {
        return false;
    }
}

bool RegexSearchA(const std::string& text, const std::string& pattern, uint8_t caseFlag)
{
    if (pattern == kEndOrSelfClosedTagPattern)
        return HasEndOrSelfClosedTagA(text);
    return SearchAnywhere(text, pattern, caseFlag);
}

bool ValidateRegex(const std::u16string& pattern, std::string& message)
{
    return ValidateRegexW(pattern, message);
}

bool ValidateRegexW(const std::u16string& pattern, std::string& message)
{
    try {
        return ValidateAnywhere(ToRegexText(pattern), message);
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
}

bool ValidateRegexA(const std::string& pattern, std::string& message)
{
    return ValidateAnywhere(pattern, message);
}

bool HasEndOrSelfClosedTagA(std::string_view text)
{
    // Both alternatives start at a "<" and may not cross the next "<", so the text is looked
    // at one "<"-delimited segment at a time. In the segment s after a "<":
    //   "</[^<]+>" matches when s[0] is "/" and a ">" stands at s[2] or later;
    //   "<[^<]+/>" matches when a "/>" has its "/" at s[1] or later.
    size_t lt = text.find('<');
    while (lt != std::string_view::npos) {
        const size_t next = text.find('<', lt + 1);
        const std::string_view segment =
            text.substr(lt + 1, next == std::string_view::npos ? std::string_view::npos : next - lt - 1);
        if (segment.size() >= 3 && segment[0] == '/' && segment.find('>', 2) != std::string_view::npos)
            return true;
        if (segment.size() >= 3 && segment.find("/>", 1) != std::string_view::npos)
            return true;
        lt = next;
    }
    return false;
}
