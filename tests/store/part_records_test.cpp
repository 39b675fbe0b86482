// A message held in memory reads as the file of its bytes does, and the records of its parts
// carry the names the message gives them.
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/store/part_shape.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What a load read: the fields, the part tree, the texts, and each part's record and bytes.
std::vector<std::string> Read(const CMimeMessage& message)
{
    std::vector<std::string> read{Shape(message), Utf8(message.plainText), Utf8(message.htmlText)};
    for (const STR_MIME_HEADER& field : message.headerList)
        read.push_back(field.name + ": " + field.value);
    for (const std::vector<STR_FILE_INFO>* list : {&message.attachments, &message.embedded})
        for (const STR_FILE_INFO& file : *list)
        {
            const std::string* bytes = message.FindSavedContent(file.path);
            read.push_back(Utf8(file.partName) + " / " + Utf8(file.dispositionName) + " / " + file.contentType + " / " +
                           std::to_string(file.madeName) + " / " + (bytes != nullptr ? *bytes : "(none)"));
        }
    return read;
}

} // namespace

// Every fixture, and messages with a lone CR in a field, NUL bytes and a binary part, load from
// their bytes in memory as from a file of them.
TEST(PartRecords, BytesInMemoryReadAsTheirFile)
{
    std::vector<std::string> messages;
    for (const char* name : {"alternative.eml", "encodings.eml", "html_no_type.eml", "lf_only.eml", "missing_close.eml",
                             "names.eml", "nul_byte.eml", "related.eml", "rfc822.eml", "same_names.eml", "separator.eml"})
        messages.push_back(ReadFile(FixturePath(name)));
    const char crAndNul[] = "Subject: a\rb\r\nComments: c\0d\r\n\r\ntext\0more\r\n";
    messages.emplace_back(crAndNul, sizeof crAndNul - 1);
    const char binary[] = "From: a@x\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                          "Content-Type: image/png; name=p.png\r\nContent-Transfer-Encoding: binary\r\n\r\n"
                          "\x89PNG\0\r\n\n\x1A\0\r\n--b--\r\n";
    messages.emplace_back(binary, sizeof binary - 1);
    ScratchFolder folder;
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::string path = folder.Path() + "/message.eml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << messages[i];
        const MimeReadOptions options = kMimeReadPlainRecords | kMimeReadPartsInMemory;
        CMimeMessage byFile;
        CMimeMessage byBytes;
        ASSERT_TRUE(byFile.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
        ASSERT_TRUE(byBytes.LoadFromBytes(messages[i], folder.Text(), MimeLoadScan, options));
        EXPECT_EQ(Read(byBytes), Read(byFile));
    }
    CMimeMessage empty;
    EXPECT_FALSE(empty.LoadFromBytes("", folder.Text(), MimeLoadScan));
}

// A part's record: the name the message gives it (the Content-Type's name first), the file name
// of its Content-Disposition where that gives one, its Content-Type as written, and whether the
// reader made its name (a part the message names not). An enclosed message takes the name its
// fields give it too; one sent as binary keeps its bytes as they are.
TEST(PartRecords, RecordsCarryTheNamesTheMessageGives)
{
    const auto mixed = [](const std::string& part) {
        return "From: a@x\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
               "text\r\n--b\r\n" +
               part + "\r\n--b--\r\n";
    };
    const struct
    {
        const char* what;
        std::string message;
        std::string record;
    } cases[] = {
        {"both names", mixed("Content-Type: text/x-a; name=one.txt\r\nContent-Disposition: attachment; filename=two.txt\r\n\r\nx"),
         "one.txt / two.txt / text/x-a; name=one.txt / 0 / x"},
        {"the disposition's name alone", mixed("Content-Type: text/x-a\r\nContent-Disposition: attachment; filename=\"a:b.txt\"\r\n\r\nx"),
         "a:b.txt / a:b.txt / text/x-a / 0 / x"},
        {"a nameless part", mixed("Content-Type: application/octet-stream\r\n\r\nx"),
         "part3.dat /  / application/octet-stream / 1 / x"},
        {"a named enclosed message", mixed("Content-Type: message/rfc822; name=\"=?utf-8?q?F=C3=BCr.eml?=\"\r\n\r\nSubject: s\r\n\r\nx"),
         "F\xC3\xBCr.eml /  / message/rfc822; name=\"=?utf-8?q?F=C3=BCr.eml?=\" / 0 / Subject: s\r\n\r\nx"},
        {"an enclosed message named by its disposition",
         mixed("Content-Type: message/rfc822\r\nContent-Disposition: attachment; filename=fwd.eml\r\n\r\nSubject: s\r\n\r\nx"),
         "fwd.eml / fwd.eml / message/rfc822 / 0 / Subject: s\r\n\r\nx"},
        {"a nameless enclosed message", mixed("Content-Type: message/rfc822\r\n\r\nSubject: s\n\nx"),
         "Message.eml /  / message/rfc822 / 1 / Subject: s\r\n\r\nx"},
        {"an enclosed message sent as binary",
         mixed("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: binary\r\n\r\nSubject: s\n\nx\ny"),
         "Message.eml /  / message/rfc822 / 1 / Subject: s\n\nx\ny"},
    };
    ScratchFolder folder;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromBytes(test.message, folder.Text(), MimeLoadScan,
                                          kMimeReadPlainRecords | kMimeReadPartsInMemory));
        const std::vector<std::string> read = Read(message);
        ASSERT_EQ(message.attachments.size(), 1u);
        EXPECT_EQ(read.back(), test.record);
    }
}
