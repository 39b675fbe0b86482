// The key reads a body text from the parts' bytes piece by piece: its fingerprint and its piece
// of the digest must be exactly those of the whole text, whatever the code page, wherever the
// pieces are cut, and with the white space cut as the settings ask.
#include "engine/comparison_key.h"

#include "engine_temp_folder.h"
#include "store/mime_message.h"
#include "support/repeat_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BodyPart
{
    // Each part's header lines end in CR LF themselves, so the blank line Message adds after them
    // ends the part's header block.
    std::string headers; // the part's Content-Type and transfer encoding lines
    std::string body;
};

// A multipart/mixed message of the given text parts, lines ended by CR LF where the parts' own
// bytes do not say otherwise.
std::string Message(const std::vector<BodyPart>& parts)
{
    // The message's own headers declare the boundary "cut", which each part opens with "--cut" and
    // "--cut--" closes after the last part.
    std::string message = "From: Ann <ann@example.com>\r\nSubject: Pieces\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"cut\"\r\n\r\n";
    for (const BodyPart& part : parts)
        message += "--cut\r\n" + part.headers + "\r\n" + part.body + "\r\n";
    return message + "--cut--\r\n";
}

// The transfer encoding defaults to 8bit; the quoted-printable cases pass it, so the key reads
// text the decoder made rather than the raw bytes.
BodyPart Html(const std::string& charset, const std::string& body, const std::string& encoding = "8bit")
{
    return {"Content-Type: text/html; charset=" + charset + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n", body};
}

BodyPart Plain(const std::string& charset, const std::string& body)
{
    return {"Content-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: 8bit\r\n", body};
}

// What one reading of the body text gives, compared field by field between the message made whole
// and the one read in pieces.
struct Material
{
    bool hasText = false;
    int32_t crc = 0;
    // Every piece the key hands to the digest, appended in order, so a different cut that gives
    // the same bytes still compares equal.
    std::string bytes; // what the digest takes in
};

// The tag passed is 'h' for the HTML text and 'p' for plain; crc is filled through its reference,
// and hasText is whatever AddBodyTextMaterial returns.
Material Read(const CMimeMessage& message, bool html, bool leading, bool trailing, size_t pieceBytes)
{
    Material material;
    material.hasText = AddBodyTextMaterial(
        message, html, leading, trailing, html ? 'h' : 'p',
        [&material](const void* data, size_t size) { material.bytes.append(static_cast<const char*>(data), size); },
        material.crc, pieceBytes);
    return material;
}

class KeyBodyTextTest : public EngineTempFolder {};

} // namespace

