#include "compare/compare_lines.h"

#include "text/native_path.h"
#include "text/char_classes.h"
#include "text/codepage.h"
#include "text/graphemes.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/shown_text.h"
#include "text/trim.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

const char16_t* const kReadyText = u"Ready.";

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the next line taken from the text at start: at most kMaxLineLength units, cut
// between two user-perceived characters (a letter keeps its marks, a flag its two halves, an emoji
// sequence its joiners). A single character longer than a line is cut at the line's length, but
// never inside a surrogate pair.
std::size_t NextLineLength(const std::u16string& text, std::size_t start)
{
    const std::size_t rest = text.size() - start;
    if (rest <= kMaxLineLength)
        return rest;
    // The break rules look no further than the character after the cut.
    const std::u16string_view window(text.data() + start, std::min(rest, kMaxLineLength + 2));
    std::size_t length = GraphemeCutAtMost(window, kMaxLineLength);
    if (length == 0) {
        length = kMaxLineLength;
        if (IsHighSurrogate(window[length - 1]) && IsLowSurrogate(window[length]))
            --length;
    }
    return length;
}

void AppendPiece(std::u16string piece, std::vector<STR_LINE>& lines)
{
    std::u16string expanded;
    expanded.reserve(piece.size());
    for (char16_t unit : piece) {
        if (unit == u'\t')
            expanded += u"    ";
        else
            expanded += unit;
    }
    std::size_t start = 0;
    do {
        const std::size_t length = NextLineLength(expanded, start);
        STR_LINE line;
        line.nNumber = static_cast<int32_t>(lines.size()) + 1;
        line.strText = expanded.substr(start, length);
        lines.push_back(std::move(line));
        start += length;
    } while (start < expanded.size());
}

} // namespace

void SplitIntoLines(const std::u16string& text, std::vector<STR_LINE>& lines)
{
    lines.clear();
    if (text.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            AppendPiece(text.substr(start), lines);
            break;
        }
        AppendPiece(text.substr(start, end - start), lines);
        start = end + 2;
    }
}

std::u16string BuildPanelText(const std::string& headerText, const std::u16string& plainText,
                              const std::u16string& htmlText, bool viewHtml)
{
    // The header lines hold what the key compares, byte for byte: a byte that is no UTF-8 stays
    // a unit of its own (as in the bodies), a NUL stays with what follows it.
    return NarrowToWideKeepingBytes(headerText, kCodePageUtf8, kCodePageUtf8) + u"\r\n\r\n" +
           (viewHtml ? htmlText : plainText);
}

bool ShownByCode(char32_t c, bool marked)
{
    return ShownTextByCode(c) || (marked && ShownTextLooksBlank(c));
}

LineDifference DifferingPart(std::u16string_view own, std::u16string_view other)
{
    const std::size_t shorter = std::min(own.size(), other.size());
    std::size_t head = 0;
    while (head < shorter && ToUpperChar(own[head]) == ToUpperChar(other[head]))
        ++head;
    if (head > 0 && head < own.size() && IsLowSurrogate(own[head]))
        --head;
    std::size_t tail = 0;
    while (tail < shorter - head && ToUpperChar(own[own.size() - 1 - tail]) == ToUpperChar(other[other.size() - 1 - tail]))
        ++tail;
    if (tail > 0 && tail < own.size() - head && IsLowSurrogate(own[own.size() - tail]))
        --tail;
    return {head, own.size() - tail};
}

std::u16string LineDisplayText(const STR_LINE& line, bool showNumbers, const STR_LINE* other)
{
    const bool marked = line.nDifferent == 1;
    const std::u16string_view source = line.strText;
    const auto shown = [](std::u16string_view part, ShownTextCoding coding) {
        return ShownText(part, {ShownTextPlace::Alone, ShownTextMnemonics::None, SIZE_MAX, coding});
    };
    std::u16string text;
    if (!marked) {
        text = shown(source, ShownTextCoding::Unseen);
    } else {
        // A blank at the end of a marked line is shown: a copy may differ by nothing else.
        std::size_t end = source.size();
        while (end > 0 && source[end - 1] == u' ')
            --end;
        const std::u16string_view body = source.substr(0, end);
        if (other == nullptr) {
            text = shown(body, ShownTextCoding::UnseenAndLookalike);
        } else {
            // Where the two lines differ, every character that is not printable ASCII is shown
            // by its code: an accent composed or written apart, a letter of another script that
            // looks like a Latin one, a blank of another kind.
            const LineDifference differing = DifferingPart(body, other->strText);
            const std::size_t middleEnd = std::max(differing.start, std::min(differing.end, body.size()));
            text = shown(body.substr(0, differing.start), ShownTextCoding::UnseenAndLookalike) +
                   shown(body.substr(differing.start, middleEnd - differing.start), ShownTextCoding::AllButAscii) +
                   shown(body.substr(middleEnd), ShownTextCoding::UnseenAndLookalike);
        }
        for (std::size_t i = end; i < source.size(); ++i)
            text += CodeText(source[i]);
    }
    if (!showNumbers)
        return text;
    return IntToText(line.nNumber) + u": " + text;
}

std::u16string DifferentLinesText(int count)
{
    return IntToText(count, true, true) + u" different lines marked.";
}

bool SamePanelFile(const std::u16string& first, const std::u16string& second)
{
    if (first == second)
        return true;
    if (first.empty() || second.empty())
        return false;
    // Names that differ (in case too) are different files here, unless they lead to one file.
    std::error_code error;
    return std::filesystem::equivalent(ToNativePath(first), ToNativePath(second), error) && !error;
}

