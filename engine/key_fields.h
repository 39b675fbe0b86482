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

// Appends a Content-Type or Content-Disposition value by what it means, as the reader's MIME
// syntax reads it: the type in lower case, then each parameter as its name in lower case and its
// value (RFC 2231 and quoting undone), a charset as the code page it names; a multipart's
// boundary leaves out (the parts it separates are compared). So quoting, separators, comments,
// folds and the case of names make no difference. False, appending nothing, when the value
// names no type: the caller compares it as a structured value.
bool AppendMimeFieldMeaning(std::string_view raw, bool contentType, std::string& out);
