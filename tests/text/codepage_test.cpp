// Code pages and the conversions between bytes, UTF-8 and UTF-16.
#include <gtest/gtest.h>

#include "text/codepage.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

TEST(CodePageModule, KnowsWindowsNumbersAndNothingElse)
{
    for (int cp : {65001, 65000, 1200, 1201, 12000, 12001, 20127, 1252, 1250, 1251, 874, 932, 936, 949, 950,
                   20866, 21866, 28591, 28592, 28605, 50220, 50221, 50225, 21025, 437, 850, 54936})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    for (int cp : {0, -1, 1, 12345, 65002, 1259})
        EXPECT_FALSE(IsValidCodePage(cp)) << cp;
    EXPECT_EQ(GetACP(), 65001);
    EXPECT_EQ(CodePageConverterName(0), nullptr);
}

TEST(CodePageModule, FindsCodePageByConverterName)
{
    EXPECT_EQ(CodePageFromConverterName("UTF-8"), 65001);
    EXPECT_EQ(CodePageFromConverterName("utf8"), 65001);
    EXPECT_EQ(CodePageFromConverterName("ISO-8859-2"), 28592);
    EXPECT_EQ(CodePageFromConverterName("windows-1252"), 1252);
    EXPECT_EQ(CodePageFromConverterName("GB18030"), 54936);
    EXPECT_EQ(CodePageFromConverterName("EUC-KR"), 51949);
    EXPECT_EQ(CodePageFromConverterName("no-such-charset"), 0);
    EXPECT_EQ(CodePageFromConverterName(""), 0);
}

TEST(CodePageModule, DefaultCharacterIsQuestionMarkEvenWhereIcuUsesSub)
{
    // ICU's own substitution byte for several single-byte code pages is 0x1A.
    for (int cp : {20127, 1252, 28591, 437, 20866, 932, 1250}) {
        std::string bytes;
        ASSERT_TRUE(EncodeCodePage(cp, u"a\u4E00\U0001F600b", bytes)) << cp;
        EXPECT_EQ(bytes, cp == 932 ? "a\x88\xEA?b"s : "a??b"s) << cp;
    }
    std::string ebcdic;
    ASSERT_TRUE(EncodeCodePage(37, u"\u4E00", ebcdic));
    EXPECT_EQ(ebcdic, "\x6F"); // "?" of the EBCDIC code page
}

TEST(CodePageModule, UndecodableBytesBecomeReplacementCharacter)
{
    std::u16string text;
    ASSERT_TRUE(DecodeCodePage(65001, "a\xFF" "b\xE2\x82", text));
    EXPECT_EQ(text, u"a\uFFFDb\uFFFD");
    ASSERT_TRUE(DecodeCodePage(20127, "a\x80", text));
    EXPECT_EQ(text, u"a\uFFFD");
    ASSERT_TRUE(DecodeCodePage(932, "\x82\xA0", text));
    EXPECT_EQ(text, u"\u3042");
    EXPECT_FALSE(DecodeCodePage(0, "abc", text));
    EXPECT_TRUE(text.empty());
}

