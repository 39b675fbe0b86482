/*
 * Tests the charset helpers. They map charset names, Content-Type headers, language ids and
 * language tags to code pages or charset names, describe a code page, and guess a code page from
 * bytes. Most detection tests encode a known text with WideToNarrow and decode it under the
 * guessed page with NarrowToWide. They pass when the text comes back unchanged, so any page that
 * reads the bytes the same way is accepted. The random tests get their seed from TestSeed and
 * print it with each failure so a run can be repeated.
 */
#include "text/charsets.h"

#include "text/codepage.h"
#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

TEST(CharsetToCodePage, AlongItsTable)
{
    struct Case {
        std::u16string name;
        int defaultCodePage;
        int codePage;
    };
    // Case is ignored, but nothing is trimmed or unquoted. An unknown name gives the default, and
    // a default of 0 or 99999 becomes 65001. Close names can map apart: "csiso2022jp" gives 50221
    // but "iso-2022-jp" gives 50220. The name DescribeCodePage gives 874 is not accepted back.
    const std::vector<Case> cases = {
        {u"UTF-8", 1252, 65001},
        {u"utf-8", 1252, 65001},
        {u"KOI8", 65001, 20866},
        {u"koi8-r", 65001, 20866},
        {u"koi8-u", 65001, 21866},
        {u"ISO-8859-2", 65001, 28592},
        {u"iso-8859-15", 65001, 28605},
        {u"csiso2022jp", 65001, 50221},
        {u"iso-2022-jp", 65001, 50220},
        {u"windows-1251", 65001, 1251},
        {u"windows-874", 65001, 874},
        {u"cp1025", 65001, 21025},
        {u"us-ascii", 65001, 20127},
        {u"Windows-932", 65001, 932},
        {u"windows-936", 65001, 936},
        {u"windows-949", 65001, 949},
        {u"ISO-2022-KR", 65001, 50225},
        {u"windows-950", 65001, 950},
        {u"windows-1200", 65001, 1200},
        {u"windows-1250", 65001, 1250},
        {u"windows-1252", 65001, 1252},
        {u"windows-1253", 65001, 1253},
        {u"windows-1254", 65001, 1254},
        {u"windows-1255", 65001, 1255},
        {u"windows-1256", 65001, 1256},
        {u"windows-1257", 65001, 1257},
        {u"iso-8859-1", 65001, 28591},
        {u"iso-8859-3", 65001, 28593},
        {u"iso-8859-4", 65001, 28594},
        {u"iso-8859-5", 65001, 28595},
        {u"iso-8859-6", 65001, 28596},
        {u"iso-8859-7", 65001, 28597},
        {u"iso-8859-8", 65001, 28598},
        {u"iso-8859-9", 65001, 28599},
        {u"iso-8859-13", 65001, 28603},
        {u"utf-7", 65001, 65000},
        // Names the table lacks are looked up among the converters' names and aliases.
        {u"gb2312", 65001, 51936},
        {u"big5", 1252, 950},
        {u"Shift_JIS", 1252, 932},
        {u"euc-kr", 1252, 51949},
        {u"ks_c_5601-1987", 1252, 949},
        {u"utf-8,swaplfnl", 1252, 1252}, // converter options are no name
        {u"x-no-such-charset", 1252, 1252},
        {u" utf-8", 1252, 1252},        // nothing is trimmed
        {u"\"utf-8\"", 1252, 1252},     // nor unquoted
        {u"windows-874 / iso-8859-11", 1252, 1252},
        // Names mail readers know whose converter is another table, or that no converter bears.
        {u"utf-16", 1252, 1201},
        {u"UTF-32", 1252, 12001},
        {u"cp949", 1252, 949},
        {u"CP950", 1252, 950},
        {u"cp874", 1252, 874},
        {u"big5-hkscs", 1252, 950},
        {u"iso-2022-jp-2", 1252, 50220},
        {u"johab", 1252, 1361},
        {u"", 1250, 1250},
        {u"", 0, 65001},                // an invalid default becomes the ANSI code page
        {u"unknown", 99999, 65001},
    };
    for (const auto& c : cases) {
        // The name is narrowed unit by unit for the message, which reads well since every name
        // here is ASCII.
        EXPECT_EQ(CharsetToCodePage(c.name, c.defaultCodePage), c.codePage)
            << std::string(c.name.begin(), c.name.end());
    }
    // The narrow form finds known names the same way. A name followed by bytes outside ASCII
    // matches nothing and returns the default 1252.
    EXPECT_EQ(CharsetToCodePageA("ISO-8859-7", 0), 28597);
    EXPECT_EQ(CharsetToCodePageA("utf-8\xC3\xA9", 1252), 1252);
}

