#pragma once
// The text arithmetic of the rich-edit box, without a window: line ends between the program
// (CR LF) and the box (one separator per paragraph), the zoom table, word walks, list entries,
// line alignment and list marks. Positions are character positions in the box's text, where
// every paragraph end counts as one character ("\n").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's text as the box holds it: CR LF, a lone CR and a lone LF each end a paragraph.
std::u16string ToBoxText(std::u16string_view text);
// The box's text for the program: every paragraph end ("\n", U+2029, U+2028 or CR) becomes
// CR LF.
std::u16string ToCrLfText(std::u16string_view boxText);
// The box's text with its paragraph ends as single CRs (how the box itself reports them).
std::u16string ToCrText(std::u16string_view boxText);

// The zoom of the box as a fraction; 0/0 is "no zoom" (100 percent).
struct ZoomRatio
{
    int numerator = 0;
    int denominator = 0;
    bool operator==(const ZoomRatio&) const = default;
};
// 5 to 99: percent/100; 100: 0/0; 101 to 500: (percent / 1.960784)/51; nothing otherwise.
std::optional<ZoomRatio> ZoomForPercent(int percent);

// A run of characters [start, end).
struct TextSpan
{
    int start = 0;
    int end = 0;
    bool operator==(const TextSpan&) const = default;
};

// What ends words for the word passes (36 characters); digits at either end are trimmed too.
inline constexpr std::u16string_view kWordSeparators = u"\r\n\t ,.<>/?[]{};:'|~!#$%^&*()-_=+\"\\`@";
// CR, LF and space: what a list entry is trimmed of.
inline constexpr std::u16string_view kEntrySeparators = u"\r\n ";

// Shrinks the span from its end, then from its start, while the character there is a digit or
// one of the separators.
TextSpan TrimSpan(std::u16string_view text, TextSpan span, std::u16string_view separators);

// The word units of the text in order: a run of word characters, or one other character, each
// with the blanks after it; a paragraph end is a unit of its own.
std::vector<TextSpan> WordUnits(std::u16string_view text);

// Where a word pass starts and when it stops.
enum class WordPass {
    FromSelection,     // the first word of the selection (the caret's word without one)
    AfterSelection,    // the word at the selection's end
};
// The words of one pass, trimmed of separators and digits, empty ones left out. The walk runs
// to the end of the text, then once more from its beginning; with a selection it stops at the
// first word at or after the selection's end (after the wrap at or after its start), without one
// after the wrap at the caret word's start. A pass after the selection stops, after the wrap, at
// the selection's end.
std::vector<TextSpan> WalkWords(std::u16string_view text, int selectionStart, int selectionEnd, WordPass pass);

// The entry of a comma- or semicolon-separated list that holds the selection.
struct ListEntry
{
    TextSpan span;
    bool onlyEntry = false; // no separator on either side
};
ListEntry EntryAtSelection(std::u16string_view text, int selectionStart, int selectionEnd);

// The paragraphs that meet [start, end) (every paragraph with all): their spans without the
// paragraph end, and their indexes.
struct ParagraphSpan
{
    TextSpan span;
    int index = 0;
};
std::vector<ParagraphSpan> ParagraphsMeeting(std::u16string_view text, int start, int end, bool all);

// The span grown back to the character after a paragraph end and forward to the next one (each
// way at most 1000 characters).
TextSpan ExpandToLines(std::u16string_view text, TextSpan span);

// A line aligned with spaces to the width: 0 trimmed only, 1 left (spaces after), 2 centred,
// 3 right; nothing for a line that is already as wide (trimmed) as the width.
std::optional<std::u16string> AlignedLine(std::u16string_view line, int mode, int width);

// The list made of lines joined by CR LF: 0 bullets ("· "), 1 numbers ("1. "), 3 a tab before
// each line, 4 one leading tab removed, 5 all leading tabs removed; other types keep the lines.
// An empty text gives the mark alone.
std::u16string MakeListText(std::u16string_view text, int type);

// The window class a box of the library version would have.
std::u16string RichEditClassName(int version);
