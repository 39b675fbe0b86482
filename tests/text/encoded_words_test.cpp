#include "text/encoded_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Decode(const std::string& raw)
{
    std::u16string out = u">";
    DecodeHeaderValue(raw, out);
    return out.substr(1);
}

struct Case {
    std::string raw;
    std::u16string text;
};

void ExpectDecoded(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.raw), c.text) << c.raw;
    }
}

} // namespace

TEST(DecodeHeaderValue, DecodesQAndBWords)
{
    const std::vector<Case> cases = {
        // ISO-8859-2 and UTF-8, Q and B
        {"=?ISO-8859-2?Q?=A3=F3d=BC?=", u"\u0141\u00F3d\u017A"},
        {"=?iso-8859-2?B?o/NkvA==?=", u"\u0141\u00F3d\u017A"},
        {"=?utf-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=", u"Gr\u00FC\u00DFe aus K\u00F6ln"},
        {"=?UTF-8?b?R3LDvMOfZQ==?=", u"Gr\u00FC\u00DFe"},
        // UTF-16 and UTF-32 follow their byte-order mark, else big-endian; the text beside such
        // a word is the header's own
        {"Re: =?utf-16?B?//5IAGkA?=", u"Re: Hi"},
        {"=?UTF-32?B?//4AAEgAAAA=?=", u"H"},
        {"=?utf-16?B?AEgAaQ==?= ok", u"Hi ok"},
        // text around a word is read in the word's code page
        {"Re: =?utf-8?Q?caf=C3=A9?= \xC3\xA9t\xC3\xA9", u"Re: caf\u00E9 \u00E9t\u00E9"},
        {"\xE9 =?iso-8859-1?Q?=E9?= \xE9", u"\u00E9 \u00E9 \u00E9"},
        // beside a UTF-8 word, raw bytes that are no UTF-8 are read as raw header bytes are
        {"Re: =?utf-8?Q?caf=C3=A9?= \xE9t\xE9", u"Re: caf\u00E9 \u00E9t\u00E9"},
        {"Fran\xE7ois =?utf-8?Q?M=C3=BCller?=", u"Fran\u00E7ois M\u00FCller"},
        // a language after the charset ("*fr") names no other charset
        {"=?iso-8859-1*fr?Q?caf=E9?=", u"caf\u00E9"},
        {"=?UTF-8*en-US?B?w6k=?=", u"\u00E9"},
        // unknown charset: the ANSI code page; empty charset: UTF-8
        {"=?x-unknown?Q?caf=C3=A9?=", u"caf\u00E9"},
        {"=??Q?caf=C3=A9?=", u"caf\u00E9"},
        // underscores are blanks; other letters leave the text undecoded
        {"=?utf-8?Q?a_b_c?=", u"a b c"},
        {"=?utf-8?X?a_b=41?=", u"a_b=41"},
        // Base64 that does not decode stays as it was
        {"=?utf-8?B?***?=", u"***"},
        // variation selectors go from UTF-8 words
        {"=?utf-8?Q?=E2=9D=A4=EF=B8=8F?=", u"\u2764"},
    };
    ExpectDecoded(cases);
}

