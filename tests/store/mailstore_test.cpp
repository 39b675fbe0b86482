/*
 * Tests CMailStore against fake services and a fake window directory. The cases cover how Init
 * settles the store root, the order in which FindClientExe tries folders and registry values, how
 * running and bitness are judged, how message windows and the client are closed or started, and
 * the naming of JET codes and table folder paths. Each fixture test installs its own FakeWindows
 * as the process-wide window directory in SetUp and puts the previous one back in TearDown, so a
 * test sees only the windows it adds.
 */
#include "store/mailstore.h"

#include "mailstore_fakes.h"
#include "support/pefixture.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Machine key whose value the fake returns for App Paths; FindClientExe is expected to ask for it
// before kAppPathsWow, as the request log at the end of FindsTheClientExecutable shows.
const std::u16string kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";
const std::u16string kAppPathsWow =
    u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";

// Each byte becomes one code unit with no decoding, so only ASCII text keeps its meaning.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class MailStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_windows = std::make_shared<FakeWindows>();
        // SetWindowDirectory hands back the directory it replaces; keeping it lets TearDown
        // restore it, otherwise later tests would still find this fixture's fake windows.
        m_previousWindows = SetWindowDirectory(m_windows);
    }
    void TearDown() override { SetWindowDirectory(m_previousWindows); }

    FakeServices m_services;
    std::shared_ptr<FakeWindows> m_windows;
    std::shared_ptr<IWindowDirectory> m_previousWindows;
};

// Trailing separators collapse to one, backslashes become forward slashes, and an empty or absent
// root gives "/". For example "C:\\Users\\Me\\Store\\\\" becomes "C:/Users/Me/Store/". The
// database path is always the root plus "Mail.MSMessageStore".
TEST_F(MailStoreTest, InitEndsTheStoreRootInOneSeparator)
{
    struct Case
    {
        std::optional<std::u16string> value;
        std::u16string root;
    } cases[] = {
        {u"/home/user/Store", u"/home/user/Store/"},
        {u"/home/user/Store///", u"/home/user/Store/"},
        {u"C:\\Users\\Me\\Store\\\\", u"C:/Users/Me/Store/"},
        {u"", u"/"},
        {std::nullopt, u"/"},
    };
    for (const Case& c : cases) {
        m_services.storeRoot = c.value;
        CMailStore store(&m_services);
        store.Init();
        EXPECT_EQ(store.m_storeRoot, c.root);
        EXPECT_EQ(store.m_databasePath, c.root + u"Mail.MSMessageStore");
        EXPECT_EQ(store.m_initialised, 1);
        // Changing the service's root before a second Init shows that the later call ignores the
        // new value.
        m_services.storeRoot = u"/elsewhere";
        store.Init(); // once per object
        EXPECT_EQ(store.m_storeRoot, c.root);
    }
}

