// Scans that delete through the store interface over a real store folder: only duplicates go,
// each to the trash, and the store comes back byte for byte when the trash is emptied back into
// it. Files without an id, one file under two paths, and messages with nothing compared are
// never acted on; a folder that cannot be listed is named in the error log.
#include "scan_store_fixture.h"

#include "engine/headless_main_window.h"
#include "support/trash_restore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kInbox = 2;
constexpr int32_t kArchive = 3;

const std::string kDashes(30, '-');

class ScanSafetyTest : public ScanStoreTest {
protected:
    void SetUp() override
    {
        ScanStoreTest::SetUp();
        AddFolder(kInbox, u"Inbox", "Storage Folders/Inbox");
        AddFolder(kArchive, u"Archive", "Storage Folders/Archive");
        m_trash = m_scratch.Path() + "/data/Trash";
    }

    std::map<std::string, std::string> Snapshot() const { return FolderSnapshot(m_store + "/Storage Folders"); }

    // A scan that deletes its duplicates through the store interface.
    void ScanAndDelete(const std::vector<int32_t>& folderIds)
    {
        if (m_pStore == nullptr)
            OpenStore();
        CHeadlessDuplicateActions actions(m_pStore);
        CScanDriver driver(m_host, m_queue, actions);
        ScanWith(driver, folderIds, ActionDelete);
        m_pairs = PairsOf(driver);
    }

    std::vector<std::string> RestoreTrash() const { return ::RestoreTrash(m_trash); }

    ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Path() + "/data"};  // the trash lies below it
    std::string m_trash;
    std::vector<std::pair<std::u16string, std::u16string>> m_pairs;
};