TEST(DecodeHeaderValue, PlainTextAndFolds)
{
    const std::vector<Case> cases = {
        {"Hello \xC3\xA9", u"Hello \u00E9"},
        {"Hello\r\n\tWorld", u"Hello World"},          // a CR LF TAB fold stands for its blank
        {"aus\r\n\t=?utf-8?Q?M=C3=BCnchen?=", u"aus M\u00FCnchen"},
        {"=?utf-8?Q?M=C3=BCnchen?=\r\n\tist", u"M\u00FCnchen ist"},
        {"a\r\n\t\r\n\tb", u"a b"},
        {"Hello\r\n World", u"Hello\r\n World"},        // a CR LF blank fold is no split point
        {"\r\n\t\r\n\tA", u"A"},
        {"", u""},
        // lone delimiters make no word
        {"what =? this", u"what =? this"},
        {"this ?= that", u"this ?= that"},
        {"a ?= b =? c", u"a ?= b =? c"},
        // raw 8-bit bytes that are not UTF-8: Windows-1252 when the message names no charset
        {"Fran\xE7ois <francois@example.fr>", u"Fran\u00E7ois <francois@example.fr>"},
        {"\x80 5, caf\xC3\xA9 and caf\xE9", u"\u20AC 5, caf\u00C3\u00A9 and caf\u00E9"},
        {"Fran\xE7ois\r\n\t=?utf-8?Q?M=C3=BCller?=", u"Fran\u00E7ois M\u00FCller"},
        // UTF-8 of characters beyond the first plane is UTF-8, whatever their low halves
        {"Dog \xF0\x9F\x90\xB6 and tag \xF3\xA0\x80\xA0", u"Dog \U0001F436 and tag \U000E0020"},
        {"\xF0\x9F\x90\x80\xE9", u"\u00F0\u0178\u0090\u20AC\u00E9"},
    };
    ExpectDecoded(cases);
    // The message's own charset reads them where it is given.
    std::u16string text;
    DecodeHeaderValue("\xF0\xD2\xC9\xD7\xC5\xD4", text, 20866); // KOI8-R
    EXPECT_EQ(text, u"\u041F\u0440\u0438\u0432\u0435\u0442");
    text.clear();
    DecodeHeaderValue("\xF0\xD2\xC9\xD7\xC5\xD4 =?utf-8?Q?caf=C3=A9?=", text, 20866); // and beside a UTF-8 word
    EXPECT_EQ(text, u"\u041F\u0440\u0438\u0432\u0435\u0442 caf\u00E9");
    text.clear();
    DecodeHeaderValue("Fran\xE7ois", text, 65001);
    EXPECT_EQ(text, u"Fran\u00E7ois");
    text.clear();
    DecodeHeaderValue("\xD0\x9F\xD1\x80", text, 28591); // well-formed UTF-8 stays UTF-8
    EXPECT_EQ(text, u"\u041F\u0440");
}

TEST(DecodeHeaderValue, EachEncodedWordDecodesOnItsOwn)
{
    const std::vector<Case> cases = {
        // blanks between adjacent words vanish, also across a CR LF blank fold
        {"=?utf-8?Q?Hello?= =?utf-8?Q?_World?=", u"Hello World"},
        {"=?utf-8?B?SGVsbG8=?=\r\n =?utf-8?B?IFdvcmxk?=", u"Hello World"},
        {"=?utf-8?Q?a?=\r\n\t=?utf-8?Q?b?=", u"ab"},
        // words in different charsets
        {"=?iso-8859-2?Q?=A3?= =?utf-8?Q?=C3=A9?=", u"\u0141\u00E9"},
        // text between words stays
        {"=?utf-8?Q?a?= and =?utf-8?Q?b?=", u"a and b"},
        // a character whose bytes were split between two words
        {"=?utf-8?Q?caf=C3?= =?utf-8?Q?=A9?=", u"caf\u00E9"},
        // a "?=" inside later text does not swallow it
        {"=?utf-8?Q?a?= what?=", u"a what?="},
    };
    ExpectDecoded(cases);
}

