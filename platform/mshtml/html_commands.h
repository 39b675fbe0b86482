// The editing commands of the document layer, applied to a text range: character formats
// (Bold, Italic, Underline, StrikeThrough, Subscript, Superscript as STRONG, EM, U, STRIKE, SUB,
// SUP; FontName, FontSize, ForeColor, BackColor as FONT), RemoveFormat, Delete, Paste,
// InsertHorizontalRule and FormatBlock, with their query states. A character format given at
// a caret is kept pending and applied to the next text typed there.
#pragma once

#include "platform/mshtml/html_text_range.h"

#include <map>
#include <string>

class HtmlCommands {
public:
    explicit HtmlCommands(HtmlDocumentPtr document) : document_(std::move(document)) {}

    bool QuerySupported(const std::u16string& command) const;
    // Supported commands are enabled over a range of this document.
    bool QueryEnabled(const HtmlTextRange& range, const std::u16string& command) const;
    // Whether the whole range (at a caret: the place, or the pending format) has the format.
    bool QueryState(const HtmlTextRange& range, const std::u16string& command) const;
    // FontName, FontSize, ForeColor, BackColor and FormatBlock: the value at the range's start
    // when the whole range shares it, else empty.
    std::u16string QueryValue(const HtmlTextRange& range, const std::u16string& command) const;
    // False for an unknown command, a range of another document, or a value the command
    // cannot use (nothing changed then). Formats toggle: a range that has the format loses it.
    bool Exec(HtmlTextRange& range, const std::u16string& command, const std::u16string& value = {});
    // Types the text at the range (replacing its content) with the pending formats; the range
    // collapses after it.
    bool InsertText(HtmlTextRange& range, const std::u16string& text);

private:
    std::u16string PendingValue(const HtmlTextRange& range, const std::u16string& command, bool& has) const;

    HtmlDocumentPtr document_;
    // Pending formats by command at the caret where they were given.
    std::map<std::u16string, std::u16string> pending_;
    HtmlTextRangePtr pendingAt_;
};