// The charset a Content-Type names, whatever blanks its writer left around the name.
TEST(ContentTypeCodePageA, ReadsTheCharsetParameterBlanksAside)
{
    struct Case {
        const char* contentType;
        int codePage;
    };
    // Leading and trailing blanks and tabs, a parenthesised comment and quotes around the value
    // are skipped. An empty value, a missing parameter or an unknown name gives the default 1252.
    const Case cases[] = {
        {"text/plain; charset=iso-8859-2", 28592},
        {"text/plain; charset=iso-8859-2 ; format=flowed", 28592},
        {"text/plain; charset=\tkoi8-r\t", 20866},
        {"text/plain; charset=koi8-r (Cyrillic); format=flowed", 20866},
        {"text/plain; charset=koi8-r(Cyrillic)", 20866},
        {"text/plain; charset=\"windows-1251\"", 1251},
        {"text/plain; charset= ", 1252},
        {"text/plain; format=flowed", 1252},
        {"text/plain; charset=x-unknown ", 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentTypeCodePageA(c.contentType, 1252), c.codePage) << c.contentType;
}

TEST(DescribeCodePage, TableRowsAndTheAnsiMark)
{
    std::u16string name;
    std::u16string description;
    std::uint8_t gdi = 99;
    // gdi starts at 99 so a stale value would show.
    DescribeCodePage(1252, name, description, gdi);
    EXPECT_EQ(name, u"windows-1252");
    EXPECT_EQ(description, u"Latin - Western European");
    EXPECT_EQ(gdi, 0);
    DescribeCodePage(874, name, description, gdi);
    EXPECT_EQ(name, u"windows-874 / iso-8859-11");
    EXPECT_EQ(description, u"Thai");
    EXPECT_EQ(gdi, 222);
    // For the ANSI code page the description gains " [ANSI Default]" and gdi comes back as 1.
    DescribeCodePage(65001, name, description, gdi); // the ANSI code page here
    EXPECT_EQ(name, u"utf-8");
    EXPECT_EQ(description, u"Unicode [ANSI Default]");
    EXPECT_EQ(gdi, 1);
    gdi = 7;
    // An unknown code page empties both texts and sets gdi to 0.
    DescribeCodePage(12345, name, description, gdi);
    EXPECT_EQ(name, u"");
    EXPECT_EQ(description, u"");
    EXPECT_EQ(gdi, 0);
}

TEST(DescribeCodePageA, LeavesTheCallersTextsForAnUnknownCodePage)
{
    std::string name = "keep";
    std::string description = "this";
    std::uint8_t gdi = 5;
    // Unlike the wide form, this one leaves the texts alone for an unknown code page but still
    // sets gdi to 0.
    DescribeCodePageA(12345, name, description, gdi);
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(description, "this");
    EXPECT_EQ(gdi, 0);
    DescribeCodePageA(28605, name, description, gdi);
    EXPECT_EQ(name, "iso-8859-15");
    EXPECT_EQ(description, "Latin 9");
    EXPECT_EQ(gdi, 238);
}

TEST(LanguageIdToCodePage, Table)
{
    EXPECT_EQ(LanguageIdToCodePage(1033), 1252);
    EXPECT_EQ(LanguageIdToCodePage(1066), 1258);
    EXPECT_EQ(LanguageIdToCodePage(1049), 1251);
    EXPECT_EQ(LanguageIdToCodePage(1041), 932);
    EXPECT_EQ(LanguageIdToCodePage(16394), 1252);
    EXPECT_EQ(LanguageIdToCodePage(1065), 1256);
    // Id 0 gives whatever GetACP returns, so the check holds on any ANSI code page.
    EXPECT_EQ(LanguageIdToCodePage(0), GetACP());
}

TEST(LanguageTags, CharsetsAndNames)
{
    // Tags match regardless of case. "en-us" has no charset and a one-letter tag has no name; both
    // give an empty string.
    EXPECT_EQ(LanguageTagToLanguageName(u"ZH-TW"), u"Chinese (Traditional)");
    EXPECT_EQ(LanguageTagToCharset(u"zh-cn"), u"windows-936");
    EXPECT_EQ(LanguageTagToCharset(u"EN"), u"windows-1252");
    EXPECT_EQ(LanguageTagToLanguageName(u"uk"), u"Ukrainian");
    EXPECT_EQ(LanguageTagToCharset(u"en-us"), u"");
    EXPECT_EQ(LanguageTagToLanguageName(u"e"), u"");
    EXPECT_EQ(LanguageTagToCharset(u""), u"");
}

TEST(DetectCodePage, GuessesFromTheBytes)
{
    // Empty input gives 0, no guess, while pure ASCII is taken as 65001.
    EXPECT_EQ(DetectCodePage("", false), 0);
    EXPECT_EQ(DetectCodePage("plain ASCII text", false), 65001);
    EXPECT_EQ(DetectCodePage("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F" "e.", true),
              65001);
    // Russian in KOI8-R and in windows-1251, long enough for the detector.
    const std::u16string russian = u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435"
                                   u"\u043B\u0430? \u042D\u0442\u043E \u043F\u0440\u043E\u0432\u0435\u0440"
                                   u"\u043A\u0430 \u0442\u0435\u043A\u0441\u0442\u0430 \u043D\u0430 \u0440"
                                   u"\u0443\u0441\u0441\u043A\u043E\u043C \u044F\u0437\u044B\u043A\u0435. ";
    // The text is tripled so the detector has enough bytes. Here the page itself must be named,
    // not just read back the same.
    for (int codePage : {20866, 1251}) {
        const std::string bytes = WideToNarrow(russian + russian + russian, codePage, 65001);
        EXPECT_EQ(DetectCodePage(bytes, false), codePage);
    }
    // Japanese in Shift_JIS.
    const std::u16string japanese = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002"
                                    u"\u3053\u308C\u306F\u6587\u5B57\u30B3\u30FC\u30C9\u306E\u691C\u51FA"
                                    u"\u306E\u305F\u3081\u306E\u6587\u7AE0\u3067\u3059\u3002";
    const std::string sjis = WideToNarrow(japanese + japanese, 932, 65001);
    EXPECT_EQ(DetectCodePage(sjis, false), 932);
}

// Short 8-bit bodies without a charset read as a mail reader reads them (as Windows-1252): never as UTF-16, UTF-32
// or EBCDIC, whose signs the detector finds in any pair of Latin letters.
TEST(DetectCodePage, ShortLatinTextIsReadAsWindows1252)
{
    // Literals are split after a hex escape, as in "fa\xE7" "ade", because a following hex-digit
    // letter would join the escape. Only decoded text is compared, so any page reading these bytes
    // as 1252 does passes.
    for (const char* text : {"Caf\xE9", "Ni\xF1o", "Gr\xFC\xDF" "e", "\xC0 bient\xF4t", "Se\xF1or", "M\xFCller",
                             "d\xE9j\xE0 vu", "\xA9 2024", "fa\xE7" "ade", "na\xEFve"}) {
        const int codePage = DetectCodePage(text, false);
        EXPECT_EQ(NarrowToWide(text, codePage, 0), NarrowToWide(text, 1252, 0))
            << ::testing::PrintToString(std::string(text)) << " read as " << codePage;
    }
}

TEST(DetectCodePage, KeepsAGuessOnlyWhereTheBytesFitIt)
{
    // Well-formed UTF-8, however short.
    EXPECT_EQ(DetectCodePage("Caf\xC3\xA9", false), 65001);
    // Not well-formed: an overlong form, a surrogate, a cut sequence.
    for (const char* text : {"\xC0\xAF x", "\xED\xA0\x80 x", "ab\xE2\x82"})
        EXPECT_NE(DetectCodePage(text, false), 65001) << text;
    // A UTF-16 text shows itself by its mark or its NUL bytes.
    const std::string utf16(
        "\xFF\xFE" "H\0" "e\0" "l\0" "l\0" "o\0" " \0" "w\0" "o\0" "r\0" "l\0" "d\0" "\xE9\0", 26);
    const int codePage = DetectCodePage(utf16, false);
    EXPECT_TRUE(codePage == 1200 || codePage == 1201) << codePage;
    // Real EBCDIC (Hebrew, spaced with 0x40) stays EBCDIC.
    std::string hebrew;
    // 40 words of 14 bytes, 560 in all. The test requires only that the guess is not 1252.
    for (int word = 0; word < 40; ++word)
        hebrew += "\x41\x42\x43\x44\x45\x46\x47\x48\x49\x51\x52\x53\x54\x40";
    EXPECT_NE(DetectCodePage(hebrew, false), 1252);
}

// Random short bodies of Latin letters and a few 8-bit letters of Windows-1252 never come out as
// UTF-16, UTF-32 or EBCDIC. PRVX_CHARSET_SEED picks another seed.
TEST(DetectCodePage, RandomShortLatinBodiesAreNeverWideOrEbcdic)
{
    // The default seed applies unless the variable names another; the message prints it.
    const std::uint32_t seed = TestSeed("PRVX_CHARSET_SEED", 20261215);
    std::mt19937 random(seed);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ      .,!?-'0123456789";
    const std::string accents = "\xE0\xE1\xE2\xE4\xE7\xE8\xE9\xEA\xEB\xED\xEE\xEF\xF1\xF3\xF4\xF6\xFA\xFB\xFC\xDF"
                                "\xC0\xC9\xD1\xD6\xDC\x80\x92\x93\x94\x96\xA9\xAE\xB0";
    for (int round = 0; round < 4000; ++round) {
        // Lengths run from 2 to 31, and about one byte in five comes from the 8-bit list.
        const std::size_t length = 2 + random() % 30;
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += random() % 5 == 0 ? accents[random() % accents.size()] : letters[random() % letters.size()];
        // Every byte in accents is above 0x7F, so this write leaves each text at least one 8-bit
        // byte.
        text[random() % length] = accents[random() % accents.size()];
        const int codePage = DetectCodePage(text, false);
        // Four codes count as wide and two as EBCDIC, and ASSERT stops at the first such guess.
        const bool wide = codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
        const bool ebcdic = codePage == 20420 || codePage == 20424;
        ASSERT_FALSE(wide || ebcdic) << "seed " << seed << " round " << round << ": "
                                                          << ::testing::PrintToString(text) << " read as " << codePage;
    }
}

namespace {

// A text of Latin-1 letters and the Windows-1252 signs of 0x80-0x9F below as Windows-1252
// bytes: a Latin-1 letter's byte is its code point (ISO 8859-1 is Unicode's first 256), the
// others from the code page's published table.
std::string AsWindows1252(const std::u16string& text)
{
    // Only characters above 0xFF that the word lists use need an entry; a unit found in neither
    // place adds no byte.
    static constexpr std::pair<char16_t, unsigned char> kUpperTable[] = {
        {u'\u20AC', 0x80}, {u'\u2019', 0x92}, {u'\u201C', 0x93}, {u'\u201D', 0x94}, {u'\u2013', 0x96}, {u'\u0153', 0x9C}};
    std::string bytes;
    for (const char16_t unit : text) {
        // A unit below 0x100 becomes a byte of the same value, e.g. U+00E9 becomes 0xE9.
        if (unit < 0x100) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        for (const auto& [character, byte] : kUpperTable)
            if (character == unit)
                bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace

// Random short lines of French, Spanish, Portuguese, German and Nordic words (some English among
// them) written in Windows-1252 and named by no charset read back as written: the detector's
// guess of a Central-European or Turkish code page from a few letters does not change them
// ("ma\u00F1ana \u00E0 a" is no "ma\u0144ana \u0155 a"). PRVX_CHARSET_SEED picks another seed.
TEST(DetectCodePage, RandomShortWesternLinesReadAsWritten)
{
    // The same seed source as the test above, so one variable repeats both.
    const std::uint32_t seed = TestSeed("PRVX_CHARSET_SEED", 20261215);
    const std::vector<std::vector<std::u16string>> languages = {
        {u"\u00E9t\u00E9", u"\u00E0", u"na\u00EFve", u"o\u00F9", u"d\u00E9j\u00E0", u"merci", u"gar\u00E7on", u"tr\u00E8s",
         u"bient\u00F4t", u"\u00EAtre", u"h\u00F4tel", u"fen\u00EAtre", u"\u00E9l\u00E8ve", u"ch\u00E2teau", u"c\u0153ur",
         u"No\u00EBl", u"voil\u00E0", u"for\u00EAt", u"c\u00F4t\u00E9", u"l\u2019\u00E9t\u00E9", u"na", u"a", u"la", u"et"},
        {u"ma\u00F1ana", u"ni\u00F1o", u"se\u00F1or", u"a\u00F1os", u"coraz\u00F3n", u"tambi\u00E9n", u"canci\u00F3n",
         u"m\u00E1s", u"\u00E1rbol", u"peque\u00F1o", u"qu\u00E9", u"c\u00F3mo", u"est\u00E1", u"aqu\u00ED", u"m\u00FAsica",
         u"ping\u00FCino", u"\u00BFqu\u00E9?", u"\u00A1s\u00ED!", u"y", u"el", u"la"},
        {u"irm\u00E3", u"n\u00E3o", u"cora\u00E7\u00E3o", u"a\u00E7\u00E3o", u"voc\u00EA", u"est\u00E1", u"tamb\u00E9m",
         u"portugu\u00EAs", u"p\u00E3o", u"m\u00E3e", u"av\u00F4", u"al\u00E9m", u"j\u00E1", u"s\u00F3", u"tr\u00EAs", u"e",
         u"o"},
        {u"Gr\u00FC\u00DFe", u"K\u00F6ln", u"sch\u00F6n", u"Stra\u00DFe", u"f\u00FCr", u"\u00FCber", u"M\u00E4dchen",
         u"wei\u00DF", u"gro\u00DF", u"\u00DCbung", u"\u00C4pfel", u"\u00D6l", u"m\u00FCssen", u"und", u"der"},
        {u"sm\u00F6rg\u00E5sbord", u"\u00C5le", u"\u00F8l", u"p\u00E5", u"h\u00E4r", u"k\u00E4rlek", u"bj\u00F6rn",
         u"fj\u00E4ll", u"sj\u00F6", u"b\u00E5de", u"\u00C6r\u00F8", u"og", u"i"},
    };
    const std::vector<std::u16string> english = {u"the", u"mail", u"for", u"you", u"invoice", u"\u20AC", u"\u2013",
                                                 u"\u201Cok\u201D", u"meeting", u"thanks"};
    std::mt19937 random(seed);
    int wrong = 0;
    // Stopping after 10 wrong readings keeps a broken detector's report to a few examples.
    // ADD_FAILURE lets the rounds go on until then.
    for (int round = 0; round < 3000 && wrong < 10; ++round) {
        const auto& words = languages[random() % languages.size()];
        std::u16string text;
        // One to seven words are drawn, roughly one in five from the English list. That list also
        // brings the euro sign, the dash and curly quotes.
        const std::size_t count = 1 + random() % 7;
        for (std::size_t i = 0; i < count; ++i) {
            if (!text.empty())
                text += u' ';
            text += random() % 5 == 0 ? english[random() % english.size()] : words[random() % words.size()];
        }
        const std::string bytes = AsWindows1252(text);
        const int codePage = DetectCodePage(bytes, false);
        // Success means the bytes read back under the guess equal the original text, whichever
        // page was guessed.
        if (NarrowToWide(bytes, codePage, 0) != text) {
            ++wrong;
            ADD_FAILURE() << "seed " << seed << " round " << round << ": " << ::testing::PrintToString(bytes)
                          << " read as " << codePage;
        }
    }
}

// Where the detector is sure of another code page, it stands: a text whose bytes Windows-1252
// leaves unassigned, and long Central-European and Russian texts.
TEST(DetectCodePage, OtherCodePagesWhereTheDetectorIsSure)
{
    const std::u16string polish = u"Dzie\u0144 dobry, jak si\u0119 masz? To jest test polskiego tekstu, kt\u00F3ry "
                                  u"ma by\u0107 rozpoznany. Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144. ";
    // The Polish text is doubled for length and stored as 28592, and only the text read back is
    // compared.
    const std::string latin2 = WideToNarrow(polish + polish, 28592, 65001);
    EXPECT_EQ(NarrowToWide(latin2, DetectCodePage(latin2, false), 0), polish + polish);
    const std::u16string czech = u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl "
                                 u"\u010F\u00E1belsk\u00E9 \u00F3dy. Dobr\u00FD den, jak se m\u00E1te? Tohle je \u010Desk\u00FD "
                                 u"text. ";
    const std::string windows1250 = WideToNarrow(czech + czech, 1250, 65001);
    EXPECT_EQ(NarrowToWide(windows1250, DetectCodePage(windows1250, false), 0), czech + czech);
    // This short phrase must be named exactly 1251, not just read back.
    const std::u16string russian = u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430?";
    const std::string cyrillic = WideToNarrow(russian, 1251, 65001);
    EXPECT_EQ(DetectCodePage(cyrillic, false), 1251);
}

// Natural paragraphs of scripts written wholly above ASCII (Russian in Windows-1251 and KOI8-R,
// Greek in Windows-1253), alone or as a line among English ones, named by no charset, read as written: the detector's confidence in
// them is lower than in Western text, but no Western text is made of 8-bit letters.
TEST(DetectCodePage, NaturalTextOfOtherScriptsReadsAsWritten)
{
    const std::u16string russian =
        u"\u0414\u043E\u0431\u0440\u044B\u0439 \u0434\u0435\u043D\u044C! \u0412\u044B\u0441\u044B\u043B\u0430\u044E "
        u"\u0432\u0430\u043C \u043E\u0442\u0447\u0451\u0442 \u0437\u0430 \u043F\u0440\u043E\u0448\u043B\u044B\u0439 "
        u"\u043C\u0435\u0441\u044F\u0446. \u041F\u0440\u043E\u0448\u0443 \u043F\u043E\u0434\u0442\u0432\u0435\u0440"
        u"\u0434\u0438\u0442\u044C \u043F\u043E\u043B\u0443\u0447\u0435\u043D\u0438\u0435 \u0438 \u0441\u043E\u043E"
        u"\u0431\u0449\u0438\u0442\u044C, \u0435\u0441\u043B\u0438 \u0443 \u0432\u0430\u0441 \u0431\u0443\u0434\u0443"
        u"\u0442 \u0432\u043E\u043F\u0440\u043E\u0441\u044B \u043F\u043E \u0441\u0447\u0435\u0442\u0430\u043C. "
        u"\u0412\u0441\u0442\u0440\u0435\u0447\u0430 \u0441 \u0437\u0430\u043A\u0430\u0437\u0447\u0438\u043A\u043E"
        u"\u043C \u043F\u0435\u0440\u0435\u043D\u0435\u0441\u0435\u043D\u0430 \u043D\u0430 \u0441\u0440\u0435\u0434"
        u"\u0443, \u0434\u0435\u0441\u044F\u0442\u044C \u0447\u0430\u0441\u043E\u0432 \u0443\u0442\u0440\u0430.\r\n"
        u"\u0421 \u0443\u0432\u0430\u0436\u0435\u043D\u0438\u0435\u043C, \u0418\u0432\u0430\u043D \u041F\u0435\u0442"
        u"\u0440\u043E\u0432\r\n";
    const std::u16string greek =
        u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03C3\u03B1\u03C2, \u03C3\u03B1\u03C2 \u03C3\u03C4\u03AD"
        u"\u03BB\u03BD\u03C9 \u03C4\u03B7\u03BD \u03B1\u03BD\u03B1\u03C6\u03BF\u03C1\u03AC \u03C4\u03BF\u03C5 "
        u"\u03C0\u03C1\u03BF\u03B7\u03B3\u03BF\u03CD\u03BC\u03B5\u03BD\u03BF\u03C5 \u03BC\u03AE\u03BD\u03B1. "
        u"\u03A0\u03B1\u03C1\u03B1\u03BA\u03B1\u03BB\u03CE \u03B5\u03C0\u03B9\u03B2\u03B5\u03B2\u03B1\u03B9\u03CE"
        u"\u03C3\u03C4\u03B5 \u03C4\u03B7\u03BD \u03C0\u03B1\u03C1\u03B1\u03BB\u03B1\u03B2\u03AE \u03BA\u03B1\u03B9 "
        u"\u03B5\u03BD\u03B7\u03BC\u03B5\u03C1\u03CE\u03C3\u03C4\u03B5 \u03BC\u03B5 \u03B1\u03BD \u03AD\u03C7\u03B5"
        u"\u03C4\u03B5 \u03B5\u03C1\u03C9\u03C4\u03AE\u03C3\u03B5\u03B9\u03C2. \u0397 \u03C3\u03C5\u03BD\u03AC\u03BD"
        u"\u03C4\u03B7\u03C3\u03B7 \u03BC\u03B5\u03C4\u03B1\u03C6\u03AD\u03C1\u03B8\u03B7\u03BA\u03B5 \u03B3\u03B9"
        u"\u03B1 \u03C4\u03B7\u03BD \u03A4\u03B5\u03C4\u03AC\u03C1\u03C4\u03B7.\r\n";
    // A quarterly report's cover note, three times: the detector is less sure of it (about 30).
    std::u16string report;
    for (int i = 0; i < 3; ++i)
        report += u"\u0414\u043E\u0431\u0440\u044B\u0439 \u0434\u0435\u043D\u044C! \u0412\u044B\u0441\u044B\u043B\u0430\u044E \u0432\u0430\u043C \u043E\u0442\u0447\u0451\u0442 \u0437\u0430 \u043A\u0432\u0430\u0440\u0442\u0430\u043B. \u041F\u043E\u0436\u0430\u043B\u0443\u0439\u0441\u0442\u0430, \u043F\u043E\u0441\u043C\u043E\u0442\u0440\u0438\u0442\u0435 \u0446\u0438\u0444\u0440\u044B \u0438 \u043D\u0430\u043F\u0438\u0448\u0438\u0442\u0435, \u0435\u0441\u043B\u0438 \u0431\u0443\u0434\u0443\u0442 \u0432\u043E\u043F\u0440\u043E\u0441\u044B. \u0412\u0441\u0442\u0440\u0435\u0447\u0430 \u043F\u0435\u0440\u0435\u043D\u043E\u0441\u0438\u0442\u0441\u044F \u043D\u0430 \u0447\u0435\u0442\u0432\u0435\u0440\u0433, \u0432 \u0442\u0440\u0438 \u0447\u0430\u0441\u0430. \u0421 \u0443\u0432\u0430\u0436\u0435\u043D\u0438\u0435\u043C, \u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432.\r\n";
    // A server's bounce: English, with one line of Russian, which the detector alone reads as
    // Western for the English around it.
    const std::u16string bounce =
        u"This is the mail system at host mx.example.ru.\r\n\r\nI'm sorry to have to inform you that your "
        u"message could not be delivered to one or more recipients. It's attached below.\r\n\r\nFor further "
        u"assistance, please send mail to postmaster.\r\n\r\nIf you do so, please include this problem report. "
        u"You can delete your own text from the attached returned message.\r\n\r\n"
        u"\u042D\u0442\u043E \u0441\u043E\u043E\u0431\u0449\u0435\u043D\u0438\u0435 \u0441\u043E\u0437\u0434"
        u"\u0430\u043D\u043E \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438 "
        u"\u043F\u043E\u0447\u0442\u043E\u0432\u043E\u0439 \u0441\u0438\u0441\u0442\u0435\u043C\u043E\u0439, "
        u"\u043E\u0442\u0432\u0435\u0447\u0430\u0442\u044C \u043D\u0430 \u043D\u0435\u0433\u043E \u043D\u0435 "
        u"\u043D\u0443\u0436\u043D\u043E.\r\n\r\n<user@example.ru>: host mx.example.ru said: 550 no such user "
        u"here (in reply to RCPT TO command)\r\n";
    // Row refers to the texts rather than copying them; each is a local that lives through the
    // loop.
    struct Row
    {
        const std::u16string& text;
        int codePage;
    };
    // Russian and the report go into both Cyrillic pages, Greek into 1253 and the bounce into both
    // Cyrillic pages. Each must read back unchanged.
    for (const Row& row : {Row{russian, 1251}, Row{russian, 20866}, Row{report, 1251}, Row{report, 20866}, Row{greek, 1253},
                           Row{bounce, 20866}, Row{bounce, 1251}})
    {
        const std::string bytes = WideToNarrow(row.text, row.codePage, 65001);
        const int codePage = DetectCodePage(bytes, false);
        EXPECT_EQ(NarrowToWide(bytes, codePage, 0), row.text) << row.codePage << " read as " << codePage;
    }
}
