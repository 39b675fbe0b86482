// Texts a message, a store or a file could hand the program to show, made to break a widget: line
// ends and other controls, controls and isolates of direction with right-to-left letters and
// digits, combining marks with and without a letter to carry them, look-alike letters and
// blanks, characters that draw nothing, long words without a break, many lines and "&".
//
// The same seed gives the same texts; PRVX_HOSTILE_TEXT_SEED chooses another run.
#pragma once

#include "support/xorshift_random.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <cstddef>
#include <vector>

inline uint32_t HostileTextSeed(uint32_t quick)
{
    if (const char* given = std::getenv("PRVX_HOSTILE_TEXT_SEED"))
        return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
    return quick;
}

inline std::u16string HostileText(CXorShiftRandom& random)
{
    static const std::vector<std::u16string> pieces = {
        u"Invoice 4711", u"R&D", u"&", u"&&x", u"Helpdesk", u"pay", u" ", u"  ", u".", u"@", u"<", u">",
        u"\r\n", u"\n", u"\r", u"\t", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029", u"\u0001", u"\u007F", u"\u001B[31m",
        u"\u202E", u"\u202D", u"\u202A", u"\u202B", u"\u202C", u"\u2066", u"\u2067", u"\u2068", u"\u2069", u"\u200E",
        u"\u200F", u"\u061C", u"\u05D3\u05D5\u05D2\u05DE\u05D4", u"\u0634\u0644\u0648\u0645", u"10", u"2024",
        u"\u0301", u"\u0308\u0308\u0308\u0308\u0308\u0308\u0308", u"e\u0301", u"\u00E9", u"\u0430", u"\u03BF",
        u"\u00A0", u"\u2800", u"\u3164", u"\u200B", u"\u200C", u"\u200D", u"\u2060", u"\uFEFF", u"\u00AD",
        u"\uFE0F", u"\U0001F468\u200D\U0001F469", u"\U000E0041", u"\uFFFC", u"\uFFFF", u"\xD800", u"\xDC00",
        u"txt.exe", u"From: ceo@bank.example", u"To: finance@bank.example", u"\u4E2D\u6587",
    };
    std::u16string text;
    const uint32_t count = 1 + random.Below(12);
    for (uint32_t i = 0; i < count; ++i) {
        if (random.Chance(4)) {
            // A word without a break opportunity.
            text.append(200 + random.Below(800), static_cast<char16_t>(u'a' + random.Below(26)));
        } else if (random.Chance(3)) {
            // Many lines.
            for (uint32_t line = 0; line < 40; ++line)
                text += u"line\r\n";
        } else {
            text += random.Pick(pieces);
        }
    }
    return text;
}

// The text a shown text stands for (text/shown_text.h): the isolates it added taken off (the
// text's own are written by their code), each "<U+...>" read as its character and, where
// mnemonics were escaped, each "&&" as "&".
inline std::u16string ReadShownText(std::u16string shown, bool mnemonics = false)
{
    std::erase_if(shown, [](char16_t c) { return c >= u'\u2066' && c <= u'\u2069'; });
    std::u16string text;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown.compare(at, 3, u"<U+") == 0) {
            const std::size_t close = shown.find(u'>', at);
            const std::u16string digits = shown.substr(at + 3, close - at - 3);
            const auto c = static_cast<char32_t>(std::stoul(std::string(digits.begin(), digits.end()), nullptr, 16));
            if (c > 0xFFFF) {
                text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(c);
            }
            at = close + 1;
        } else if (mnemonics && shown[at] == u'&') {
            text += u'&';
            at += 2;
        } else {
            text += shown[at++];
        }
    }
    return text;
}

inline std::vector<std::u16string> HostileTexts(uint32_t seed, std::size_t count)
{
    CXorShiftRandom random(seed == 0 ? 1 : seed);
    std::vector<std::u16string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(HostileText(random));
    return texts;
}