// The lossless form: what decodes comes out as DecodeCodePage gives it; every byte that does
// not is a unit of its own (U+DC00 + byte), so texts that differ in such bytes differ.
TEST(CodePageModule, UndecodableBytesKeptOneUnitEach)
{
    struct Case {
        int codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {65001, "plain ascii", u"plain ascii"},
        {65001, "caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
        {65001, "a\xFF" "b\xFE", u"a\xDCFF" u"b\xDCFE"},
        {65001, "K\xF6rper", u"K\xDCF6rper"},
        {65001, "K\xE4rper", u"K\xDCE4rper"},
        {20127, "K\xF6rper", u"K\xDCF6rper"},
        {28591, "K\xF6rper", u"K\u00F6rper"},
        {51936, "\xB0\xA1\xB0\xA2", u"\u554A\u963F"},
        {65001, "nul\0kept"s, u"nul\0kept"s},
    };
    for (const auto& c : cases) {
        std::u16string text;
        ASSERT_TRUE(DecodeCodePageKeepingBytes(c.codePage, c.bytes, text)) << c.bytes;
        EXPECT_EQ(text, c.text) << c.codePage << " " << c.bytes;
        EXPECT_EQ(NarrowToWideKeepingBytes(c.bytes, c.codePage, 65001), c.text) << c.bytes;
        std::u16string lossy;
        ASSERT_TRUE(DecodeCodePage(c.codePage, c.bytes, lossy));
        if (lossy.find(u'\uFFFD') == std::u16string::npos) {
            EXPECT_EQ(text, lossy) << "decodable text comes out as before: " << c.bytes;
        }
    }
    // The converter keeps its usual replacement for the other conversions afterwards.
    std::u16string text;
    ASSERT_TRUE(DecodeCodePage(20127, "a\x80", text));
    EXPECT_EQ(text, u"a\uFFFD");
    EXPECT_FALSE(DecodeCodePageKeepingBytes(0, "abc", text));
    EXPECT_EQ(NarrowToWideKeepingBytes("a\x80", 0, 20127), u"a\xDC80");
}

namespace {

// Lengths on both sides of the 32-unit blocks of the ASCII path, and printable ASCII to fill them.
constexpr std::size_t kLengthsAroundTheBlocks[] = {1, 31, 32, 33, 63, 64, 65, 100};

std::string AsciiRun(std::size_t length)
{
    std::string ascii;
    for (std::size_t i = 0; i < length; ++i)
        ascii += static_cast<char>(0x20 + (i * 7) % 0x5F);
    return ascii;
}

} // namespace

// UTF-8 texts are widened in blocks while they are checked for ASCII: a non-ASCII byte, a bad
// byte or a NUL anywhere in a block or its tail must still be decoded as a whole.
TEST(CodePageModule, Utf8DecodingAroundTheAsciiBlocks)
{
    for (std::size_t length : kLengthsAroundTheBlocks) {
        const std::string ascii = AsciiRun(length);
        const std::u16string wideAscii(ascii.begin(), ascii.end());
        std::u16string text = u"old";
        ASSERT_TRUE(DecodeCodePage(65001, ascii, text));
        EXPECT_EQ(text, wideAscii) << length;
        EXPECT_EQ(NarrowToWide(ascii, 65001, 65001), wideAscii) << length;
        for (std::size_t at = 0; at < length; ++at) {
            struct Insert {
                std::string bytes;
                std::u16string unit;
            } inserts[] = {{"\xC3\xA9", u"\u00E9"}, {"\xFF", u"\uFFFD"}, {"\x7F", u"\x7F"}};
            for (const auto& insert : inserts) {
                std::string bytes = ascii;
                bytes.replace(at, 1, insert.bytes);
                std::u16string expected = wideAscii;
                expected.replace(at, 1, insert.unit);
                ASSERT_TRUE(DecodeCodePage(65001, bytes, text));
                EXPECT_EQ(text, expected) << length << " at " << at;
            }
            std::string withNul = ascii;
            withNul[at] = '\0';
            ASSERT_TRUE(DecodeCodePage(65001, withNul, text));
            EXPECT_EQ(text.size(), length);
            EXPECT_EQ(NarrowToWide(withNul, 65001, 65001), wideAscii.substr(0, at)) << length << " at " << at;
        }
    }
}

// The code pages said to read ASCII bytes as themselves do so for every such byte anywhere in a
// text; those that do not (EBCDIC, the PC code pages that give some control bytes other units,
// the Arabic PC code page's percent sign, UTF-16, the stateful and double-byte ones) are not said to.
TEST(CodePageModule, ReadsAsciiAsItselfOnlyWhereEveryAsciiByteIsItsOwnUnit)
{
    std::string ascii;
    for (int round = 0; round < 8; ++round)
        for (int unit = 0; unit < 0x80; ++unit)
            ascii.push_back(static_cast<char>((unit * 37 + round * 11) % 0x80));
    const std::u16string wideAscii(ascii.begin(), ascii.end());
    int itself = 0;
    for (int codePage = 0; codePage < 70000; ++codePage) {
        if (!IsValidCodePage(codePage) || !ReadsAsciiAsItself(codePage))
            continue;
        ++itself;
        std::u16string text;
        ASSERT_TRUE(DecodeCodePageKeepingBytes(codePage, ascii, text)) << codePage;
        EXPECT_EQ(text, wideAscii) << codePage;
    }
    EXPECT_GT(itself, 20);
    for (int codePage : {65001, 20127, 1252, 28591, 28592, 20866})
        EXPECT_TRUE(ReadsAsciiAsItself(codePage)) << codePage;
    for (int codePage : {0, 12345, 1200, 1201, 12000, 65000, 37, 500, 437, 864, 50220, 932, 54936})
        EXPECT_FALSE(ReadsAsciiAsItself(codePage)) << codePage;
}

// Long texts of a single-byte code page are decoded byte by byte from a table; they decode as the
// converter decodes them in pieces too short for the table, every byte value, kept or replaced.
TEST(CodePageModule, SingleByteTextsDecodeAsTheConverterDecodesTheirPieces)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>((value * 97 + round * 31) % 256));
    constexpr std::size_t kPiece = 63; // below the length from which the table is used
    int singleByte = 0;
    for (int codePage = 0; codePage < 70000; ++codePage) {
        if (!IsValidCodePage(codePage) || !IsSingleByteCodePage(codePage))
            continue;
        ++singleByte;
        for (const bool keep : {false, true}) {
            const auto decode = [codePage, keep](std::string_view text, std::u16string& out) {
                return keep ? DecodeCodePageKeepingBytes(codePage, text, out) : DecodeCodePage(codePage, text, out);
            };
            std::u16string whole;
            ASSERT_TRUE(decode(bytes, whole)) << codePage;
            std::u16string pieces;
            for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
                std::u16string piece;
                ASSERT_TRUE(decode(std::string_view(bytes).substr(at, kPiece), piece)) << codePage;
                pieces += piece;
            }
            EXPECT_EQ(whole, pieces) << codePage << (keep ? " keeping bytes" : "");
        }
    }
    EXPECT_GT(singleByte, 20);
}