bool CCompareLines::AcceptPath(ComparePanel panel, const std::u16string& path)
{
    if (SamePanelFile(path, Panel(Other(panel)).strPath.Raw())) {
        Panel(panel).strPath.clear();
        return false;
    }
    Panel(panel).strPath = path;
    return true;
}

void CCompareLines::SetLoaded(ComparePanel panel, const std::u16string& text, const CTime& lastWrite)
{
    STR_COMPARE_PANEL& own = Panel(panel);
    SplitIntoLines(text, own.lines);
    own.bLoaded = true;
    own.bFailed = false;
    own.strFailure.clear();
    own.lastWrite = lastWrite;
    ClearDifferenceMarks(Other(panel));
}

void CCompareLines::SetFailed(ComparePanel panel, const std::u16string& reason, const CTime& lastWrite)
{
    STR_COMPARE_PANEL& own = Panel(panel);
    own.lines.clear();
    own.bLoaded = true; // so that the watch on the file still runs and offers a reload
    own.bFailed = true;
    own.strFailure = reason;
    own.lastWrite = lastWrite;
    ClearDifferenceMarks(Other(panel));
}

void CCompareLines::CloseFile(ComparePanel panel)
{
    STR_COMPARE_PANEL& own = Panel(panel);
    own.lines.clear();
    own.shown = STR_FILE_STAMP();
    own.bLoaded = false;
    own.bFailed = false;
    own.strFailure.clear();
    ClearDifferenceMarks(Other(panel));
}

void CCompareLines::ClearDifferenceMarks(ComparePanel panel)
{
    for (STR_LINE& line : Panel(panel).lines)
        line.nDifferent = 0;
}

void CCompareLines::ClearCurrentMarks(ComparePanel panel)
{
    for (STR_LINE& line : Panel(panel).lines)
        line.nCurrent = 0;
}

std::u16string CCompareLines::MarkDifferentLines(bool firstExists, bool secondExists)
{
    m_nDifferences = 0;
    m_nCurrentDifference = -1;
    ClearDifferenceMarks(ComparePanel::First);
    ClearDifferenceMarks(ComparePanel::Second);
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        const STR_COMPARE_PANEL& own = Panel(panel);
        const std::u16string which = panel == ComparePanel::First ? u"first" : u"second";
        if (own.bFailed)
            return u"The " + which + u" file could not be read: " + ShownTextInLine(own.strFailure);
    }
    if (!firstExists || !secondExists)
        return kReadyText;

    std::vector<STR_LINE>& first = Panel(ComparePanel::First).lines;
    std::vector<STR_LINE>& second = Panel(ComparePanel::Second).lines;
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        const bool different = i >= common || !EqualsNoCaseW(first[i].strText, second[i].strText);
        if (i < first.size())
            first[i].nDifferent = different ? 1 : 0;
        if (i < second.size())
            second[i].nDifferent = different ? 1 : 0;
        if (different)
            ++m_nDifferences;
    }
    return DifferentLinesText(m_nDifferences);
}

void CCompareLines::MakeCurrent(int index)
{
    ClearCurrentMarks(ComparePanel::First);
    ClearCurrentMarks(ComparePanel::Second);
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        std::vector<STR_LINE>& lines = Panel(panel).lines;
        if (static_cast<std::size_t>(index) < lines.size())
            lines[static_cast<std::size_t>(index)].nCurrent = 1;
    }
    m_nCurrentDifference = index;
}

namespace {

// A line is a mark when either panel marked it (beyond the shorter panel only one can).
bool IsMarked(const std::vector<STR_LINE>& first, const std::vector<STR_LINE>& second, std::size_t index)
{
    return (index < first.size() && first[index].nDifferent == 1) ||
           (index < second.size() && second[index].nDifferent == 1);
}

} // namespace

int CCompareLines::GoToNextDifference()
{
    if (m_nDifferences == 0)
        return -1;
    const std::vector<STR_LINE>& first = Panel(ComparePanel::First).lines;
    const std::vector<STR_LINE>& second = Panel(ComparePanel::Second).lines;
    const std::size_t count = std::max(first.size(), second.size());
    for (std::size_t i = static_cast<std::size_t>(m_nCurrentDifference + 1); i < count; ++i) {
        if (IsMarked(first, second, i)) {
            MakeCurrent(static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CCompareLines::GoToPreviousDifference()
{
    if (m_nDifferences == 0)
        return -1;
    const std::vector<STR_LINE>& first = Panel(ComparePanel::First).lines;
    const std::vector<STR_LINE>& second = Panel(ComparePanel::Second).lines;
    // Before the first step the walk back starts after the last line.
    const int start = m_nCurrentDifference < 0 ? static_cast<int>(std::max(first.size(), second.size()))
                                               : m_nCurrentDifference;
    for (int i = start - 1; i >= 0; --i) {
        if (IsMarked(first, second, static_cast<std::size_t>(i))) {
            MakeCurrent(i);
            return i;
        }
    }
    return -1;
}

std::u16string CCompareLines::SelectedLinesText(ComparePanel panel, std::vector<int> selected) const
{
    const std::vector<STR_LINE>& lines = Panel(panel).lines;
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::u16string text;
    for (int index : selected) {
        if (index >= 0 && static_cast<std::size_t>(index) < lines.size())
            text += lines[static_cast<std::size_t>(index)].strText + u"\r\n";
    }
    TrimRightWhiteSpace(text);
    return text;
}
