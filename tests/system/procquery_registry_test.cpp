/*
 * Tests the platform queries in procquery against an emulated registry and an XDG desktop
 * database, both kept under a temporary folder of each test's own. SetUp points PRVX_PLATFORM_ROOT
 * and USERPROFILE into that folder and scopes the XDG variables so the desktop database stays
 * empty until a test writes one. TearDown undoes any launcher a test installed, then removes the
 * folder. Tests add registry values with SetText and desktop defaults with InstallDefault. They
 * then check the browser command, the browser executable, the Internet Explorer version and path,
 * mail client start-up through a RecordingLauncher, and version blocks read from PE images.
 */
#include "system/procquery.h"

#include "platform/launcher.h"
#include "platform/registry.h"
#include "support/pefixture.h"
#include "support/recording_launcher.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

class RegistryQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name joins the process id and the test's name, so tests run side by side in separate
        // processes never share a root, nor do successive tests in one process.
        root = std::filesystem::temp_directory_path() /
               ("prvx-regq-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "home");
        // The third argument 1 overwrites any value left by an earlier test, so each test sees its
        // own root.
        setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);
        setenv("USERPROFILE", (root / "home").c_str(), 1);
        // The desktop's database of this test only (empty unless a test writes it).
        xdg.emplace_back(std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", (root / "config").string()));
        // The system-wide lists point at a "none" folder that nothing creates, so no entries
        // installed on the machine reach the lookup.
        xdg.emplace_back(std::make_unique<ScopedVariable>("XDG_CONFIG_DIRS", (root / "none").string()));
        xdg.emplace_back(std::make_unique<ScopedVariable>("XDG_DATA_HOME", (root / "data").string()));
        xdg.emplace_back(std::make_unique<ScopedVariable>("XDG_DATA_DIRS", (root / "none").string()));
    }
    void TearDown() override
    {
        // This undoes the SetProcessLauncher call some tests make, before the test's folder is
        // removed.
        SetProcessLauncher(nullptr);
        std::filesystem::remove_all(root);
    }
    static void SetText(HKEY hive, const char16_t* key, const char16_t* name, const std::u16string& value)
    {
        HKEY k{};
        // An ASSERT in a void helper returns only from the helper. The calling test goes on, with
        // the failure recorded.
        ASSERT_EQ(RegCreateKeyW(hive, key, &k), ERROR_SUCCESS);
        // The size counts the terminating null as two bytes: u"11" gives (2 + 1) * 2 = 6. A null
        // name writes the key's default value.
        ASSERT_EQ(RegSetValueExW(k, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                                 static_cast<uint32_t>((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps "\n" line ends as written.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A desktop entry with the Exec line, default for the MIME types.
    void InstallDefault(const std::string& id, const std::string& exec, const std::string& types)
    {
        // The Exec text is copied verbatim, so the field codes and quotes under test reach the
        // desktop lookup unchanged.
        Write(root / "data/applications" / id, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n");
        std::string list = "[Default Applications]\n";
        // Only the http and mailto handler types are checked for, by substring search, so one
        // types string can name both. Each call rewrites mimeapps.list with just these lines,
        // dropping defaults set by an earlier call.
        for (const std::string& type : {std::string("x-scheme-handler/http"), std::string("x-scheme-handler/mailto")})
            if (types.find(type) != std::string::npos) list += type + "=" + id + ";\n";
        Write(root / "config/mimeapps.list", list);
    }
    std::filesystem::path root;
    // This keeps the scoped XDG variables for the fixture's whole lifetime.
    std::vector<std::unique_ptr<ScopedVariable>> xdg;
};

} // namespace

TEST_F(RegistryQueryTest, BrowserAndVersionValues)
{
    // With an empty registry, the command is empty while the executable and version fall back to
    // iexplore.exe and 6.
    EXPECT_EQ(GetDefaultBrowserCommand(), u"");
    EXPECT_EQ(GetDefaultBrowserExe(), u"iexplore.exe");
    EXPECT_EQ(GetInternetExplorerVersion(), 6);
    SetText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, u"\"C:\\Apps\\Browser.EXE\" -- \"%1\"");
    EXPECT_EQ(GetDefaultBrowserCommand(), u"\"C:\\Apps\\Browser.EXE\" -- \"%1\"");
    // The executable is the quoted first word, lowercased: "C:\Apps\Browser.EXE" becomes
    // c:\apps\browser.exe, and the arguments are dropped.
    EXPECT_EQ(GetDefaultBrowserExe(), u"c:\\apps\\browser.exe");
    SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", u"11");
    // A plain "11" with no dots leaves the result at 6. "9.11.19041.0" gives 9 from its first
    // part.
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
    // With no Clients\Mail key at all, nothing is started.
    EXPECT_FALSE(StartDefaultMailClient());
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, u"");
    EXPECT_FALSE(StartDefaultMailClient()); // empty name: nothing started
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, u"Mailer");
    EXPECT_FALSE(StartDefaultMailClient()); // no command
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Mailer\\shell\\open\\command", nullptr,
            u"\"/opt/mail er/mailer\" --compose; touch /tmp/pwned");
    // The command is split into words with quotes grouping "/opt/mail er/mailer" and handed to the
    // launcher directly. The semicolon stays inside "--compose;" and the rest become plain
    // arguments.
    EXPECT_TRUE(StartDefaultMailClient());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0], (std::vector<std::string>{"/opt/mail er/mailer", "--compose;", "touch", "/tmp/pwned"}));
}

