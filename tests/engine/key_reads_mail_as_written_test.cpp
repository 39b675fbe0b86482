// The key reads a message as the mail standards write it and as relays and clients pass it on:
// parameters folded anywhere white space stands and split into RFC 2231 continuations, every part
// decoded before it is compared, the transport's encoding no part of what is compared. Each row's
// answer is what Python's email package (modern policy) reads of the two messages.
#include "key_pair_fixture.h"

#include <string>

namespace {

// Header fields shared by every message, kept apart from the subject so the folding rows can write
// their own Subject line. Neither constant ends the header block: each builder adds the blank
// line.
const std::string kHeadNoSubject = "From: a@example.org\r\nTo: b@example.org\r\n"
                                   "Date: Mon, 1 Jan 2024 00:00:00 +0000\r\nMIME-Version: 1.0\r\n";
// Every builder starts from this, so the two messages of a pair differ only in the arguments a row
// gives.
const std::string kHead = kHeadNoSubject + "Subject: fold\r\n";

// A multipart/mixed message whose Content-Type field is written as given and whose one text part
// says text, between boundary lines of the boundary given.
std::string Multipart(const std::string& contentType, const std::string& boundary, const std::string& text)
{
    // The boundary is given apart from the field, so a row can fold or split the parameter while
    // the delimiter lines carry its unfolded value: boundary="simple, CR LF, blank, bound" with
    // delimiter lines --simple bound. The preamble line is part of the body and shows in the plain
    // text when no boundary is found.
    return kHead + contentType + "\r\n\r\npreamble\r\n--" + boundary + "\r\nContent-Type: text/plain\r\n\r\n" + text +
           "\r\n--" + boundary + "--\r\n";
}

// A message with a text and one file part whose header lines and body are given.
std::string WithFile(const std::string& fileHeader, const std::string& fileBody)
{
    // The boundary is fixed at b, and a text part saying hello comes first. An empty fileBody gets
    // no line break of its own, so the closing delimiter follows the blank line that ends the file
    // part's fields, and that part's body is empty.
    return kHead + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                   "hello\r\n--b\r\n" +
           fileHeader + "\r\n\r\n" + fileBody + (fileBody.empty() ? "" : "\r\n") + "--b--\r\n";
}

// A message that forwards another: the enclosed message's subject and its text part's transfer
// encoding and body are given.
std::string Forwarding(const std::string& subject, const std::string& encoding, const std::string& body)
{
    // The enclosed message has its own From and Subject and a UTF-8 text part inside a
    // message/rfc822 part, so rows can vary its subject apart from the re-encoding of its text.
    return kHead + "Content-Type: multipart/mixed; boundary=\"f\"\r\n\r\n--f\r\nContent-Type: text/plain\r\n\r\n"
                   "see below\r\n--f\r\nContent-Type: message/rfc822\r\n\r\nFrom: c@example.org\r\nSubject: " +
           subject + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: " + encoding +
           "\r\n\r\n" + body + "\r\n--f--\r\n";
}

// A single-part text message with the transfer encoding and body given.
std::string SinglePart(const std::string& encoding, const std::string& body)
{
    // An empty encoding leaves the Content-Transfer-Encoding field out rather than writing it
    // empty. The body is appended as given, with no line break added.
    return kHead + "Content-Type: text/plain; charset=utf-8\r\n" +
           (encoding.empty() ? std::string() : "Content-Transfer-Encoding: " + encoding + "\r\n") + "\r\n" + body;
}

// A message with every CR LF made an LF alone, as a mailbox may keep it.
std::string LfOnly(std::string text)
{
    // After each erase, at points at the LF that was kept, so the search resumes past it. Only the
    // CR right before an LF is dropped, so a CR CR LF keeps one CR.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// Adds nothing: the tests use KeyPairTest's Key, Defaults and CheckPairs under their own name.
class KeyReadsMailAsWrittenTest : public KeyPairTest {};

} // namespace

// Rows whose messages differ only in their text part show that the boundary was found: the keys
// must differ, and the first message's plain text must be the part's text alone, not the whole
// body.
TEST_F(KeyReadsMailAsWrittenTest, FoldedAndContinuedParametersReadAsOneLine)
{
    const auto defaults = [](STR_KEY_SETTINGS&) {};
    // Set for the file-name rows: under it, file parts that are equal except for their decoded
    // names must key apart.
    const auto names = [](STR_KEY_SETTINGS& s) { s.m_nAttachmentCriteria = 1; };
    // Worked values: boundary*0="simple " and boundary*1="bound" join to simple bound, which is
    // also the folded quoted value with its CR LF taken out. name*0*=utf-8''caf%C3%A9 joined with
    // " menu.txt" gives café menu.txt, as filename*=utf-8''caf%C3%A9%20menu.txt does. Byte E9 in
    // ISO-8859-1 and C3 A9 in UTF-8 both read as é, so the charset row expects café followed by CR
    // LF.
    const PairCase cases[] = {
        {"a boundary folded inside its quotes", defaults,
         Multipart("Content-Type: multipart/mixed; boundary=\"simple\r\n bound\"", "simple bound", "first text"),
         Multipart("Content-Type: multipart/mixed; boundary=\"simple\r\n bound\"", "simple bound", "another text"),
         false, u"first text"},
        {"a boundary folded after its equals sign", defaults,
         Multipart("Content-Type: multipart/mixed; boundary=\r\n \"b-C\"", "b-C", "first text"),
         Multipart("Content-Type: multipart/mixed; boundary=\r\n \"b-C\"", "b-C", "another text"), false,
         u"first text"},
        {"a boundary in RFC 2231 continuations", defaults,
         Multipart("Content-Type: multipart/mixed; boundary*0=\"simple\";\r\n boundary*1=\"-bound\"", "simple-bound",
                   "first text"),
         Multipart("Content-Type: multipart/mixed; boundary*0=\"simple\";\r\n boundary*1=\"-bound\"", "simple-bound",
                   "another text"),
         false, u"first text"},
        {"the same message with its boundary folded and in continuations", defaults,
         Multipart("Content-Type: multipart/mixed; boundary=\"simple\r\n bound\"", "simple bound", "first text"),
         Multipart("Content-Type: multipart/mixed;\r\n\tboundary*0=\"simple \";\r\n boundary*1=\"bound\"",
                   "simple bound", "first text"),
         true, nullptr},
        {"a file name as RFC 2231 encoded text and in encoded continuations", names,
         WithFile("Content-Type: application/octet-stream\r\n"
                  "Content-Disposition: attachment; filename*=utf-8''caf%C3%A9%20menu.txt",
                  "AAEC"),
         WithFile("Content-Type: application/octet-stream;\r\n name*0*=utf-8''caf%C3%A9;\r\n name*1=\" menu.txt\"\r\n"
                  "Content-Disposition: attachment",
                  "AAEC"),
         true, nullptr},
        {"RFC 2231 file names that differ", names,
         WithFile("Content-Type: application/octet-stream\r\n"
                  "Content-Disposition: attachment; filename*=utf-8''caf%C3%A9%20menu.txt",
                  "AAEC"),
         WithFile("Content-Type: application/octet-stream\r\n"
                  "Content-Disposition: attachment; filename*=utf-8''cafe%20menu.txt",
                  "AAEC"),
         false, nullptr},
        {"a file name folded inside its quotes", names,
         WithFile("Content-Type: application/octet-stream\r\nContent-Disposition: attachment;\r\n"
                  " filename=\"quarterly\r\n report.pdf\"",
                  "AAEC"),
         WithFile("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                  "filename=\"quarterly report.pdf\"",
                  "AAEC"),
         true, nullptr},
        {"a charset folded away from its field", defaults,
         kHead + "Content-Type: text/plain;\r\n charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                 "caf\xE9\r\n",
         kHead + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\ncaf\xC3\xA9\r\n",
         true, u"caf\u00E9\r\n"},
    };
    // Each row gets fresh settings from Defaults and then its setup. A row whose message fails to
    // key is counted as failed and compared no further.
    CheckPairs(cases);
}

// A multipart whose parts cannot be found is keyed by its whole body: messages with equal headers
// and other bodies stay apart (a Delete scan once put such messages into the trash).
TEST_F(KeyReadsMailAsWrittenTest, AMultipartWithoutItsBoundaryIsKeyedByItsBody)
{
    // Each Content-Type here leaves the delimiter lines, which are written with b, unfindable: it
    // names another boundary, none, or an empty one.
    const struct {
        const char* what;
        std::string contentType;
    } cases[] = {
        {"a boundary that no line holds", "Content-Type: multipart/mixed; boundary=\"zz\""},
        {"no boundary parameter", "Content-Type: multipart/mixed"},
        {"an empty boundary", "Content-Type: multipart/mixed; boundary=\"\""},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        const STR_KEY_SETTINGS settings = Defaults();
        const Keyed first = Key(settings, Multipart(test.contentType, "b", "first text"));
        // Only the text part differs. With no parts found, that difference reaches the key through
        // the whole body.
        const Keyed second = Key(settings, Multipart(test.contentType, "b", "another text entirely"));
        EXPECT_TRUE(first.ok) << std::string(first.error.begin(), first.error.end());
        EXPECT_TRUE(second.ok);
        if (!first.ok || !second.ok)
            continue;
        // Passes if any one of the key, the three fingerprints or the digest differs, which is
        // looser than CheckPairs' check on key and digest.
        EXPECT_FALSE(SameKey(first.item, second.item));
        // The body as Python reads it: the whole of it, preamble and boundary lines too.
        EXPECT_EQ(first.plain, u"preamble\r\n--b\r\nContent-Type: text/plain\r\n\r\nfirst text\r\n--b--\r\n");
    }
    // A nested multipart without its boundary: its body is text of the message.
    const std::string nested =
        kHead + "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\nContent-Type: multipart/alternative\r\n\r\n"
                "inner words\r\n--o\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--o--\r\n";
    // The outer boundary o is found, but the inner multipart/alternative has no boundary
    // parameter, so its body, inner words, must be kept as text rather than dropped.
    const Keyed keyed = Key(Defaults(), nested);
    ASSERT_TRUE(keyed.ok);
    EXPECT_NE(keyed.plain.find(u"inner words"), std::u16string::npos);
}

// Worked value for the first row: caf=E9 =3D=00=FF=, CR LF, then " line two" decodes to c, a, f,
// E9, a blank, =, 00, FF and then " line two", with the soft line break removed. The Base64 file
// must decode to those bytes for the keys to match.
TEST_F(KeyReadsMailAsWrittenTest, EveryPartIsComparedDecoded)
{
    const auto defaults = [](STR_KEY_SETTINGS&) {};
    // With every header field compared, the messages in the relay rows still differ in
    // Content-Transfer-Encoding, so equal keys there show that this field is not part of what is
    // compared.
    const auto allHeaders = [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; };
    const auto allButListed = [](STR_KEY_SETTINGS& s) {
        s.m_nHeadersCompare = 1;
        s.m_HeaderNames = {u"X-Mailer"};
    };
    // A named image part with an empty body. With no transfer encoding it must still count as a
    // file, so it keys apart from a message with no file part, and declaring Base64 over the empty
    // body must not change its key.
    const std::string gif = "Content-Type: image/gif; name=\"empty.gif\"\r\n"
                            "Content-Disposition: attachment; filename=\"empty.gif\"";
    // More worked values. The row expects ab=, CR CR LF, cd=0D=0Aef to read as abcd, CR LF, ef,
    // with the extra CR going along with the soft break. =0AHallo,=0Awie geht's?=0A decodes to
    // LF-ended lines, which the plain text gives with CR LF, keeping its first, empty line. A
    // subject refolded with a tab must compare like the same words with single blanks. The
    // one-line message/rfc822 body is not read as a message, yet its CR LF and LF forms must key
    // alike.
    const PairCase cases[] = {
        {"a file sent quoted-printable and re-encoded Base64", defaults,
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
                  "quoted-printable",
                  "caf=E9 =3D=00=FF=\r\n line two"),
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: base64",
                  "Y2Fm6SA9AP8gbGluZSB0d28="),
         true, nullptr},
        {"a quoted-printable file whose soft line breaks end in one CR too many", defaults,
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
                  "quoted-printable",
                  "ab=\r\r\ncd=0D=0Aef"),
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: base64",
                  "YWJjZA0KZWY="),
         true, nullptr},
        {"quoted-printable files that differ", defaults,
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
                  "quoted-printable",
                  "caf=E9"),
         WithFile("Content-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
                  "quoted-printable",
                  "caf=E8"),
         false, nullptr},
        {"an empty named file without transfer encoding is a file", defaults, WithFile(gif, ""),
         kHead + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                 "hello\r\n--b--\r\n",
         false, nullptr},
        {"an empty named file declared Base64 and declared nothing", defaults, WithFile(gif, ""),
         WithFile(gif + "\r\nContent-Transfer-Encoding: base64", ""), true, nullptr},
        {"a quoted-printable text that begins with a line break keeps its first line", defaults,
         SinglePart("quoted-printable", "=0AHallo,=0Awie geht's?=0A"), SinglePart("base64", "CkhhbGxvLAp3aWUgZ2VodCdzPwo="),
         true, u"\r\nHallo,\r\nwie geht's?\r\n"},
        {"a single part re-encoded by a relay: 8bit and quoted-printable, all header fields", allHeaders,
         SinglePart("8bit", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n"),
         SinglePart("quoted-printable", "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n"), true, nullptr},
        {"a single part re-encoded by a relay: quoted-printable and Base64, all but the listed", allButListed,
         SinglePart("quoted-printable", "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n"),
         SinglePart("base64", "R3LDvMOfZSBhdXMgS8O2bG4NCg=="), true, nullptr},
        {"a single part re-encoded by a relay: no field and Base64, all header fields", allHeaders,
         SinglePart("", "plain words\r\n"), SinglePart("base64", "cGxhaW4gd29yZHMNCg=="), true, nullptr},
        {"re-encoded single parts whose texts differ", allHeaders, SinglePart("8bit", "plain words\r\n"),
         SinglePart("base64", "cGxhaW4gd29yZA0K"), false, nullptr},
        {"a forwarded message whose text a relay re-encoded", defaults,
         Forwarding("Plans", "quoted-printable", "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n"),
         Forwarding("Plans", "base64", "R3LDvMOfZSBhdXMgS8O2bG4NCg=="), true, nullptr},
        {"forwarded messages whose subjects differ", defaults,
         Forwarding("Plans", "quoted-printable", "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n"),
         Forwarding("Plans again", "base64", "R3LDvMOfZSBhdXMgS8O2bG4NCg=="), false, nullptr},
        {"forwarded messages whose texts differ", defaults, Forwarding("Plans", "8bit", "one text\r\n"),
         Forwarding("Plans", "8bit", "another text\r\n"), false, nullptr},
        {"a forwarded message of one line, not read as a message, kept with LF line ends", defaults,
         WithFile("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: binary", "Message removed\r\n"),
         LfOnly(WithFile("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: binary", "Message removed\r\n")),
         true, nullptr},
        {"forwarded messages of one line that differ", defaults,
         WithFile("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: binary", "Message removed\r\n"),
         LfOnly(WithFile("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: binary", "Message removeD\r\n")),
         false, nullptr},
        {"a subject folded again by a relay, with a blank or a tab", allHeaders,
         kHeadNoSubject + "Subject: a long subject line\r\n\r\nbody\r\n",
         kHeadNoSubject + "Subject: a long\r\n\tsubject\r\n line\r\n\r\nbody\r\n", true, nullptr},
        {"a subject with another word", allHeaders, kHeadNoSubject + "Subject: a long subject line\r\n\r\nbody\r\n",
         kHeadNoSubject + "Subject: a longer subject line\r\n\r\nbody\r\n", false, nullptr},
    };
    // Each row that expects different keys changes one thing only (a byte, a subject word or a
    // letter of the text), so each kind of decoding is also checked for not merging messages that
    // differ.
    CheckPairs(cases);
}
