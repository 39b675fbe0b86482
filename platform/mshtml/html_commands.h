// The editing commands of the document layer, applied to a text range: character formats
// (Bold, Italic, Underline, StrikeThrough, Subscript, Superscript as STRONG, EM, U, STRIKE, SUB,
// SUP; FontName, FontSize, ForeColor, BackColor as FONT), RemoveFormat, Delete (which joins
// the two lines when it crosses a line's edge), Paste, InsertHorizontalRule and FormatBlock,
// with their query states. A character format given at a caret is kept pending and applied to
// the next text typed there; the caret then stays inside the formatting elements, so the text
// typed after it takes the format too. InsertOrderedList and
// InsertUnorderedList are known for their states only (whether the range lies in an OL or a
// UL), and Cut and Copy for their enabled states only: the clipboard belongs to the browser
// that shows the document, so Exec runs none of these four.
#pragma once

#include "platform/mshtml/html_text_range.h"
#include "platform/storecom/storecom.h"

#include <cstdint>
#include <map>
#include <string>

// Where the ends of a range go before its content is removed, as long as their offsets stay:
// into the elements beside them, or only from between lines into a line.
enum class RangeEndPlacement { IntoElements, IntoLines };
// Removes the range's content; when it crosses a line's edge, the rest of the end's line joins
// the start's line (an emptied line goes), and what is put at the collapsed range lands in a
// line. False when nothing could be removed.
bool RemoveJoiningLines(HtmlTextRange& range, RangeEndPlacement placement);
// A caret that stands directly in a table's parts (beside its rows or cells, where a parser keeps
// no text) goes into the nearest cell: the one before it at its end, else the one after it at its
// start, else after the table.
void MoveOutOfTableParts(HtmlTextRange& range);

// The command groups of a document's command target: the editing commands of the document,
// and the browser's own commands.
extern const GUID CGID_MSHTML;
extern const GUID CGID_BrowserCommands;
// A command the target does not know, and a command group it does not know.
inline constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = static_cast<HRESULT>(0x80040104u);

// An argument or a result of a command as a command target passes it: nothing, null, a
// boolean, a 16-bit or 32-bit number, a text, or an error code (in number).
struct HtmlCommandValue {
    enum class Type { Empty, Null, Bool, Short, Int, Text, Error };
    Type type = Type::Empty;
    bool boolean = false;
    std::int32_t number = 0;
    std::u16string text;

    static HtmlCommandValue Null() { return {Type::Null, false, 0, {}}; }
    static HtmlCommandValue Bool(bool value) { return {Type::Bool, value, 0, {}}; }
    static HtmlCommandValue Short(std::int16_t value) { return {Type::Short, false, value, {}}; }
    static HtmlCommandValue Int(std::int32_t value) { return {Type::Int, false, value, {}}; }
    static HtmlCommandValue Text(std::u16string value) { return {Type::Text, false, 0, std::move(value)}; }
    static HtmlCommandValue Error(HRESULT code) { return {Type::Error, false, code, {}}; }
};

class HtmlCommands {
public:
    explicit HtmlCommands(HtmlDocumentPtr document) : document_(std::move(document)) {}

    bool QuerySupported(const std::u16string& command) const;
    // Supported commands are enabled over a range of this document; Cut and Copy only over a
    // range that is not empty.
    bool QueryEnabled(const HtmlTextRange& range, const std::u16string& command) const;
    // Whether the whole range (at a caret: the place, or the pending format) has the format;
    // for the list commands, whether both ends lie in a list of that kind (their nearest OL
    // or UL).
    bool QueryState(const HtmlTextRange& range, const std::u16string& command) const;
    // FontName, FontSize, ForeColor, BackColor and FormatBlock: the value at the range's start
    // when the whole range shares it, else empty.
    std::u16string QueryValue(const HtmlTextRange& range, const std::u16string& command) const;
    // False for an unknown command, a range of another document, or a value the command
    // cannot use (nothing changed then). Formats toggle: a range that has the format loses it.
    bool Exec(HtmlTextRange& range, const std::u16string& command, const std::u16string& value = {});
    // Types the text at the range (replacing its content) with the pending formats; the range
    // collapses after it (inside the elements of those formats).
    bool InsertText(HtmlTextRange& range, const std::u16string& text);

private:
    std::u16string PendingValue(const HtmlTextRange& range, const std::u16string& command, bool& has) const;

    HtmlDocumentPtr document_;
    // Pending formats by command at the caret where they were given.
    std::map<std::u16string, std::u16string> pending_;
    HtmlTextRangePtr pendingAt_;
};
