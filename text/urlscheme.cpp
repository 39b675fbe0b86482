/*
 * Tells whether a text begins with one of twelve URL schemes used in mail links, ignoring ASCII
 * case.
 */
#include "text/urlscheme.h"

#include "text/nocase.h"

#include <array>
#include <string_view>

bool HasUrlScheme(const std::u16string& text)
{
    static constexpr std::array<std::u16string_view, 12> kSchemes = {
        u"http:", u"https:", u"mailto:", u"ftp:", u"file:", u"news:",
        u"nntp:", u"gopher:", u"telnet:", u"wais:", u"mid:", u"cid:"};
    for (std::u16string_view scheme : kSchemes) {
        if (text.size() < scheme.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            // The schemes are lower-case, so lowering each text unit makes the match ignore case.
            // Shorter texts were skipped above, so text[i] exists.
            same = LowerAscii(text[i]) == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}