TEST(CodePageModule, TellsAsciiBytesAndWidensBytes)
{
    for (std::size_t length : kLengthsAroundTheBlocks) {
        const std::string ascii = AsciiRun(length);
        EXPECT_TRUE(IsAsciiBytes(ascii)) << length;
        std::u16string wide(length, u'?');
        WidenBytes(ascii, wide.data());
        EXPECT_EQ(wide, std::u16string(ascii.begin(), ascii.end())) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string bytes = ascii;
            bytes[at] = static_cast<char>(0x80 + at % 0x80);
            EXPECT_FALSE(IsAsciiBytes(bytes)) << length << " at " << at;
            WidenBytes(bytes, wide.data());
            EXPECT_EQ(wide[at], static_cast<char16_t>(0x80 + at % 0x80)) << length << " at " << at;
        }
    }
}

// Every unit of a text is encoded wherever it falls in or after the 32-unit blocks the ASCII
// path takes: a non-ASCII unit, an unpaired surrogate, a surrogate pair and a NUL unit.
TEST(CodePageModule, Utf8EncodingAroundTheAsciiBlocks)
{
    for (std::size_t length : kLengthsAroundTheBlocks) {
        const std::string ascii = AsciiRun(length);
        const std::u16string wideAscii(ascii.begin(), ascii.end());
        std::string bytes = "old";
        ASSERT_TRUE(EncodeCodePage(65001, wideAscii, bytes));
        EXPECT_EQ(bytes, ascii) << length;
        for (std::size_t at = 0; at < length; ++at) {
            struct Insert {
                std::u16string unit;
                std::string bytes;
            } inserts[] = {{u"\u00E9", "\xC3\xA9"},
                           {u"\u0080", "\xC2\x80"},
                           {u"\u4E00", "\xE4\xB8\x80"},
                           {std::u16string(1, char16_t{0xD800}), "\xEF\xBF\xBD"},
                           {u"\U0001F600", "\xF0\x9F\x98\x80"},
                           {std::u16string(1, char16_t{0}), std::string(1, '\0')},
                           {u"\x7F", "\x7F"}};
            for (const auto& insert : inserts) {
                std::u16string text = wideAscii;
                text.replace(at, 1, insert.unit);
                std::string expected = ascii;
                expected.replace(at, 1, insert.bytes);
                ASSERT_TRUE(EncodeCodePage(65001, text, bytes));
                EXPECT_EQ(bytes, expected) << length << " at " << at;
            }
        }
    }
}

