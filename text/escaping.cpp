#include "text/escaping.h"

#include <string_view>

namespace {

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

// The value of a %XX escape at position i, -1 when there is none.
int EscapeAt(const std::u16string& text, std::size_t i)
{
    if (text[i] != u'%' || i + 2 >= text.size()) {
        return -1;
    }
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

} // namespace

std::u16string EscapeXmlText(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

void UnescapeUrlInPlace(std::u16string& text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int value = EscapeAt(text, i);
        if (value >= 0) {
            text[out++] = static_cast<char16_t>(value);
            i += 3;
        } else {
            text[out++] = text[i++];
        }
    }
    text.resize(out);
}

std::u16string RemoveVariationSelectors(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0xFE00 || c > 0xFE0F) {
            out += c;
        }
    }
    return out;
}

int CountNonAscii(const std::u16string& text)
{
    int count = 0;
    for (char16_t c : text) {
        if (c >= 0x7F) {
            ++count;
        }
    }
    return count;
}

bool IsUrlUnsafeChar(char16_t c)
{
    constexpr std::u16string_view unsafe = u"\t\n\r \"#%<>[\\]^`{|}~";
    return unsafe.find(c) != std::u16string_view::npos;
}
