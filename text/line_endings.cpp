/*
 * Rewrites line ends to CR LF, counts line ends and lines, and cuts the first or last line off a
 * text, for byte and UTF-16 strings through shared templates. Normalize picks the ending to
 * convert from the CountEndings census. The cutting functions trim first, then locate the break
 * with FirstBreak or LastBreak.
 */
#include "text/line_endings.h"

#include "text/trim.h"

#include <algorithm>

namespace {

// White space that the text forms trim: tab, LF, VT, FF, CR and space.
const std::u16string kWideWhiteSpace = u"\t\n\v\f\r ";
// The byte cutting functions trim this set, which unlike the wide one holds no VT or FF.
const std::string kByteLineSpace = " \r\n\t";

template <class String>
int CountEndings(const String& text)
{
    size_t cr = 0;
    size_t lf = 0;
    size_t crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ++cr;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++crlf;
        } else if (text[i] == '\n') {
            ++lf;
        }
    }
    // Each CR LF adds one to all three counts, so equal counts mean every CR and every LF sits in
    // a pair; "a\nb\r\nc" gives cr 1, lf 2, crlf 1, so 1.
    if (cr == lf && lf == crlf)
        return 2;
    return lf >= cr ? 1 : 0;
}

template <class String>
void Normalize(String& text)
{
    using Char = typename String::value_type;
    // A trailing CR is completed before the census, so "a\r" counts as CR LF only.
    if (!text.empty() && text.back() == '\r')
        text.push_back(Char('\n'));
    if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    const int census = CountEndings(text);
    if (census == 2)
        return;
    // With census 1 every CR goes and each LF becomes CR LF, so "a\r\nb\nc" gives "a\r\nb\r\nc".
    // With census 0 every LF goes and each CR becomes CR LF, so "a\rb\nc" gives "a\r\nbc".
    const Char keep = census == 1 ? Char('\n') : Char('\r');
    const Char drop = census == 1 ? Char('\r') : Char('\n');
    String result;
    // One sixteenth extra is only a capacity hint for the added CRs.
    result.reserve(text.size() + text.size() / 16);
    for (Char c : text) {
        if (c == drop)
            continue;
        if (c == keep) {
            result.push_back(Char('\r'));
            result.push_back(Char('\n'));
        } else {
            result.push_back(c);
        }
    }
    text.swap(result);
}

// The position of the first (last) break: an LF, or a CR when the text has no LF.
template <class String>
size_t FirstBreak(const String& text)
{
    const size_t lf = text.find('\n');
    return lf != String::npos ? lf : text.find('\r');
}

template <class String>
size_t LastBreak(const String& text)
{
    const size_t lf = text.rfind('\n');
    return lf != String::npos ? lf : text.rfind('\r');
}

} // namespace

void NormalizeLineEndingsA(std::string& text) { Normalize(text); }
void NormalizeLineEndings(std::u16string& text) { Normalize(text); }
int CountLineEndingsA(const std::string& text) { return CountEndings(text); }
int CountLineEndings(const std::u16string& text) { return CountEndings(text); }

void RemoveNulCharsA(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
}

void EndLinesWithCrLf(std::string& text)
{
    // LFs that already follow a CR are skipped; when none is bare, the text is returned untouched
    // without a copy.
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at > 0 && text[at - 1] == '\r')
        at = text.find('\n', at + 1);
    if (at == std::string::npos)
        return;
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    result.append(text, 0, at);
    for (; at < text.size(); ++at) {
        // An LF at position 0 has no character before it and so always gets a CR.
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r'))
            result.push_back('\r');
        result.push_back(text[at]);
    }
    text.swap(result);
}

int CountLines(const std::u16string& text)
{
    if (text.empty())
        return 0;
    int lines = 1;
    // Only CR LF pairs are counted, resuming after each pair, so "a\r\nb" gives 2 and a lone LF
    // adds nothing.
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
        ++lines;
    return lines;
}

std::u16string FirstLine(std::u16string text)
{
    text = TrimLeftW(text, kWideWhiteSpace);
    const size_t at = FirstBreak(text);
    if (at == std::u16string::npos)
        return text;
    // "\r\n  ab\r\ncd" is trimmed to "ab\r\ncd", cut at the LF to "ab\r", then trimmed to "ab".
    return TrimRightW(text.substr(0, at), kWideWhiteSpace);
}

std::u16string LastLine(std::u16string text)
{
    text = TrimRightW(text, kWideWhiteSpace);
    const size_t at = LastBreak(text);
    if (at == std::u16string::npos)
        return text;
    // The cut keeps the break itself, which the left trim then removes.
    return TrimLeftW(text.substr(at), kWideWhiteSpace);
}

std::u16string AfterFirstLine(std::u16string text)
{
    text = TrimLeftW(text, kWideWhiteSpace);
    const size_t at = FirstBreak(text);
    // Text after the break keeps its own leading blanks.
    return at == std::u16string::npos ? text : text.substr(at + 1);
}

std::u16string UpToLastLineBreak(std::u16string text)
{
    text = TrimRightW(text, kWideWhiteSpace);
    const size_t at = LastBreak(text);
    return at == std::u16string::npos ? text : text.substr(0, at + 1);
}

std::string AfterFirstLineA(std::string text)
{
    TrimLeftSetInPlaceA(text, kByteLineSpace);
    const size_t at = FirstBreak(text);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string UpToLastLineBreakA(std::string text)
{
    TrimRightSetInPlaceA(text, kByteLineSpace);
    const size_t at = LastBreak(text);
    return at == std::string::npos ? text : text.substr(0, at + 1);
}

std::string LastLineA(std::string text)
{
    TrimRightSetInPlaceA(text, kByteLineSpace);
    const size_t at = LastBreak(text);
    // Unlike LastLine, the last line's leading blanks stay.
    return at == std::string::npos ? text : text.substr(at + 1);
}
