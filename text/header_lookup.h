// Reading header fields straight out of raw message text, without a message model: the header block
// and the body, lines taken off a text, the value of a named field with its continuation lines, every
// value of a field, and the header lines of a file. Values are not decoded.
//
// A header block ends at the first empty line ("\r\n\r\n"); "\r\n\t" is a folding. A line begins with
// a name when its first characters equal the name, letters A-Z compared without case; a name given
// without its colon therefore also matches longer field names that begin with it.
#pragma once
#include <list>
#include <string>

// The text up to the first CR LF, which is taken off the text with it; empty, with the text untouched,
// when the text holds no CR LF.
std::u16string TakeFirstLine(std::u16string& text);
// The text before (after) the first "\r\n\r\n"; the whole text when there is none.
std::u16string GetHeaderText(const std::u16string& text);
std::u16string GetBodyText(const std::u16string& text);

// The fields of the header block, TAB foldings joined with nothing between; a line without ": " loses
// its leading white space and is joined to the field before it. The list is emptied first unless append.
void SplitHeaderFields(const std::u16string& text, std::list<std::u16string>& list, bool append);

// The first field that begins with the name (given without colon) with its continuation lines and any
// field of that name that follows directly, joined with nothing between; reading stops at the next line
// that holds ": ". Without strip the value keeps the ": " after the name; with strip a value holding ":"
// loses leading white space, colons and then one blank.
std::u16string GetHeaderFromBlock(std::u16string block, const std::u16string& name, bool strip);
// The same on bytes read in the ANSI code page.
std::string GetHeaderFromBlockA(const std::string& block, const std::string& name, bool strip);

// The rest of the first line that begins with the name; no unfolding, no stop at the empty line.
std::u16string GetHeaderLineValue(const std::u16string& text, const std::u16string& name);
// The rest of every line that begins with the name, each put at the head of the list (so the last
// line's value comes first); returns how many were added.
int CollectHeaderValues(const std::u16string& text, const std::u16string& name, std::list<std::u16string>& list);
// From the end of the first occurrence of the name anywhere in the text (with case) up to the next
// CR LF or the end; empty when the name does not occur.
std::u16string GetHeaderValueAfterName(const std::u16string& text, const std::u16string& name);
// The value after CR LF, the name (with case) and ": ", up to the next CR LF, read in the ANSI code page;
// empty when there is no such field or no CR LF after it (so never on the first or an unended last line).
std::u16string GetHeaderValueA(const std::string& text, const std::string& name);

// The value of the field of a file: the name is looked for followed by exactly one ": " (a colon or
// blanks given with it are dropped first) at the start of a line without case; the value's directly
// following lines without ": " are appended unchanged; the first empty line ends the search. Empty when
// the file cannot be read or has no such field.
std::string GetHeaderFromFileA(const std::u16string& path, const std::string& name);
// The same value read as UTF-8.
std::u16string GetHeaderFromFile(const std::u16string& path, const std::string& name);
// The header value of a message file as text: the same as GetHeaderFromFile.
inline std::u16string ReadHeaderValueFromFile(const std::u16string& path, const std::string& name)
{
    return GetHeaderFromFile(path, name);
}

// The lines of a UTF-16LE text file up to its first empty line, each without trailing white space and
// ended by CR LF; lines longer than 1022 units come in pieces of 1022. Empty when the file cannot be read.
std::u16string ReadHeaderBlock(const std::u16string& path);
