/*
 * Checks the text-escaping helpers by feeding each one literal inputs and comparing the result
 * with the expected text. The helpers cover XML escaping, dropping variation selectors, counting
 * non-ASCII units, classifying URL characters, two kinds of percent-decoding, and writing outside
 * text as one line. No test shares state with another. The two URL decoders differ in one key way:
 * UnescapeUrlInPlace gives each escape as a single code unit with the byte's value, while
 * DecodeUrlText reads the escaped bytes as UTF-8.
 */
#include "text/escaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EscapeXmlText, EscapesTheFiveCharactersOnce)
{
    EXPECT_EQ(EscapeXmlText(u"a<b & c>"), u"a&lt;b &amp; c&gt;");
    EXPECT_EQ(EscapeXmlText(u"\"it's\""), u"&quot;it&apos;s&quot;");
    // An entity already in the input is escaped again, so input is never taken as already escaped
    // and each call escapes exactly once.
    EXPECT_EQ(EscapeXmlText(u"&amp;"), u"&amp;amp;");
    EXPECT_EQ(EscapeXmlText(u"plain \u00E9"), u"plain \u00E9");
}

TEST(RemoveVariationSelectors, RemovesOnlyFE00ToFE0F)
{
    EXPECT_EQ(RemoveVariationSelectors(u"\u2764\uFE0F"), u"\u2764");
    EXPECT_EQ(RemoveVariationSelectors(u"a\uFE00b\uFE0Fc"), u"abc");
    // U+FE10 lies just outside the range and is kept, which pins the upper bound at U+FE0F.
    EXPECT_EQ(RemoveVariationSelectors(u"\u2764\uFE10"), u"\u2764\uFE10");
}

TEST(CountNonAscii, CountsFrom7F)
{
    EXPECT_EQ(CountNonAscii(u"abc"), 0);
    // DEL already counts, so the threshold is 0x7F rather than 0x80.
    EXPECT_EQ(CountNonAscii(u"\u007F"), 1);
    EXPECT_EQ(CountNonAscii(u"\u00E9t\u00E9"), 2);
}

TEST(IsUrlUnsafeChar, Table)
{
    // Whitespace and the delimiters that quoting or a URL parser would treat specially must be
    // reported as unsafe.
    for (char16_t c : std::u16string(u"\t\n\r \"#%<>[\\]^`{|}~")) {
        EXPECT_TRUE(IsUrlUnsafeChar(c)) << static_cast<int>(c);
    }
    // Characters that make up a URL's structure (scheme, path, query, user) must not be reported
    // as unsafe.
    for (char16_t c : std::u16string(u"a/Z09:?&=+-._@!")) {
        EXPECT_FALSE(IsUrlUnsafeChar(c)) << static_cast<int>(c);
    }
}

TEST(UnescapeUrlInPlace, EachEscapeBecomesItsCharacter)
{
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // An incomplete escape or a non-hex one stays as written while later escapes still decode; '+'
    // is not a blank here.
    const std::vector<Case> cases = {
        {u"a%20b", u"a b"},
        {u"%41%2f%2F", u"A//"},
        {u"%C3%A9", u"\u00C3\u00A9"}, // byte values, not UTF-8
        {u"100%", u"100%"},
        {u"%4", u"%4"},
        {u"%zz%41", u"%zzA"},
        {u"a+b", u"a+b"},
    };
    for (const auto& c : cases) {
        std::u16string text = c.in;
        UnescapeUrlInPlace(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(DecodeUrlText, DecodesEscapesAndDotSegments)
{
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Dot segments are resolved only in the path, so "../y" in the query and "#z" stay. A ".." at
    // the root is dropped. A text with no scheme keeps its dot segments.
    const std::vector<Case> cases = {
        {u"http://host/a%20b.html", u"http://host/a b.html"},
        {u"http://host/caf%C3%A9", u"http://host/caf\u00E9"},
        {u"http://host/a/./b/../c.html?x=../y#z", u"http://host/a/c.html?x=../y#z"},
        {u"http://host/../a", u"http://host/a"},
        {u"file:///dir/sub/..", u"file:///dir/"},
        {u"mailto:someone%40example.com", u"mailto:someone@example.com"},
        {u"no/../scheme", u"no/../scheme"},
        {u"\u00E9t\u00E9%21", u"\u00E9t\u00E9!"},
        {u"bad %zz", u"bad %zz"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string text = c.in;
        DecodeUrlText(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(DecodeUrlText, LeavesATextItCannotDecodeUnchanged)
{
    // The %00 makes the whole text stay as it was, so even the %20 that would otherwise decode is
    // left.
    std::u16string text = u"http://host/a%00b%20c";
    DecodeUrlText(text);
    EXPECT_EQ(text, u"http://host/a%00b%20c");
    // A raw NUL has the same effect as %00: nothing is decoded.
    std::u16string withNul(u"a\0b%20", 6);
    DecodeUrlText(withNul);
    EXPECT_EQ(withNul, std::u16string(u"a\0b%20", 6));
}

// A text from outside written as one line: what could end the line or split its fields is
// written by its code, the rest stays as it is.
TEST(LineSafeText, ControlsAndLineBreaksByTheirCode)
{
    const struct {
        std::u16string text;
        std::u16string line;
    } rows[] = {
        {u"/store/Inbox/msg-1.eml", u"/store/Inbox/msg-1.eml"},
        {u"a\r\nb", u"a\\u000D\\u000Ab"},
        {u"tab\there", u"tab\\u0009here"},
        {std::u16string(u"nul") + u'\0' + u"x", u"nul\\u0000x"},
        {u"\u007F\u0080\u0085\u009F\u00A0", u"\\u007F\\u0080\\u0085\\u009F\u00A0"},
        {u"p\u2028q\u2029r", u"p\\u2028q\\u2029r"},
        {u"caf\u00E9 \U0001F600 \u200B", u"caf\u00E9 \U0001F600 \u200B"},
        {std::u16string(u"bad") + char16_t(0xDCFF) + char16_t(0xDC80), u"bad\\xFF\\x80"},
        {std::u16string(u"lone") + char16_t(0xD83D) + u"." + char16_t(0xDC00), u"lone\\uD83D.\\uDC00"},
        {u"back\\slash", u"back\\slash"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LineSafeText(row.text), row.line);
}
