#include "text/header_values.h"

#include "text/codepage.h"
#include "text/nocase.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsFoldingSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The end of the quoted string that opens at position open (the position after its closing
// quote, or the end of the value when it is not closed); backslash pairs are skipped.
std::size_t QuotedStringEnd(const std::u16string& value, std::size_t open)
{
    std::size_t i = open + 1;
    while (i < value.size()) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            i += 2;
        } else if (value[i] == u'"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return value.size();
}

// The content of a quoted string: the quotes go, and the pairs \" and \\ become their
// second character (any other backslash stays, as senders write Windows paths unescaped).
std::u16string QuotedStringContent(const std::u16string& value, std::size_t open, std::size_t end)
{
    std::u16string content;
    std::size_t stop = end;
    if (stop > open + 1 && value[stop - 1] == u'"') {
        --stop;
    }
    for (std::size_t i = open + 1; i < stop; ++i) {
        if (value[i] == u'\\' && i + 1 < stop && (value[i + 1] == u'"' || value[i + 1] == u'\\')) {
            ++i;
        }
        content += value[i];
    }
    return content;
}

// The attribute name of one parameter: the last word before its "=", so that a parameter
// after a missing ";" is still found.
std::u16string_view AttributeName(std::u16string_view before)
{
    std::size_t end = before.size();
    while (end > 0 && IsFoldingSpace(before[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && !IsFoldingSpace(before[start - 1])) {
        --start;
    }
    return before.substr(start, end - start);
}

template <class String>
String Unfold(const String& value)
{
    using Char = typename String::value_type;
    if (value.find_first_of(std::basic_string<Char>{Char('\r'), Char('\n')}) == String::npos) {
        return value;
    }
    String result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Char c = value[i];
        if (c != Char('\r') && c != Char('\n')) {
            result.push_back(c);
            continue;
        }
        if (c == Char('\r') && i + 1 < value.size() && value[i + 1] == Char('\n')) {
            ++i;
        }
        // The white space that began the next line stands for the fold.
        if (i + 1 < value.size() && (value[i + 1] == Char(' ') || value[i + 1] == Char('\t'))) {
            ++i;
            result.push_back(Char(' '));
        }
    }
    return result;
}

} // namespace

std::u16string UnfoldHeaderValue(const std::u16string& value)
{
    return Unfold(value);
}

std::string UnfoldHeaderValueA(const std::string& value)
{
    return Unfold(value);
}

std::u16string GetHeaderMainValue(const std::u16string& value)
{
    for (char16_t separator : {u';', u' ', u'\r', u'\n'}) {
        const std::size_t at = value.find(separator);
        if (at != std::u16string::npos) {
            return value.substr(0, at);
        }
    }
    return value;
}

std::string GetHeaderMainValueA(const std::string& value)
{
    return WideToNarrow(GetHeaderMainValue(NarrowToWide(value, kCodePageUtf8, kCodePageUtf8)), kCodePageUtf8,
                        kCodePageUtf8);
}

std::u16string GetHeaderParameter(const std::u16string& folded, const std::u16string& name)
{
    if (name.empty()) {
        return {};
    }
    const std::u16string value = Unfold(folded);
    // Walk the ";"-separated segments; a ";" inside a quoted string separates nothing.
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t equals = std::u16string::npos;
        std::size_t i = start;
        while (i < value.size() && value[i] != u';' && value[i] != u'=') {
            i = value[i] == u'"' ? QuotedStringEnd(value, i) : i + 1;
        }
        if (i < value.size() && value[i] == u'=') {
            equals = i;
        }
        if (equals == std::u16string::npos) {
            start = i + 1;
            continue;
        }
        const bool wanted =
            CompareNoCaseW(std::u16string(AttributeName(std::u16string_view(value).substr(start, equals - start))), name) == 0;
        std::size_t valueStart = equals + 1;
        while (valueStart < value.size() && IsFoldingSpace(value[valueStart])) {
            ++valueStart;
        }
        std::size_t end = valueStart;
        if (end < value.size() && value[end] == u'"') {
            end = QuotedStringEnd(value, end);
            if (wanted) {
                return QuotedStringContent(value, valueStart, end);
            }
        } else {
            end = std::min(value.find(u';', end), value.size());
            if (wanted) {
                std::u16string text = value.substr(valueStart, end - valueStart);
                const std::size_t first = text.find_first_not_of(u'"');
                if (first == std::u16string::npos) {
                    return {};
                }
                return text.substr(first, text.find_last_not_of(u'"') + 1 - first);
            }
        }
        // Skip what follows the value up to the next separator.
        start = std::min(value.find(u';', end), value.size()) + 1;
    }
    return {};
}

std::string GetHeaderParameterA(const std::string& value, const std::string& name)
{
    return WideToNarrow(GetHeaderParameter(NarrowToWide(value, kCodePageUtf8, kCodePageUtf8),
                                           NarrowToWide(name, kCodePageUtf8, kCodePageUtf8)),
                        kCodePageUtf8, kCodePageUtf8);
}