TEST(NarrowToWide, Table)
{
    struct Case
    {
        std::string bytes;
        int codePage;
        int fallback;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", 0, 0, u""},                                  // empty: the code page is not examined
        {"", 12345, 65001, u""},
        {"caf\xC3\xA9", 0, 65001, u"caf\u00E9"},          // invalid code page: the fallback
        {"caf\xC3\xA9", 12345, 65001, u"caf\u00E9"},
        {"caf\xE9", 1252, 65001, u"caf\u00E9"},
        {"\x80", 1252, 65001, u"\u20AC"},
        {"ab\0cd"s, 65001, 65001, u"ab"},                 // a NUL ends the text
        {"\0ab"s, 65001, 65001, u""},
        {"a\0b\0"s, 1200, 65001, u"ab"},                  // UTF-16 is cut at a NUL character only
        {"\0a\0b"s, 1201, 65001, u"ab"},
        {"a\0\0\0"s, 12000, 65001, u"a"},
        {"+AOk-", 65000, 65001, u"\u00E9"},
        {"\xE2\x82\xAC", 65001, 65001, u"\u20AC"},
        {"\xF0\x9F\x98\x80", 65001, 65001, u"\U0001F600"},
        {"a\xFF", 65001, 65001, u"a\uFFFD"},
        // Neither code page converts: the C locale's reading of the bytes.
        {"ab\xE9", 0, 0, u"ab\u00E9"},
        {"a\0\xE9"s, 0, 12345, u"a\0\uFFE9"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NarrowToWide(c.bytes, c.codePage, c.fallback), c.expected)
            << c.codePage << " " << c.bytes.size();
}

TEST(WideToNarrow, Table)
{
    struct Case
    {
        std::u16string text;
        int codePage;
        int fallback;
        std::string expected;
    };
    const Case cases[] = {
        {u"", 0, 0, ""},
        {u"\u00E9", 20127, 65001, "?"},                    // the default character, not a failure
        {u"caf\u00E9", 1252, 65001, "caf\xE9"},
        {u"\u20AC", 1252, 65001, "\x80"},
        {u"caf\u00E9", 0, 65001, "caf\xC3\xA9"},
        {u"ab\0cd"s, 65001, 65001, "ab"},
        {u"ab\0cd"s, 1200, 65001, "a\0b\0"s},              // UTF-16 keeps its zero bytes
        {u"\u00E9", 1201, 65001, "\0\xE9"s},
        {u"a", 12001, 65001, "\0\0\0a"s},
        {u"\xD800x", 65001, 65001, "\xEF\xBF\xBDx"},      // a lone surrogate
        {u"\U0001F600", 65001, 65001, "\xF0\x9F\x98\x80"},
        {u"\u3042", 932, 65001, "\x82\xA0"},
        // Neither code page converts: the low byte of each unit, NULs included.
        {u"a\u0141\0b"s, 0, 0, "aA\0b"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToNarrow(c.text, c.codePage, c.fallback), c.expected) << c.codePage;
}

TEST(NarrowBufferToWide, Table)
{
    std::u16string out = u"untouched";
    EXPECT_FALSE(NarrowBufferToWide("abc", 0, 65001, out));
    EXPECT_EQ(out, u"untouched");
    EXPECT_FALSE(NarrowBufferToWide("\0abc", 4, 65001, out));
    EXPECT_EQ(out, u"untouched");
    EXPECT_FALSE(NarrowBufferToWide(nullptr, 4, 65001, out));

    EXPECT_TRUE(NarrowBufferToWide("caf\xC3\xA9", 5, 12345, out)); // invalid: 65001
    EXPECT_EQ(out, u"caf\u00E9");
    EXPECT_TRUE(NarrowBufferToWide("ab\0cd", 5, 1252, out));
    EXPECT_EQ(out, u"ab");
    EXPECT_TRUE(NarrowBufferToWide("abcdef", 3, 1252, out));
    EXPECT_EQ(out, u"abc");
}

TEST(Utf8Buffers, FitOrFail)
{
    char bytes[5];
    EXPECT_TRUE(WideToUtf8Buffer(u"a\u20AC", bytes, sizeof bytes));
    EXPECT_STREQ(bytes, "a\xE2\x82\xAC");
    EXPECT_FALSE(WideToUtf8Buffer(u"ab\u20AC", bytes, sizeof bytes));
    EXPECT_FALSE(WideToUtf8Buffer(nullptr, bytes, sizeof bytes));

    char16_t units[3];
    EXPECT_TRUE(Utf8ToWideBuffer("a\xE2\x82\xAC", units, 3));
    EXPECT_EQ(std::u16string(units), u"a\u20AC");
    EXPECT_FALSE(Utf8ToWideBuffer("abc", units, 3));
    EXPECT_FALSE(Utf8ToWideBuffer("a", nullptr, 3));

    EXPECT_EQ(Utf8ByteCount(u""), 1);
    EXPECT_EQ(Utf8ByteCount(u"a\u00E9\u20AC\U0001F600"), 1 + 2 + 3 + 4 + 1);
    EXPECT_EQ(Utf8ByteCount(u"ab\0cd"s), 3);
}

TEST(CodePointToUtf8, Table)
{
    const std::pair<int, std::string> cases[] = {
        {0x41, "\x41"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},          // surrogates like any other value
        {-1, "\xFF"},                      // negative: the low 8 bits
        {0x0, "\0"s},
        {0x3FFFFF, "\xF7\xBF\xBF\xBF"},    // bits above bit 20 dropped
    };
    for (const auto& [cp, bytes] : cases)
        EXPECT_EQ(CodePointToUtf8(cp), bytes) << cp;
}

TEST(WideBufferToCString, ConvertsHalfTheByteLength)
{
    const char16_t units[] = u"0123456789abcdef";
    std::u16string out = u"old";
    WideBufferToCString(units, 20, out);
    EXPECT_EQ(out, u"0123456789");
    WideBufferToCString(units, 21, out);
    EXPECT_EQ(out, u"0123456789");

    const std::u16string fits(260, u'x');
    WideBufferToCString(fits.c_str(), 520, out);
    EXPECT_EQ(out, fits);
    const std::u16string tooLong(87, u'\u20AC'); // 261 bytes of UTF-8
    WideBufferToCString(tooLong.c_str(), 174, out);
    EXPECT_TRUE(out.empty());
    WideBufferToCString(nullptr, 10, out);
    EXPECT_TRUE(out.empty());
}

TEST(AnsiForms, AnsiIsUtf8)
{
    EXPECT_EQ(RedecodeText(u"caf\u00E9", 0), u"caf\u00E9");
    EXPECT_EQ(RedecodeText(u"caf\u00E9", 1252), u"caf\u00C3\u00A9");
    EXPECT_EQ(RedecodeText(u"abc", 12345), u"");
    EXPECT_EQ(ReencodeAsAnsiText(u"caf\u00E9", 65001), u"caf\u00E9");
    EXPECT_EQ(ReencodeAsAnsiText(u"caf\u00E9", 1252), u"caf\uFFFD");

    std::vector<std::uint8_t> array;
    CStringToByteArray(u"a\u00E9b", array);
    EXPECT_EQ(array, (std::vector<std::uint8_t>{'a', 0xC3, 0xA9}));
    CStringToByteArray(u"", array);
    EXPECT_TRUE(array.empty());

    char* narrow = WideToRuntimeNarrow(u"ab\u00E9");
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "ab\xE9");
    std::free(narrow);
    narrow = WideToRuntimeNarrow(u"a\u20AC");
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "");
    std::free(narrow);

    const std::u16string text = u"xyz";
    EXPECT_EQ(CStringToWidePointer(text), text.c_str());
}

