/*
 * Checks that GetBinaryTypeW classifies a file by the bytes of its executable headers, not by its
 * name. Stub PE images from MakeStubExecutable are patched into DOS, NE, bad-magic and truncated
 * variants, then written to a new temporary folder. Each call's success and reported type are
 * compared with the expected values, and missing or empty paths must fail.
 */
#include "platform/binarytype.h"
#include "tools/stubexe/stubexe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(BinaryTypeTest, KindComesFromTheHeaders)
{
    char pattern[] = "/tmp/prvx-binarytype-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string pe32 = MakeStubExecutable(false);
    std::string pe64 = MakeStubExecutable(true);
    std::string dos = pe32;
    // In the DOS header, the offset of the new header sits at 0x3C. Zeroing its low byte points
    // nowhere usable, so only the DOS part is recognised.
    dos[0x3c] = 0; // no new header: a DOS program
    std::string ne = pe32;
    ne[64] = 'N';
    ne[65] = 'E';
    std::string badMagic = pe64;
    // PE header start plus 24 is the optional header's magic, and an unknown value there makes the
    // call fail.
    badMagic[64 + 24] = 0x07;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        uint32_t type;
    } cases[] = {
        {"pe32.exe", pe32, true, SCS_32BIT_BINARY},
        {"pe64.exe", pe64, true, SCS_64BIT_BINARY},
        {"dos.exe", dos, true, SCS_DOS_BINARY},
        {"ne.exe", ne, true, SCS_WOW_BINARY},
        {"bad magic.exe", badMagic, false, 0},
        {"cut.exe", pe64.substr(0, 80), false, 0},
        {"text.txt", "just some text, no executable at all, long enough for a header......", false, 0},
        {"empty.exe", "", false, 0},
    };
    for (const Case& c : cases) {
        std::string path = folder + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        // 99 is not an expected type, so a correct type can only come from the call.
        uint32_t type = 99;
        // The path is widened char by char, which is enough for the ASCII temporary path.
        EXPECT_EQ(GetBinaryTypeW(std::u16string(path.begin(), path.end()), &type), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(type, c.type) << c.name;
        }
    }
    uint32_t type = 99;
    EXPECT_FALSE(GetBinaryTypeW(u"/no/such/file.exe", &type));
    EXPECT_FALSE(GetBinaryTypeW(u"", &type));
    fs::remove_all(folder);
}

} // namespace
