// A message read with its texts left unmade finds its HTML's "cid:" images from the parser's
// tree alone: an image part it refers to is inline (embedded), any other an attachment, exactly
// as when the HTML text is made and loaded into a document, however oddly the image is written.
#include "store/mime_message.h"

#include "support/repeat_text.h"
#include "support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One case of the test: the HTML part's headers and markup, and the ids of the image parts
// expected to come out inline.
struct HtmlBody
{
    // Label that SCOPED_TRACE shows when a check in this case fails.
    const char* name;
    std::string headers; // the HTML part's Content-Type and transfer encoding lines
    // The HTML part's body, written after the blank line that ends its headers; it may hold raw
    // bytes in the part's charset.
    std::string markup;
    std::vector<std::string> inlineIds; // the image parts the HTML refers to
};

// Content-IDs of the message's image parts (the second one in UTF-8).
const std::vector<std::string> kImageIds = {"logo@x", "caf\xC3\xA9@x", "other@x"};

// Builds a multipart/related message with the HTML part first, then one PNG part per entry of
// kImageIds. Each PNG part is named image0.png, image1.png or image2.png by its index and carries
// its id in angle brackets as its Content-ID. For example, the "plain" case gives four parts cut
// by "--cut" and closed by "--cut--".
std::string Message(const HtmlBody& body)
{
    std::string message = "From: Ann <ann@example.com>\r\nSubject: Images\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/related; boundary=\"cut\"\r\n\r\n--cut\r\n" +
                          body.headers + "\r\n" + body.markup + "\r\n";
    // The index i ties each image's file name to its id, and the expected names built in the test
    // rely on that.
    for (size_t i = 0; i < kImageIds.size(); ++i)
        message += "--cut\r\nContent-Type: image/png; name=\"image" + std::to_string(i) +
                   ".png\"\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" + kImageIds[i] +
                   ">\r\n\r\niVBORw0KGgo=\r\n";
    return message + "--cut--\r\n";
}

// Header lines for a UTF-8 HTML part; the argument lets a case use quoted-printable instead of
// 8bit.
std::string Utf8Html(const std::string& encoding = "8bit")
{
    return "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: " + encoding + "\r\n";
}

// Sorts the names, so that lists from two loads compare equal whatever order their parts were
// stored in.
std::vector<std::string> Names(const std::vector<STR_FILE_INFO>& files)
{
    std::vector<std::string> names;
    for (const STR_FILE_INFO& file : files)
        names.push_back(WideToNarrow(file.fileName, 65001, 65001));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(HtmlImageIds, ImagesFoundFromTheParserMatchThoseOfTheLoadedDocument)
{
    const std::string logo = "<img src=\"cid:logo@x\">";
    // By the expected ids, only a src of an img or image element counts, and the first of two
    // sources wins. Other attributes, comments, script, textarea and bare text count for nothing.
    // The Latin-1 id, once decoded, matches the UTF-8 id despite its different case, while an id
    // spoiled by the \xFF byte matches no image.
    const HtmlBody bodies[] = {
        {"plain", Utf8Html(), "<p>Hi</p>" + logo, {"logo@x"}},
        {"upper case", Utf8Html(), "<IMG SRC=\"CID:LOGO@X\">", {"logo@x"}},
        {"quotes inside", Utf8Html(), "<img src='ci\"d:lo\"go@x'>", {"logo@x"}},
        {"character references", Utf8Html(), "<img src=\"&#99;id:logo&#x40;x\">", {"logo@x"}},
        {"not elements", Utf8Html(),
         "<!-- " + logo + " --><script>" + logo + "</script><textarea>" + logo + "</textarea><p>cid:logo@x</p>",
         {}},
        {"image tag", Utf8Html(), "<image src=\"cid:logo@x\">", {"logo@x"}},
        {"first of two sources", Utf8Html(), "<img src=\"cid:other@x\" src=\"cid:logo@x\">", {"other@x"}},
        {"other attribute", Utf8Html(), "<img title=\"cid:logo@x\" data-src=\"cid:other@x\">", {}},
        {"in svg and template", Utf8Html(), "<svg><img src=\"cid:logo@x\"></svg><template><img src=cid:other@x></template>",
         {"logo@x", "other@x"}},
        {"latin-1", "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n",
         "<img src=\"cid:CAF\xE9@X\">", {"caf\xC3\xA9@x"}},
        {"quoted-printable, LF line ends", Utf8Html("quoted-printable"), "<img\nsrc=3D\"cid:logo@x\"\n>\n", {"logo@x"}},
        {"invalid UTF-8", Utf8Html(), "<img src=\"cid:logo@x\xFF\"><img src=\"cid:other@x\">", {"other@x"}},
        {"long text of four-byte characters", Utf8Html(), Repeat("\xF0\x9F\x98\x80", 40000) + logo, {"logo@x"}},
        {"nesting past the limits", Utf8Html(), Repeat("<div>", 700) + logo + Repeat("<b><i>", 60) + "<img src=cid:other@x>",
         {"logo@x", "other@x"}},
    };
    ScratchFolder scratch;
    for (const HtmlBody& body : bodies)
    {
        SCOPED_TRACE(body.name);
        scratch.Write("message.eml", Message(body));
        CMimeMessage whole;
        CMimeMessage pieces;
        // Both loads share these options, so the only difference between them is
        // kMimeReadTextsUnmade.
        const MimeReadOptions options = kMimeReadPlainRecords | kMimeReadPartsInMemory;
        ASSERT_TRUE(whole.LoadFromFile(scratch.Text("message.eml"), scratch.Text(), 0, 0, MimeLoadScan, options));
        ASSERT_TRUE(pieces.LoadFromFile(scratch.Text("message.eml"), scratch.Text(), 0, 0, MimeLoadScan,
                                        options | kMimeReadTextsUnmade));
        // Confirms the second load really skipped making its texts; otherwise both loads would
        // take the same path.
        ASSERT_TRUE(pieces.LeftTextsUnmade());

        // Turns each expected id into a file name by its index in kImageIds: "other@x" is at index
        // 2 and becomes "image2.png".
        std::vector<std::string> expected;
        for (const std::string& id : body.inlineIds)
        {
            const auto at = std::find(kImageIds.begin(), kImageIds.end(), id);
            expected.push_back("image" + std::to_string(at - kImageIds.begin()) + ".png");
        }
        std::sort(expected.begin(), expected.end());
        // The full load is checked against the case's own expectation, then the unmade load
        // against the full one.
        EXPECT_EQ(Names(whole.embedded), expected);
        EXPECT_EQ(Names(pieces.embedded), Names(whole.embedded));
        EXPECT_EQ(Names(pieces.attachments), Names(whole.attachments));
        // Each of the three image parts must land in exactly one of the two lists.
        EXPECT_EQ(whole.attachments.size() + whole.embedded.size(), kImageIds.size());
    }
}
