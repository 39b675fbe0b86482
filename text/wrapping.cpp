#include "text/wrapping.h"

#include "text/split.h"

#include <list>

namespace {

template <class Char>
bool IsBlank(Char c)
{
    return c == Char(' ') || c == Char('\t');
}

// Breaks one line at the width; with movesOnlyBetweenBlanks a word cut in two moves only when
// both sides hold a blank.
template <class String>
void WrapLine(String rest, size_t width, const String& prefix, bool movesOnlyBetweenBlanks, String& result)
{
    using Char = typename String::value_type;
    const Char blanks[] = {Char(' '), Char('\t'), Char(0)};
    while (rest.size() > width) {
        String line = rest.substr(0, width);
        rest.erase(0, width);
        const bool lineEndsBlank = IsBlank(line.back());
        const bool restBeginsBlank = IsBlank(rest.front());
        if (!lineEndsBlank && restBeginsBlank) {
            line.push_back(rest.front());
            rest.erase(0, 1);
        } else if (!lineEndsBlank) {
            size_t lastBlank = line.rfind(Char(' '));
            if (lastBlank == String::npos)
                lastBlank = line.rfind(Char('\t'));
            const size_t firstBlank = rest.find_first_of(blanks);
            const bool hasL = lastBlank != String::npos;
            const bool hasK = firstBlank != String::npos;
            const size_t tail = hasL ? line.size() - lastBlank - 1 : 0;  // the word's part on the line
            const bool moveTailToRest =
                hasL && (hasK ? tail + 1 < firstBlank : !movesOnlyBetweenBlanks);
            const bool moveHeadToLine = hasK && !moveTailToRest && (hasL || !movesOnlyBetweenBlanks);
            if (moveTailToRest) {
                rest.insert(0, line, lastBlank + 1, String::npos);
                line.erase(lastBlank + 1);
            } else if (moveHeadToLine) {
                line.append(rest, 0, firstBlank + 1);
                rest.erase(0, firstBlank + 1);
            }
        }
        result += prefix;
        result += line;
        result += Char('\r');
        result += Char('\n');
    }
    result += prefix;
    result += rest;
    result += Char('\r');
    result += Char('\n');
}

template <class String>
void TrimLineEnds(String& result)
{
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n'))
        result.pop_back();
}

} // namespace

std::string HardWrapA(const std::string& text, unsigned width)
{
    if (width == 0)
        return text;
    std::string result;
    size_t at = 0;
    while (text.size() - at > width) {
        result.append(text, at, width);
        result += "\r\n";
        at += width;
    }
    result.append(text, at, std::string::npos);
    return result;
}

std::u16string WrapWithPrefix(const std::u16string& text, int width, const std::u16string& prefix)
{
    if (text.empty())
        return prefix;
    const size_t limit = width < 1 ? std::u16string::npos : static_cast<size_t>(width);
    std::list<std::u16string> lines;
    SplitToList(text, LineBreak, lines, true);
    std::u16string result;
    for (const auto& line : lines)
        WrapLine(line, limit, prefix, false, result);
    TrimLineEnds(result);
    return result;
}

std::string WrapWithPrefixA(const std::string& text, unsigned width, const std::string& prefix)
{
    if (text.empty())
        return prefix;
    const size_t limit = width == 0 ? std::string::npos : width;
    std::string result;
    for (const auto& line : SplitTextA(text, "\r\n", true))
        WrapLine(line, limit, prefix, true, result);
    TrimLineEnds(result);
    return result;
}

int CountPrefixRepeats(const std::u16string& text, const std::u16string& prefix)
{
    if (prefix.empty())
        return 0;
    int count = 0;
    for (size_t at = 0; text.compare(at, prefix.size(), prefix) == 0; at += prefix.size())
        ++count;
    return count;
}

std::u16string RemoveLinePrefix(const std::u16string& text, const std::u16string& prefix)
{
    if (prefix.empty())
        return text;
    size_t at = text.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
    const std::u16string marker = LineBreak + prefix;
    std::u16string result;
    result.reserve(text.size());
    for (size_t hit = text.find(marker, at); hit != std::u16string::npos; hit = text.find(marker, at)) {
        result.append(text, at, hit - at);
        result += LineBreak;
        at = hit + marker.size();
    }
    result.append(text, at, std::u16string::npos);
    return result;
}
