#include "system/scan_breadcrumb.h"

#include "system/settings_keys.h"
#include "support/file_text.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class ScanBreadcrumbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.m_productName = u"Parvex";
        settings.m_mode = 1;
        settings.m_iniPath = Wide(root.Path() + "/PRVX.ini");
        path = Wide(root.Path() + "/Breadcrumb.dat");
    }

    ScratchPlatformRoot root;
    CAppSettings settings;
    std::u16string path;
};

TEST_F(ScanBreadcrumbTest, KeepsTheLastWriteWhole)
{
    CScanBreadcrumb crumb;
    ASSERT_TRUE(crumb.Open(path));
    // A long path, then a shorter one: the older bytes behind the slot are not read.
    EXPECT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/a-very-long-message-file-name-0001.eml"));
    EXPECT_TRUE(crumb.Write(u"Sent Items", u"/store/Sent/b-2.eml"));
    std::u16string folder, message;
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(folder, u"Sent Items");
    EXPECT_EQ(message, u"/store/Sent/b-2.eml");
    // Texts beyond ASCII go through whole.
    EXPECT_TRUE(crumb.Write(u"Entw\u00fcrfe", u"/store/\u00c4/\u6f22-3.eml"));
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(folder, u"Entw\u00fcrfe");
    EXPECT_EQ(message, u"/store/\u00c4/\u6f22-3.eml");
    crumb.Clear();
    EXPECT_FALSE(crumb.IsOpen());
    EXPECT_FALSE(CScanBreadcrumb::Read(path, folder, message));
}

TEST_F(ScanBreadcrumbTest, ATornOrForeignSlotReadsAsEmpty)
{
    {
        CScanBreadcrumb crumb;
        ASSERT_TRUE(crumb.Open(path));
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    }
    const std::string native = root.Path() + "/Breadcrumb.dat";
    const std::string whole = ReadFile(native);
    std::u16string folder, message;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = whole;
    flipped.back() ^= 0x20;
    std::string longer = whole;
    longer[8] = '\x7F'; // the folder's length beyond the file
    const Case cases[] = {
        {"empty file", ""},
        {"cut in the header", whole.substr(0, 10)},
        {"cut in the texts", whole.substr(0, whole.size() - 3)},
        {"a text changed", flipped},
        {"a length beyond the file", longer},
        {"another file's bytes", "[Debug]\r\nLastScannedMessage=x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(native, c.bytes);
        EXPECT_FALSE(CScanBreadcrumb::Read(path, folder, message));
        EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
    }
    EXPECT_FALSE(CScanBreadcrumb::Read(Wide(root.Path() + "/missing.dat"), folder, message));
}

TEST_F(ScanBreadcrumbTest, SettlingHandsTheValuesToTheSettingsOnce)
{
    {
        CScanBreadcrumb crumb;
        ASSERT_TRUE(crumb.Open(path));
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-7.eml"));
        // The process ends here without Clear, as a killed scan does.
    }
    ASSERT_TRUE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedFolder", u""), u"Inbox");
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-7.eml");
    // Emptied: the next start finds nothing, and the settings keep their values.
    EXPECT_EQ(std::filesystem::file_size(root.Path() + "/Breadcrumb.dat"), 0u);
    EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-7.eml");
}

TEST_F(ScanBreadcrumbTest, NeverWritesThroughALink)
{
    const std::string target = root.Path() + "/elsewhere.txt";
    WriteFile(target, "kept");
    std::filesystem::create_symlink(target, root.Path() + "/Breadcrumb.dat");
    CScanBreadcrumb crumb;
    EXPECT_FALSE(crumb.Open(path));
    EXPECT_FALSE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    EXPECT_EQ(ReadFile(target), "kept");
}

} // namespace
