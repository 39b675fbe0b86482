// The read buffer a thread keeps from one message's load to the next: up to 16 MB while a
// CKeptReadBuffers lives (a scan), 1 MB otherwise, and the large one given back when the last
// keeper goes. A buffer used again holds the bytes of the message before it past those read:
// every attachment must still read back as the bytes written. PRVX_KEPT_BUFFER_SEED runs another
// seed.
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace {

// A message of a short text and one attachment of the bytes, in Base64.
std::string MessageWithAttachment(const std::string& bytes)
{
    return "From: a@example.org\r\nTo: b@example.org\r\nSubject: Files\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"cut\"\r\n\r\n"
           "--cut\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nThe file is attached.\r\n"
           "--cut\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n\r\n" +
           Base64Lines(bytes) + "--cut--\r\n";
}

std::string RandomBytes(std::mt19937& random, std::size_t count)
{
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Loads the message file as a scan does; the attachment's bytes as read.
std::string ReadAttachment(const ScratchFolder& folder, const std::string& path)
{
    CMimeMessage loaded;
    EXPECT_TRUE(loaded.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan,
                                    kMimeReadTextsUnmade | kMimeReadPartsInMemory));
    EXPECT_EQ(loaded.savedContents.size(), 1u);
    return loaded.savedContents.empty() ? std::string() : loaded.savedContents.front().bytes;
}

TEST(KeptReadBuffers, AScanKeepsItsLargeBufferUntilItEnds)
{
    std::mt19937 random(TestSeed("PRVX_KEPT_BUFFER_SEED", 114));
    ScratchFolder folder;
    // The larger message first: the smaller one is read into a buffer holding its bytes.
    const std::string large = RandomBytes(random, 4500000);
    const std::string small = RandomBytes(random, 3000000 + random() % 1000);
    const std::string largePath = folder.Path() + "/large.eml";
    const std::string smallPath = folder.Path() + "/small.eml";
    std::ofstream(largePath, std::ios::binary) << MessageWithAttachment(large);
    std::ofstream(smallPath, std::ios::binary) << MessageWithAttachment(small);
    const std::size_t largeFile = MessageWithAttachment(large).size();

    // Without a scan, a thread keeps no buffer that large.
    EXPECT_EQ(ReadAttachment(folder, largePath), large);
    EXPECT_LE(CKeptReadBuffers::KeptCapacity(), std::size_t{1} << 20);
    {
        const CKeptReadBuffers scan;
        EXPECT_EQ(ReadAttachment(folder, largePath), large);
        EXPECT_GE(CKeptReadBuffers::KeptCapacity(), largeFile);
        {
            // A keeper within a keeper: the buffer stays until the outer one goes.
            const CKeptReadBuffers inner;
            EXPECT_EQ(ReadAttachment(folder, smallPath), small);
        }
        EXPECT_GE(CKeptReadBuffers::KeptCapacity(), largeFile);
        EXPECT_EQ(ReadAttachment(folder, largePath), large);
        EXPECT_EQ(ReadAttachment(folder, smallPath), small);
        EXPECT_GE(CKeptReadBuffers::KeptCapacity(), largeFile);
    }
    EXPECT_LE(CKeptReadBuffers::KeptCapacity(), std::size_t{1} << 20) << "the scan's buffer was not given back";
    EXPECT_EQ(ReadAttachment(folder, smallPath), small);
}

} // namespace