TEST_F(KeyBodyTextTest, TextReadInPiecesGivesTheWholeTextsFingerprintAndDigest)
{
    const std::string euro = "\xE2\x82\xAC";
    const std::string utf16 = std::string("<\0p\0>\0\x3D\xD8\x00\xDE \0\xAC\x20", 14); // <p>, U+1F600, space, euro
    struct Case
    {
        const char* name;
        std::vector<BodyPart> parts;
    };
    const std::vector<Case> cases = {
        {"UTF-8, characters of two to four bytes across the cuts",
         {Html("utf-8", Repeat("<p>a" + euro + "\xC3\xA9\xF0\x9F\x98\x80</p>\r\n", 60))}},
        {"UTF-8 with bytes that do not decode, lines ended by LF",
         {Html("utf-8", Repeat("x\xE2\x82\n\xF0\x9F\x98 \x80\x80\x80\x80\x80y\n", 40))}},
        {"UTF-16LE with a pair and a NUL unit that ends the CRC",
         {Html("utf-16le", Repeat(utf16, 30) + std::string("\0\0", 2) + Repeat(utf16, 5))}},
        {"windows-1252, quoted-printable", {Html("windows-1252", Repeat("caf=E9 na=EFve =80 ", 40), "quoted-printable")}},
        {"ISO-8859-2 in 8 bits", {Html("iso-8859-2", Repeat("\xB1\xE6\xEA \xF3", 80))}},
        {"empty text", {Html("utf-8", "")}},
        {"white space to cut at both ends",
         {Html("utf-8", " \t\r\n  <b>" + Repeat("word " + euro + " ", 30) + "</b>\r\n \x0B\x0C \t\r\n")}},
        {"nothing but white space", {Html("utf-8", Repeat(" \t\r\n", 20))}},
        {"two parts in two code pages, the first only white space",
         {Html("utf-8", Repeat(" \r\n", 10)), Html("koi8-r", Repeat("\xC1\xC2\xD7 ", 50) + "  ")}},
        {"windows-1252, lines ended by LF and by CR LF", {Html("windows-1252", Repeat("caf\xE9\n\r\n\n na\xEFve\r\n", 40))}},
        {"UTF-16LE with LF bytes", {Html("utf-16le", Repeat(std::string("a\0\n\0\r\0\n\0", 8), 40))}},
        {"no charset, lines ended by LF", {{"Content-Type: text/html\r\n", Repeat("<i>na\xC3\xAFve</i>\n", 30)}}},
        {"no charset: the code page found from the bytes",
         {{"Content-Type: text/html\r\n", Repeat("<i>na\xC3\xAFve</i>", 30)}}},
        {"ASCII in UTF-8, lines ended by LF, bare CRs, white space at both ends",
         {Html("utf-8", " \t\n  <b>" + Repeat("word x\r\ny\rz\n\n", 30) + "</b>\n \x0B\x0C \t\n")}},
        {"ASCII with a NUL, which ends the CRC", {Html("utf-8", Repeat("ab\r\n", 10) + std::string("c\0d\n", 4) + Repeat("ef\n", 10))}},
        {"ASCII in three parts, two single-byte code pages and US-ASCII",
         {Html("windows-1252", Repeat("one\n", 20)), Html("iso-8859-1", "  two \r\n"),
          Html("us-ascii", Repeat(" three\n", 9) + " ")}},
        {"ASCII bytes in code pages that read some of them otherwise",
         {Html("ibm-864", Repeat("50% off\n", 20)), Html("ibm-437", Repeat("a\x1A\x1C\x7F b\n", 20)),
          Html("ibm-37", Repeat("<p>EBCDIC</p>\n", 20))}},
        {"no charset, ASCII lines ended by LF", {{"Content-Type: text/html\r\n", Repeat("<i>plain</i>\n", 30)}}},
        {"ASCII in quoted-printable", {Html("us-ascii", Repeat("soft=\r\nbreak =3D \r\n", 20), "quoted-printable")}},
        {"plain text beside HTML", {Plain("utf-8", Repeat(" plain " + euro, 40) + " "), Html("utf-8", "<p>x</p>")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The same file feeds both loads, so any difference between them comes from how the texts
        // were made, not from the input.
        const std::string file = m_scratch.Write("message.eml", Message(test.parts));
        CMimeMessage whole;
        CMimeMessage pieces;
        const MimeReadOptions options = kMimeReadPlainRecords | kMimeReadPartsInMemory;
        ASSERT_TRUE(whole.LoadFromFile(m_scratch.Text("message.eml"), m_scratch.Text(), 0, 0, MimeLoadScan, options));
        // kMimeReadTextsUnmade leaves the texts to be made from the parts later, which the next
        // asserts check: pieces reports texts left unmade and holds no HTML text yet.
        ASSERT_TRUE(pieces.LoadFromFile(m_scratch.Text("message.eml"), m_scratch.Text(), 0, 0, MimeLoadScan,
                                        options | kMimeReadTextsUnmade));
        ASSERT_FALSE(whole.LeftTextsUnmade());
        ASSERT_TRUE(pieces.LeftTextsUnmade());
        EXPECT_TRUE(pieces.htmlText.empty());
        // Before the key is compared, the texts made from the parts must equal the whole message's
        // texts, for HTML and for plain.
        EXPECT_EQ(pieces.MakeTextFromParts(true), whole.htmlText);
        EXPECT_EQ(pieces.MakeTextFromParts(false), whole.plainText);
        // Eight readings per case: each text kind with each of the four ways of cutting leading
        // and trailing white space.
        for (const bool html : {true, false})
            for (const bool leading : {false, true})
                for (const bool trailing : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "html " << html << ", leading " << leading << ", trailing "
                                                    << trailing);
                    // The reference reading is of the whole message at 65536 bytes a piece, far
                    // more than any case's text here.
                    const Material expected = Read(whole, html, leading, trailing, 65536);
                    // Four piece sizes in a row move the cuts one byte each time, so across the
                    // repeats they fall inside characters of two, three and four bytes and between
                    // UTF-16 units; 65536 reads the pieced message as one piece.
                    for (const size_t pieceBytes : {16u, 17u, 18u, 19u, 65536u}) {
                        SCOPED_TRACE(pieceBytes);
                        const Material got = Read(pieces, html, leading, trailing, pieceBytes);
                        // The fingerprint and the digest's bytes must both match the reference,
                        // and so must whether any text was found (the empty and white-space cases
                        // among them).
                        EXPECT_EQ(got.hasText, expected.hasText);
                        EXPECT_EQ(got.crc, expected.crc);
                        EXPECT_EQ(got.bytes, expected.bytes);
                    }
                }
    }
}
