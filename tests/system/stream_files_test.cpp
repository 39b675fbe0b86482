/*
 * Tests the stream helpers. SaveStreamToFile writes a head text, the stream's bytes and a tail
 * text to a file. ReadStreamBytes, ReadStreamAsUtf16 and ReadStreamAsText read a stream into a
 * string. ScriptedStream feeds them a fixed list of reads, each with its own bytes and result, so
 * that short blocks, failures and units split across blocks can be staged.
 */
#include "system/stream_files.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Hands out prepared reads: each its bytes and its result.
class ScriptedStream : public ISequentialStream {
public:
    struct Step {
        std::string bytes;
        HRESULT result;
    };
    explicit ScriptedStream(std::vector<Step> steps) : m_steps(std::move(steps)) {}
    // Each call uses up one step whatever count is, and bytes beyond count are dropped. Once the
    // steps run out it reports zero bytes with S_OK, which marks the end of the stream.
    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override
    {
        if (m_next >= m_steps.size()) {
            *read = 0;
            return S_OK;
        }
        const Step& step = m_steps[m_next++];
        const size_t n = std::min<size_t>(count, step.bytes.size());
        std::memcpy(buffer, step.bytes.data(), n);
        *read = static_cast<std::uint32_t>(n);
        return step.result;
    }
    HRESULT Write(const void*, std::uint32_t, std::uint32_t*) override { return E_POINTER; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

} // namespace

TEST(StreamFiles, SaveStreamToFile)
{
    ScratchFolder folder;
    CMemoryStream empty;
    ASSERT_TRUE(SaveStreamToFile(&empty, folder.Text("e.bin"), "", ""));
    EXPECT_EQ(folder.Read("e.bin"), "");
    const std::string big(3000, 'q');
    // 3000 bytes plus an embedded NUL and a "z": the file must hold them verbatim between "H" and
    // "T".
    CMemoryStream stream(big + std::string("\0z", 2));
    ASSERT_TRUE(SaveStreamToFile(&stream, folder.Text("s.bin"), "H", "T"));
    EXPECT_EQ(folder.Read("s.bin"), "H" + big + std::string("\0z", 2) + "T");

    // A short last block is kept; a failing read leaves the former file.
    ScriptedStream shortLast({ { "abc", S_FALSE } });
    // A block returned with S_FALSE still has its data saved.
    ASSERT_TRUE(SaveStreamToFile(&shortLast, folder.Text("s.bin"), "", ""));
    EXPECT_EQ(folder.Read("s.bin"), "abc");
    ScriptedStream failing({ { "xyz", S_OK }, { "", STG_E_READFAULT } });
    EXPECT_FALSE(SaveStreamToFile(&failing, folder.Text("s.bin"), "", ""));
    EXPECT_EQ(folder.Read("s.bin"), "abc");
    // A null stream makes the save fail.
    EXPECT_FALSE(SaveStreamToFile(nullptr, folder.Text("s.bin"), "", ""));
}

TEST(StreamFiles, ReadingStreams)
{
    std::string bytes = "keep";
    ScriptedStream blocks({ { std::string("ab\0cd", 5), S_OK }, { "ef", S_OK } });
    // Bytes are appended to what the string already held. A zero byte ends its block's share:
    // "ab\0cd" gives only "ab", then "ef" follows.
    EXPECT_EQ(ReadStreamBytes(&blocks, bytes), S_OK);
    EXPECT_EQ(bytes, "keepabef");
    ScriptedStream failing({ { "ab", S_OK }, { "", STG_E_READFAULT } });
    EXPECT_EQ(ReadStreamBytes(&failing, bytes), STG_E_READFAULT);
    EXPECT_EQ(ReadStreamBytes(nullptr, bytes), E_POINTER);

    std::u16string text = u">";
    // "hé", then a zero unit that ends its block, then a unit split across two blocks.
    ScriptedStream units({ { std::string("h\0\xE9\0\0\0x\0", 8), S_OK }, { std::string("y", 1), S_OK },
                           { std::string("\0z\0", 3), S_OK } });
    // Trace: the first block gives the units h, é, 0 and x; the zero ends that block, so x is
    // lost. The lone byte "y" waits for the "\0" that starts the next block to make y, then "z\0"
    // makes z, giving ">héyz" after the kept ">".
    EXPECT_EQ(ReadStreamAsUtf16(&units, text), S_OK);
    EXPECT_EQ(text, u">h\u00e9yz");

    struct Case {
        std::string bytes;
        int codePage;
        const char16_t* expected;
    } cases[] = {
        { "\xC3\xA9t\xC3\xA9", 65001, u"\u00e9t\u00e9" },
        { "\xE9t\xE9", 1252, u"\u00e9t\u00e9" },
        { "\xC3\xA9", 123456, u"\u00e9" },
    };
    // 65001 is UTF-8 and 1252 is Windows Latin; the unknown page 123456 still yields é from these
    // UTF-8 bytes. Unlike ReadStreamBytes, out is replaced, so "old" does not survive.
    for (const Case& c : cases) {
        CMemoryStream stream(c.bytes);
        std::u16string out = u"old";
        ReadStreamAsText(&stream, out, c.codePage);
        EXPECT_EQ(out, c.expected);
    }
}
