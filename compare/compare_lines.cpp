#include "compare/compare_lines.h"

#include "platform/native_path.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/trim.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

const char16_t* const kReadyText = u"Ready.";

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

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
        std::size_t length = std::min(kMaxLineLength, expanded.size() - start);
        // A pair is never parted: its high half goes on to the next line.
        if (start + length < expanded.size() && length > 1 && IsHighSurrogate(expanded[start + length - 1]))
            --length;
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
    return NarrowToWide(headerText, kCodePageUtf8, kCodePageUtf8) + u"\r\n\r\n" + (viewHtml ? htmlText : plainText);
}

std::u16string LineDisplayText(const STR_LINE& line, bool showNumbers)
{
    // A character that embeds, overrides or isolates the direction of the text is shown by its
    // code ("<U+202E>"): it would turn the rest of the line around (a sender "txt.exe" shown as
    // "exe.txt"), and a line that differs from the other panel's only by one would look the same.
    std::u16string text;
    text.reserve(line.strText.size());
    for (const char16_t unit : line.strText) {
        if ((unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069))
            text += u"<U+" + IntToHexW(unit) + u">";
        else
            text += unit;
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
    if (SamePanelFile(path, Panel(Other(panel)).strPath)) {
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
            return u"The " + which + u" file could not be read: " + own.strFailure;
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
