// Editing header fields inside a raw header text held as one string: removing, replacing or adding a
// field, the media type of Content-Type fields, a parameter of a header value, folding a long value, a
// list of message ids and the hashes of its words.
//
// A field and its TAB-folded continuation lines ("\r\n\t") are edited as one line; a line folded with
// blanks stays a line of its own. A line begins with a name when its first characters equal the name,
// A-Z compared without case; names are given without their colon, so a name also matches longer field
// names that begin with it. The ending of the text (none, "\r\n" or "\r\n\r\n") is kept where said.
#pragma once
#include <string>
#include <vector>

// The text without the fields that begin with the name, nor their continuation lines (lines without
// ": " that follow a removed line); trailing white space is replaced by the text's ending.
std::u16string RemoveHeaderField(const std::u16string& header, const std::u16string& name);

// Every field that begins with the name becomes "name: value"; when none does and add is set, the field
// is appended as the last line. Trailing white space is replaced by the text's ending.
void SetHeaderField(std::u16string& header, const std::u16string& name, const std::u16string& value, bool add);

// Every "Content-Type: " field gets the media type text/html (html equal to 1) or text/plain, keeping
// what followed the first "; " of its value, and a fold right after the ";" whole whether it begins
// with a TAB or a blank; trailing white space is removed.
void SetTextContentType(std::u16string& header, short html);

// Sets the parameter in a header value such as `text/plain; charset="x"` to the quoted value (every
// occurrence of it, the name compared without case), or appends it; the other pieces are kept as
// written, separated by "; ".
void SetHeaderParameterA(std::string& value, const std::string& name, const std::string& parameterValue);

// Wraps the text at 78 characters, TABs made blanks, every line after the first folded with a TAB.
void FoldHeaderText(std::u16string& text);

// Appends the id, in angle brackets, to the blank-separated list unless the list holds it in any case
// or it is "<>"; the list is trimmed of white space.
void AddUniqueMessageId(std::u16string& ids, std::u16string id);

// Appends the string hash (case kept) of every blank-separated word of the text.
void HashWords(const std::u16string& text, std::vector<int>& hashes);