// Candidates are tried as Program Files, then Program Files (x86) only under WOW64, then App
// Paths, then the Wow6432Node App Paths. A folder candidate counts only if the file exists. An App
// Paths value is converted to forward slashes and is replaced by the Wow6432Node value when that
// read succeeds, but is kept unchecked when that read fails. A value is cut at its first NUL, and
// a 200-unit value with no terminator comes back as 127 units.
TEST_F(MailStoreTest, FindsTheClientExecutable)
{
    const std::u16string programFiles = u"/pf/Windows Live/Mail/wlmail.exe";
    const std::u16string programFilesX86 = u"/pf86/Windows Live/Mail/wlmail.exe";
    struct Case
    {
        const char* what;
        bool programFilesKnown;
        bool wow64;
        std::set<std::u16string> files;
        std::map<std::u16string, std::string> values;
        std::u16string expected;
    } cases[] = {
        {"in Program Files", true, true, {programFiles}, {}, programFiles},
        {"in Program Files (x86)", true, true, {programFilesX86}, {}, programFilesX86},
        {"32-bit Windows has no x86 folder", true, false, {programFilesX86}, {}, programFiles},
        {"App Paths",
         true,
         false,
         {u"/apps/wlmail.exe"},
         {{kAppPaths, Utf16Bytes(u"/apps/wlmail.exe")}},
         u"/apps/wlmail.exe"},
        {"App Paths in the Windows form",
         false,
         false,
         {u"C:/WLM/wlmail.exe"},
         {{kAppPaths, Utf16Bytes(u"C:\\WLM\\wlmail.exe")}},
         u"C:/WLM/wlmail.exe"},
        {"Wow6432Node App Paths",
         true,
         false,
         {u"/wow/wlmail.exe"},
         {{kAppPaths, Utf16Bytes(u"/gone/wlmail.exe")}, {kAppPathsWow, Utf16Bytes(u"/wow/wlmail.exe")}},
         u"/wow/wlmail.exe"},
        {"failed Wow6432Node read keeps the first value",
         true,
         false,
         {},
         {{kAppPaths, Utf16Bytes(u"/gone/wlmail.exe")}},
         u"/gone/wlmail.exe"},
        {"nothing anywhere", false, false, {}, {}, u""},
        {"value ends at its first NUL",
         false,
         false,
         {},
         {{kAppPaths, Utf16Bytes(std::u16string(u"/a\0/b", 5))}},
         u"/a"},
        {"value without terminator fills the buffer",
         false,
         false,
         {},
         {{kAppPaths, Utf16Bytes(std::u16string(200, u'x'))}},
         std::u16string(127, u'x')},
    };
    for (const Case& c : cases) {
        FakeServices services;
        // Folders are registered only when known; otherwise the fake's folder request fails, which
        // drives the App Paths cases.
        if (c.programFilesKnown) {
            services.folders[CSIDL_PROGRAM_FILES] = u"/pf";
            services.folders[CSIDL_PROGRAM_FILESX86] = u"/pf86";
        }
        services.wow64 = c.wow64;
        services.files = c.files;
        services.machineValues = c.values;
        CMailStore store(&services);
        EXPECT_EQ(store.FindClientExe(), c.expected) << c.what;
    }
    // A failed Program Files request skips the x86 folder.
    FakeServices services;
    services.wow64 = true;
    services.folders[CSIDL_PROGRAM_FILESX86] = u"/pf86";
    services.files = {programFilesX86};
    CMailStore store(&services);
    EXPECT_EQ(store.FindClientExe(), u"");
    // Although WOW64 is on and the x86 file exists, only the Program Files folder is asked for.
    EXPECT_EQ(services.folderRequests, std::vector<int>{CSIDL_PROGRAM_FILES});
    // Both registry keys are still read, in this order, after the folder search fails.
    EXPECT_EQ(services.valueRequests, (std::vector<std::u16string>{kAppPaths, kAppPathsWow}));
}

// A window of the client's class is enough; the process list is consulted only when no such window
// exists.
TEST_F(MailStoreTest, ClientRunsWhileItsWindowOrProcessExists)
{
    CMailStore store(&m_services);
    EXPECT_FALSE(store.IsClientRunning());
    m_services.running = {u"wlmail.exe"};
    EXPECT_TRUE(store.IsClientRunning());
    m_services.running.clear();
    m_windows->Add(u"Outlook Express Browser Class");
    // The count before the call is kept so that any process check made during it would show as a
    // difference.
    int checks = m_services.processChecks;
    EXPECT_TRUE(store.IsClientRunning());
    EXPECT_EQ(m_services.processChecks, checks); // the window answers; no process check
}

// Only under WOW64 is the image read; a 64-bit image then differs, a 32-bit one matches, and a
// file that cannot be read counts as the same bitness.
TEST_F(MailStoreTest, BitnessComesFromTheExecutable)
{
    ScratchFolder scratch;
    const std::string& folder = scratch.Path();
    // The two images differ only in the last WritePeImage argument, which the file names mark as
    // 32-bit or 64-bit.
    WritePeImage(folder + "/client32.exe", "", false);
    WritePeImage(folder + "/client64.exe", "", true);
    struct Case
    {
        const char* file;
        bool wow64;
        bool same;
    } cases[] = {
        {"client32.exe", true, true},
        {"client64.exe", true, false},
        {"client64.exe", false, true}, // 32-bit Windows: the file is not examined
        {"missing.exe", true, true},
    };
    for (const Case& c : cases) {
        m_services.wow64 = c.wow64;
        CMailStore store(&m_services);
        store.m_clientExePath = U16(folder + "/" + c.file);
        EXPECT_EQ(store.IsClientSameBitness(), c.same) << c.file << " " << c.wow64;
    }
}

// With no message window open the method returns without waiting. With windows open, each close
// request is followed by one 500 ms wait, here three of each, and only ATH_Note windows are
// closed: the browser window stays.
TEST_F(MailStoreTest, ClosesMessageWindowsButGivesUpOnAStubbornOne)
{
    CMailStore store(&m_services);
    store.CloseMessageWindows();
    EXPECT_TRUE(m_services.sleeps.empty()); // nothing open: no wait

    m_windows->Add(u"ATH_Note");
    m_windows->Add(u"ATH_Note", 1);
    m_windows->Add(u"Outlook Express Browser Class");
    store.CloseMessageWindows();
    EXPECT_EQ(m_windows->closeRequests.size(), 3u);
    EXPECT_EQ(m_services.sleeps, (std::vector<uint32_t>(3, 500)));
    EXPECT_EQ(m_windows->FindTopLevelWindow(u"ATH_Note", nullptr), 0u);
    EXPECT_NE(m_windows->FindTopLevelWindow(u"Outlook Express Browser Class", nullptr), 0u);

    m_services.sleeps.clear();
    // A window that keeps refusing makes the method stop after kCloseMessageWindowTries waits
    // instead of looping forever.
    m_windows->Add(u"ATH_Note", 1000);
    store.CloseMessageWindows();
    EXPECT_EQ(m_services.sleeps.size(), static_cast<size_t>(CMailStore::kCloseMessageWindowTries));
}

