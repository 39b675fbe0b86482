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

// Two slots written in turns: a slot spoilt (as by a process ended in the middle of a write)
// leaves the other one's message; with both spoilt, or anything else in the file, nothing is read.
TEST_F(ScanBreadcrumbTest, ASpoiltSlotLeavesTheOtherOne)
{
    {
        CScanBreadcrumb crumb;
        ASSERT_TRUE(crumb.Open(path));
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml")); // the second slot
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-2.eml")); // the first slot
    }
    const std::string native = root.Path() + "/Breadcrumb.dat";
    const std::string whole = ReadFile(native);
    ASSERT_EQ(whole.size(), 2u * 65536u);
    const auto spoilt = [&](std::initializer_list<std::size_t> offsets) {
        std::string bytes = whole;
        for (const std::size_t at : offsets)
            bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char16_t* message; // nullptr: nothing is read
    };
    const std::size_t second = 65536;
    const Case cases[] = {
        {"both whole", whole, u"/store/Inbox/m-2.eml"},
        {"the last one's text spoilt", spoilt({40}), u"/store/Inbox/m-1.eml"},
        {"the last one's mark spoilt", spoilt({0}), u"/store/Inbox/m-1.eml"},
        {"the last one's length spoilt", spoilt({20}), u"/store/Inbox/m-1.eml"},
        {"the earlier one spoilt", spoilt({second + 40}), u"/store/Inbox/m-2.eml"},
        {"both spoilt", spoilt({40, second + 40}), nullptr},
        {"cut in the first slot's header", whole.substr(0, 10), nullptr},
        {"cut before the second slot", whole.substr(0, 100), u"/store/Inbox/m-2.eml"},
        {"empty", "", nullptr},
        {"another file's bytes", "[Debug]\r\nLastScannedMessage=x\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(native, c.bytes);
        std::u16string folder, message;
        ASSERT_EQ(CScanBreadcrumb::Read(path, folder, message), c.message != nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(folder, u"Inbox");
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
        }
    }
    std::u16string folder, message;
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

// One scan at a time keeps the file: a second scan beside a running one (another process, or
// another opener here) neither shortens it nor takes it over, and start-up leaves a running
// scan's breadcrumb alone. Shortening a file another process has mapped ends that process.
TEST_F(ScanBreadcrumbTest, ARunningScansFileIsLeftAlone)
{
    CScanBreadcrumb running;
    ASSERT_TRUE(running.Open(path));
    ASSERT_TRUE(running.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    CScanBreadcrumb second;
    EXPECT_FALSE(second.Open(path));
    EXPECT_FALSE(second.Write(u"Sent", u"/store/Sent/x.eml"));
    second.Clear();
    EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"");
    ASSERT_TRUE(running.Write(u"Inbox", u"/store/Inbox/m-2.eml"));
    std::u16string folder, message;
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(message, u"/store/Inbox/m-2.eml");
    // Once the running scan is gone (here closed without handing over, as a killed one), the
    // next scan or start takes the file.
    running.Close();
    ASSERT_TRUE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-2.eml");
    EXPECT_TRUE(second.Open(path));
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
