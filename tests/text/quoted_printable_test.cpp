#include "text/quoted_printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct QpCase {
    std::string input;
    bool qWords;
    std::string decoded; // the decoded bytes only
};

} // namespace

TEST(DecodeQuotedPrintable, DecodesAndKeepsTheNulTail)
{
    std::string text("a=3Db=\r\nc", 9);
    EXPECT_EQ(DecodeQuotedPrintable(text, false), 4u);
    EXPECT_EQ(text, std::string("a=bc\0\0\0\0\0\0", 10));
}

TEST(DecodeQuotedPrintable, EscapeRules)
{
    const std::vector<QpCase> cases = {
        {"=3d", false, "3d"},           // lower-case hex is no escape
        {"=3d=3f=5f", true, "=?_"},    // except the three of encoded words
        {"=4a", true, "4a"},
        {"=4A", false, "J"},
        {"a_b", true, "a b"},
        {"a_b", false, "a_b"},
        {"ab=", false, "ab"},           // a text ending in "=" stops there
        {"ab=4", false, "ab"},          // or in "=" and one byte
        {"=\xC3\xA9", false, "\xC3\xA9"}, // bytes of 128 and above are no hex digits
        {"x=\r\ny", false, "xy"},       // soft line break
        {"x=\r\r\ny", false, "xy"},     // one with a CR too many, as Python's email reads it
        {"x=\r\r", false, "x"},
        {"x=a\r\ny", false, "x\ny"},   // "=", a byte and the CR dropped, the LF kept
        {"x=G1y", false, "xG1y"},       // only the "=" dropped
        {"x==41", false, "xA"},        // the first "=" dropped, the second starts an escape
        {"", false, ""},
        {std::string("ab\0=41", 6), false, "ab"}, // ends at the first NUL
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        const std::size_t count = DecodeQuotedPrintable(text, c.qWords);
        EXPECT_EQ(count, c.decoded.size()) << c.input;
        EXPECT_EQ(text.substr(0, count), c.decoded) << c.input;
    }
}
