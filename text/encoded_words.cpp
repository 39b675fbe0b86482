#include "text/encoded_words.h"

#include "text/base64.h"
#include "text/charsets.h"
#include "text/codepage.h"
#include "text/escaping.h"
#include "text/forward_search.h"
#include "text/quoted_printable.h"
#include "text/split.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr int kCodePageWindows1252 = 1252;

struct EncodedWord {
    std::size_t begin = 0; // position of "=?"
    std::size_t end = 0;   // position after "?="
    int codePage = 0;
    std::string bytes;     // the decoded bytes
};

bool IsLinearSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The code page of a word whose charset no table and no converter knows ("unknown-8bit",
// "x-user-defined", a misspelt name): its bytes are read as an undeclared text's are.
constexpr int kUnknownCharset = -1;

// A charset may carry a language after a "*" ("iso-8859-1*fr"), which names no other charset.
// An empty name reads as UTF-8.
int WordCodePage(const std::string& charset)
{
    const std::string name = charset.substr(0, charset.find('*'));
    if (name.empty())
        return 0;
    const int codePage = KnownCharsetCodePageA(name);
    return codePage != 0 ? codePage : kUnknownCharset;
}

// The bytes of an encoded text: "B" and "Q" (any case) decode, other letters leave the text
// as it is, and so does Base64 that yields nothing.
std::string DecodeWordText(std::string_view encoding, std::string text)
{
    if (encoding == "B" || encoding == "b") {
        DecodeBase64String(text);
    } else if (encoding == "Q" || encoding == "q") {
        text.resize(DecodeQuotedPrintable(text, true));
    }
    return text;
}

// A word's decoded bytes as text. Nothing of them is lost: a NUL is a character like any other,
// and a byte that does not decode in the word's charset stays a unit of its own (kKeptByteBase +
// byte), so that two words that differ in such bytes read differently.
std::u16string WordText(const std::string& bytes, int codePage)
{
    if (IsWideUnicodeCodePage(codePage)) {
        // "utf-16" is big-endian unless the word's byte-order mark says otherwise; the mark is
        // no part of the text.
        std::u16string text = NarrowToWideKeepingBytes(bytes, ByteOrderOfText(codePage, bytes), kCodePageUtf8);
        if (!text.empty() && text.front() == u'\uFEFF')
            text.erase(0, 1);
        return text;
    }
    if (codePage == kUnknownCharset) {
        const int found = DetectCodePage(bytes, false);
        codePage = IsWideUnicodeCodePage(found) ? kCodePageUtf8 : found;
    }
    std::u16string text = NarrowToWideKeepingBytes(bytes, codePage, kCodePageUtf8);
    if (codePage == kCodePageUtf8) {
        text = RemoveVariationSelectors(text);
    }
    return text;
}

// The next "?=" of a piece. The words of a piece are tried from left to right, so a search that
// found none (a piece of unclosed words) is not made again for each later "=?".
auto CloseSearch(const std::string& piece)
{
    return ForwardSearch([&piece](std::size_t start) { return piece.find("?=", start); });
}
using CloseFinder = decltype(CloseSearch(std::string()));

// Reads a well-formed encoded word at position at ("=?", a charset, "?", one letter, "?", the
// encoded text, "?="); its bytes only when decode is set.
bool ReadWordAt(const std::string& piece, std::size_t at, CloseFinder& closes, EncodedWord& word, bool decode)
{
    const std::size_t charsetEnd = piece.find('?', at + 2);
    if (charsetEnd == std::string::npos) {
        return false;
    }
    const std::string charset = piece.substr(at + 2, charsetEnd - at - 2);
    for (char c : charset) {
        if (IsLinearSpace(c)) {
            return false;
        }
    }
    if (charsetEnd + 2 >= piece.size() || piece[charsetEnd + 2] != '?') {
        return false;
    }
    const std::string_view encoding = std::string_view(piece).substr(charsetEnd + 1, 1);
    const std::size_t textStart = charsetEnd + 3;
    const std::size_t textEnd = closes.From(textStart);
    if (textEnd == std::string::npos || encoding[0] == '?' || IsLinearSpace(encoding[0])) {
        return false;
    }
    word.begin = at;
    word.end = textEnd + 2;
    if (decode) {
        word.codePage = WordCodePage(charset);
        word.bytes = DecodeWordText(encoding, piece.substr(textStart, textEnd - textStart));
    }
    return true;
}

std::vector<EncodedWord> FindWords(const std::string& piece, bool decode = true)
{
    std::vector<EncodedWord> words;
    CloseFinder closes = CloseSearch(piece);
    std::size_t at = piece.find("=?");
    while (at != std::string::npos) {
        EncodedWord word;
        if (ReadWordAt(piece, at, closes, word, decode)) {
            at = word.end;
            words.push_back(std::move(word));
        } else {
            at += 1;
        }
        at = piece.find("=?", at);
    }
    return words;
}

std::string_view TrimLinearSpace(std::string_view text)
{
    while (!text.empty() && IsLinearSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsLinearSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool OnlyLinearSpace(std::string_view text)
{
    for (char c : text) {
        if (!IsLinearSpace(c)) {
            return false;
        }
    }
    return true;
}

// A piece whose delimiters do not form a well-formed word: everything from the first "=?"
// to the last "?=" is taken as one word.
bool DecodeLooseWord(const std::string& piece, std::u16string& output)
{
    const std::size_t open = piece.find("=?");
    const std::size_t close = piece.rfind("?=");
    if (open == std::string::npos || close == std::string::npos || close < open + 2) {
        return false;
    }
    const std::string inside = piece.substr(open + 2, close - open - 2);
    const std::size_t charsetEnd = inside.find('?');
    if (charsetEnd == std::string::npos) {
        return false;
    }
    const int codePage = WordCodePage(inside.substr(0, charsetEnd));
    const std::string rest = inside.substr(charsetEnd + 1);
    const std::size_t encodingEnd = rest.find('?');
    const std::string bytes = encodingEnd == std::string::npos
                                  ? rest
                                  : DecodeWordText(std::string_view(rest).substr(0, encodingEnd),
                                                   rest.substr(encodingEnd + 1));
    const int besideCodePage = codePage == kUnknownCharset ? kCodePageUtf8 : codePage;
    output = NarrowToWideKeepingBytes(piece.substr(0, open), besideCodePage, kCodePageUtf8);
    output += WordText(bytes, codePage);
    output += NarrowToWideKeepingBytes(piece.substr(close + 2), besideCodePage, kCodePageUtf8);
    return true;
}

} // namespace

namespace {

// Whether raw header bytes are ASCII or well-formed UTF-8.
bool IsUtf8HeaderText(std::string_view bytes)
{
    if (IsAsciiBytes(bytes))
        return true;
    // A byte that is no part of well-formed UTF-8 comes out as a lone low surrogate.
    std::u16string kept;
    // Bytes that cannot be decoded at all are not taken for UTF-8.
    bool utf8 = DecodeCodePageKeepingBytes(kCodePageUtf8, bytes, kept);
    // (The low half of a character beyond the first plane is no kept byte.)
    for (std::size_t i = 0; i < kept.size() && utf8; ++i)
        utf8 = !(kept[i] >= kKeptByteBase && kept[i] <= kKeptByteBase + 0xFF &&
                 (i == 0 || kept[i - 1] < 0xD800 || kept[i - 1] > 0xDBFF));
    return utf8;
}

// Whether raw 8-bit header bytes that are no UTF-8 can be read in the code page: one that reads
// 8-bit bytes at all (not US-ASCII, UTF-8, UTF-16 or UTF-32: header bytes are never those).
bool ReadsRawHeaderBytes(int codePage)
{
    return codePage != 0 && codePage != kCodePageUtf8 && codePage != kCodePageUsAscii && IsValidCodePage(codePage) &&
           !IsWideUnicodeCodePage(codePage);
}

} // namespace

std::u16string RawHeaderText(const std::string& bytes, int rawCodePage)
{
    if (!IsUtf8HeaderText(bytes)) {
        const int codePage = ReadsRawHeaderBytes(rawCodePage) ? rawCodePage : kCodePageWindows1252;
        return NarrowToWideKeepingBytes(bytes, codePage, kCodePageWindows1252);
    }
    return NarrowToWideKeepingBytes(bytes, kCodePageUtf8, kCodePageUtf8);
}

int RawHeaderCodePage(std::string_view header, int declaredCodePage)
{
    if (ReadsRawHeaderBytes(declaredCodePage))
        return declaredCodePage;
    // The header block up to the empty line that ends it.
    for (const std::string_view end : {std::string_view("\r\n\r\n"), std::string_view("\n\n")}) {
        if (const std::size_t at = header.find(end); at != std::string_view::npos) {
            header = header.substr(0, at + end.size() / 2);
            break;
        }
    }
    if (IsUtf8HeaderText(header))
        return 0;
    const int found = DetectCodePage(header, false);
    return ReadsRawHeaderBytes(found) ? found : kCodePageWindows1252;
}

namespace {

// The text beside an encoded word: well-formed UTF-8 (RFC 6532) is read as UTF-8, as it is
// without any word; other raw 8-bit bytes in the word's code page, and beside a UTF-8 word as
// they are read without any word, so that none is lost.
std::u16string TextBesideWord(std::string_view text, int codePage, int rawCodePage)
{
    // Beside a UTF-16 or UTF-32 word the header's own bytes are no text of that code page.
    if (codePage == kCodePageUtf8 || codePage == 0 || codePage == kUnknownCharset || IsWideUnicodeCodePage(codePage) ||
        IsUtf8HeaderText(text))
        return RawHeaderText(std::string(text), rawCodePage);
    return NarrowToWideKeepingBytes(text, codePage, kCodePageUtf8);
}

} // namespace

bool DecodeEncodedWord(const std::string& piece, std::u16string& output, int rawCodePage)
{
    const std::vector<EncodedWord> words = FindWords(piece);
    if (words.empty()) {
        return DecodeLooseWord(piece, output);
    }
    std::u16string text = TextBesideWord(std::string_view(piece).substr(0, words.front().begin), words.front().codePage,
                                         rawCodePage);
    for (std::size_t i = 0; i < words.size();) {
        // Adjacent words of one charset are joined before conversion, so that a character
        // whose bytes a sender split between two words comes out whole.
        std::string bytes = words[i].bytes;
        const int codePage = words[i].codePage;
        std::size_t next = i + 1;
        while (next < words.size() && words[next].codePage == codePage &&
               OnlyLinearSpace(std::string_view(piece).substr(words[next - 1].end,
                                                              words[next].begin - words[next - 1].end))) {
            bytes += words[next].bytes;
            ++next;
        }
        text += WordText(bytes, codePage);
        const std::size_t gapStart = words[next - 1].end;
        const std::size_t gapEnd = next < words.size() ? words[next].begin : piece.size();
        const std::string_view gap = std::string_view(piece).substr(gapStart, gapEnd - gapStart);
        if (next == words.size() || !OnlyLinearSpace(gap)) {
            text += TextBesideWord(gap, codePage, rawCodePage);
        }
        i = next;
    }
    output = std::move(text);
    return true;
}

std::vector<std::pair<std::size_t, std::size_t>> EncodedWordSpans(const std::string& piece)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const EncodedWord& word : FindWords(piece, false))
        spans.emplace_back(word.begin, word.end);
    return spans;
}

void DecodeHeaderValue(const std::string& raw, std::u16string& output, int rawCodePage)
{
    std::vector<std::string> pieces;
    SplitToVectorA(pieces, raw, "\r\n\t", false, false, "");
    // A fold stands for the blank that began its line, so the pieces are joined with one; only
    // between two encoded words does that blank go, as any blank between them does.
    bool endsInWord = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        std::u16string decoded;
        const bool words = DecodeEncodedWord(piece, decoded, rawCodePage);
        const std::string_view trimmed = TrimLinearSpace(piece);
        if (i > 0 && !(endsInWord && words && trimmed.starts_with("=?")))
            output += u' ';
        if (words) {
            output += decoded;
        } else {
            output += RawHeaderText(piece, rawCodePage);
        }
        endsInWord = words && trimmed.ends_with("?=");
    }
}
