/*
 * Tests CFileVersionInfo against a PE image whose version block is built in a scratch root, and
 * against the running program's own executable. Open returns 1 on success and 0 for a missing
 * file. Before Open, after Close and after a failed Open, every query answers empty, and
 * GetFixedInfo returns 0.
 */
#include "system/file_version_info.h"

#include <gtest/gtest.h>

#include "platform/versionblock.h"
#include "support/pefixture.h"
#include "support/scratchroot.h"

namespace {

// Each char is widened to char16_t as it stands, which is faithful only for ASCII paths such as
// the scratch root's.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(FileVersionInfo, AnswersStringsOfTheFirstTranslationAndTheVersions)
{
    ScratchPlatformRoot root;
    VersionBlockInfo info;
    info.fileVersion[0] = 4;
    info.fileVersion[1] = 1;
    info.fileVersion[2] = 1;
    info.fileVersion[3] = 1;
    info.productVersion[0] = 16;
    info.productVersion[1] = 4;
    info.productVersion[2] = 3528;
    info.productVersion[3] = 331;
    info.strings = {{u"ProductName", u"Client"}, {u"ProductVersion", u"16.4.3528.331"}, {u"LegalCopyright", u"(c)"}};
    std::string path = root.Path() + "/client.exe";
    WritePeImage(path, BuildVersionBlock(info));

    CFileVersionInfo version;
    EXPECT_EQ(version.QueryString(u"ProductName"), u"");
    EXPECT_EQ(version.GetFileVersionText(), u"");
    ASSERT_EQ(version.Open(Wide(path)), 1);
    EXPECT_EQ(version.GetProductName(), u"Client");
    EXPECT_EQ(version.GetProductVersion(), u"16.4.3528.331");
    EXPECT_EQ(version.GetLegalCopyright(), u"(c)");
    // Only the translation that the block carries answers. Asking with another translation code
    // gives an empty string rather than falling back.
    EXPECT_EQ(version.QueryString(u"ProductName", 0x040904b0), u"Client");
    EXPECT_EQ(version.QueryString(u"ProductName", 0x04070000 | 1252), u"");
    // Version texts join the four fixed numbers with commas, not dots, unlike the ProductVersion
    // string.
    EXPECT_EQ(version.GetFileVersionText(), u"4,1,1,1");
    EXPECT_EQ(version.GetProductVersionText(), u"16,4,3528,331");
    // 52 bytes is the size of VS_FIXEDFILEINFO.
    unsigned char fixed[52];
    EXPECT_EQ(version.GetFixedInfo(fixed), 1);
    version.Close();
    EXPECT_EQ(version.GetProductName(), u"");

    EXPECT_EQ(version.Open(Wide(root.Path() + "/missing.exe")), 0);
    EXPECT_EQ(version.GetProductName(), u"");
    EXPECT_EQ(version.GetFixedInfo(fixed), 0);
}

TEST(FileVersionInfo, TheProgramsOwnBlockNamesTheProduct)
{
    CFileVersionInfo version;
    // This reads the test binary itself, so it passes only if that binary is linked with the
    // program's version block.
    ASSERT_EQ(version.Open(u"/proc/self/exe"), 1);
    EXPECT_EQ(version.GetProductName(), u"Parvex");
    EXPECT_FALSE(version.GetProductVersion().empty());
}

} // namespace