TEST(ByteViews, AsciiAndReferences)
{
    std::u16string out = u"old";
    BytesToAsciiWide("A\x7F\x80", out);
    EXPECT_EQ(out, u"A??");
    BytesToWideWithReferences("A\x7F\x80z", out);
    EXPECT_EQ(out, u"A&#127;&#65533;z");
    BytesToCStringForCodePage("A\xE9", 20127, out, true);
    EXPECT_EQ(out, u"A&#65533;");
    BytesToCStringForCodePage("A\xE9", 1252, out, true);
    EXPECT_EQ(out, u"A\u00E9");
    BytesToCStringForCodePage("A\xE9", 20127, out, false);
    EXPECT_EQ(out, u"A\uFFFD");

    std::u16string text = u"caf\u00E9 \u20AC";
    RoundTripThroughCodePage(text, 28591, false);
    EXPECT_EQ(text, u"caf\u00E9 ?");
}

TEST(DetectByteOrderMark, Table)
{
    struct Case
    {
        std::u16string text;
        int codePage;
        std::u16string rest;
    };
    const Case cases[] = {
        {u"\xFF\xFE\0\0\x41"s, 12000, u"\x41"},
        {u"\xFF\xFE\x41", 1200, u"\x41"},
        {u"\xFE\xFF\x41", 1201, u"\x41"},
        {u"\0\0\xFE\xFF\x41"s, 12001, u"\x41"},
        {u"\xEF\xBB\xBFx", 65001, u"x"},
        {u"\xEF\xBB\xBF", 65001, u""},
        {u"\x2B\x2F\x76\x38\x2D\x61", 65000, u"\x61"},
        {u"\x2B\x2F\x76\x39\x61", 65000, u"\x61"},
        {u"\x2B\x2F\x76\x2B\x61", 65000, u"\x61"},
        {u"\x2B\x2F\x76\x41", 0, u"\x2B\x2F\x76\x41"},
        {u"\xFE\xFF", 0, u"\xFE\xFF"},       // too short
        {u"abc", 0, u"abc"},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        EXPECT_EQ(DetectByteOrderMark(text), c.codePage);
        EXPECT_EQ(text, c.rest);
    }
}

