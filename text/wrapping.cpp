/*
 * Breaks text into lines no longer than a width where it can, puts a prefix before each output
 * line, and counts or removes such prefixes. WrapWithPrefix and WrapWithPrefixA split the text at
 * CR LF and pass each piece to WrapLine. WrapLine appends the broken lines, each with its prefix
 * and a CR LF, to one shared result. TrimLineEnds then strips the line ends at the very end.
 * HardWrapA cuts at a fixed byte count with no regard for words.
 */
#include "text/wrapping.h"

#include "text/forward_search.h"
#include "text/split.h"

#include <list>
#include <string_view>

namespace {

template <class Char>
bool IsBlank(Char c)
{
    // Only space and tab count as blanks; any other whitespace is part of a word.
    return c == Char(' ') || c == Char('\t');
}

// Whether a cut before position at would part the two halves of a UTF-16 surrogate pair.
inline bool PartsSurrogatePair(std::u16string_view text, size_t at)
{
    // High surrogates lie in D800 to DBFF and low ones in DC00 to DFFF; a cut at 0 or at the end
    // parts nothing.
    return at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
           text[at] <= 0xDFFF;
}
// Byte strings hold no surrogates, and this overload lets WrapLine compile for both string types.
inline bool PartsSurrogatePair(std::string_view, size_t) { return false; }

// Breaks one line at the width; with movesOnlyBetweenBlanks a word cut in two moves only when
// both sides hold a blank. What is left to break is always the end of the line, from at on, so
// nothing is moved or copied but the lines themselves.
template <class String>
void WrapLine(const String& text, size_t width, const String& prefix, bool movesOnlyBetweenBlanks, String& result)
{
    using Char = typename String::value_type;
    using View = std::basic_string_view<Char>;
    // NUL-terminated, so find_first_of takes it as a set of two characters.
    const Char blanks[] = {Char(' '), Char('\t'), Char(0)};
    const View whole(text);
    // Gives the position of the first blank at or after a position in the whole line, npos when
    // there is none.
    auto nextBlank = ForwardSearch([&whole, &blanks](size_t from) { return whole.find_first_of(blanks, from); });
    size_t at = 0;
    // Written as a difference because at never passes the end, so nothing can overflow; a width of
    // npos never enters the loop.
    while (whole.size() - at > width) {
        const View line = whole.substr(at, width);
        const size_t restStart = at + width;
        size_t lineLength = width;
        const bool lineEndsBlank = IsBlank(line.back());
        const bool restBeginsBlank = IsBlank(whole[restStart]);
        // The cut falls just before a blank: the line takes that blank as well, so the next line
        // starts at the following word.
        if (!lineEndsBlank && restBeginsBlank) {
            lineLength = width + 1;
        } else if (!lineEndsBlank) {
            // A word straddles the cut. A space is looked for first; a tab counts only when the
            // line holds no space.
            size_t lastBlank = line.rfind(Char(' '));
            if (lastBlank == View::npos)
                lastBlank = line.rfind(Char('\t'));
            const size_t blank = nextBlank.From(restStart);
            const size_t firstBlank = blank == View::npos ? View::npos : blank - restStart;
            const bool hasL = lastBlank != View::npos;
            const bool hasK = firstBlank != View::npos;
            const size_t tail = hasL ? line.size() - lastBlank - 1 : 0;  // the word's part on the line
            // The tail moves down when it is shorter than the word's part in the rest; otherwise
            // the head joins the line together with its following blank. With width 10 and "hello
            // worldwide", the line is "hello worl", tail is 4 and no blank follows. When
            // movesOnlyBetweenBlanks is false the line becomes "hello "; when it is true, nothing
            // moves and the cut stays at 10.
            const bool moveTailToRest =
                hasL && (hasK ? tail + 1 < firstBlank : !movesOnlyBetweenBlanks);
            const bool moveHeadToLine = hasK && !moveTailToRest && (hasL || !movesOnlyBetweenBlanks);
            if (moveTailToRest)
                lineLength = lastBlank + 1;
            else if (moveHeadToLine)
                lineLength = width + firstBlank + 1;
        }
        // A character made of a surrogate pair is never cut in two: the line ends before it,
        // or, when it would be the line's only character, after it.
        if (PartsSurrogatePair(whole, at + lineLength)) {
            if (lineLength > 1)
                --lineLength;
            else
                ++lineLength;
        }
        result += prefix;
        result += whole.substr(at, lineLength);
        result += Char('\r');
        result += Char('\n');
        at += lineLength;
    }
    // The rest fits, so it is appended whole; an empty rest still gives a line holding the prefix
    // alone.
    result += prefix;
    result += whole.substr(at);
    result += Char('\r');
    result += Char('\n');
}

template <class String>
void TrimLineEnds(String& result)
{
    // Removes every trailing CR and LF, so the output has no final line break; with an empty
    // prefix, trailing empty lines go as well.
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n'))
        result.pop_back();
}

} // namespace

std::string HardWrapA(const std::string& text, unsigned width)
{
    // A width of 0 would never advance at, so the text is returned unchanged.
    if (width == 0)
        return text;
    std::string result;
    size_t at = 0;
    // Every piece but the last holds exactly width bytes, CR and LF counted; the last one holds 1
    // to width bytes unless the text is empty.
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
    // A width below 1 becomes npos, which no remaining length exceeds, so each line passes through
    // unbroken.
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
    // Stops at the first mismatch. at grows only after a full match, so it never passes the end,
    // and at the end the compared piece is empty. "> > hi" with "> " gives 2.
    for (size_t at = 0; text.compare(at, prefix.size(), prefix) == 0; at += prefix.size())
        ++count;
    return count;
}

std::u16string RemoveLinePrefix(const std::u16string& text, const std::u16string& prefix)
{
    if (prefix.empty())
        return text;
    // A prefix at the very start has no CR LF before it, so it is skipped here.
    size_t at = text.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
    const std::u16string marker = LineBreak + prefix;
    std::u16string result;
    result.reserve(text.size());
    // Each CR LF followed by the prefix becomes a bare CR LF, and only one prefix per line goes:
    // "> x\r\n> > y" with "> " gives "x\r\n> y".
    for (size_t hit = text.find(marker, at); hit != std::u16string::npos; hit = text.find(marker, at)) {
        result.append(text, at, hit - at);
        result += LineBreak;
        at = hit + marker.size();
    }
    result.append(text, at, std::u16string::npos);
    return result;
}
