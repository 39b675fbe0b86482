/*
 * Converts text between the program's CR LF line ends and the box's one-character paragraph ends,
 * maps zoom percentages to ratios, and cuts text into word units, list entries, paragraphs and
 * lines, all over plain UTF-16 strings. Spans are [start, end) character positions and are clamped
 * to the text before any indexing. WordUnits feeds WalkWords, which trims each unit with TrimSpan;
 * EntryAtSelection also trims with TrimSpan. No function keeps state between calls.
 */
#include "controls/rich_edit_text.h"

#include <algorithm>

namespace {

// ToBoxText writes this for each CR and each CR LF; a lone LF is already this character and passes
// through unchanged.
constexpr char16_t kParagraphEnd = u'\n';
constexpr int kLineReach = 1000; // how far ExpandToLines looks each way

bool IsParagraphEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2029' || c == u'\u2028';
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u00A0';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Letters, digits and every character beyond ASCII other than blanks and paragraph ends.
bool IsWordCharacter(char16_t c)
{
    // Beyond ASCII, anything except a blank or a paragraph end joins a word, so non-ASCII
    // punctuation stays inside words.
    if (c >= 0x80) return !IsBlank(c) && !IsParagraphEnd(c);
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsListSeparator(char16_t c)
{
    return c == u',' || c == u';';
}

// Strips paragraph ends as well as blanks, so a line's own end never counts towards its width.
std::u16string_view TrimBlanks(std::u16string_view text)
{
    size_t first = 0;
    while (first < text.size() && (IsBlank(text[first]) || IsParagraphEnd(text[first]))) ++first;
    size_t last = text.size();
    while (last > first && (IsBlank(text[last - 1]) || IsParagraphEnd(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

int Length(std::u16string_view text)
{
    return static_cast<int>(text.size());
}

} // namespace

std::u16string ToBoxText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A CR followed by LF is consumed as one paragraph end: "a\r\nb\rc" becomes "a\nb\nc".
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += kParagraphEnd;
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string ToCrLfText(std::u16string_view boxText)
{
    std::u16string out;
    // Each paragraph end grows by one character, so a sixteenth extra is only a guess at the
    // growth.
    out.reserve(boxText.size() + boxText.size() / 16);
    for (char16_t c : boxText) {
        if (IsParagraphEnd(c))
            out += u"\r\n";
        else
            out += c;
    }
    return out;
}

std::u16string ToCrText(std::u16string_view boxText)
{
    std::u16string out(boxText);
    for (char16_t& c : out)
        if (IsParagraphEnd(c)) c = u'\r';
    return out;
}

std::optional<ZoomRatio> ZoomForPercent(int percent)
{
    // Below 100 the ratio is exact, and 100 gives 0/0, which means no zoom.
    if (percent >= 5 && percent <= 99) return ZoomRatio{percent, 100};
    if (percent == 100) return ZoomRatio{0, 0};
    // 51 parts make 100 percent in steps of 1.960784: the box accepts ratios up to 64.
    if (percent >= 101 && percent <= 500) return ZoomRatio{static_cast<int>(percent / 1.960784), 51};
    return std::nullopt;
}

TextSpan TrimSpan(std::u16string_view text, TextSpan span, std::u16string_view separators)
{
    auto trimmed = [&](char16_t c) { return IsDigit(c) || separators.find(c) != std::u16string_view::npos; };
    // The clamping keeps both loops inside the text; an inverted span collapses to an empty one at
    // its start.
    span.start = std::clamp(span.start, 0, Length(text));
    span.end = std::clamp(span.end, span.start, Length(text));
    while (span.end > span.start && trimmed(text[static_cast<size_t>(span.end - 1)])) --span.end;
    while (span.start < span.end && trimmed(text[static_cast<size_t>(span.start)])) ++span.start;
    return span;
}

std::vector<TextSpan> WordUnits(std::u16string_view text)
{
    std::vector<TextSpan> units;
    const int n = Length(text);
    int i = 0;
    while (i < n) {
        const int start = i;
        const char16_t c = text[static_cast<size_t>(i)];
        // A paragraph end is always a unit of its own, so a word never runs across a line break.
        if (IsParagraphEnd(c)) {
            units.push_back({start, ++i});
            continue;
        }
        // Example: "ab, c" gives {0,2} for "ab", {2,4} for "," with its blank, and {4,5} for "c".
        if (IsWordCharacter(c)) {
            while (i < n && IsWordCharacter(text[static_cast<size_t>(i)])) ++i;
        } else if (!IsBlank(c)) {
            ++i;
        }
        while (i < n && IsBlank(text[static_cast<size_t>(i)])) ++i;
        units.push_back({start, i});
    }
    return units;
}

std::vector<TextSpan> WalkWords(std::u16string_view text, int selectionStart, int selectionEnd, WordPass pass)
{
    std::vector<TextSpan> words;
    const std::vector<TextSpan> units = WordUnits(text);
    if (units.empty()) return words;
    const int from = pass == WordPass::FromSelection ? selectionStart : selectionEnd;
    size_t first = 0;
    while (first < units.size() && units[first].end <= from) ++first;
    if (first == units.size()) first = 0; // at the very end: the walk begins with the wrap
    const bool hasSelection = selectionStart != selectionEnd;
    // After the wrap the walk stops on reaching this start, so no unit is visited twice.
    const int firstStart = units[first].start;

    bool wrapped = false;
    for (size_t i = first;; ++i) {
        if (i == units.size()) {
            if (wrapped) break;
            wrapped = true;
            i = 0;
        }
        const TextSpan unit = units[i];
        // Each word once: after the wrap the walk ends where it began.
        if (wrapped && unit.start >= firstStart) break;
        // With a selection, a FromSelection pass stops before the wrap at the first unit that
        // starts at or after the selection's end.
        if (!wrapped && pass == WordPass::FromSelection && hasSelection && unit.start >= selectionEnd) break;
        const TextSpan word = TrimSpan(text, unit, kWordSeparators);
        if (word.end > word.start) words.push_back(word);
    }
    return words;
}

ListEntry EntryAtSelection(std::u16string_view text, int selectionStart, int selectionEnd)
{
    const int n = Length(text);
    int start = std::clamp(selectionStart, 0, n);
    int end = std::clamp(selectionEnd, start, n);
    while (start > 0 && !IsListSeparator(text[static_cast<size_t>(start - 1)])) --start;
    while (end < n && !IsListSeparator(text[static_cast<size_t>(end)])) ++end;
    ListEntry entry;
    entry.span = {start, end};
    // An entry of blanks alone keeps its full span. Any other entry is trimmed of CR, LF, spaces
    // and digits too, so "item 12" becomes "item".
    if (!TrimBlanks(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))).empty())
        entry.span = TrimSpan(text, entry.span, kEntrySeparators);
    // True only when neither search met a separator before reaching the text's bounds.
    entry.onlyEntry = start == 0 && end == n;
    return entry;
}

std::vector<ParagraphSpan> ParagraphsMeeting(std::u16string_view text, int start, int end, bool all)
{
    std::vector<ParagraphSpan> paragraphs;
    const int n = Length(text);
    int index = 0;
    int lineStart = 0;
    // The loop runs to i == n, so the last paragraph is counted even when it is empty after a
    // trailing paragraph end.
    for (int i = 0; i <= n; ++i) {
        if (i < n && !IsParagraphEnd(text[static_cast<size_t>(i)])) continue;
        // A paragraph meets the selection when they share a character, or the caret is in it.
        const bool meets = all || (start == end ? lineStart <= start && start <= i : lineStart < end && start <= i);
        if (meets) paragraphs.push_back({{lineStart, i}, index});
        ++index;
        lineStart = i + 1;
    }
    return paragraphs;
}

TextSpan ExpandToLines(std::u16string_view text, TextSpan span)
{
    const int n = Length(text);
    int start = std::clamp(span.start, 0, n);
    int end = std::clamp(span.end, start, n);
    // Each direction moves at most kLineReach characters, so in a longer paragraph the span stops
    // short of the paragraph's bounds.
    for (int moved = 0; start > 0 && moved < kLineReach && !IsParagraphEnd(text[static_cast<size_t>(start - 1)]); ++moved)
        --start;
    for (int moved = 0; end < n && moved < kLineReach && !IsParagraphEnd(text[static_cast<size_t>(end)]); ++moved)
        ++end;
    return {start, end};
}

std::optional<std::u16string> AlignedLine(std::u16string_view line, int mode, int width)
{
    const std::u16string_view trimmed = TrimBlanks(line);
    // Width 10 with "abc" centred: 7 missing, 3 spaces on each side, giving 9 characters because
    // the odd space is dropped.
    const int missing = width - Length(trimmed);
    if (missing <= 0) return std::nullopt;
    int before = 0;
    int after = 0;
    switch (mode) {
    case 1: after = missing; break;
    case 2: before = after = missing / 2; break;
    case 3: before = missing; break;
    // Mode 0 and any unknown mode return the trimmed line without padding.
    default: break;
    }
    std::u16string out(static_cast<size_t>(before), u' ');
    out += trimmed;
    out.append(static_cast<size_t>(after), u' ');
    return out;
}

std::u16string MakeListText(std::u16string_view text, int type)
{
    // Types 4, 5 and unknown types have no mark, so an empty text gives an empty result for them.
    if (text.empty()) {
        switch (type) {
        case 0: return u"\u00B7 ";
        case 1: return u"1. ";
        case 3: return u"\t";
        default: return {};
        }
    }
    std::u16string out;
    int number = 1;
    size_t pos = 0;
    while (pos <= text.size()) {
        // Only CR LF splits lines; a lone CR or LF stays inside its line.
        size_t next = text.find(u"\r\n", pos);
        std::u16string_view line = text.substr(pos, next == std::u16string_view::npos ? std::u16string_view::npos : next - pos);
        switch (type) {
        case 0: out += u"\u00B7 "; break;
        case 1: {
            // to_string yields ASCII digits, so widening them byte by byte to char16_t is exact:
            // "a\r\nb" as numbers becomes "1. a\r\n2. b".
            const std::string digits = std::to_string(number++) + ". ";
            out.append(digits.begin(), digits.end());
            break;
        }
        case 3: out += u'\t'; break;
        case 4:
            if (!line.empty() && line.front() == u'\t') line.remove_prefix(1);
            break;
        case 5:
            while (!line.empty() && line.front() == u'\t') line.remove_prefix(1);
            break;
        default: break;
        }
        out += line;
        out += u"\r\n";
        if (next == std::u16string_view::npos) break;
        pos = next + 2;
    }
    while (!out.empty() && (out.back() == u'\r' || out.back() == u'\n')) out.pop_back();
    return out;
}

std::u16string RichEditClassName(int version)
{
    // Versions other than 2, 3 and 4 all give the class name of the default case.
    switch (version) {
    case 4: return u"RichEdit40W";
    case 3: return u"RichEdit30W";
    case 2: return u"RichEdit20W";
    default: return u"RichEdit50W";
    }
}
