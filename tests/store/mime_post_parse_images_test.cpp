// The display load's image steps: "cid:" references become the saved part files, local
// images become parts only from the load's own folder, remote images are listed.
#include "store/mime_message.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

TEST(MimePostParseImages, CidImagesPointAtTheSavedPartsAndRemoteOnesAreListed)
{
    const std::string text =
        "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
        "--r\r\nContent-Type: text/html\r\n\r\n"
        "<html><body><p>x<img src=\"cid:Logo@Host\"><img src=\"http://e.com/a.png\">"
        "<img src=\"file:///etc/passwd\"></p></body></html>\r\n"
        "--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Id: <logo@host>\r\n\r\nQUJD\r\n--r--\r\n";
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadDisplay));
    const std::vector<STR_FILE_INFO>& saved = message.embedded.empty() ? message.attachments : message.embedded;
    ASSERT_EQ(saved.size(), 1u);
    const std::u16string& path = saved[0].path;
    EXPECT_NE(message.htmlText.find(u"<IMG src=\"" + path + u"\">"), std::u16string::npos);
    // A file of this machine named by the message does not become one of its parts.
    for (const STR_FILE_INFO& record : message.embedded)
        EXPECT_NE(record.path, u"/etc/passwd");

    EXPECT_EQ(message.CollectRemoteImages(), 1);
    EXPECT_EQ(message.remoteImages[0], u"http://e.com/a.png");
}
