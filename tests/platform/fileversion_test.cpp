#include "platform/fileversion.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/peimage.h"
#include "platform/versionblock.h"
#include "support/pefixture.h"
#include "support/scratchroot.h"

namespace {

// Widens byte by byte, so it only suits ASCII paths such as the scratch ones used here.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string QueryText(const std::string& block, const char16_t* path)
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValueW(block.data(), path, &value, &length))
        return u"<none>";
    // The text is read up to the first zero unit after the found value.
    return std::u16string(static_cast<const char16_t*>(value));
}

// Asks for the size first, then reads into a buffer of exactly that size; a size of zero or a
// failed read gives an empty string, which the tests treat as no block.
std::string LoadBlock(const std::u16string& file)
{
    std::uint32_t size = GetFileVersionInfoSizeW(file.c_str());
    std::string block(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), size, block.data()))
        return {};
    return block;
}

// Language 0x0407 and code page 0x04E4 become the eight hex digits 040704e4 in the string table's
// path.
TEST(VersionBlock, LooksUpStringsTranslationAndFixedInformation)
{
    VersionBlockInfo info;
    info.fileVersion[0] = 4;
    info.fileVersion[1] = 1;
    info.fileVersion[2] = 1;
    info.fileVersion[3] = 2;
    info.language = 0x0407;
    info.codePage = 0x04E4;
    info.strings = {{u"ProductName", u"Mailer"}, {u"ProductVersion", u"4.1.1.2"}, {u"Empty", u""}};
    std::string block = BuildVersionBlock(info);

    EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040704e4\\ProductName"), u"Mailer");
    // Lookups ignore case in both the names and the hex key.
    EXPECT_EQ(QueryText(block, u"\\stringfileinfo\\040704E4\\productversion"), u"4.1.1.2");
    // Another translation key finds nothing even though ProductName exists under 040704e4.
    EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040904b0\\ProductName"), u"<none>");
    EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040704e4\\Missing"), u"<none>");

    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    std::uint16_t pair[2];
    std::memcpy(pair, value, 4);
    EXPECT_EQ(pair[0], 0x0407);
    EXPECT_EQ(pair[1], 0x04E4);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    // The root path returns the fixed part: 13 words of 32 bits, 52 bytes. Word 0 is the
    // signature, and words 2 and 3 each hold two version parts with the first in the upper half,
    // so 4,1 becomes 0x00040001 and 1,2 becomes 0x00010002.
    ASSERT_EQ(length, 52u);
    std::uint32_t fixed[13];
    std::memcpy(fixed, value, 52);
    EXPECT_EQ(fixed[0], 0xFEEF04BDu);
    EXPECT_EQ(fixed[2], 0x00040001u);
    EXPECT_EQ(fixed[3], 0x00010002u);
}

TEST(VersionBlock, DamagedBlocksFindNothing)
{
    VersionBlockInfo info;
    info.strings = {{u"ProductName", u"Mailer"}};
    std::string block = BuildVersionBlock(info);
    // Cuts of 3, 40 and half the block are written as a little-endian length, low byte in [0] and
    // high byte in [1].
    for (std::size_t cut : {std::size_t{3}, std::size_t{40}, block.size() / 2}) {
        std::string damaged = block;
        damaged[0] = static_cast<char>(cut & 0xFF); // a length that ends the block early
        damaged[1] = static_cast<char>(cut >> 8);
        EXPECT_EQ(QueryText(damaged, u"\\StringFileInfo\\040904b0\\ProductName"), u"<none>");
    }
}

TEST(FileVersion, ReadsTheProgramsOwnBlockAndWindowsExecutables)
{
    // The running test binary is read as a file through /proc/self/exe and must yield a non-empty
    // block.
    std::string own = LoadBlock(u"/proc/self/exe");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(QueryText(own, u"\\StringFileInfo\\040904b0\\ProductName"), u"Parvex");

    ScratchPlatformRoot root;
    VersionBlockInfo info;
    info.strings = {{u"ProductName", u"Client"}, {u"ProductVersion", u"16.4.3528.331"}};
    std::string block = BuildVersionBlock(info);
    // A 32-bit and a 64-bit image get the same block; reading must return it byte for byte, and
    // GetBinaryTypeW must tell the two widths apart.
    for (bool wide : {false, true}) {
        std::string path = root.Path() + (wide ? "/client64.exe" : "/client32.exe");
        WritePeImage(path, block, wide);
        std::string read = LoadBlock(Wide(path));
        EXPECT_EQ(read, block);
        EXPECT_EQ(QueryText(read, u"\\StringFileInfo\\040904b0\\ProductVersion"), u"16.4.3528.331");
        // 99 is neither expected value, so a call that reports success without setting the type
        // fails the check.
        std::uint32_t type = 99;
        ASSERT_TRUE(GetBinaryTypeW(Wide(path).c_str(), &type));
        EXPECT_EQ(type, wide ? SCS_64BIT_BINARY : SCS_32BIT_BINARY);
    }

    // Missing files, files without a block, damaged images.
    std::string text = root.Path() + "/plain.txt";
    std::ofstream(text) << "MZ but nothing else";
    std::string image = BuildPeImage(block, false);
    std::string truncated = root.Path() + "/truncated.exe";
    // Dropping the last 40 bytes of a valid image gives an image whose end is missing.
    std::ofstream(truncated, std::ios::binary) << image.substr(0, image.size() - 40);
    // Missing, non-image and truncated files must each give size zero and a failed read.
    for (const std::string& path : {root.Path() + "/missing.exe", text, truncated}) {
        EXPECT_EQ(GetFileVersionInfoSizeW(Wide(path).c_str()), 0u) << path;
        char buffer[16];
        EXPECT_FALSE(GetFileVersionInfoW(Wide(path).c_str(), sizeof buffer, buffer));
    }
    std::uint32_t type = 0;
    // Starting with MZ is not enough for the file to be taken as a binary.
    EXPECT_FALSE(GetBinaryTypeW(Wide(text).c_str(), &type));
}

// A file's block whose root length says more than its bytes: lookups stay inside the bytes.
TEST(FileVersion, ABlockLongerThanItsBytesIsReadOnlyAsFarAsItGoes)
{
    ScratchPlatformRoot root;
    VersionBlockInfo info;
    info.strings = {{u"ProductName", u"Client"}};
    // 64 bytes stop before the string, while the full size keeps it; the root length 0xFFFF claims
    // more than either holds.
    for (std::size_t keep : {std::size_t{64}, BuildVersionBlock(info).size()}) {
        std::string block = BuildVersionBlock(info).substr(0, keep);
        block[0] = '\xFF';
        block[1] = '\xFF';
        const std::string path = root.Path() + "/long.exe";
        WritePeImage(path, block, false);
        std::string read = LoadBlock(Wide(path));
        // The loaded block keeps the stored byte count, and its leading length is rewritten to
        // that count, as the next check shows.
        ASSERT_EQ(read.size(), block.size());
        EXPECT_EQ(static_cast<unsigned char>(read[0]) | (static_cast<unsigned char>(read[1]) << 8),
                  static_cast<int>(block.size()));
        // Heap copies of exactly the block's size, so that a read past them is caught.
        std::vector<char> copy(read.begin(), read.end());
        const void* value = nullptr;
        std::uint32_t length = 0;
        bool found = VerQueryValueW(copy.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length);
        // Only the full-size copy still contains ProductName.
        EXPECT_EQ(found, keep != 64) << keep;
        // The result is ignored; the call only has to stay within the copy.
        VerQueryValueW(copy.data(), u"\\VarFileInfo\\Translation", &value, &length);
    }
}

} // namespace
