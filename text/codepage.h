// Code pages and conversions between byte strings, UTF-8 and UTF-16.
//
// A code page is a Windows code-page number; the converters behind it are ICU's. Every conversion names its
// code page, and most take a fallback code page that replaces an invalid one (callers pass 65001).
// Text (the UTF-16 string of windows and COM) is std::u16string, bytes are std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Code pages that the conversions name.
constexpr int kCodePageUtf7 = 65000;
constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageUtf16LE = 1200;
constexpr int kCodePageUtf16BE = 1201;
constexpr int kCodePageUtf32LE = 12000;
constexpr int kCodePageUtf32BE = 12001;
constexpr int kCodePageUsAscii = 20127;

// --- The code-page module ---------------------------------------------------------------------------

// True when the code page has a converter here; 0 and unknown numbers are not valid.
bool IsValidCodePage(int codePage);

// The ANSI code page of the process: always 65001 (UTF-8).
int GetACP();

// True for a valid code page of one byte per character (its decoder keeps no state between bytes).
bool IsSingleByteCodePage(int codePage);

// True when the code page reads every byte below 0x80 as the unit of the same value wherever it
// stands, so that bytes that are all below 0x80 decode (DecodeCodePageKeepingBytes) unit for unit
// into the same values: UTF-8, and the single-byte code pages whose table maps those bytes so.
bool ReadsAsciiAsItself(int codePage);

// True when every byte is below 0x80.
bool IsAsciiBytes(std::string_view bytes);

// Each byte as the unit of its value (0x00 to 0xFF) into out, which has room for bytes.size() units.
void WidenBytes(std::string_view bytes, char16_t* out);

// The ICU converter name of a valid code page, null for an invalid one.
const char* CodePageConverterName(int codePage);

// The code page whose converter is the one ICU knows by this name or alias (e.g. "Shift_JIS",
// "ISO-8859-2", "UTF-8"), 0 when no valid code page uses that converter.
int CodePageFromConverterName(std::string_view name);

// The system conversions. They convert every unit given, NULs included; bytes and characters that cannot
// be converted become U+FFFD (decoding) or the code page's default character "?" (encoding; U+FFFD for the
// Unicode code pages). False, with the output emptied, when the code page is not valid or ICU fails.
// The code page of a whole UTF-16 or UTF-32 text whose byte-order mark names the other byte order
// than its label ("utf-16" names big-endian, but a text may begin FF FE); any other code page,
// or a text without a mark, keeps the code page given. The mark stays part of the text.
int ByteOrderOfText(int codePage, std::string_view bytes);

// True for the UTF-16 and UTF-32 code pages, which spend two or four bytes on every unit (a NUL,
// a CR and an LF among them).
bool IsWideUnicodeCodePage(int codePage);

// Whether the bytes can be UTF-16 or UTF-32 text: they begin with a byte-order mark or hold a
// NUL byte (every ASCII character has one there).
bool MayBeWideUnicodeText(std::string_view bytes);

// A UTF-16 or UTF-32 text (code page 1200, 1201, 12000 or 12001) as UTF-8: read in the byte order
// its mark names, else the code page's, without the mark; units that do not decode become U+FFFD.
std::string WideUnicodeTextToUtf8(std::string_view bytes, int codePage);

// The form of a text file that a person or another program may have saved: UTF-8 (with or
// without a byte-order mark), or UTF-16 in either byte order, told by its byte-order mark or,
// without one, by its NUL bytes (the other byte of every ASCII character: at least half the units
// of the file's start hold one in the same half, and few hold one in the other half, as the
// characters U+xx00 do: "\u0100", "\u4E00", a surrogate of some emoji).
struct STR_TEXT_FILE_FORM {
    int codePage = kCodePageUtf8; // kCodePageUtf8, kCodePageUtf16LE or kCodePageUtf16BE
    std::size_t markBytes = 0;    // the byte-order mark's length (0, 2 or 3)
};
STR_TEXT_FILE_FORM DetectTextFileForm(std::string_view bytes);

// A text file's bytes as UTF-8, without the byte-order mark, in the form it was written in
// (DetectTextFileForm). UTF-8 bytes come out as they are, for the caller to check; UTF-16 is
// converted, and false tells that it is not whole UTF-16 (a cut last unit, a lone surrogate: each
// becomes U+FFFD in the result). The form found goes to form when given.
[[nodiscard]] bool TextFileToUtf8(std::string_view bytes, std::string& utf8, STR_TEXT_FILE_FORM* form = nullptr);

// A UTF-16 or UTF-32 text (read as WideUnicodeTextToUtf8 reads it) as bytes that keep all of it,
// with every line ended by CR LF (an LF alone becomes CR LF; a CR alone stays): UTF-8 when every
// unit decodes; else, since UTF-8 has no room for them, the text in its own form (the byte order
// read, without the mark), each unit that did not decode written back as the bytes it was, so
// that DecodeCodePageKeepingBytes reads the same text from them as from the text sent. Returns
// the code page of the bytes given in out.
int WideUnicodeTextToKeptBytes(std::string_view bytes, int codePage, std::string& out);

[[nodiscard]] bool DecodeCodePage(int codePage, std::string_view bytes, std::u16string& out);
[[nodiscard]] bool EncodeCodePage(int codePage, std::u16string_view text, std::string& out);

// The first of the units that stand for bytes that do not decode: byte b becomes U+DC00 + b.
// Lone low surrogates, so no decoded character is one of them.
constexpr char16_t kKeptByteBase = 0xDC00;

