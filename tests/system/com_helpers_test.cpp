/*
 * Checks the small value helpers, code page conversion and naming, and ExtractWithShell, which
 * copies a folder tree or unpacks a ZIP archive into an existing destination. The ZIP tests depend
 * on the unzip command and are skipped without it. ZipBuilder writes archives by hand, so that the
 * last test can feed links and escaping names. That test then checks that nothing lands outside
 * the destination and that no link is kept.
 */
#include "system/com_helpers.h"

#include "support/scratch_folder.h"
#include "text/charsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(ComHelpers, ValueHelpers)
{
    struct Text { std::u16string text; bool isTrue; };
    // Only "true" counts, in any case. A trailing blank, "yes", "1" or an empty text do not.
    for (const Text& t : {Text{u"true", true}, Text{u"TRUE", true}, Text{u"tRuE", true}, Text{u"yes", false},
                          Text{u"true ", false}, Text{u"", false}, Text{u"1", false}})
        EXPECT_EQ(IsTrueText(t.text), t.isTrue);

    struct Toggle { int before, after; };
    // A value of 0 becomes 1 and any other value becomes 0. The result is both stored and
    // returned, for int and for int16_t alike.
    for (const Toggle& t : {Toggle{0, 1}, Toggle{1, 0}, Toggle{5, 0}, Toggle{-1, 0}}) {
        int value = t.before;
        EXPECT_EQ(ToggleInt(value), t.after);
        EXPECT_EQ(value, t.after);
        int16_t shortValue = static_cast<int16_t>(t.before);
        EXPECT_EQ(ToggleShort(shortValue), t.after);
        EXPECT_EQ(shortValue, t.after);
    }
    bool flag = false;
    // ToggleBool flips the flag and returns its new value.
    EXPECT_TRUE(ToggleBool(flag));
    EXPECT_FALSE(ToggleBool(flag));
}

TEST(ComHelpers, CodePageConversionAndNames)
{
    std::u16string text = u"old";
    // Empty input leaves the output text as it was.
    ConvertToUnicodeByMLang(1252, "", text, false);
    EXPECT_EQ(text, u"old");
    // An unknown code page also leaves the text unchanged.
    ConvertToUnicodeByMLang(123456, "abc", text, false);
    EXPECT_EQ(text, u"old");
    // All four bytes are converted, the zero byte included, and 0x80 becomes the euro sign as code
    // page 1252 defines it.
    ConvertToUnicodeByMLang(1252, std::string("\x80x\0y", 4), text, true);
    EXPECT_EQ(text, std::u16string(u"\u20ACx\0y", 4));

    std::u16string name, description, expectedName, expectedDescription;
    uint8_t gdi = 0, expectedGdi = 0;
    // The names must be exactly those DescribeCodePage gives for the same page, and must not be
    // empty.
    GetCodePageNamesByMLang(1252, name, description, gdi, false);
    DescribeCodePage(1252, expectedName, expectedDescription, expectedGdi);
    EXPECT_EQ(name, expectedName);
    EXPECT_EQ(description, expectedDescription);
    EXPECT_EQ(gdi, expectedGdi);
    EXPECT_FALSE(name.empty());
}

