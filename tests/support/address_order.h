// Whether an address is drawn in its written order: the drawn text (with the marks that set
// directions: U+200E and the isolates U+2066 to U+2069) is laid out by Unicode's bidirectional
// algorithm as ICU implements it, one paragraph, and each piece of the address (a label between
// "@", "." and the brackets, or one of those) must stand wholly left of the next.
#pragma once

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline bool IsDirectionMark(char16_t c)
{
    return c == u'\u200E' || (c >= u'\u2066' && c <= u'\u2069');
}

// The drawn text without its direction marks, and the visual place of each of its units.
struct LaidOutText {
    std::u16string plain;
    std::vector<int32_t> places;
};

inline LaidOutText LayOutText(const std::u16string& drawn)
{
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, drawn.data(), static_cast<int32_t>(drawn.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    std::vector<int32_t> all(drawn.size());
    ubidi_getLogicalMap(bidi, all.data(), &status);
    ubidi_close(bidi);
    EXPECT_TRUE(U_SUCCESS(status));
    LaidOutText laidOut;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (IsDirectionMark(drawn[i]))
            continue;
        laidOut.plain += drawn[i];
        laidOut.places.push_back(all[i]);
    }
    return laidOut;
}

inline ::testing::AssertionResult InWrittenOrder(const LaidOutText& text, std::size_t start, std::size_t end)
{
    const auto separates = [](char16_t c) { return std::u16string_view(u"@.<>").find(c) != std::u16string_view::npos; };
    int32_t rightOfPrevious = -1;
    for (std::size_t at = start; at < end;) {
        std::size_t next = at + 1;
        if (!separates(text.plain[at]))
            while (next < end && !separates(text.plain[next]))
                ++next;
        int32_t left = INT32_MAX;
        int32_t right = -1;
        for (std::size_t i = at; i < next; ++i) {
            left = std::min(left, text.places[i]);
            right = std::max(right, text.places[i]);
        }
        if (left <= rightOfPrevious)
            return ::testing::AssertionFailure() << "the piece at " << at << " stands left of the one before it";
        rightOfPrevious = right;
        at = next;
    }
    return ::testing::AssertionSuccess();
}

// The pieces, found in the line's text one after the other, each drawn wholly right of the one
// before it when the line is laid out by Unicode's bidirectional algorithm (ICU's).
inline ::testing::AssertionResult DrawnInOrder(const std::u16string& line, const std::vector<std::u16string>& pieces)
{
    const auto utf8 = [](const std::u16string& text) {
        std::string bytes;
        icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(bytes);
        return bytes;
    };
    const LaidOutText laidOut = LayOutText(line);
    int32_t rightOfPrevious = -1;
    std::size_t at = 0;
    for (const std::u16string& piece : pieces) {
        const std::size_t start = laidOut.plain.find(piece, at);
        if (start == std::u16string::npos)
            return ::testing::AssertionFailure() << "no " << utf8(piece) << " in " << utf8(line);
        int32_t left = INT32_MAX;
        int32_t right = -1;
        for (std::size_t i = start; i < start + piece.size(); ++i) {
            left = std::min(left, laidOut.places[i]);
            right = std::max(right, laidOut.places[i]);
        }
        if (left <= rightOfPrevious)
            return ::testing::AssertionFailure() << utf8(piece) << " is drawn left of what comes before it in "
                                                 << utf8(line);
        rightOfPrevious = right;
        at = start + piece.size();
    }
    return ::testing::AssertionSuccess();
}

// The text of a page's markup as the page shows it: the markup's text without its tags.
inline std::u16string TextWithoutTags(const std::u16string& html)
{
    std::u16string text;
    for (std::size_t at = 0, tag = 0; at < html.size(); ++at) {
        tag += html[at] == u'<' ? 1 : 0;
        if (tag == 0)
            text += html[at];
        tag -= html[at] == u'>' && tag > 0 ? 1 : 0;
    }
    return text;
}
