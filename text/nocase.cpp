// Case-insensitive search, replace and comparison, folding A-Z only.
#include "text/nocase.h"

#include "text/codepage.h"
#include "text/trim.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Takes the text by value and returns it folded, so callers search folded copies while their own
// text keeps its case. The ASCII fold never changes a length, so positions in the copy are
// positions in the original.
template <typename String>
String Lowered(String text)
{
    for (auto& c : text)
        c = LowerAscii(c);
    return text;
}

template <typename String>
String Uppered(String text)
{
    for (auto& c : text)
        c = UpperAscii(c);
    return text;
}

// Maps npos to -1, the not-found value of every search here.
template <typename String>
int Position(typename String::size_type at)
{
    return at == String::npos ? -1 : static_cast<int>(at);
}

// Ordinal comparison of the texts' units after the fold: units compared unsigned, a proper
// prefix first. No copy of either text is made.
template <typename View, typename Fold>
int Ordinal(View first, View second, Fold fold)
{
    using Unit = std::make_unsigned_t<typename View::value_type>;
    const std::size_t n = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Units are compared as unsigned, so a byte above 0x7F sorts after every ASCII byte,
        // whatever the signedness of char.
        const auto a = static_cast<Unit>(fold(first[i]));
        const auto b = static_cast<Unit>(fold(second[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

template <typename View>
int OrdinalNoCase(View first, View second)
{
    return Ordinal(first, second, [](auto c) { return LowerAscii(c); });
}

// Each search resumes after the end of the previous hit, so "aaaa" holds "aa" twice. The empty
// part is excluded because find would return the same position again and again.
template <typename String>
int CountNonOverlapping(const String& text, const String& part)
{
    if (part.empty())
        return 0;
    int count = 0;
    for (auto at = text.find(part); at != String::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

template <typename String>
void ReplaceAll(String& text, const String& search, const String& replacement)
{
    if (search.empty())
        return;
    String out;
    std::size_t from = 0;
    // The search resumes in the original text after each match, so the replacement, which goes
    // only into out, is never searched.
    for (auto at = text.find(search); at != String::npos; at = text.find(search, from)) {
        out.append(text, from, at - from);
        out += replacement;
        from = at + search.size();
    }
    // from stays 0 only when nothing matched, since each match moves it past a nonempty search
    // text; the text is then left as it is.
    if (from == 0)
        return;
    out.append(text, from);
    text = std::move(out);
}

// Removes the occurrences of remove until none is left, also those that a removal brings together
// ("aabb" without "ab" is empty), in one pass: the kept text is built from the left, and each unit kept
// remembers how much of remove ends there (the prefix function of remove), so an occurrence is seen,
// and taken off the end again, as soon as its last unit comes in.
template <typename String>
void EraseAll(String& text, const String& remove)
{
    const std::size_t length = remove.size();
    if (length == 0)
        return;
    // Nothing before the first occurrence can belong to one, so a text without any occurrence is
    // left untouched, and the single-unit case starts its removal there.
    auto from = text.find(remove);
    if (from == String::npos)
        return;
    // A single unit cannot form a new occurrence when other units are removed, so dropping every
    // copy of it is the whole job.
    if (length == 1) {
        text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), remove[0]), text.end());
        return;
    }
    // fallback[k]: the longest proper prefix of remove's first k units that also ends them.
    std::vector<std::size_t> fallback(length + 1, 0);
    // Built like the Knuth-Morris-Pratt failure table: for "abab", fallback is 0, 0, 0, 1, 2 for k
    // = 0..4.
    for (std::size_t k = 2, matched = 0; k <= length; ++k) {
        while (matched > 0 && remove[k - 1] != remove[matched])
            matched = fallback[matched];
        if (remove[k - 1] == remove[matched])
            ++matched;
        fallback[k] = matched;
    }
    // The kept text is written over text in place; matchedAt[j] is how much of remove its first j + 1
    // units end with (never all of it: a whole occurrence is taken off at once).
    std::vector<std::size_t> matchedAt;
    matchedAt.reserve(text.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        // The match state resumes from the last unit still kept, so after a removal the units
        // before it take up the match they had before the occurrence began.
        std::size_t matched = kept == 0 ? 0 : matchedAt[kept - 1];
        while (matched > 0 && c != remove[matched])
            matched = fallback[matched];
        if (c == remove[matched])
            ++matched;
        // kept never passes i, so this write only reaches units already read.
        text[kept] = c;
        // An entry at kept can be stale after a removal and is then overwritten; the vector grows
        // only when kept reaches a new length.
        if (matchedAt.size() == kept)
            matchedAt.push_back(matched);
        else
            matchedAt[kept] = matched;
        ++kept;
        // A full occurrence drops its units from the kept text, and the following units overwrite
        // them.
        if (matched == length)
            kept -= length;
    }
    text.resize(kept);
}

} // namespace

int FindNoCase(const std::u16string& text, const std::u16string& part, int start)
{
    // start may equal the length; only an empty part is found there, at the length.
    if (start < 0 || static_cast<std::size_t>(start) > text.size())
        return -1;
    return Position<std::u16string>(Lowered(text).find(Lowered(part), static_cast<std::size_t>(start)));
}

int FindNoCaseA(const std::string& text, const std::string& part)
{
    return Position<std::string>(Lowered(text).find(Lowered(part)));
}

int FindNoCaseW(const std::u16string& text, const std::u16string& part)
{
    return Position<std::u16string>(Lowered(text).find(Lowered(part)));
}

int ReverseFindNoCase(const std::u16string& text, const std::u16string& part)
{
    // rfind would find an empty part at the end of the text, so that case is answered -1 first.
    if (part.empty())
        return -1;
    return Position<std::u16string>(Lowered(text).rfind(Lowered(part)));
}

int CountOccurrences(const std::u16string& text, const std::u16string& part, bool matchCase)
{
    if (part.empty() || part.size() > text.size())
        return 0;
    return matchCase ? CountNonOverlapping(text, part) : CountNonOverlapping(Lowered(text), Lowered(part));
}

int CountSubstringA(const std::string& text, const std::string& part)
{
    return CountNonOverlapping(text, part);
}

int CountSubstring(const std::u16string& text, const std::u16string& part)
{
    return CountNonOverlapping(text, part);
}

int CountOverlapping(const std::u16string& text, const char16_t* part)
{
    if (part == nullptr || *part == 0 || text.empty())
        return 0;
    const std::u16string_view needle(part);
    int count = 0;
    // Searching again one unit after each hit counts overlaps: "aaaa" holds "aa" three times.
    for (auto at = text.find(needle); at != std::u16string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

int CountCommonChars(const std::string& first, const std::string& second)
{
    std::array<int, 256> inFirst{};
    std::array<int, 256> inSecond{};
    // Builds histograms of both texts by byte value. The common count is the sum of the smaller
    // counts: "hello" and "world" share one l and one o, giving 2.
    for (char c : first)
        ++inFirst[static_cast<unsigned char>(c)];
    for (char c : second)
        ++inSecond[static_cast<unsigned char>(c)];
    int common = 0;
    for (std::size_t i = 0; i < inFirst.size(); ++i)
        common += std::min(inFirst[i], inSecond[i]);
    return common;
}

void ReplaceNoCase(std::u16string& text, const std::u16string& search, const std::u16string& replacement)
{
    if (search.empty())
        return;
    // Matches are found in folded copies, but text is copied from the original, so unmatched parts
    // keep their case. The equal lengths of the folded and original texts keep the positions in
    // step.
    const std::u16string lowText = Lowered(text);
    const std::u16string lowSearch = Lowered(search);
    std::u16string out;
    std::size_t from = 0;
    for (auto at = lowText.find(lowSearch); at != std::u16string::npos; at = lowText.find(lowSearch, from)) {
        out.append(text, from, at - from);
        out += replacement;
        from = at + search.size();
    }
    out.append(text, from);
    text = std::move(out);
}

void ReplaceAllA(std::string& text, const std::string& search, const std::string& replacement)
{
    ReplaceAll(text, search, replacement);
}

void ReplaceAllW(std::u16string& text, const std::u16string& search, const std::u16string& replacement)
{
    ReplaceAll(text, search, replacement);
}

void EraseAllA(std::string& text, const std::string& remove)
{
    EraseAll(text, remove);
}

void EraseAllW(std::u16string& text, const std::u16string& remove)
{
    EraseAll(text, remove);
}

int CompareNoCaseA(const std::string& first, const std::string& second)
{
    return OrdinalNoCase(std::string_view(first), std::string_view(second));
}

int CompareNoCaseW(const std::u16string& first, const std::u16string& second)
{
    return OrdinalNoCase(std::u16string_view(first), std::u16string_view(second));
}

bool EqualsNoCaseA(std::string_view first, std::string_view second)
{
    // Texts of different lengths are unequal without any unit being folded.
    return first.size() == second.size() && OrdinalNoCase(first, second) == 0;
}

bool EqualsNoCaseW(std::u16string_view first, std::u16string_view second)
{
    return first.size() == second.size() && OrdinalNoCase(first, second) == 0;
}

int CompareEncodedNoCase(const std::string& first, const std::string& second, int codePage)
{
    // Both byte strings are decoded to UTF-16 first, so the fold and the order apply to units, not
    // bytes.
    return CompareNoCaseW(NarrowToWide(first, codePage, kCodePageUtf8),
                          NarrowToWide(second, codePage, kCodePageUtf8));
}

int CompareWithEncodedText(const std::u16string& text, const std::string& bytes, int codePage, bool matchCase)
{
    const std::u16string other = NarrowToWide(bytes, codePage, kCodePageUtf8);
    // With matchCase the fold is the identity, giving a plain ordinal comparison.
    return matchCase ? Ordinal(std::u16string_view(text), std::u16string_view(other), [](char16_t c) { return c; })
                     : CompareNoCaseW(text, other);
}

bool StartsWithNoCase(std::u16string text, std::u16string prefix)
{
    // Both texts arrive as copies, so trimming leaves the caller's strings alone. The prefix is
    // trimmed first, so an all-white-space prefix gives true without text being touched.
    TrimWhiteSpace(prefix);
    if (prefix.empty())
        return true;
    TrimWhiteSpace(text);
    if (text.size() < prefix.size())
        return false;
    return Lowered(text.substr(0, prefix.size())) == Lowered(prefix);
}

bool EndsWithNoCase(std::u16string text, std::u16string suffix)
{
    TrimWhiteSpace(suffix);
    if (suffix.empty())
        return true;
    TrimWhiteSpace(text);
    if (text.size() < suffix.size())
        return false;
    return Lowered(text.substr(text.size() - suffix.size())) == Lowered(suffix);
}

std::string ToLowerA(const std::string& text)
{
    return Lowered(text);
}

std::u16string ToLowerW(const std::u16string& text)
{
    return Lowered(text);
}

char16_t ToUpperChar(char16_t c)
{
    return UpperAscii(c);
}

bool IsUpperCase(const std::u16string& text)
{
    // A text without letters counts as both upper and lower case by these tests.
    return text == Uppered(text);
}

bool IsLowerCase(const std::u16string& text)
{
    return text == Lowered(text);
}

void ChangeCase(std::u16string& text, int mode)
{
    switch (mode) {
    case 0:
        text = Uppered(text);
        break;
    case 1:
        text = Lowered(text);
        break;
    case 2:
        // Units that UpperAscii leaves alone (upper-case letters and non-letters) go through
        // LowerAscii, which changes only A-Z, so non-letters are kept.
        for (auto& c : text)
            c = (c == UpperAscii(c)) ? LowerAscii(c) : UpperAscii(c);
        break;
    case 3:
        text = Lowered(text);
        // Only the first unit is raised, and only if it is a-z after lowering: "hELLO world"
        // becomes "Hello world".
        if (!text.empty())
            text[0] = UpperAscii(text[0]);
        break;
    default:
        break;
    }
}

bool BeginsWithNoCaseA(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of text, so a text shorter than the prefix gives a shorter view,
    // which the length test in EqualsNoCaseA rejects.
    return EqualsNoCaseA(text.substr(0, prefix.size()), prefix);
}

bool BeginsWithNoCaseW(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCaseW(text.substr(0, prefix.size()), prefix) == 0;
}
