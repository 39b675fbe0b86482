#include "system/procquery.h"

#include "platform/launcher.h"
#include "platform/registry.h"
#include "support/recording_launcher.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

class RegistryQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = m_scratch.Path();
        std::filesystem::create_directories(root / "home");
        setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);
        setenv("USERPROFILE", (root / "home").c_str(), 1);
    }
    void TearDown() override
    {
        SetProcessLauncher(nullptr);
    }
    static void SetText(HKEY hive, const char16_t* key, const char16_t* name, const std::u16string& value)
    {
        HKEY k{};
        ASSERT_EQ(RegCreateKeyW(hive, key, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                                 static_cast<uint32_t>((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    ScratchFolder m_scratch;
    std::filesystem::path root;
};

} // namespace

TEST_F(RegistryQueryTest, BrowserAndVersionValues)
{
    EXPECT_EQ(GetDefaultBrowserCommand(), u"");
    EXPECT_EQ(GetDefaultBrowserExe(), u"iexplore.exe");
    EXPECT_EQ(GetInternetExplorerVersion(), 6);
    SetText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, u"\"C:\\Apps\\Browser.EXE\" -- \"%1\"");
    EXPECT_EQ(GetDefaultBrowserCommand(), u"\"C:\\Apps\\Browser.EXE\" -- \"%1\"");
    EXPECT_EQ(GetDefaultBrowserExe(), u"c:\\apps\\browser.exe");
    SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", u"11");
    EXPECT_EQ(GetInternetExplorerVersion(), 6);
    SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", u"9.11.19041.0");
    EXPECT_EQ(GetInternetExplorerVersion(), 9);
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", nullptr,
            u"C:\\IE\\iexplore.exe");
    EXPECT_EQ(GetInternetExplorerPath(), u"C:\\IE\\iexplore.exe");
}

TEST_F(RegistryQueryTest, DefaultMailClientStartsWithoutAShell)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    EXPECT_FALSE(StartDefaultMailClient());
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, u"");
    EXPECT_FALSE(StartDefaultMailClient()); // empty name: nothing started
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, u"Mailer");
    EXPECT_FALSE(StartDefaultMailClient()); // no command
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Mailer\\shell\\open\\command", nullptr,
            u"\"/opt/mail er/mailer\" --compose; touch /tmp/pwned");
    EXPECT_TRUE(StartDefaultMailClient());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0], (std::vector<std::string>{"/opt/mail er/mailer", "--compose;", "touch", "/tmp/pwned"}));
}