TEST_F(ScanSafetyTest, AFileWithoutAnIdIsLoggedAndNeverTakesAnotherFilesId)
{
    // "c-zz" copies "a-5"; "b-0" is the only copy of its text and the one file whose id is 0.
    const std::string copy = FixtureMessage("Lunch", "See you at noon.");
    WriteFile(kInbox, "a-5.eml", copy);
    WriteFile(kInbox, "b-0.eml", FixtureMessage("Only copy", "Body X, the only copy."));
    WriteFile(kInbox, "c-zz.eml", copy);
    WriteFile(kInbox, "notes.eml", copy);
    AddMessage(kInbox, 0x10, FixtureMessage("Minutes", "Of the meeting."));
    AddMessage(kInbox, 0x11, FixtureMessage("Minutes", "Of the meeting."));
    const auto before = Snapshot();

    ScanAndDelete({kInbox});
    EXPECT_EQ(m_pairs, (std::vector<std::pair<std::u16string, std::u16string>>{
                           {PathOf(kInbox, 0x11), PathOf(kInbox, 0x10)}}));
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 1);
    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath, 65001, 65001);
    EXPECT_EQ(ErrorsLog(),
              "Inbox\r\n" + inbox + "c-zz.eml\r\n" + kNoIdLogLines + "Inbox\r\n" + inbox + "notes.eml\r\n" + kNoIdLogLines);
    // Files without an id move no counter.
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 4);

    EXPECT_EQ(RestoreTrash(), std::vector<std::string>{"msg-00000011.eml"});
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScanSafetyTest, OneFileReachedByTwoPathsIsScannedOnceAndKept)
{
    struct Case {
        const char* name;
        void (*link)(const std::string& first, const std::string& second);
    } cases[] = {
        {"a linked folder",
         [](const std::string& first, const std::string& second) {
             fs::remove_all(second);
             fs::create_directory_symlink(first, second);
         }},
        {"a linked message file",
         [](const std::string& first, const std::string& second) {
             fs::create_symlink(first + "/msg-00000010.eml", second + "/msg-00000020.eml");
         }},
        {"a second hard link",
         [](const std::string& first, const std::string& second) {
             fs::create_hard_link(first + "/msg-00000010.eml", second + "/msg-00000020.eml");
         }},
    };
    // Each case has two folders of its own, the second reaching the first's only message.
    theApp.m_bCrossFoldersComparison = true;
    int32_t folderId = 10;
    for (const Case& test : cases) {
        const std::string first = "Linked/" + std::to_string(folderId);
        const std::string second = "Linked/" + std::to_string(folderId + 1);
        AddFolder(folderId, u"First", "Storage Folders/" + first);
        AddFolder(folderId + 1, u"Second", "Storage Folders/" + second);
        AddMessage(folderId, 0x10, FixtureMessage("Alone", "The only copy."));
        test.link(m_store + "/Storage Folders/" + first, m_store + "/Storage Folders/" + second);
        folderId += 2;
    }
    const auto before = Snapshot();
    folderId = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScanAndDelete({folderId, folderId + 1});
        EXPECT_TRUE(m_pairs.empty());
        EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 1);
        EXPECT_NE(ErrorsLog().find("Second\r\n" + WideToNarrow(TreeItem(folderId + 1).FullPath, 65001, 65001) +
                                   "\r\nError: 1 message files of this mailfolder are files already scanned through "
                                   "another path (a linked folder or file).\r\n"),
                  std::string::npos)
            << ErrorsLog();
        folderId += 2;
    }
    EXPECT_TRUE(RestoreTrash().empty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScanSafetyTest, MessagesWithNothingComparedAreNeverDuplicatesAndLoggedOnce)
{
    // No headers and only the HTML body: these plain-text messages have nothing compared.
    AddMessage(kInbox, 0x30, FixtureMessage("Invoice March", "Please pay."));
    AddMessage(kInbox, 0x31, FixtureMessage("Holiday photos", "See the pictures."));
    AddMessage(kInbox, 0x32, FixtureMessage("Holiday photos", "See the pictures."));
    theApp.m_nHeadersCompare = 3;
    theApp.m_nTextPartsCompare = 1;
    const auto before = Snapshot();

    ScanAndDelete({kInbox});
    EXPECT_TRUE(m_pairs.empty());
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 3);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 0);
    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath, 65001, 65001);
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "msg-00000030.eml\r\n"
                           "Error: Nothing to compare: the message has no header line, attachment or body text of the "
                           "kinds the settings compare.\r\n"
                           "Undertaken Action: This message, and every other message of this scan with nothing to "
                           "compare, will be excluded from comparison.\r\n"
                           "Possible Resolution: Compare more of the messages (headers, attachments or both texts).\r\n" +
                           kDashes + "\r\n");
    EXPECT_TRUE(RestoreTrash().empty());
    EXPECT_EQ(Snapshot(), before);

    // Comparing the plain text as well finds the copy.
    theApp.m_nTextPartsCompare = 2;
    ScanAndDelete({kInbox});
    EXPECT_EQ(m_pairs.size(), 1u);
    EXPECT_EQ(RestoreTrash(), std::vector<std::string>{"msg-00000032.eml"});
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScanSafetyTest, AFolderThatCannotBeListedIsLogged)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    AddMessage(kInbox, 0x70, FixtureMessage("Kept", "Body."));
    AddMessage(kArchive, 0x71, FixtureMessage("Kept", "Body."));
    OpenStore();
    const STR_TREE_ITEM archive = TreeItem(kArchive);
    const fs::path directory = m_store + "/Storage Folders/Archive";
    fs::permissions(directory, fs::perms::none);
    theApp.m_bCrossFoldersComparison = true;
    m_driver.m_ScanList = {TreeItem(kInbox), archive};
    m_driver.m_nTotalMessages = 2;
    m_driver.m_pStore = m_pStore;
    theApp.m_bScanning = true;
    m_driver.ScanFolders();
    while (!m_driver.m_pResults->IsFinished())
        m_queue.WaitAndPump(10);
    fs::permissions(directory, fs::perms::owner_all);
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 1);
    EXPECT_EQ(ErrorsLog(), "Archive\r\n" + WideToNarrow(archive.FullPath, 65001, 65001) +
                               "\r\nError: Mailfolder cannot be read.\r\n"
                               "Undertaken Action: This mailfolder will be excluded from comparison.\r\n"
                               "Possible Cause: The folder's permissions do not let this program list its files.\r\n" +
                               kDashes + "\r\n");
}

} // namespace