// StartClient does nothing when the executable file is absent. Otherwise it opens the file and
// polls until the client runs, waiting 100 ms per poll; runningChecksLeft of 3 yields three waits.
// CloseClient sends a close request only when the browser window exists.
TEST_F(MailStoreTest, StartsAndClosesTheClient)
{
    CMailStore store(&m_services);
    store.m_clientExePath = u"/pf/wlmail.exe";
    store.StartClient(true);
    EXPECT_TRUE(m_services.opened.empty()); // no such file

    m_services.files = {u"/pf/wlmail.exe"};
    m_services.runningChecksLeft = 3;
    store.StartClient(true);
    EXPECT_EQ(m_services.opened, std::vector<std::u16string>{u"/pf/wlmail.exe"});
    EXPECT_EQ(m_services.sleeps, (std::vector<uint32_t>(3, 100)));

    store.CloseClient();
    EXPECT_TRUE(m_windows->closeRequests.empty());
    m_windows->Add(u"Outlook Express Browser Class");
    store.CloseClient();
    EXPECT_EQ(m_windows->closeRequests, std::vector<std::u16string>{u"Outlook Express Browser Class"});
}

// Listed warnings and errors map to their JET names; 0 and any code not listed give "Unknown".
TEST(MailStoreNamesTest, JetErrorNames)
{
    struct Case
    {
        JET_ERR code;
        const char16_t* name;
    } cases[] = {
        {1007, u"JET_wrnDatabaseAttached"},
        {1327, u"JET_wrnTableInUseBySystem"},
        {1314, u"JET_wrnFileOpenReadOnly"},
        {-1916, u"JET_errOneDatabasePerSession"},
        {-1811, u"JET_errFileNotFound"},
        {-1805, u"JET_errTooManyAttachedDatabases"},
        {-1093, u"JET_errColumnNotFound"},
        {-1414, u"JET_errSecondaryIndexCorrupted"},
        {-1413, u"JET_errPrimaryIndexCorrupted"},
        {-1311, u"JET_errTooManyOpenTables"},
        {-1305, u"JET_errObjectNotFound"},
        {-1304, u"JET_errTableInUse"},
        {-1302, u"JET_errTableLocked"},
        {-1217, u"JET_errDatabaseInvalidPath"},
        {-1215, u"JET_errDatabaseSharingViolation"},
        {-1207, u"JET_errDatabaseLocked"},
        {-1203, u"JET_errDatabaseNotFound"},
        {-1202, u"JET_errDatabaseInUse"},
        {-1032, u"JET_errFileAccessDenied"},
        {-1028, u"JET_errInvalidDatabase"},
        {-1009, u"JET_errOutOfCursors"},
        {-1010, u"JET_errInvalidDatabaseId"},
        {-1008, u"JET_errDatabaseFileReadOnly"},
        {-1003, u"JET_errInvalidParameter"},
        {-1002, u"JET_errInvalidName"},
        {-1001, u"JET_errFeatureNotAvailable"},
        {-505, u"JET_errBackupInProgress"},
        {0, u"Unknown"},
        {-550, u"Unknown"},
        {-1603, u"Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMailStore::JetErrorName(c.code), c.name) << c.code;
}

// Leading dots and separators are dropped, so ".hidden" becomes "hidden/". Backslashes become
// slashes, trailing separators collapse to one, and an empty stored path gives the root itself.
TEST(MailStoreNamesTest, FolderPathsFromTheTable)
{
    const std::u16string root = u"/data/Store/";
    struct Case
    {
        const char16_t* stored;
        const char16_t* path;
    } cases[] = {
        {u".\\Inbox", u"/data/Store/Inbox/"},
        {u"\\Inbox", u"/data/Store/Inbox/"},
        {u"..\\..\\Inbox", u"/data/Store/Inbox/"},
        {u"Inbox\\\\\\", u"/data/Store/Inbox/"},
        {u"", u"/data/Store/"},
        {u".hidden", u"/data/Store/hidden/"},
        {u"Inbox\\Sub Folder", u"/data/Store/Inbox/Sub Folder/"},
        {u"./Inbox/", u"/data/Store/Inbox/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeStoreFolderPath(root, c.stored), c.path);
}

} // namespace
