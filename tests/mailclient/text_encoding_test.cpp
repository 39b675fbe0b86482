/*
 * Tests the mail client's text encoders and decoders: Base64 and quoted-printable over UTF-16 text
 * and raw bytes, URL percent escapes, ROT13 and bang-hex escapes, and HTML character references.
 * Most cases pair an input with its exact expected output, and several send an encoding back
 * through its matching decoder to show nothing is lost. The tests also fix how failure looks. Text
 * decoders return an empty string, while the byte-level decoders return 0 and leave the output as
 * it was, which the cases check by seeding it with "old".
 */
#include "mailclient/base64_text.h"
#include "mailclient/character_references.h"
#include "mailclient/private_escapes.h"
#include "mailclient/quoted_printable_text.h"
#include "mailclient/url_text.h"

#include "text/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Base64Text, Utf8TextsRoundTripWithEveryFlag)
{
    // 118 = 3·39 + 1, so the last Base64 group holds one byte and gets == padding. The 160 output
    // characters are also enough for the encoder to insert line breaks unless they are turned off.
    const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001F600 " + std::u16string(101, u'x'); // 118 bytes
    // For each flag value, the first assertion ties carriage returns to kBase64NoLineBreaks being
    // clear and the second ties = padding to kBase64NoPadding being clear. The third shows
    // decoding recovers the text from every form.
    for (int flags = 0; flags <= 3; ++flags) {
        const std::u16string encoded = EncodeBase64Utf8(text, flags);
        EXPECT_EQ(encoded.find(u'\r') != std::u16string::npos, (flags & kBase64NoLineBreaks) == 0) << flags;
        EXPECT_EQ(encoded.find(u'=') != std::u16string::npos, (flags & kBase64NoPadding) == 0) << flags;
        EXPECT_EQ(DecodeBase64Utf8(encoded), text) << flags;
    }
    // é is the two UTF-8 bytes C3 A9, which fill 16 of 24 bits, giving three characters and one =.
    EXPECT_EQ(EncodeBase64Utf8(u"\u00E9", kBase64NoLineBreaks), u"w6k=");
    EXPECT_EQ(DecodeBase64Utf8(u"w6k="), u"\u00E9");
    // '-' is outside the Base64 alphabet, so the whole decode fails and yields an empty text
    // rather than a partial one.
    EXPECT_EQ(DecodeBase64Utf8(u"w6k-"), u"");
    EXPECT_EQ(EncodeBase64Utf8(u"", 0), u"");
}

