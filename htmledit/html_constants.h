// Text constants shared by the HTML engine's units: line break, fillers, word separators,
// the XML declaration, end tags, text-range units, command names, flag words, comparison
// modes and insertion positions.
#pragma once

#include <string_view>

namespace htmltext {

inline constexpr std::u16string_view kLineBreak = u"\r\n";
inline constexpr std::u16string_view kTab = u"\t";
// The no-break space as a character; kNbsp below is its entity text for markup.
inline constexpr std::u16string_view kNbspChar = u"\u00A0";
inline constexpr std::u16string_view kEmsp = u"&emsp;";
inline constexpr std::u16string_view kNbsp = u"&nbsp;";
// Word separators: line breaks, tab, blank, ASCII punctuation, the curly double quotes, digits,
// the ellipsis and the no-break space. The apostrophe is a separator in this set only.
inline constexpr std::u16string_view kWordSeparators =
    u"\r\n\t ,.<>/?[]{};:'\"\\|`~!@#$%^&*()-_=+\u201C\u201D0123456789\u2026\u00A0";
// The same set without the apostrophe, so "don't" stays one word.
inline constexpr std::u16string_view kWordSeparatorsNoApostrophe =
    u"\r\n\t ,.<>/?[]{};:\"\\|`~!@#$%^&*()-_=+\u201C\u201D0123456789\u2026\u00A0";
// Also without digits, so digits become part of a word.
inline constexpr std::u16string_view kWordSeparatorsNoApostropheNoDigits =
    u"\r\n\t ,.<>/?[]{};:\"\\|`~!@#$%^&*()-_=+\u201C\u201D\u2026\u00A0";
// Characters that are not to appear raw in a URL.
inline constexpr std::u16string_view kUrlUnsafe = u"\r\n\t \"<>#%{}|\\^~[]`";
inline constexpr std::u16string_view kBlanks = u"\t \u00A0";
inline constexpr std::u16string_view kDigits = u"0123456789";
inline constexpr std::u16string_view kXmlDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
inline constexpr std::u16string_view kDivEnd = u"</DIV>";
inline constexpr std::u16string_view kBlockquoteEnd = u"</BLOCKQUOTE>";
inline constexpr std::u16string_view kEmpty = u"";
inline constexpr std::u16string_view kSpace = u" ";
// Unit names for moving text ranges by character, word, sentence, line or the whole text.
inline constexpr std::u16string_view kUnitCharacter = u"character";
inline constexpr std::u16string_view kUnitWord = u"word";
inline constexpr std::u16string_view kUnitSentence = u"sentence";
inline constexpr std::u16string_view kUnitLine = u"line";
inline constexpr std::u16string_view kUnitTextEdit = u"textedit";
// Names of the inline formatting commands.
inline constexpr std::u16string_view kCommandItalic = u"Italic";
inline constexpr std::u16string_view kCommandBold = u"Bold";
inline constexpr std::u16string_view kCommandUnderline = u"Underline";
inline constexpr std::u16string_view kCommandStrikeThrough = u"StrikeThrough";
inline constexpr std::u16string_view kCommandSubscript = u"Subscript";
inline constexpr std::u16string_view kCommandSuperscript = u"Superscript";
inline constexpr std::u16string_view kDiv = u"DIV";
inline constexpr std::u16string_view kLrm = u"&lrm;";
inline constexpr std::u16string_view kYes = u"yes";
inline constexpr std::u16string_view kNo = u"no";
inline constexpr std::u16string_view kTrue = u"true";
inline constexpr std::u16string_view kFalse = u"false";
// Modes for comparing the end points of two text ranges.
inline constexpr std::u16string_view kEndToStart = u"EndToStart";
inline constexpr std::u16string_view kStartToEnd = u"StartToEnd";
inline constexpr std::u16string_view kStartToStart = u"StartToStart";
inline constexpr std::u16string_view kEndToEnd = u"EndToEnd";
// Positions at which markup or text is inserted relative to an element.
inline constexpr std::u16string_view kBeforeBegin = u"beforeBegin";
inline constexpr std::u16string_view kAfterBegin = u"afterBegin";
inline constexpr std::u16string_view kBeforeEnd = u"beforeEnd";
inline constexpr std::u16string_view kAfterEnd = u"afterEnd";

// The left-to-right mark, the invisible filler of empty elements.
inline constexpr char16_t kLrmChar = 0x200E;

} // namespace htmltext
