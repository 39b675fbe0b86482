/*
 * Checks the registration writers against a scratch registry that starts out holding the keys an
 * installation has before any program registers. The first test compares a dump of three roots
 * with a golden .reg file. The other tests look for single lines in the dump, or rule them out.
 * CommandLines pulls out the value line of every command key, so each shell command written can be
 * checked on its own. GetClientKeyPath is checked for its two named indices and one index outside
 * them.
 */
#include "mailclient/mail_client_registration.h"

#include "system/app_settings.h"
#include "tests/support/scratchroot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The golden .reg and filter files come from the folder the build passes in as PRVX_TEST_DATA_DIR.
const std::string kDataFolder = std::string(PRVX_TEST_DATA_DIR) + "/mailclient/";

// The keys a Windows installation has before any program registers itself.
void CreateSystemKeys()
{
    // Each parent is created empty. Without them, the steps beneath them are skipped, as the last
    // test shows.
    const std::pair<HKEY, const char16_t*> keys[] = {
        {HKEY_CLASSES_ROOT, u"Applications"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
        {HKEY_CURRENT_USER, u"Software\\Classes"},
        {HKEY_CURRENT_USER, u"Software\\Clients"},
        {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\mailto"},
    };
    for (const auto& [root, path] : keys) {
        HKEY key{};
        ASSERT_EQ(RegCreateKeyW(root, path, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
}

// Only the product name is set. The first test shows that an empty description is then filled in
// from it.
CAppSettings Settings()
{
    CAppSettings settings;
    settings.m_productName = u"Prvx";
    return settings;
}

std::string Dump()
{
    // Dumps the whole classes root plus the two SOFTWARE subtrees as .reg text, so the comparison
    // sees anything written under them.
    return RegistryKeyText(HKEY_CLASSES_ROOT, u"") + RegistryKeyText(HKEY_LOCAL_MACHINE, u"SOFTWARE") +
           RegistryKeyText(HKEY_CURRENT_USER, u"Software");
}

std::vector<std::string> CommandLines(const std::string& dump)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // 11 is the length of "\\command]\r\n". For "...\\open\\command]\r\n@=x\r\n", the piece taken
    // is "@=x", up to the next CRLF.
    while ((at = dump.find("\\command]\r\n", at)) != std::string::npos) {
        at += 11;
        lines.push_back(dump.substr(at, dump.find("\r\n", at) - at));
    }
    return lines;
}

} // namespace

// The executable path holds a space, so every command line must quote it as well as the %1
// argument.
TEST(MailClientRegistration, WritesTheExpectedKeys)
{
    ScratchPlatformRoot root;
    CreateSystemKeys();
    CAppSettings settings = Settings();
    const std::u16string exe = u"/opt/prvx/Prvx Mail.exe";
    RegisterApplicationPath(settings, exe, 0);
    RegisterMailClient(settings, exe, 2, 101);
    RegisterUrlProtocol(settings, kUrlProtocolMailto, exe, 0, u"");
    RegisterUrlProtocol(settings, kUrlProtocolFeed, exe, 0, u"");
    RegisterFileType(settings, u"eml", exe, 1, u"");
    RegisterFileType(settings, u".MBC", exe, -1, u"");
    SetDefaultMailClient(settings, u"/opt/prvx/mapi.so");
    // The description was empty and becomes the product name.
    EXPECT_EQ(settings.m_description, u"Prvx");
    EXPECT_EQ(Dump(), ReadFile(kDataFolder + "registration.reg"));
    for (const std::string& line : CommandLines(Dump()))
        EXPECT_EQ(line, "@=\"\\\"/opt/prvx/Prvx Mail.exe\\\" \\\"%1\\\"\"");
}

TEST(MailClientRegistration, OptionsChangeWhatIsWritten)
{
    ScratchPlatformRoot root;
    CreateSystemKeys();
    CAppSettings settings = Settings();
    settings.m_description = u"Finds duplicates";
    const std::u16string exe = u"/opt/prvx/prvx";
    // With -1 indices, no LocalizedString is written and the mailto protocol gets no DefaultIcon.
    RegisterMailClient(settings, exe, -1, -1);
    RegisterUrlProtocol(settings, kUrlProtocolFeed, exe, 3, u"OpenFeed");
    // An unknown protocol number and an empty extension write nothing. The
    // "[HKEY_CLASSES_ROOT\\.]" check proves that no key named only a dot appears.
    RegisterUrlProtocol(settings, 2, exe, 0, u""); // no such protocol: nothing
    RegisterFileType(settings, u"", exe, 0, u"");  // nothing
    const std::string dump = Dump();
    EXPECT_EQ(settings.m_description, u"Finds duplicates");
    EXPECT_NE(dump.find("\"ApplicationDescription\"=\"Finds duplicates\""), std::string::npos);
    EXPECT_EQ(dump.find("LocalizedString"), std::string::npos);
    EXPECT_EQ(dump.find("[HKEY_CLASSES_ROOT\\Prvx.URL.mailto\\DefaultIcon]"), std::string::npos);
    EXPECT_NE(dump.find("[HKEY_CLASSES_ROOT\\feed\\DefaultIcon]\r\n@=\"/opt/prvx/prvx,3\""), std::string::npos);
    EXPECT_EQ(dump.find("[HKEY_CLASSES_ROOT\\.]"), std::string::npos);
    // Every command of the feed protocol runs the library entry with the quoted argument.
    size_t feedCommands = 0;
    for (const std::string& line : CommandLines(dump)) {
        if (line.find("OpenFeed") == std::string::npos)
            continue;
        ++feedCommands;
        EXPECT_EQ(line, "@=\"rundll32.exe \\\"/opt/prvx/prvx\\\",OpenFeed \\\"%1\\\"\"");
    }
    // Three command keys are expected for the feed protocol with a library entry.
    EXPECT_EQ(feedCommands, 3u);
    // The user's choice is only followed where its key exists (mailto here, not feed).
    EXPECT_EQ(dump.find("UrlAssociations\\feed"), std::string::npos);
}

// A path containing a quote cannot be wrapped in quotes. So no command and no ShowIconsCommand is
// written, while the other values still are.
TEST(MailClientRegistration, AnExecutableThatCannotBeQuotedGetsNoCommand)
{
    ScratchPlatformRoot root;
    CreateSystemKeys();
    CAppSettings settings = Settings();
    RegisterMailClient(settings, u"/tmp/a\" \"b", 0, 1);
    RegisterFileType(settings, u"sta", u"/tmp/a\" \"b", 0, u"");
    const std::string dump = Dump();
    EXPECT_TRUE(CommandLines(dump).empty());
    EXPECT_EQ(dump.find("ShowIconsCommand"), std::string::npos);
    EXPECT_NE(dump.find("\"ApplicationName\"=\"Prvx\""), std::string::npos); // the rest is written
}

TEST(MailClientRegistration, MissingSystemKeysSkipOnlyTheirSteps)
{
    ScratchPlatformRoot root; // an empty registry: none of the system's keys exist
    CAppSettings settings = Settings();
    RegisterApplicationPath(settings, u"/opt/prvx/prvx", 0);
    RegisterMailClient(settings, u"/opt/prvx/prvx", 0, 1);
    EXPECT_EQ(RegistryKeyText(HKEY_CLASSES_ROOT, u"Applications"), "");
    EXPECT_EQ(RegistryKeyText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients"), "");
    // Steps under keys that exist (the roots themselves) still happen.
    EXPECT_NE(RegistryKeyText(HKEY_CLASSES_ROOT, u"Prvx.URL.mailto"), "");
    // Index 0 gives Capabilities and 1 gives InstallInfo. Any other index, such as 5, gives the
    // client's own key.
    EXPECT_EQ(GetClientKeyPath(settings, 0), u"SOFTWARE\\Clients\\Mail\\Prvx\\Capabilities");
    EXPECT_EQ(GetClientKeyPath(settings, 1), u"SOFTWARE\\Clients\\Mail\\Prvx\\InstallInfo");
    EXPECT_EQ(GetClientKeyPath(settings, 5), u"SOFTWARE\\Clients\\Mail\\Prvx");
}
