#include "platform/utf8names.h"

#include "text/codepage.h"

std::string NameToUtf8(std::u16string_view text)
{
    std::string out;
    if (!EncodeCodePage(kCodePageUtf8, text, out))
        out.clear(); // too long to convert: no text (callers that must tell convert themselves)
    return out;
}

std::u16string Utf8ToName(std::string_view text)
{
    std::u16string out;
    if (!DecodeCodePage(kCodePageUtf8, text, out))
        out.clear(); // too long to convert: no text
    return out;
}

bool IsWellFormedUtf16(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] & 0xF800) != 0xD800)
        ++i; // no surrogate so far
    for (; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}
