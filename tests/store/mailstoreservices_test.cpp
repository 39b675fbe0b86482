/*
 * Runs CMailStore over the process's real services, rooted in a scratch platform folder that the
 * fixture owns. Each test creates files and registry values under that root, then checks what
 * FindClientExe and ReadDatabase make of them. The helpers write registry text as REG_SZ with its
 * terminator and fail the test at once if a key or value cannot be written.
 */
#include "store/mailstore.h"

#include "platform/peimage.h"
#include "platform/registry.h"
#include "store/mailstoreservices.h"
#include "support/pefixture.h"
#include "support/scratchroot.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The services of the process over a platform root of the test's own.
class MailStoreServicesTest : public ::testing::Test
{
  protected:
    // Passing a null name writes the key's default, unnamed value.
    static void SetMachineDefault(const std::u16string& key, const std::u16string& value)
    {
        SetText(HKEY_LOCAL_MACHINE, key, nullptr, value);
    }

    static void SetText(HKEY hive, const std::u16string& key, const char16_t* name,
                        const std::u16string& value)
    {
        HKEY handle{};
        ASSERT_EQ(RegCreateKeyW(hive, key.c_str(), &handle), ERROR_SUCCESS);
        // The NUL is appended so that the stored data carries its terminator. The byte size is
        // twice the unit count: a 200-unit value is written as 402 bytes.
        std::u16string data = value + u'\0';
        ASSERT_EQ(RegSetValueExW(handle, name, REG_SZ, reinterpret_cast<const uint8_t*>(data.data()),
                                 static_cast<uint32_t>(data.size() * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    ScratchPlatformRoot m_scratch;
    // This binds to m_scratch's path, so m_scratch must stay declared first to be constructed
    // before the reference is taken.
    const std::string& m_root = m_scratch.Path();
};

const std::u16string kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";

TEST_F(MailStoreServicesTest, FindsTheClientThroughKnownFoldersAndTheRegistry)
{
    std::string programFiles = m_root + "/Program Files/Windows Live/Mail";
    fs::create_directories(programFiles);
    WritePeImage(programFiles + "/wlmail.exe", "", false);
    // With no services argument, the store uses the process's own services.
    CMailStore store;
    std::u16string expected = fs::path(programFiles + "/wlmail.exe").u16string();
    EXPECT_EQ(store.FindClientExe(), expected);

    // Once the Program Files copy is removed, only the App Paths value can supply the path. The
    // image written there is 64-bit, which GetBinaryType reports as SCS_64BIT_BINARY.
    fs::remove(programFiles + "/wlmail.exe");
    std::string elsewhere = m_root + "/elsewhere/wlmail.exe";
    fs::create_directories(m_root + "/elsewhere");
    WritePeImage(elsewhere, "", true);
    SetMachineDefault(kAppPaths, fs::path(elsewhere).u16string());
    EXPECT_EQ(store.FindClientExe(), fs::path(elsewhere).u16string());
    uint32_t type = 0;
    EXPECT_TRUE(GetMailStoreServices().GetBinaryType(fs::path(elsewhere).u16string(), type));
    EXPECT_EQ(type, SCS_64BIT_BINARY);

    // A value too long for the 255-byte buffer cannot be read: the candidate stays.
    SetMachineDefault(kAppPaths, std::u16string(200, u'x'));
    EXPECT_EQ(store.FindClientExe(), expected);
}

// The "Store Root" value ends in a backslash, which Init turns into one "/". ReadDatabase reads
// the folders table from Mail.MSMessageStore under that root, and a stored ".\\Inbox" becomes root
// plus "Inbox/".
TEST_F(MailStoreServicesTest, ReadsTheFoldersOfTheStoreTheRegistryNames)
{
    std::string storeFolder = m_root + "/Users/someone/Mail";
    fs::create_directories(storeFolder);
    STR_ESE_DATABASE database;
    STR_ESE_TABLE folders = MakeFoldersTable();
    AddFolderRow(folders, {1, u"Inbox", u".\\Inbox", u"Local Store", 0});
    AddFolderRow(folders, {2, u"Drafts", u"Drafts", u"Local Store", 0});
    database.tables.push_back(folders);
    // Asserted so that the test stops here if the database could not be written, instead of
    // failing later on an empty folder list.
    ASSERT_TRUE(WriteEseDatabase(storeFolder + "/Mail.MSMessageStore", database));
    SetText(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", u"Store Root",
            fs::path(storeFolder).u16string() + u"\\");

    CMailStore store;
    store.ReadDatabase(0);
    std::u16string root = fs::path(storeFolder).u16string() + u"/";
    EXPECT_EQ(store.m_storeRoot, root);
    EXPECT_EQ(store.m_databasePath, root + u"Mail.MSMessageStore");
    ASSERT_EQ(store.m_folders.size(), 2u);
    EXPECT_EQ(store.m_folders[0].directoryPath, root + u"Inbox/");
    EXPECT_EQ(store.m_folders[1].name, u"Drafts");
}

} // namespace
