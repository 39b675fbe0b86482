// A part without Content-Type takes part in the key as the text it is (RFC 2045 section 5.2):
// signed mail whose signed part carries only its transfer encoding, as a mail client writes it.
#include "engine/comparison_key.h"

#include "engine_temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UntypedPartKeyTest : public EngineTempFolder {
protected:
    STR_FILE_ITEM Keyed(const std::string& name, const std::string& text, const STR_KEY_SETTINGS& settings)
    {
        m_scratch.Write(name, text);
        STR_FILE_ITEM item;
        item.FilePath = m_scratch.Text(name);
        item.FolderId = 1;
        const STR_KEY_RESULT result = BuildComparisonKey(settings, item, nullptr, nullptr);
        EXPECT_TRUE(static_cast<bool>(result)) << name;
        return item;
    }
};

// A weekly report, signed; its first part has no Content-Type and the text in the encoding given.
std::string SignedReport(const std::string& date, const std::string& encoding, const std::string& body)
{
    return "From: Writer <writer@example.org>\r\nTo: team@example.org\r\nSubject: Weekly report\r\n"
           "Date: Wed, " + date + " Nov 2009 09:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/signed; boundary=\"=-=-=\"; micalg=pgp-sha1; protocol=\"application/pgp-signature\"\r\n"
           "\r\n--=-=-=\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body +
           "\r\n--=-=-=\r\nContent-Type: application/pgp-signature\r\n\r\n-----BEGIN PGP SIGNATURE-----\r\nAAAA\r\n"
           "-----END PGP SIGNATURE-----\r\n--=-=-=--\r\n";
}

} // namespace

// Two signed reports that differ only in their text are no pair when only From and Subject and
// the attachments' names are compared (the settings of a user who looks for re-sent copies); the
// same report re-encoded in Base64 by a relay is its copy.
TEST_F(UntypedPartKeyTest, TheTextOfASignedPartIsComparedAsText)
{
    STR_KEY_SETTINGS settings;
    settings.m_strTempFolder = m_scratch.Text();
    settings.m_nHeadersCompare = 2;
    settings.m_HeaderNames = {u"From", u"Subject"};
    settings.m_nAttachmentCriteria = 1;
    const STR_FILE_ITEM done = Keyed(
        "done.eml", SignedReport("11", "quoted-printable", "Done this week: the parser rewrite. Next: tests.\r\n"), settings);
    const STR_FILE_ITEM ill = Keyed(
        "ill.eml", SignedReport("12", "quoted-printable", "Done this week: nothing, I was ill. Next: the parser.\r\n"),
        settings);
    EXPECT_NE(done.TextFingerprint, ill.TextFingerprint);
    EXPECT_NE(done.ComparisonKey, ill.ComparisonKey);
    EXPECT_FALSE(done.KeyDigest == ill.KeyDigest);
    // The text is a text, not a nameless file: no attachment but the signature.
    EXPECT_EQ(done.AttachmentsFingerprint, ill.AttachmentsFingerprint);

    const STR_FILE_ITEM relayed = Keyed(
        "relayed.eml",
        SignedReport("11", "base64", "RG9uZSB0aGlzIHdlZWs6IHRoZSBwYXJzZXIgcmV3cml0ZS4gTmV4dDogdGVzdHMuCg=="), settings);
    EXPECT_EQ(relayed.ComparisonKey, done.ComparisonKey);
    EXPECT_TRUE(relayed.KeyDigest == done.KeyDigest);
}
