// Trimming, cutting and affixes.
#include "text/trim.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

template <typename String>
String Left(const String& text, std::size_t n)
{
    // Example: "abc" with n = 5 gives "abc".
    return text.substr(0, std::min(n, text.size()));
}

template <typename String>
String Right(const String& text, std::size_t n)
{
    // Example: "abcdef" with n = 2 starts at 4 and gives "ef"; n of 6 or more copies the whole
    // text.
    return n >= text.size() ? text : text.substr(text.size() - n);
}

template <typename String>
String TrimLeftBySet(const String& text, const String& set)
{
    // npos means the text is empty or made only of set characters, so the result is empty; an
    // empty set finds position 0 and keeps the whole text.
    const auto first = text.find_first_not_of(set);
    return first == String::npos ? String() : text.substr(first);
}

template <typename String>
String TrimRightBySet(const String& text, const String& set)
{
    const auto last = text.find_last_not_of(set);
    return last == String::npos ? String() : text.substr(0, last + 1);
}

template <typename String>
void TrimChar(String& text, typename String::value_type c)
{
    // The end is cut first. If no character other than c remains, the text is all c and is
    // cleared.
    const auto last = text.find_last_not_of(c);
    if (last == String::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    // This search always finds something, because the character found above is still there.
    text.erase(0, text.find_first_not_of(c));
}

// The UTF-8 characters of a byte string: a lead byte with the continuation bytes that follow it.
std::size_t CharLength(std::string_view text, std::size_t at)
{
    // Continuation bytes (10xxxxxx) join only a lead byte of the form 11xxxxxx, up to 4 bytes.
    // ASCII and stray continuation bytes stand alone: C3 A9 is one character of 2 bytes.
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0xC0 && n < 4)
        ++n;
    return n;
}

std::vector<std::string_view> Utf8Chars(std::string_view text)
{
    // The pieces cover the whole text in order, so their sizes add up to its length.
    std::vector<std::string_view> chars;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = CharLength(text, at);
        chars.push_back(text.substr(at, n));
        at += n;
    }
    return chars;
}

bool InSet(const std::vector<std::string_view>& set, std::string_view c)
{
    return std::find(set.begin(), set.end(), c) != set.end();
}

template <typename Char>
bool IsWhiteSpace(Char c)
{
    // 0x09 to 0x0D are tab, LF, VT, FF and CR.
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

template <typename Char>
Char* TrimSpace(Char* text)
{
    if (text == nullptr || *text == 0)
        return text;
    Char* start = text;
    while (*start != 0 && IsWhiteSpace(*start))
        ++start;
    std::size_t length = 0;
    while (start[length] != 0)
        ++length;
    while (length > 0 && IsWhiteSpace(start[length - 1]))
        --length;
    // The destination starts at or before the source, which std::copy allows. For example, "  ab "
    // moves "ab" to the front, and a NUL is written at 2.
    std::copy(start, start + length, text);
    text[length] = 0;
    return text;
}

bool StartsWithAt(const std::u16string& text, std::size_t at, const std::u16string& affix)
{
    // compare reads at most affix.size() units from at, so a shorter tail compares unequal. Every
    // caller keeps at within the text.
    return text.compare(at, affix.size(), affix) == 0 && text.size() - at >= affix.size();
}

} // namespace

std::string LeftA(const std::string& text, std::size_t n)
{
    return Left(text, n);
}

std::string RightA(const std::string& text, std::size_t n)
{
    return Right(text, n);
}

std::u16string LeftW(const std::u16string& text, std::size_t n)
{
    return Left(text, n);
}

std::u16string RightW(const std::u16string& text, std::size_t n)
{
    return Right(text, n);
}

void CutAtFirstSpace(char16_t* text)
{
    // A null pointer ends the loop at once; only the first space is cut.
    for (char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p == u' ') {
            *p = 0;
            return;
        }
    }
}

std::string TrimLeftA(const std::string& text, const std::string& set)
{
    return TrimLeftBySet(text, set);
}

std::string TrimRightA(const std::string& text, const std::string& set)
{
    return TrimRightBySet(text, set);
}

std::u16string TrimLeftW(const std::u16string& text, const std::u16string& set)
{
    return TrimLeftBySet(text, set);
}

std::u16string TrimRightW(const std::u16string& text, const std::u16string& set)
{
    return TrimRightBySet(text, set);
}

void TrimSetA(std::string& text, const std::string& set)
{
    const auto first = text.find_first_not_of(set);
    // A text that is empty or made only of set characters stays unchanged here, whereas TrimLeftA
    // returns an empty text for it.
    if (first == std::string::npos)
        return;
    text.erase(0, first);
    // The search cannot return npos, because the character found above is still there.
    text.erase(text.find_last_not_of(set) + 1);
}