// A byte-order mark picks the byte order of a whole UTF-16 or UTF-32 text whatever its label;
// without one the label's order holds.
TEST(ByteOrderOfText, FollowsTheMarkOfAUnicodeText)
{
    const struct {
        int codePage;
        std::string bytes;
        int expected;
    } rows[] = {
        {1201, std::string("\xFF\xFE" "A\0", 4), 1200},
        {1200, std::string("\xFE\xFF" "\0A", 4), 1201},
        {1201, std::string("\xFE\xFF" "\0A", 4), 1201},
        {1201, std::string("\0A", 2), 1201},
        {1200, std::string("A\0", 2), 1200},
        {12001, std::string("\xFF\xFE\0\0" "A\0\0\0", 8), 12000},
        {12000, std::string("\0\0\xFE\xFF" "\0\0\0A", 8), 12001},
        {12001, std::string("\0\0\0A", 4), 12001},
        {1252, std::string("\xFF\xFE" "A\0", 4), 1252},
        {65001, std::string("\xFE\xFF", 2), 65001},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ByteOrderOfText(row.codePage, row.bytes), row.expected)
            << row.codePage << " " << ::testing::PrintToString(row.bytes);
        std::u16string text;
        ASSERT_TRUE(DecodeCodePage(ByteOrderOfText(row.codePage, row.bytes), row.bytes, text));
        if (row.codePage != 1252 && row.codePage != 65001) {
            EXPECT_EQ(text.back(), u'A');
        }
    }
}

// Johab (code page 1361), which the converters lack, reads as Python's johab codec reads it (held
// against it over every pair of bytes when this was written): Hangul syllables and lone letters
// from their five-bit fields, symbols and hanja from KS X 1001's rows; what is no character is
// U+FFFD, or its bytes kept in the lossless form.
TEST(DecodeCodePage, JohabHangulSymbolsAndHanja)
{
    EXPECT_TRUE(IsValidCodePage(1361));
    std::u16string text;
    ASSERT_TRUE(DecodeCodePage(1361, "\xD0\x65\x8B\x69\x20\x88\x41\x84\x61\xD9\xE6\xF7\xD3\xF1\xAE\x20\x41", text));
    EXPECT_EQ(text, u"\uD55C\uAE00 \u3131\u314F\u20AC\u6F22\u5B57 A");
    // KS X 1001's row of letters is no Johab; a lead byte without its trail byte.
    ASSERT_TRUE(DecodeCodePage(1361, "\xDA\xA1 x\xD0", text));
    EXPECT_EQ(text, u"\uFFFD\uFFFD x\uFFFD");
    ASSERT_TRUE(DecodeCodePageKeepingBytes(1361, "\xDA\xA1", text));
    EXPECT_EQ(text, (std::u16string{kKeptByteBase + 0xDA, kKeptByteBase + 0xA1}));
}

