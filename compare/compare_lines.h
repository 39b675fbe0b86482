// The panels of the compare window without any widget: a message text cut into numbered lines,
// the line-by-line difference marks of two panels and the walk from mark to mark.
//
// A panel is empty (no path, no lines, not loaded) until a text is set; setting a text rebuilds
// its lines with every flag cleared. Marks live only in the lines: nothing here is saved.
#pragma once

#include "platform/file_stamp.h"
#include "text/date_types.h"
#include "text/shown_text.h" // CodeText

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of a panel.
struct STR_LINE {
    int32_t nDifferent = 0;  // 1: the last marking found it different from the other panel's line
    int32_t nNumber = 0;     // 1-based position in its panel (each piece of a cut line counts one)
    int32_t nCurrent = 0;    // 1: the line the last step to a difference went to
    std::u16string strText;  // without line break, tabs as four blanks, at most kMaxLineLength units
};

// The longest line; a longer piece of text goes on over further lines.
constexpr std::size_t kMaxLineLength = 250;

// Replaces the lines with those of the text: cut only at CR LF (empty pieces kept, an empty text
// gives no line), each tab written as four blanks, pieces longer than kMaxLineLength cut into
// lines of at most that many units, each cut between two user-perceived characters (a letter and
// its marks, a flag, an emoji sequence stay on one line; only a single character longer than a
// line is cut, and never inside a surrogate pair).
void SplitIntoLines(const std::u16string& text, std::vector<STR_LINE>& lines);

// The panel text of one message: its compared headers (UTF-8, every byte that does not decode
// kept as its own unit, NULs kept), two line breaks, then the HTML body with viewHtml, else the
// plain-text body.
std::u16string BuildPanelText(const std::string& headerText, const std::u16string& plainText,
                              const std::u16string& htmlText, bool viewHtml);

// Whether a character of a line is shown by its code (CodeText) rather than as itself: what
// ShownText always writes by its code (controls, line separators, direction controls, what draws
// nothing); in a marked line also every blank other than U+0020 (ShownTextLooksBlank).
bool ShownByCode(char32_t c, bool marked);

// Where a line differs from the other panel's line: [start, end) in its own units, outside of
// which both lines hold the same text (A-Z compared without case), never inside a surrogate pair.
struct LineDifference {
    std::size_t start = 0;
    std::size_t end = 0;
};
LineDifference DifferingPart(std::u16string_view own, std::u16string_view other);

// How a line is shown (text/shown_text.h), after "%d: " when numbers are on. A marked line also
// shows its characters ShownByCode and its trailing blanks by their code, and, given the other
// panel's line at its index, every character outside printable ASCII where the two differ: two
// marked lines never look the same. The line keeps its text for the marking and for copying.
std::u16string LineDisplayText(const STR_LINE& line, bool showNumbers, const STR_LINE* other = nullptr);

// "Ready." and the texts that replace it.
extern const char16_t* const kReadyText;
// "Zero different lines marked." ... "Nine ...", then digits ("12 different lines marked.").
std::u16string DifferentLinesText(int count);

enum class ComparePanel { First = 0, Second = 1 };

struct STR_COMPARE_PANEL {
    OutsideText strPath;         // empty: no file
    bool bLoaded = false;        // a load ran and the panel was not emptied since
    bool bFailed = false;        // the last load could not read the file
    OutsideText strFailure;      // why, when it failed (what the system says of the file)
    CTime lastWrite;             // the file's last-write time as read at load (0 until then)
    // The file at the path as it was when it was read (not valid: unknown, or not a regular file
    // at the path): Delete, Wipe and Move act on that file only.
    STR_FILE_STAMP shown;
    std::vector<STR_LINE> lines;
};

// Whether two panel paths name one file: the same text (two empty paths too), or two existing
// paths that lead to the same file (a link, "..", a folder on a case-blind file system). Names
// that differ only in case are two files on a case-sensitive file system.
bool SamePanelFile(const std::u16string& first, const std::u16string& second);

// The two panels and the marks between them.
class CCompareLines final {
public:
    STR_COMPARE_PANEL& Panel(ComparePanel panel) { return m_panels[Index(panel)]; }
    const STR_COMPARE_PANEL& Panel(ComparePanel panel) const { return m_panels[Index(panel)]; }
    static ComparePanel Other(ComparePanel panel)
    {
        return panel == ComparePanel::First ? ComparePanel::Second : ComparePanel::First;
    }

    // Whether the path may be loaded into the panel: not when it names the file of the other
    // panel (SamePanelFile); then the panel's path is emptied and false returned.
    bool AcceptPath(ComparePanel panel, const std::u16string& path);
    // The panel's new content after a load: its lines (every flag 0), loaded, and the other
    // panel's difference marks cleared. A failed load leaves no line and keeps the reason.
    void SetLoaded(ComparePanel panel, const std::u16string& text, const CTime& lastWrite);
    void SetFailed(ComparePanel panel, const std::u16string& reason, const CTime& lastWrite);
    // Empties the panel (no lines, not loaded, no failure) and clears the other's difference
    // marks; the path is the caller's.
    void CloseFile(ComparePanel panel);

    void ClearDifferenceMarks(ComparePanel panel);
    void ClearCurrentMarks(ComparePanel panel);

    // Marks the lines that differ (texts compared without regard to A-Z case; a line beyond the
    // end of the shorter panel counts as different) and gives the status text. Without both
    // files, or with a panel whose load failed, the marks are cleared and the text says why.
    std::u16string MarkDifferentLines(bool firstExists, bool secondExists);

    // The next (previous) marked line after (before) the current one, made current in both
    // panels; -1 and nothing changed when there is none. Before the first step Next also stops
    // at a mark on the very first line.
    int GoToNextDifference();
    int GoToPreviousDifference();

    int Differences() const { return m_nDifferences; }
    int CurrentDifference() const { return m_nCurrentDifference; }

    // The texts of the selected lines (indexes in any order), in line order, each followed by
    // CR LF, with the trailing white space of the whole removed; empty without a selection.
    std::u16string SelectedLinesText(ComparePanel panel, std::vector<int> selected) const;

private:
    static std::size_t Index(ComparePanel panel) { return panel == ComparePanel::First ? 0 : 1; }
    void MakeCurrent(int index);

    STR_COMPARE_PANEL m_panels[2];
    int32_t m_nDifferences = 0;
    int32_t m_nCurrentDifference = -1; // -1: no step since the last marking
};