// DecodeCodePage without loss: a byte that does not decode in the code page becomes its own
// unit kKeptByteBase + byte (never one shared replacement), so that different bytes give
// different texts. Characters that decode come out as DecodeCodePage gives them.
[[nodiscard]] bool DecodeCodePageKeepingBytes(int codePage, std::string_view bytes, std::u16string& out);

// DecodeCodePageKeepingBytes, and whether every byte decoded: false too when a byte did not
// (it is then its own unit in out) or the code page is not valid.
[[nodiscard]] bool DecodeCodePageWhole(int codePage, std::string_view bytes, std::u16string& out);

// Whether every byte belongs to a whole UTF-8 character (a NUL included).
bool IsWholeUtf8(std::string_view bytes);

// --- Main conversions -------------------------------------------------------------------------------

// Bytes in a code page to UTF-16. An invalid code page is replaced by the fallback. The result ends at the
// first NUL it holds. When neither code page converts, each byte becomes one unit of the same value, or,
// when the bytes hold a NUL, of its signed value (0x80..0xFF become U+FF80..U+FFFF, NULs kept).
std::u16string NarrowToWide(std::string_view bytes, int codePage, int fallbackCodePage);

// NarrowToWide through DecodeCodePageKeepingBytes: nothing is lost, NULs included (the result
// is not cut at a NUL). When neither code page converts, bytes below 0x80 are their own units
// and the others kKeptByteBase + byte.
std::u16string NarrowToWideKeepingBytes(std::string_view bytes, int codePage, int fallbackCodePage);

// UTF-16 to bytes in a code page; characters the code page lacks become its default character. The result
// ends at the first NUL. When neither code page converts, each unit gives its low byte.
std::string WideToNarrow(std::u16string_view text, int codePage, int fallbackCodePage);

// Text as UTF-8 that keeps every unit, for a byte string that holds no NUL (a C string) and is
// read back by Utf8KeepingUnitsToWide: a NUL is written C0 80 and a lone surrogate (a kept byte
// among them) as its own three bytes ED A0..BF 80..BF, neither of which is UTF-8; every other
// character is its UTF-8.
std::string WideToUtf8KeepingUnits(std::u16string_view text);
// Such bytes read back into the text they were made from. A byte of any other form that is no
// UTF-8 is read as a kept byte (kKeptByteBase + byte).
std::u16string Utf8KeepingUnitsToWide(std::string_view bytes);

// Bytes to UTF-16, with 65001 in place of an invalid code page. False, with the text untouched, when the
// count is zero or the first byte is NUL; false, with the run-time widening in the text, when the system
// conversion fails.
bool NarrowBufferToWide(const char* bytes, std::size_t byteCount, int codePage, std::u16string& out);

// --- Fixed UTF-8 forms ------------------------------------------------------------------------------

// NUL-terminated UTF-16 into a byte buffer of bufferSize bytes, NUL included; false when it does not fit.
bool WideToUtf8Buffer(const char16_t* text, char* buffer, std::size_t bufferSize);
// NUL-terminated UTF-8 into a UTF-16 buffer of bufferSize units, NUL included; false when it does not fit.
bool Utf8ToWideBuffer(const char* text, char16_t* buffer, std::size_t bufferSize);
// Bytes of the UTF-8 form of the text up to its first NUL, plus one for the terminator.
int Utf8ByteCount(const std::u16string& text);
// One code point as one to four UTF-8 bytes, without range checks (bits above bit 20 are dropped).
std::string CodePointToUtf8(int codePoint);
// byteLength / 2 UTF-16 units through UTF-8 into the text; empty when the UTF-8 form exceeds 260 bytes.
void WideBufferToCString(const char16_t* units, int byteLength, std::u16string& out);

// --- ANSI forms and re-reading ----------------------------------------------------------------------

// The text as ANSI bytes, read again with the code page (0 means 65001); empty when that fails.
std::u16string RedecodeText(const std::u16string& text, int codePage);
// The text encoded in the code page (0 means 65001), read again as ANSI text.
std::u16string ReencodeAsAnsiText(const std::u16string& text, int codePage);
// As many bytes of the text's ANSI form as the text has characters.
void CStringToByteArray(const std::u16string& text, std::vector<std::uint8_t>& out);
// The C locale's narrow form (units up to U+00FF become their byte), allocated with malloc; the caller
// frees it. A text with other characters gives an empty text; null only when allocation fails.
char* WideToRuntimeNarrow(const char16_t* text);
// The text's own NUL-terminated buffer.
const char16_t* CStringToWidePointer(const std::u16string& text);

// --- Byte-string views --------------------------------------------------------------------------------

// One unit per byte: 0x00..0x7E as they are, 0x7F..0xFF as "?".
void BytesToAsciiWide(std::string_view bytes, std::u16string& out);
// One unit per byte 0x00..0x7E; bytes 0x7F..0xFF as "&#N;" of their own UTF-8 reading (127, or 65533).
void BytesToWideWithReferences(std::string_view bytes, std::u16string& out);
// With the reference flag and code page 20127 the references form, else NarrowToWide (fallback 65001).
void BytesToCStringForCodePage(std::string_view bytes, int codePage, std::u16string& out, bool references);
// Through the code page and back, so that characters it lacks become its default character.
void RoundTripThroughCodePage(std::u16string& text, int codePage, bool references);
// Removes a byte-order mark from a text whose characters are byte values and returns its code page,
// 0 (text unchanged) when there is none.
int DetectByteOrderMark(std::u16string& text);