TEST(ComHelpers, ExtractFolderItems)
{
    ScratchFolder folder;
    folder.Write("src/a.txt", "A");
    folder.Write("src/sub/b.txt", "B");
    folder.Write("dst/a.txt", "old");
    // A folder source is copied as a tree, so the nested b.txt appears, and dst/a.txt is
    // overwritten.
    EXPECT_TRUE(ExtractWithShell(folder.Text("src"), folder.Text("dst"), false));
    EXPECT_TRUE(std::filesystem::exists(folder.Native("dst/sub/b.txt")));
    std::ifstream in(folder.Native("dst/a.txt"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "A");

    // A missing destination fails, and it is not created (see the check below).
    EXPECT_FALSE(ExtractWithShell(folder.Text("src"), folder.Text("missing"), false));
    // A missing source fails as well.
    EXPECT_FALSE(ExtractWithShell(folder.Text("nothing"), folder.Text("dst"), false));
    EXPECT_FALSE(ExtractWithShell(folder.Text("src/a.txt"), folder.Text("dst"), false)); // not a ZIP file
    EXPECT_FALSE(std::filesystem::exists(folder.Native("missing")));
}

TEST(ComHelpers, NotAvailableObjects)
{
    // These calls need only to return. The browser text comes back empty.
    EXPECT_EQ(GetBrowserWindowText(1, true), u"");
    ShowTaskbarButton(1, false);
    HideTaskbarButton(1, false);
    ComInitPair(true);
}

TEST(ComHelpers, ExtractZipFile)
{
    if (system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    // A stored archive holding "z.txt" with the text "Z".
    static const char zip[] =
        "\x50\x4B\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50\x67\x57\xBC\x59\x01\x00\x00\x00\x01\x00\x00\x00"
        "\x05\x00\x00\x00\x7A\x2E\x74\x78\x74\x5A\x50\x4B\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50"
        "\x67\x57\xBC\x59\x01\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01"
        "\x00\x00\x00\x00\x7A\x2E\x74\x78\x74\x50\x4B\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x33\x00\x00\x00\x24"
        "\x00\x00\x00\x00\x00";
    ScratchFolder folder;
    folder.Write("a.zip", std::string(zip, sizeof zip - 1));
    // The destination must exist before extraction. The last check shows that an absent one makes
    // the call fail.
    std::filesystem::create_directories(folder.Native("out"));
    EXPECT_TRUE(ExtractWithShell(folder.Text("a.zip"), folder.Text("out"), false));
    std::ifstream in(folder.Native("out/z.txt"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "Z");
    EXPECT_FALSE(ExtractWithShell(folder.Text("a.zip"), folder.Text("absent"), false));
}

namespace {

// A ZIP archive of stored entries, each a file or (as unzip restores them) a symbolic link.
class ZipBuilder
{
  public:
    // Mode 0100644 marks a regular file in the high word of the external attributes.
    void File(const std::string& name, const std::string& data) { Add(name, data, 0100644); }
    // Mode 0120777 marks a symbolic link, and the link target is stored as the entry's data.
    void Link(const std::string& name, const std::string& target) { Add(name, target, 0120777); }
    std::string Bytes() const
    {
        // The end record holds the signature, two zero disk numbers, the entry count twice, and
        // the central directory's size and offset. The offset equals the size of the local
        // section, because the central entries follow it directly. A zero comment length ends the
        // record.
        std::string end;
        Put32(end, 0x06054B50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, m_count);
        Put16(end, m_count);
        Put32(end, static_cast<std::uint32_t>(m_central.size()));
        Put32(end, static_cast<std::uint32_t>(m_local.size()));
        Put16(end, 0);
        return m_local + m_central + end;
    }

  private:
    // Writes the low byte first, as ZIP fields are little-endian.
    static void Put16(std::string& out, std::uint32_t value)
    {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }
    // Writes the low half first, for the same reason.
    static void Put32(std::string& out, std::uint32_t value)
    {
        Put16(out, value & 0xFFFF);
        Put16(out, value >> 16);
    }
    // A bitwise CRC-32 with the reflected polynomial 0xEDB88320. The expression 0u - (crc & 1u)
    // gives all ones when the low bit is set and zero otherwise, so the polynomial is applied
    // without a branch.
    static std::uint32_t Crc32(const std::string& data)
    {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    void Add(const std::string& name, const std::string& data, std::uint32_t mode)
    {
        // The offset is taken before the local header is added, so the central entry points at
        // that header.
        const std::uint32_t offset = static_cast<std::uint32_t>(m_local.size());
        const std::uint32_t crc = Crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        Put32(m_local, 0x04034B50);
        for (std::uint32_t field : {10u, 0u, 0u, 0u, 0u})
            Put16(m_local, field); // version, flags, stored, time, date
        Put32(m_local, crc);
        // Method 0 stores the data as it is, so the compressed and uncompressed sizes are the
        // same.
        Put32(m_local, size);
        Put32(m_local, size);
        Put16(m_local, static_cast<std::uint32_t>(name.size()));
        // The extra field length is 0, so the name and data follow the header directly.
        Put16(m_local, 0);
        m_local += name + data;
        Put32(m_central, 0x02014B50);
        Put16(m_central, 0x031E); // made on Unix: the high attribute word is the file mode
        // These are the version needed, flags, method, time and date, as in the local header.
        for (std::uint32_t field : {10u, 0u, 0u, 0u, 0u})
            Put16(m_central, field);
        Put32(m_central, crc);
        Put32(m_central, size);
        Put32(m_central, size);
        Put16(m_central, static_cast<std::uint32_t>(name.size()));
        for (std::uint32_t field : {0u, 0u, 0u, 0u})
            Put16(m_central, field); // extra, comment, disk, internal attributes
        // The file mode goes into the high 16 bits of the external attributes.
        Put32(m_central, mode << 16);
        Put32(m_central, offset);
        m_central += name;
        // The count is written as 16 bits in Bytes, so it holds up to 65535 entries.
        ++m_count;
    }

    std::string m_local;
    std::string m_central;
    std::uint32_t m_count = 0;
};

} // namespace

// Whatever the archive holds, nothing lands outside the destination and no link from it stays:
// links (to anywhere) are dropped, absolute and ".." names stay inside, files already there are
// replaced and the rest of the destination is kept.
TEST(ComHelpers, ExtractZipKeepsEverythingInsideTheDestination)
{
    if (system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    ScratchFolder folder;
    ZipBuilder zip;
    zip.File("readme.txt", "R");
    // One link points at an absolute path outside the destination.
    zip.Link("ssh", folder.Native("secret"));
    // The other link climbs out of the destination with "..".
    zip.Link("sub/up", "../../secret");
    zip.File("sub/ok.txt", "O");
    zip.File("../escape.txt", "E");
    zip.File("/abs.txt", "A");
    folder.Write("a.zip", zip.Bytes());
    folder.Write("secret/key", "K");
    folder.Write("out/readme.txt", "old");
    folder.Write("out/sub/kept.txt", "kept");

    // The result is not checked, only what ends up on disk.
    ExtractWithShell(folder.Text("a.zip"), folder.Text("out"), false);
    EXPECT_EQ(folder.Read("out/readme.txt"), "R");
    EXPECT_EQ(folder.Read("out/sub/ok.txt"), "O");
    EXPECT_EQ(folder.Read("out/sub/kept.txt"), "kept");
    // symlink_status looks at the link itself, so a link is caught even when its target is
    // missing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.Native("out/ssh"))));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.Native("out/sub/up"))));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("escape.txt")));
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
    // No entry may be a link, and no name may start with ".unpacking", so no temporary entries are
    // left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Native("out"))) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
        EXPECT_EQ(entry.path().filename().string().rfind(".unpacking", 0), std::string::npos) << entry.path();
    }
    // Neither link was followed to overwrite the outside file.
    EXPECT_EQ(folder.Read("secret/key"), "K");
}