// Without the registry's answers, the desktop's default applications for http and mailto
// addresses are the browser and the mail program; the registry's answers come first.
TEST_F(RegistryQueryTest, TheDesktopsDefaultsStandInForTheRegistry)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    const std::string browser = (root / "bin/web browser").string();
    Write(browser, "#!/bin/sh\n");
    // owner_all makes the script executable, so the Exec path names a runnable file.
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    InstallDefault("browser.desktop", "\"" + browser + "\" --new-window %u --class=%c %i", "x-scheme-handler/http");
    // %u becomes a quoted "%1", while %c and %i are dropped, leaving "--class=" with nothing after
    // it. Widening each byte to a char16_t matches only for ASCII paths.
    const std::u16string expected = u"\"" + std::u16string(browser.begin(), browser.end()) + u"\" --new-window \"%1\" --class=";
    EXPECT_EQ(GetDefaultBrowserCommand(), expected);
    EXPECT_EQ(GetDefaultBrowserExe(), std::u16string(browser.begin(), browser.end()));
    // So far only http has a default, so the mailto lookup finds no program.
    EXPECT_FALSE(StartDefaultMailClient()); // no program for mail addresses
    // An Exec line without a place for the address gets it at the end.
    InstallDefault("browser.desktop", "webby --private", "x-scheme-handler/http");
    EXPECT_EQ(GetDefaultBrowserCommand(), u"webby --private \"%1\"");

    // %U is dropped and the quoted "a;b" becomes one argument with its quotes removed.
    InstallDefault("mailer.desktop", "mailer --compose %U \"a;b\"", "x-scheme-handler/mailto");
    EXPECT_TRUE(StartDefaultMailClient());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0], (std::vector<std::string>{"mailer", "--compose", "a;b"}));
    // Installing the mailer rewrote mimeapps.list with the mailto line alone.
    EXPECT_EQ(GetDefaultBrowserCommand(), u""); // the desktop names no browser now

    SetText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, u"\"C:\\B.exe\" \"%1\"");
    // Once the registry has an http command, that command is used ahead of the desktop's.
    EXPECT_EQ(GetDefaultBrowserCommand(), u"\"C:\\B.exe\" \"%1\"");
    SetText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, u"");
    // An empty Mail name in the registry ends the lookup with false instead of falling back. The
    // launcher's call count stays at 1.
    EXPECT_FALSE(StartDefaultMailClient()); // registered, but empty: the desktop is not asked
    EXPECT_EQ(fake->calls.size(), 1u);
}

// The version block's fixed record and product name, as the program's own file and a Windows
// executable give them.
TEST_F(RegistryQueryTest, ReadFileVersionGivesTheFixedRecordAndProductName)
{
    VS_FIXEDFILEINFO fixed{};
    std::u16string product = u"before";
    // The running test binary carries its own version block with product name Parvex.
    ASSERT_TRUE(ReadFileVersion(u"/proc/self/exe", &fixed, &product));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(product, u"Parvex");
    // Both output pointers may be null, and the call still reports success.
    EXPECT_TRUE(ReadFileVersion(u"/proc/self/exe", nullptr, nullptr));

    VersionBlockInfo info;
    info.productVersion[0] = 16;
    info.productVersion[1] = 4;
    info.language = 0x0407;
    info.codePage = 0x04E4;
    info.strings = {{u"ProductName", u"Mail Client"}};
    const std::string path = (root / "client.exe").string();
    WritePeImage(path, BuildVersionBlock(info));
    const std::u16string widePath(path.begin(), path.end());
    ASSERT_TRUE(ReadFileVersion(widePath, &fixed, &product));
    // productVersion[0] fills the high 16 bits and [1] the low: 16 is 0x0010 and 4 is 0x0004,
    // giving 0x00100004.
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00100004u);
    EXPECT_EQ(product, u"Mail Client");

    product = u"kept";
    // An empty path and a missing file both fail and leave product as it was.
    for (const std::u16string& missing : {std::u16string(), widePath + u".missing"}) {
        EXPECT_FALSE(ReadFileVersion(missing, &fixed, &product));
        EXPECT_EQ(product, u"kept");
    }
}