TEST(DecodeEncodedWord, LooseDelimitersStillFormOneWord)
{
    std::u16string out = u"unchanged";
    EXPECT_FALSE(DecodeEncodedWord("no word here", out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_FALSE(DecodeEncodedWord("=?utf-8 no end", out));
    EXPECT_FALSE(DecodeEncodedWord("=?" "?=", out));
    // no second "?": the rest is taken undecoded
    EXPECT_TRUE(DecodeEncodedWord("x=?utf-8?abc?=y", out));
    EXPECT_EQ(out, u"xabcy");
    // an encoding name longer than one letter
    EXPECT_TRUE(DecodeEncodedWord("=?utf-8?QQ?a_b?=", out));
    EXPECT_EQ(out, u"a_b");
    // a NUL byte is a character of the word's text like any other
    EXPECT_TRUE(DecodeEncodedWord("=?utf-8?Q?ab=00cd?=", out));
    EXPECT_EQ(out, std::u16string(u"ab\0cd", 5));
}

TEST(DecodeHeaderValue, MalformedWordsKeepTheirReading)
{
    const std::vector<Case> cases = {
        // openers that no "?=" closes stay as they are
        {"=?a?q?x =?a?q?x ", u"=?a?q?x =?a?q?x "},
        {"=?=?=?", u"=?=?=?"},
        {"=?" "?=", u"=?" u"?="},
        // a "?=" at the end closes the first opener, whatever lies between
        {"=?a?q?x =?a?q?x ?=", u"x ?a?q?x "},
        {"=?utf-8?q?a =?utf-8?q?b?=", u"a ?utf-8?q?b"},
        {"=?utf-8?b?w6k =?utf-8?b?w6k?=", u"w6k =?utf-8?b?w6k"},
        // an unclosed word after a closed one
        {"=?a?q?x?= =?a?q?y", u"x =?a?q?y"},
        {"x =?utf-8?q?a?= =?utf-8?q?b", u"x a =?utf-8?q?b"},
        // an opener that makes no word is passed over for a later one
        {"=?a b?q?x?= =?utf-8?q?c?=", u"=?a b?q?x?= c"},
        {"=?utf-8??x?= =?utf-8?q?c?=", u"=?utf-8??x?= c"},
        {"?= =?utf-8?q?a?= ?=", u"?= a ?="},
        {"=?utf-8?q?a?=?=", u"a?="},
        // no well-formed word: the loose reading from the first "=?" to the last "?="
        {"=?utf-8?q x?= tail", u"q x tail"},
        {"a=?b?c=?d?e?=f", u"ad?ef"},
        {"=?utf-8?q?=?=", u""},
        // a fold splits the value before the words are looked for
        {"=?utf-8?q?a\r\n\t=?utf-8?q?b?=", u"=?utf-8?q?a b"},
    };
    ExpectDecoded(cases);
}

TEST(DecodeHeaderValue, LongValuesOfUnclosedWords)
{
    // The shape of a hostile Subject: many openers, and at most one "?=" far away.
    std::string unclosed;
    for (int i = 0; i < 20000; ++i) {
        unclosed += "=?a?q?x ";
    }
    EXPECT_EQ(Decode(unclosed), std::u16string(unclosed.begin(), unclosed.end()));
    const std::u16string same(unclosed.begin(), unclosed.end());
    EXPECT_EQ(Decode(unclosed + "\r\n\t=?utf-8?q?caf=C3=A9?="), same + u" caf\u00E9");
    // closed words first: they are joined, and the unclosed rest follows as it is
    std::string closed;
    for (int i = 0; i < 20000; ++i) {
        closed += "=?a?q?x?= ";
    }
    EXPECT_EQ(Decode(closed + unclosed), std::u16string(20000, u'x') + u" " + same);
}

// Raw text that is well-formed UTF-8 (RFC 6532) reads as UTF-8 beside an encoded word of any
// charset, as Python's email reads it; raw bytes that are no UTF-8 still read in the word's.
TEST(DecodeHeaderValue, RawUtf8BesideAWordOfAnotherCharset)
{
    const std::vector<Case> cases = {
        {"[\xC3\x84rzte-Liste] =?iso-8859-1?q?Termin_f=FCr_M=E4rz?=", u"[\u00C4rzte-Liste] Termin f\u00FCr M\u00E4rz"},
        {"=?us-ascii?Q?Gr?= \xC3\xBC\xC3\x9F" "e", u"Gr \u00FC\u00DFe"},
        {"\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7 =?koi8-r?B?8NLJ18XU?=", u"\u03BA\u03B1\u03BB\u03B7 \u041F\u0440\u0438\u0432\u0435\u0442"},
        {"=?shift_jis?B?k/qWe4zq?= na\xC3\xAFve", u"\u65E5\u672C\u8A9E na\u00EFve"},
        {"=?big5?B?pKSk5Q==?= caf\xC3\xA9", u"\u4E2D\u6587 caf\u00E9"},
        {"\xE9 =?iso-8859-1?Q?=E9?= \xE9", u"\u00E9 \u00E9 \u00E9"},
    };
    ExpectDecoded(cases);
}

// Nothing of a value is lost on its way to text: a NUL (raw, or decoded from a B or Q word) is a
// character, and what follows it stays (Python's email reads the first rows so); a byte that
// does not decode in its charset stays a unit of its own (U+DC00 + byte, as Python's
// "surrogateescape" keeps it), where a shared U+FFFD would make different values one.
TEST(DecodeHeaderValue, NothingOfAValueIsLost)
{
    ExpectDecoded({
        {"=?utf-8?b?WW91ciBCYW5rACAobm90IHJlYWxseSk=?= <x@evil.example>",
         std::u16string(u"Your Bank\0 (not really) <x@evil.example>", 40)},
        {"=?utf-8?b?QWNjb3VudCBzYWZlACAtIHRoaXMgaXMgYSBwaGlzaGluZyB0ZXN0?=",
         std::u16string(u"Account safe\0 - this is a phishing test", 39)},
        {"=?utf-8?q?a=00b?=", std::u16string(u"a\0b", 3)},
        {"=?iso-8859-1?q?a=00b?=", std::u16string(u"a\0b", 3)},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {std::string("x =?utf-8?q?y?= a\0b", 19), std::u16string(u"x y a\0b", 7)},
        {"=?utf-8?q?caf=E9?=", u"caf\xDCE9"},
        {"=?utf-8?q?caf=E8?=", u"caf\xDCE8"},
        {"=?us-ascii?q?caf=E9?=", u"caf\xDCE9"},
        {"=?shift_jis?b?gg==?=", u"\xDC82"},
        // A UTF-16 or UTF-32 word keeps the bytes of a unit that does not decode.
        {"=?utf-16le?b?aAAA2GkA?=", u"h\xDC00\xDCD8i"},
        {"=?utf-16le?b?aAAB2GkA?=", u"h\xDC01\xDCD8i"},
        {"=?utf-16le?b?aABpAGE=?=", u"hi\xDC61"},
        {"=?utf-32le?b?aAAAAAAAEQA=?=", u"h\xDC00\xDC00\xDC11\xDC00"},
    });
}

// A word in a charset that nothing knows ("unknown-8bit", "x-user-defined", a misspelt name) is
// read in the code page found from its bytes, as a text that names no charset is: its letters
// read (Python's email cannot read them at all and keeps each 8-bit byte), and two words that
// differ in a byte stay different.
TEST(DecodeHeaderValue, WordsInUnknownCharsetsReadAsUndeclaredText)
{
    ExpectDecoded({
        {"=?x-unknown?q?caf=E9.txt?=", u"caf\u00E9.txt"},
        {"=?x-unknown?q?caf=E8.txt?=", u"caf\u00E8.txt"},
        {"=?unknown-8bit?q?Gr=FC=DFe?=", u"Gr\u00FC\u00DFe"},
        {"=?iso-8859-99?b?Q2Fm6Q==?=", u"Caf\u00E9"},
        {"=?x-user-defined?q?Gr=C3=BC=C3=9Fe?=", u"Gr\u00FC\u00DFe"},
        {"=?x-unknown?q?=D4=C5=D3=D4_=D4=C5=D3=D4?=", u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442"},
    });
}

// The code page raw 8-bit header bytes are read in, one answer for a message: the charset it
// declares where 8-bit bytes are written in it; else the one found from the header block's bytes
// (up to its empty line), as a text that names no charset is read; nothing where the header is
// all UTF-8.
TEST(RawHeaderCodePage, TheDeclaredCharsetElseTheOneFoundFromTheHeader)
{
    const std::string koi8 = "From: a@example.com\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n\r\nBody\r\n";
    const std::string latin = "From: Fran\xE7ois <f@example.fr>\r\nSubject: Caf\xE9 cr\xE8me br\xFBl\xE9\x65\r\n\r\n";
    struct Row {
        const char* what;
        std::string header;
        int declared;
        int expected;
    } rows[] = {
        {"declared", latin, 28592, 28592},
        {"KOI8-R undeclared", koi8, 0, 20866},
        {"KOI8-R under US-ASCII", koi8, 20127, 20866},
        {"KOI8-R under UTF-8", koi8, 65001, 20866},
        {"Latin-1 undeclared", latin, 0, 1252},
        {"all ASCII", "From: a@example.com\r\nSubject: plain\r\n\r\n", 0, 0},
        {"UTF-8", "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n\r\n", 0, 0},
        {"only the body is 8-bit", "Subject: plain\r\n\r\n\xD4\xC5\xD3\xD4\r\n", 0, 0},
        {"LF lines", "Subject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\n\nBody\n", 0, 20866},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RawHeaderCodePage(row.header, row.declared), row.expected) << row.what;
    // Read in that code page, the raw value is the Russian text.
    std::u16string subject;
    DecodeHeaderValue("\xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4", subject, RawHeaderCodePage(koi8, 0));
    EXPECT_EQ(subject, u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442");
}