// A text handed through a byte string that ends at a NUL (a C string) and read back: every unit
// comes back, a NUL, a byte kept as a unit and a lone surrogate among them, and the bytes hold
// no NUL; a text without such units is plain UTF-8.
TEST(Utf8KeepingUnits, EveryUnitComesBack)
{
    const std::vector<std::u16string> texts = {
        u"",
        u"plain",
        u"Gr\u00FC\u00DF" u"e \u0442\u0435\u0441\u0442 \U0001F600",
        std::u16string(u"Your Bank\0 (not really)", 23),
        std::u16string(u"\0\0", 2),
        u"caf\xDCE9 and caf\xDCE8",
        u"\xDC00\xDCD8 kept bytes below 0x80: \xDC41",
        u"lone \xD800 high, lone \xDFFF low, then a pair \xD83D\xDE00",
        u"\xD800\xDC00",
    };
    for (const std::u16string& text : texts) {
        const std::string bytes = WideToUtf8KeepingUnits(text);
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_EQ(Utf8KeepingUnitsToWide(bytes), text);
        std::string utf8;
        if (EncodeCodePage(kCodePageUtf8, text, utf8) && text.find(u'\0') == std::u16string::npos &&
            NarrowToWideKeepingBytes(utf8, kCodePageUtf8, kCodePageUtf8) == text) {
            EXPECT_EQ(bytes, utf8);
        }
    }
    EXPECT_EQ(WideToUtf8KeepingUnits(std::u16string(u"a\0b", 3)), std::string("a\xC0\x80" "b"));
    EXPECT_EQ(WideToUtf8KeepingUnits(u"\xDCE9"), "\xED\xB3\xA9");
    // Bytes of no such form that are no UTF-8 come back as kept bytes.
    EXPECT_EQ(Utf8KeepingUnitsToWide("caf\xE9 \xC0\x81"), u"caf\xDCE9 \xDCC0\xDC81");
    // Texts drawn from a seed, every kind of unit mixed.
    std::uint32_t seed = 20261216;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const char16_t pool[] = {0, u'a', u'\r', 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                             0xDCE9, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    for (int round = 0; round < 500; ++round) {
        std::u16string text;
        for (std::uint32_t i = next() % 12; i > 0; --i)
            text.push_back(pool[next() % std::size(pool)]);
        const std::string bytes = WideToUtf8KeepingUnits(text);
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_EQ(Utf8KeepingUnitsToWide(bytes), text) << round;
    }
}

// A UTF-16 or UTF-32 text kept as bytes: UTF-8 where every unit decodes; else its own form, which
// reads back as the same text, each unit that did not decode a unit of its own (never one
// U+FFFD for all), so that two texts that differ there stay different. Lines end in CR LF.
TEST(WideUnicodeTextToKeptBytes, KeepsEveryUnitAndEndsLines)
{
    struct Row {
        const char* what;
        int codePage;
        std::string bytes;
        int keptIn;
        std::u16string text;
    } rows[] = {
        {"valid UTF-16LE", kCodePageUtf16LE, std::string("h\0i\0\n\0", 6), kCodePageUtf8, u"hi\r\n"},
        {"marked UTF-16BE", kCodePageUtf16LE, std::string("\xFE\xFF\0h\0i", 6), kCodePageUtf8, u"hi"},
        {"lone high surrogate", kCodePageUtf16LE, std::string("h\0\0\xD8i\0\n\0", 8), kCodePageUtf16LE,
         u"h\xDC00\xDCD8i\r\n"},
        {"another lone high surrogate", kCodePageUtf16LE, std::string("h\0\x01\xD8i\0\n\0", 8), kCodePageUtf16LE,
         u"h\xDC01\xDCD8i\r\n"},
        {"odd last byte", kCodePageUtf16LE, std::string("h\0\n\0a", 5), kCodePageUtf16LE, u"h\r\n\xDC61"},
        {"other odd last byte", kCodePageUtf16LE, std::string("h\0\n\0b", 5), kCodePageUtf16LE, u"h\r\n\xDC62"},
        {"lone surrogate before LF, big-endian", kCodePageUtf16BE, std::string("\xD8\0\0\n", 4), kCodePageUtf16BE,
         u"\xDCD8\xDC00\r\n"},
        {"UTF-32 unit past U+10FFFF", kCodePageUtf32LE, std::string("h\0\0\0\0\0\x11\0\n\0\0\0", 12),
         kCodePageUtf32LE, u"h\xDC00\xDC00\xDC11\xDC00\r\n"},
        {"UTF-32 with a pair", kCodePageUtf32LE, std::string("\0\xF6\x01\0\0\xD8\0\0", 8), kCodePageUtf32LE,
         u"\xD83D\xDE00\xDC00\xDCD8\xDC00\xDC00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string kept;
        EXPECT_EQ(WideUnicodeTextToKeptBytes(row.bytes, row.codePage, kept), row.keptIn);
        EXPECT_EQ(NarrowToWideKeepingBytes(kept, row.keptIn, kCodePageUtf8), row.text);
    }
}
