// Text from outside the program (a sender, a subject, recipients, a file or folder name, a log
// entry, a line of a message) as a widget shows it. Every road from such a text to a widget (a
// box, the status line, a title, a list row, a menu, the compare panels) goes through ShownText,
// so that what a message or a file holds can neither hide a character, nor add a line, nor turn
// around the program's own words, nor become a keyboard mnemonic.
//
// Written by its code ("<U+0001>", CodeText) are:
// - the controls (C0, DEL, C1: a line end, a tab, a NEL among them) and the line and paragraph
//   separators, which would end the line where they stand;
// - every character that draws nothing: the format characters (general category Cf: among them
//   every control of the order or direction of text, so that none can reach past the text), the
//   other default-ignorable code points, the blank Braille pattern, the object replacement
//   character, the noncharacters and a lone surrogate;
// - a combining mark with no letter before it to carry it, and the marks of a stack past
//   kShownTextMostStackedMarks, which would be drawn over the text around or the lines above.
// Kept as they are: a zero-width joiner or non-joiner between two letters of a script that joins
// them (Persian, Devanagari ...) or in an emoji sequence, and a variation selector or tag after
// a pictograph: there they change how the letters or the emoji are drawn.
//
// A text longer than its most units is cut between two user-perceived characters and ends with
// "…" (kShownTextCut).
//
// In a text that holds right-to-left letters or digits, each address (a word holding "@") is
// drawn in its written order: it stands in a left-to-right isolate, each of its labels between
// "@", "." and the brackets in a first-strong isolate of its own, so that "<דוגמה@10.example>"
// is never drawn as "<10@דוגמה.example>". The isolates draw nothing and take no width.
//
// A list (of names, of addresses: a message's From or To) keeps its entries in their written
// order: the separators between them (",", ";" and the ":" of a group) stand outside every
// isolate, and the name of each entry is a first-strong isolate of its own beside its address,
// so that no right-to-left name draws a separator behind it or stands against another entry's
// address. The list as a whole runs from left to right.
//
// Text from outside comes as an OutsideText (text/outside_text.h), whose only road to a widget
// these functions are. The program's own texts that the user's locale writes (a date, a time)
// go beside such texts through OwnTextInLine, never through ShownText: they are shown as the
// program made them, set apart.
#pragma once

#include "text/outside_text.h"

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kShownTextMostUnits = 500;
// Menus and window titles have room for less.
inline constexpr std::size_t kShownTextMostMenuUnits = 100;
inline constexpr std::size_t kShownTextMostStackedMarks = 4;
inline constexpr char16_t kShownTextCut = u'\u2026';

// Where the text goes in the widget.
enum class ShownTextPlace {
    // The widget shows this text alone (a list cell, a path box): it is its own paragraph.
    Alone,
    // The text stands in a line of the program's own words ("From: ", " Properties"): a text
    // that holds right-to-left letters or digits is set apart as a first-strong isolate (U+2068
    // ... U+2069), so that it keeps its own direction without moving the words around it.
    InLine,
};

// Whether the widget reads "&" as the mark of a mnemonic (a menu item, a button).
enum class ShownTextMnemonics { None, Escaped };

// Which characters are written by their code: those above everywhere; where two texts are held
// side by side to tell them apart, also what looks like another character.
enum class ShownTextCoding {
    Unseen,
    // And every blank other than U+0020 (ShownTextLooksBlank).
    UnseenAndLookalike,
    // And every character outside printable ASCII (U+0020 to U+007E): the stretch where two
    // lines differ.
    AllButAscii,
};

// What the text is: one text, or a list whose entries keep their written order.
enum class ShownTextForm { Text, List };

struct ShownTextOptions {
    ShownTextPlace place = ShownTextPlace::Alone;
    ShownTextMnemonics mnemonics = ShownTextMnemonics::None;
    std::size_t mostUnits = kShownTextMostUnits;
    ShownTextCoding coding = ShownTextCoding::Unseen;
    ShownTextForm form = ShownTextForm::Text;
};

std::u16string ShownText(const OutsideText& text, const ShownTextOptions& options = {});
// The same set in a line of the program's words: ShownText with ShownTextPlace::InLine.
std::u16string ShownTextInLine(const OutsideText& text, std::size_t mostUnits = kShownTextMostUnits);
// A list set in a line of the program's words.
std::u16string ShownListInLine(const OutsideText& text, std::size_t mostUnits = kShownTextMostUnits);
// A menu item's text: escaped for mnemonics, kShownTextMostMenuUnits at most.
std::u16string ShownMenuText(const OutsideText& text);

// The same for a text from outside that no record holds (a line of a message file, a header
// field's name, what the system says about a file): the caller knows it for outside text.
std::u16string ShownText(std::u16string_view text, const ShownTextOptions& options = {});
std::u16string ShownTextInLine(std::u16string_view text, std::size_t mostUnits = kShownTextMostUnits);
std::u16string ShownListInLine(std::u16string_view text, std::size_t mostUnits = kShownTextMostUnits);
std::u16string ShownMenuText(std::u16string_view text);

// The program's own text in a line of its words (a date or a time as the user's locale writes
// it, a count): where it holds right-to-left letters, digits or marks, set apart as a first-strong
// isolate, so that the locale's own direction holds inside it and the words and texts around keep
// their order. Nothing of it is written by code.
std::u16string OwnTextInLine(std::u16string_view text);

// "<U+200B>": at least four upper-case hexadecimal digits.
std::u16string CodeText(char32_t c);

// Whether the character is written by its code wherever it stands (the first two classes above).
bool ShownTextByCode(char32_t c);
// Whether the character is a blank other than U+0020 (U+00A0, U+2009, U+3000 ...: general
// category Zs): it looks like U+0020 where a user reads text.
bool ShownTextLooksBlank(char32_t c);
