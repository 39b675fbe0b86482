// The syntax of MIME fields and bodies, as a mature mail library reads it: a Content-Type's or
// a Content-Disposition's main value and parameters (white space, folds and comments around
// every token, quoted strings, RFC 2231 continuations and charsets), the token of a
// Content-Transfer-Encoding, and the quoted-printable decoding of a body. GMime reads the
// fields (the reader splits their plain form itself, as GMime reads it); the quoted-printable
// decoder is the reader's own, held against Python's email; the reader's parts say what the
// values mean.
#pragma once

#include "store/mime_part.h"

#include <string>
#include <string_view>
#include <vector>

struct MimeParameter
{
    std::string name;  // as written
    std::string value; // RFC 2231 segments joined and decoded (to UTF-8 where the charset is known);
                       // RFC 2047 words and raw 8-bit bytes as written
    bool extended = false; // written in RFC 2231's form with a charset
};

// A structured field's value: its main value and its parameters.
struct MimeFieldValue
{
    // The main value as written, without the white space and comments around it ("text/plain",
    // "attachment"); for a Content-Type "type/subtype", empty when the value names no such type.
    std::string type;
    std::vector<MimeParameter> parameters;

    // The value of the first parameter of that name (any case); null when there is none.
    const std::string* Parameter(std::string_view name) const;
    const MimeParameter* Find(std::string_view name) const;
};

enum class MimeFieldKind
{
    ContentType,
    ContentDisposition,
};

// Reads a field's raw value as the reader holds it (a fold kept as CR LF TAB).
MimeFieldValue ReadMimeFieldValue(std::string_view value, MimeFieldKind kind);
// The same, the plain form too read by the library rather than split by the reader (for tests).
MimeFieldValue ReadMimeFieldValueWithLibrary(std::string_view value, MimeFieldKind kind);

// The transfer encoding a Content-Transfer-Encoding value names; an unknown one is 7bit.
MimeTransferEncoding ReadTransferEncoding(std::string_view value);

// A quoted-printable body decoded. White space at the end of an encoded line is transport
// padding and goes before the line is decoded (RFC 2045 section 6.7, rule 3), so that "=" before
// the padding still makes a soft line break.
std::string DecodeQuotedPrintableBody(std::string_view body);

// Makes the mail library ready for use; called before the first use by the functions above, from
// any thread, any number of times.
void InitialiseMimeLibrary();
