// Byte strings shown as text for a code page, and byte-order marks.
#include "text/codepage.h"

#include <array>

// Each byte below 0x7F stays as the same unit, while DEL and every byte above it become '?'. That
// is one unit per byte, so the output is as long as the input.
void BytesToAsciiWide(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out.push_back(byte < 0x7F ? static_cast<char16_t>(byte) : u'?');
    }
}

void BytesToWideWithReferences(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        if (byte < 0x7F) {
            out.push_back(static_cast<char16_t>(byte));
            continue;
        }
        // Each byte from 0x7F up is converted alone as UTF-8 and written as a decimal reference to
        // the first unit that gives, or as &#0; when the conversion gives none.
        const std::u16string unit = NarrowToWide(std::string_view(&b, 1), kCodePageUtf8, kCodePageUtf8);
        const std::string number = std::to_string(unit.empty() ? 0 : static_cast<int>(unit[0]));
        out += u"&#";
        out.append(number.begin(), number.end());
        out += u';';
    }
}

void BytesToCStringForCodePage(std::string_view bytes, int codePage, std::u16string& out, bool references)
{
    // References are written only for US-ASCII; any other code page, or references turned off,
    // converts the bytes with NarrowToWide.
    if (references && codePage == kCodePageUsAscii)
        BytesToWideWithReferences(bytes, out);
    else
        out = NarrowToWide(bytes, codePage, kCodePageUtf8);
}

void RoundTripThroughCodePage(std::u16string& text, int codePage, bool references)
{
    // text is replaced by its bytes for the code page, widened again, with references as
    // BytesToCStringForCodePage writes them.
    const std::string bytes = WideToNarrow(text, codePage, kCodePageUtf8);
    BytesToCStringForCodePage(bytes, codePage, text, references);
}

int DetectByteOrderMark(std::u16string& text)
{
    struct Mark
    {
        std::u16string_view bytes;
        int codePage;
    };
    static const std::array<Mark, 10> kMarks = {{
        {u"\xEF\xBB\xBF", kCodePageUtf8},
        {u"\x2B\x2F\x76\x38\x2D", kCodePageUtf7},
        {u"\x2B\x2F\x76\x38", kCodePageUtf7},
        {u"\x2B\x2F\x76\x39", kCodePageUtf7},
        {u"\x2B\x2F\x76\x2B", kCodePageUtf7},
        {u"\x2B\x2F\x76\x2F", kCodePageUtf7},
        {std::u16string_view(u"\0\0\xFE\xFF", 4), kCodePageUtf32BE},
        {std::u16string_view(u"\xFF\xFE\0\0", 4), kCodePageUtf32LE},
        {u"\xFE\xFF", kCodePageUtf16BE},
        {u"\xFF\xFE", kCodePageUtf16LE},
    }};
    // A text shorter than three units gives 0 and is left as it is.
    if (text.size() < 3)
        return 0;
    // The marks are tried in list order and the first match wins, so a mark that begins with
    // another must come before it; the matched mark is erased from text.
    for (const auto& mark : kMarks) {
        if (std::u16string_view(text).substr(0, mark.bytes.size()) == mark.bytes) {
            text.erase(0, mark.bytes.size());
            return mark.codePage;
        }
    }
    return 0;
}