TEST(CryptBase64, EncodesWithoutLineBreaksAndDecodesStrictly)
{
    std::string bytes(60, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    char buffer[100];
    // 60 bytes are exactly 20 groups of 3, so 80 characters come out with no padding and no line
    // break.
    const std::size_t length = CryptBase64Encode(bytes.data(), bytes.size(), buffer, sizeof buffer);
    EXPECT_EQ(length, 80u);
    EXPECT_EQ(std::string(buffer).find('\r'), std::string::npos);
    EXPECT_EQ(CryptBase64Encode(bytes.data(), bytes.size(), buffer, 80), 0u); // no room for the NUL
    // After a failure the buffer starts with a NUL, so a caller reading it as a C string sees an
    // empty string.
    EXPECT_EQ(buffer[0], '\0');

    const std::string text = Base64EncodeText(bytes, 0); // with a line break: skipped
    std::string decoded = "old";
    // The decoder replaces what the output held before instead of appending to it.
    EXPECT_EQ(CryptBase64Decode(text.data(), text.size(), decoded), 60u);
    EXPECT_EQ(decoded, bytes);
    decoded = "old";
    // One character outside the alphabet fails the decode, and the output keeps its old content.
    EXPECT_EQ(CryptBase64Decode("QQ-=", 4, decoded), 0u);
    EXPECT_EQ(decoded, "old");
    // A null input with a nonzero length fails the same way, without touching the output.
    EXPECT_EQ(CryptBase64Decode(nullptr, 4, decoded), 0u);
    EXPECT_EQ(decoded, "old");
}

TEST(EncodeQuotedPrintableText, TheProgramsOwnForm)
{
    EXPECT_EQ(EncodeQuotedPrintableText("a=b"), "a=3Db");
    // The soft break "=\r\n" comes after 72 characters, so the encoded line with its '=' is 73
    // long.
    EXPECT_EQ(EncodeQuotedPrintableText(std::string(80, 'x')), std::string(72, 'x') + "=\r\n" + std::string(8, 'x'));
    EXPECT_EQ(EncodeQuotedPrintableText("line\r\nnext"), "line\r\nnext");
    EXPECT_EQ(EncodeQuotedPrintableText("tab\there"), "tab=09here");
    // Only %, <, >, ? and _ pass through unchanged. The other punctuation here becomes =XX with
    // upper-case hex.
    EXPECT_EQ(EncodeQuotedPrintableText("!\"#$%<>?@[\\]^_`{|}~"), "=21=22=23=24%<>?=40=5B=5C=5D=5E_=60=7B=7C=7D=7E");
    EXPECT_EQ(EncodeQuotedPrintableText("caf\xC3\xA9"), "caf=C3=A9");
    // An embedded NUL ends the input, so "b" after it is dropped.
    EXPECT_EQ(EncodeQuotedPrintableText(std::string("a\0b", 3)), "a");
    // a blank that would end a line is escaped, one inside a line is not
    EXPECT_EQ(EncodeQuotedPrintableText("tail \r\nnext  \nlast "), "tail=20\r\nnext =20\nlast=20");
    EXPECT_EQ(EncodeQuotedPrintableText("a b"), "a b");
    // The inputs end lines with a blank, or put blanks right at the 72-character limit, and each
    // must decode back to exactly the original.
    for (const std::string& text : {std::string("tail \r\n"), std::string("  \n \r\n"), std::string(71, 'x') + "  x"}) {
        const std::string encoded = EncodeQuotedPrintableText(text);
        std::string decoded;
        // Decoding uses the byte-level decoder, so the text encoder's output must be readable by
        // it.
        QuotedPrintableDecodeBytes(encoded.data(), encoded.size(), decoded, 0);
        EXPECT_EQ(decoded, text) << encoded;
    }
    // a line feed starts a new line before the count is checked
    const std::string longLine = std::string(72, 'y') + "\n" + "z";
    // Without the reset, the 72 'y's plus the line feed would reach the limit and get a soft
    // break; instead the output equals the input.
    EXPECT_EQ(EncodeQuotedPrintableText(longLine), longLine);
    std::string inPlace = "x=y";
    EncodeQuotedPrintableInPlace(inPlace);
    EXPECT_EQ(inPlace, "x=3Dy");
}

TEST(QuotedPrintableBytes, EncodesAfterRfc2045AndDecodesBack)
{
    struct Case {
        std::string bytes;
        int flags;
        std::string encoded;
    };
    // kQpEncodeDot escapes a period at the start of each line as =2E, and without it the period
    // stays. kQpEncodeTrailingSoft appends one soft break at the end.
    const std::vector<Case> cases = {
        {"a=b", 0, "a=3Db"},
        {"end ", 0, "end=20"},
        {"tab\t\r\nnext", 0, "tab=09\r\nnext"},
        {"caf\xC3\xA9", 0, "caf=C3=A9"},
        {".dot\r\n.x", kQpEncodeDot, "=2Edot\r\n=2Ex"},
        {".dot", 0, ".dot"},
        {"soft", kQpEncodeTrailingSoft, "soft=\r\n"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        // The return value is the encoded length, and the seeded "old" is replaced, not appended
        // to.
        EXPECT_EQ(QuotedPrintableEncodeBytes(c.bytes.data(), c.bytes.size(), out, c.flags), c.encoded.size());
        EXPECT_EQ(out, c.encoded) << c.bytes;
    }
    // long lines get soft breaks and no line exceeds 76 characters
    std::string text;
    for (int i = 0; i < 500; ++i) {
        // Every third character is '=', which grows to "=3D". Lines therefore fill unevenly, and a
        // break inside an escape would spoil the round trip checked below.
        text += static_cast<char>(i % 3 == 0 ? '=' : 'a' + i % 26);
    }
    std::string encoded;
    QuotedPrintableEncodeBytes(text.data(), text.size(), encoded, 0);
    std::size_t start = 0;
    while (start < encoded.size()) {
        std::size_t end = encoded.find("\r\n", start);
        end = end == std::string::npos ? encoded.size() : end;
        EXPECT_LE(end - start, 76u);
        // Adding 2 steps over the CRLF to the start of the next line.
        start = end + 2;
    }
    std::string decoded;
    EXPECT_EQ(QuotedPrintableDecodeBytes(encoded.data(), encoded.size(), decoded, 0), text.size());
    EXPECT_EQ(decoded, text);
}

TEST(QuotedPrintableBytes, DecoderKeepsMalformedEscapes)
{
    struct Case {
        std::string encoded;
        std::string bytes;
    };
    // Lower-case hex is accepted, and soft breaks with CRLF or a bare LF vanish. An '=' followed
    // by non-hex, nothing, or a single digit is kept as written.
    const std::vector<Case> cases = {
        {"a=3db", "a=b"}, {"a=\r\nb", "ab"}, {"a=\nb", "ab"}, {"a=zzb", "a=zzb"}, {"a=", "a="}, {"a=4", "a=4"},
    };
    for (const auto& c : cases) {
        std::string out;
        QuotedPrintableDecodeBytes(c.encoded.data(), c.encoded.size(), out, 0);
        EXPECT_EQ(out, c.bytes) << c.encoded;
    }
    std::string out = "old";
    // A null input returns 0 and leaves the output as it was.
    EXPECT_EQ(QuotedPrintableDecodeBytes(nullptr, 3, out, 0), 0u);
    EXPECT_EQ(out, "old");
}

TEST(QuotedPrintableUtf8, RoundTrip)
{
    const std::u16string text = u"Gr\u00FC\u00DFe = \u20AC\r\nzweite Zeile ";
    const std::u16string encoded = EncodeQuotedPrintableUtf8(text, 0);
    // Each UTF-8 byte is escaped separately with upper-case hex. The 11 characters are "Gr", the
    // two bytes of ü, and the first byte of ß.
    EXPECT_EQ(encoded.substr(0, 11), u"Gr=C3=BC=C3");
    EXPECT_EQ(DecodeQuotedPrintableUtf8(encoded), text);
    // Soft line breaks alone decode to nothing.
    EXPECT_EQ(DecodeQuotedPrintableUtf8(u"=\r\n"), u"");
    // CRLF and bare LF soft breaks can be mixed.
    EXPECT_EQ(DecodeQuotedPrintableUtf8(u"=\r\n=\n"), u"");
    EXPECT_EQ(DecodeQuotedPrintableUtf8(u""), u"");
}

TEST(UrlText, EscapeAndUnescape)
{
    // The space and % are escaped while ~ stays, and escapes use lower-case hex.
    EXPECT_EQ(EscapeUrlUtf8(u"a b%c~d"), u"a%20b%25c~d");
    EXPECT_EQ(EscapeUrlUtf8(u"\u20AC"), u"%e2%82%ac");
    EXPECT_EQ(EscapeUrlUtf8(u"!'()*-./:_09AZaz"), u"!'()*-./:_09AZaz");
    EXPECT_EQ(EscapeUrlUtf8(u"?#&="), u"%3f%23%26%3d");
    // The limit applies to the escaped result: 2046 characters pass, and 2047 give an empty
    // string. 700 spaces fail too, because each grows to three characters.
    EXPECT_EQ(EscapeUrlUtf8(std::u16string(2046, u'a')).size(), 2046u);
    EXPECT_EQ(EscapeUrlUtf8(std::u16string(2047, u'a')), u"");
    EXPECT_EQ(EscapeUrlUtf8(std::u16string(700, u' ')), u""); // 2100 characters escaped

    // '+' stays a plus sign and is not read as a space.
    EXPECT_EQ(UnescapeUrlUtf8(u"a%20b+c"), u"a b+c");
    // Hex of either case is accepted, and the UTF-8 bytes are joined into one UTF-16 unit.
    EXPECT_EQ(UnescapeUrlUtf8(u"%E2%82%ac"), u"\u20AC");
    // A cut-short or non-hex escape fails the whole text rather than being copied through.
    EXPECT_EQ(UnescapeUrlUtf8(u"abc%4"), u"");
    EXPECT_EQ(UnescapeUrlUtf8(u"abc%"), u"");
    EXPECT_EQ(UnescapeUrlUtf8(u"%zz"), u"");
    EXPECT_EQ(UnescapeUrlUtf8(std::u16string(2047, u'a')), u"");

    // PercentEscapeText works per UTF-16 unit, in upper-case hex with no leading zeros. A tab
    // becomes %9 and € (U+20AC) becomes %20AC, while letters and digits stay.
    EXPECT_EQ(PercentEscapeText(u"a\tb c\u20ACd9"), u"a%9b%20c%20ACd9");
    // Unlike EscapeUrlUtf8, '-' is escaped, and é stays one unit, %E9, instead of its UTF-8 bytes.
    EXPECT_EQ(PercentEscapeText(u"\u00E9-"), u"%E9%2D");
}

TEST(PrivateEscapes, Rot13AndBangHex)
{
    EXPECT_EQ(Rot13(u"Hello, World!"), u"Uryyb, Jbeyq!");
    // Applying ROT13 twice restores the text, and é passes through unchanged.
    EXPECT_EQ(Rot13(Rot13(u"Hello, World! \u00E9")), u"Hello, World! \u00E9");

    EXPECT_EQ(DecodeBangHex(u"abc!41def"), u"abcAdef");
    EXPECT_EQ(DecodeBangHex(u"!41!42"), u"AB");
    // The two leading blanks are dropped here, while the text without escapes below keeps its
    // trailing blanks.
    EXPECT_EQ(DecodeBangHex(u"  !41x"), u"Ax");
    EXPECT_EQ(DecodeBangHex(u"no escapes  "), u"no escapes  ");
    // A single hex digit at the end still decodes, giving U+0004.
    EXPECT_EQ(DecodeBangHex(u"a!4"), u"a\u0004");
    // The first '!' is dropped and the second starts the escape.
    EXPECT_EQ(DecodeBangHex(u"a!!42"), u"aB");
    // An escape without hex digits is kept as written.
    EXPECT_EQ(DecodeBangHex(u"a!zz"), u"a!zz");
}

TEST(DecodeCharacterReferences, NamedAndNumericReferences)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // The decode is one pass, so "&amp;amp;" gives "&amp;". Names are case-sensitive, so &AMP; and
    // the unknown &ang; stay. A reference needs its ';' to be decoded.
    const std::vector<Case> cases = {
        {"&lt;b&gt; &amp; c", u"<b> & c"},
        {"&amp;amp;", u"&amp;"},
        {"&#65;&#x42;&#X43;", u"ABC"},
        {"&unknown; &ang; &AMP;", u"&unknown; &ang; &AMP;"},
        {"&nbsp;&eacute;&Eacute;&euro;&hearts;&yuml;&Yuml;", u"\u00A0\u00E9\u00C9\u20AC\u2665\u00FF\u0178"},
        {"caf\xC3\xA9 &mdash; ok", u"caf\u00E9 \u2014 ok"},
        {"a & b", u"a & b"},
        {"&&lt;", u"&<"},
        {"&lt &gt;", u"&lt >"},
        {"&#;&#x;&#12a;", u"&#;&#x;&#12a;"},
        // codes above U+FFFF become surrogate pairs
        {"&#128512;&#x1F600;", u"\U0001F600\U0001F600"},
        // codes that are no characters
        {"&#0;x&#xD800;&#99999999999;", u"\uFFFDx\uFFFD\uFFFD"},
        // an unfinished reference at the end stays as written
        {"AT&T", u"AT&T"},
        {"x &amp", u"x &amp"},
        {"x &#6", u"x &#6"},
    };
    for (const auto& c : cases) {
        std::u16string text = u"old";
        // The output is overwritten, so the seeded "old" never survives.
        DecodeCharacterReferences(c.bytes, text);
        EXPECT_EQ(text, c.text) << c.bytes;
    }
}
