/*
 * Two independent, stateless transforms of UTF-16 text: a rotation of ASCII letters, and a decoder
 * for hex escapes that follow a "!".
 */
#include "mailclient/private_escapes.h"

#include "text/split.h"
#include "text/hex_digit.h"
#include "text/trim.h"

#include <algorithm>
#include <list>

std::u16string Rot13(const std::u16string& text)
{
    std::u16string out = text;
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') {
            // Worked example: 'Y' gives (24 + 13) % 26 = 11, so 'L'. Characters outside A-Z and
            // a-z, including accented letters, are left alone.
            c = static_cast<char16_t>(u'A' + (c - u'A' + 13) % 26);
        } else if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(u'a' + (c - u'a' + 13) % 26);
        }
    }
    return out;
}

std::u16string DecodeBangHex(const std::u16string& text)
{
    if (text.find(u'!') == std::u16string::npos) {
        return text;
    }
    const std::u16string trimmed = TrimLeftW(text, u" \t\r\n\v\f");
    std::list<std::u16string> pieces;
    SplitToList(trimmed, u"!", pieces, false);
    std::u16string out;
    // The first piece is the text before the first "!" and is copied as it is. When the trimmed
    // text starts with "!", every piece follows a "!" and is decoded.
    bool first = !trimmed.starts_with(u'!');
    for (const auto& piece : pieces) {
        if (first) {
            out += piece;
            first = false;
            continue;
        }
        // The code is read as far as the two characters are hex digits.
        int code = 0;
        int digits = 0;
        while (digits < 2 && digits < static_cast<int>(piece.size()) && HexDigitValue(piece[digits]) >= 0) {
            code = code * 16 + HexDigitValue(piece[digits]);
            ++digits;
        }
        if (digits == 0) {
            // No code at all: the piece stays as written rather than becoming a NUL.
            out += u'!';
            out += piece;
            continue;
        }
        // Example: the piece "41bc" adds 'A' (code 0x41) and then "bc". Two hex digits keep every
        // code at or below 0xFF.
        out += static_cast<char16_t>(code);
        out += piece.substr(std::min<std::size_t>(2, piece.size()));
    }
    return out;
}
