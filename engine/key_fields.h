// How the comparison key reads a header field: its raw bytes, with only the white space that a
// writer's folding and spacing put there read as the one blank it means.
#pragma once

#include <string>
#include <string_view>

// Whether a field is structured (addresses, message ids, dates, trace and MIME fields), so that
// a run of white space in its value, folds included, means one blank (RFC 5322 section 3.2.2).
bool IsStructuredField(std::string_view name);

// Appends a raw value (a fold kept as CR LF and the blank or tab that began the next line) as the
// key compares it:
// - white space between two encoded words is none (RFC 2047 section 6.2);
// - in a structured field, outside quoted strings, a run of blanks, tabs and folds is one blank,
//   and none at either end of the value;
// - elsewhere (unstructured fields, quoted strings) a fold with the white space that indents the
//   next line is one blank, and every other blank or tab stays as written.
// Every other byte stays as it is: a CR or LF that is no part of a fold, a NUL, 8-bit bytes.
void AppendComparedValue(std::string_view name, std::string_view raw, std::string& out);

// Whether a value holds nothing but blanks, tabs and folds.
bool IsBlankValue(std::string_view raw);

// Appends a field's name in the one spelling the key compares it in: names are read without
// case (RFC 5322 section 1.2.2), so a relay or a client that writes "MESSAGE-ID" or "message-id"
// makes no other message. The spelling is the one most mail writes: a name of the short table of
// usual spellings as it spells it ("Message-ID", "MIME-Version"), any other with each word
// begun in capitals and the rest in small letters ("From", "X-Mailer"). Bytes that are no ASCII
// letters stay as they are.
void AppendComparedFieldName(std::string_view name, std::string& out);

// Appends a Content-Type or Content-Disposition value by what it means, as the reader's MIME
// syntax reads it, in one readable form: the type in lower case, then each parameter as
// "; " name in lower case "=" and its value (RFC 2231 and quoting undone) as a quoted string
// (a backslash and a double quote escaped by a backslash, a control byte written "\xHH"); a
// charset as the code page it names ("charset=utf-8 (code page 65001)"), or, for a label no
// table knows, that label in lower case as a quoted string. A multipart's boundary is left out
// (the parts it separates are compared). So quoting, separators, comments, folds, RFC 2231
// forms, charset aliases and the case of names make no difference. False, appending nothing,
// when the value names no type: the caller compares it as a structured value.
bool AppendMimeFieldMeaning(std::string_view raw, bool contentType, std::string& out);

// Appends a field's value as the key compares it, for the root's fields and an enclosed
// message's alike: a Content-Type or Content-Disposition by its meaning (AppendMimeFieldMeaning),
// any other value, or one of those that names no type, as AppendComparedValue reads it.
void AppendComparedField(std::string_view name, std::string_view raw, std::string& out);
