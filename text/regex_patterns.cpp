// Checking and building regular-expression patterns from user text.
#include "text/regex_patterns.h"

#include <string_view>

bool IsSafeRegexPattern(const std::u16string& pattern)
{
    if (pattern.empty())
        return true;
    // A leading quantifier has nothing to repeat.
    if (std::u16string_view(u"?*+").find(pattern.front()) != std::u16string_view::npos)
        return false;
    // A quantifier right after another quantifier, after "^" or after "|", plus "||". This also
    // rejects lazy forms such as "a*?" and "a+?".
    static constexpr std::u16string_view kUnsafePairs[] = {
        u"??", u"*?", u"+?", u"^?", u"|?", u"**", u"?*", u"+*", u"^*", u"|*", u"++",
        u"*+", u"?+", u"^+", u"|+", u"+{", u"*{", u"?{", u"^{", u"|{", u"||",
    };
    for (const std::u16string_view pair : kUnsafePairs) {
        if (pattern.find(pair) != std::u16string::npos)
            return false;
    }
    // A "|" at either end would leave an empty alternative.
    if (pattern.front() == u'|' || pattern.back() == u'|')
        return false;
    return pattern.find(u"()") == std::u16string::npos;
}

std::u16string EscapeRegexChars(const std::u16string& text)
{
    // Fourteen characters get a backslash and everything else is copied as is, so "a.b(1)" becomes
    // "a\.b\(1\)".
    static constexpr std::u16string_view kSpecial = u"\\^$.|?*+()[]{}";
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        if (kSpecial.find(c) != std::u16string_view::npos)
            escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    return escaped;
}