void TrimLeftSetInPlaceA(std::string& text, const std::string& set)
{
    if (set.empty())
        return;
    const auto members = Utf8Chars(set);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = CharLength(text, at);
        // Whole characters are compared, so a set holding C3 A9 removes both bytes, while a set
        // holding only C3 does not match C3 A9.
        if (!InSet(members, std::string_view(text).substr(at, n)))
            break;
        at += n;
    }
    text.erase(0, at);
}

void TrimRightSetInPlaceA(std::string& text, const std::string& set)
{
    if (set.empty())
        return;
    const auto members = Utf8Chars(set);
    const auto chars = Utf8Chars(text);
    std::size_t keep = text.size();
    for (auto c = chars.rbegin(); c != chars.rend() && InSet(members, *c); ++c)
        keep -= c->size();
    text.erase(keep);
}

std::u16string& TrimBlanks(std::u16string& text)
{
    TrimChar(text, u' ');
    return text;
}

void TrimBlanksA(std::string& text)
{
    TrimChar(text, ' ');
}

namespace {

template <typename String>
String& TrimLeftSpace(String& text)
{
    std::size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start]))
        ++start;
    text.erase(0, start);
    return text;
}

template <typename String>
String& TrimRightSpace(String& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1]))
        --end;
    text.erase(end);
    return text;
}

} // namespace

std::u16string& TrimLeftWhiteSpace(std::u16string& text)
{
    return TrimLeftSpace(text);
}

std::u16string& TrimRightWhiteSpace(std::u16string& text)
{
    return TrimRightSpace(text);
}

std::u16string& TrimWhiteSpace(std::u16string& text)
{
    // Trimming the end first leaves fewer characters for the left erase to move.
    return TrimLeftSpace(TrimRightSpace(text));
}

std::string& TrimLeftWhiteSpaceA(std::string& text)
{
    return TrimLeftSpace(text);
}

std::string& TrimRightWhiteSpaceA(std::string& text)
{
    return TrimRightSpace(text);
}

std::string& TrimWhiteSpaceA(std::string& text)
{
    return TrimLeftSpace(TrimRightSpace(text));
}

bool IsWhiteSpaceChar(char16_t c)
{
    return IsWhiteSpace(c);
}

bool IsWideWhiteSpaceChar(char16_t c)
{
    // ASCII uses the narrow rule; above 0x7F a fixed list and the range U+2000..U+200A apply.
    if (c < 0x80)
        return IsWhiteSpace(c);
    switch (c) {
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

void TrimBlanksW(std::u16string& text)
{
    TrimChar(text, u' ');
}

char* TrimSpaceInPlaceA(char* text)
{
    return TrimSpace(text);
}

char16_t* TrimSpaceInPlaceW(char16_t* text)
{
    return TrimSpace(text);
}

int CountLeading(const std::u16string& text, const std::u16string& affix)
{
    if (text.empty() || affix.empty())
        return 0;
    int count = 0;
    // Counting stops at the first position that fails. "--x" with "-" gives 2, and "aaa" with "aa"
    // gives 2 (positions 0 and 1).
    for (std::size_t at = 0; at < text.size() && StartsWithAt(text, at, affix); ++at)
        ++count;
    return count;
}

int CountTrailing(const std::u16string& text, const std::u16string& affix)
{
    if (text.empty() || affix.empty())
        return 0;
    int count = 0;
    // Counting starts at the last unit, so an affix longer than one unit cannot fit there and
    // gives 0. "x--" with "-" gives 2.
    for (std::size_t at = text.size(); at-- > 0 && StartsWithAt(text, at, affix);)
        ++count;
    return count;
}

void StripLeading(std::u16string& text, const std::u16string& affix)
{
    // With an empty affix the loop below would never advance.
    if (affix.empty())
        return;
    std::size_t at = 0;
    // Example: "ababx" with "ab" stops at 4, leaving "x".
    while (StartsWithAt(text, at, affix))
        at += affix.size();
    text.erase(0, at);
}

void StripTrailing(std::u16string& text, const std::u16string& affix)
{
    if (affix.empty())
        return;
    std::u16string_view rest(text);
    // Example: "x.." with "." shrinks the view to "x" before the text is resized to it.
    while (rest.size() >= affix.size() && rest.substr(rest.size() - affix.size()) == affix)
        rest.remove_suffix(affix.size());
    text.resize(rest.size());
}
