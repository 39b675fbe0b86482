// Scans that delete through the store interface over a real store folder: only duplicates go,
// each to the trash, and the store comes back byte for byte when the trash is emptied back into
// it. Files without an id, one file under two paths, and messages with nothing compared are
// never acted on; a folder that cannot be listed is named in the error log. A duplicate goes only
// while its original is still the file that was compared, also when two processes act on the
// store at once with their originals chosen the other way round.
#include "scan_store_fixture.h"

#include "engine/headless_main_window.h"
#include "engine/store_actions.h"
#include "support/file_permissions.h"
#include "support/store_lock_holder.h"
#include "support/trash_restore.h"
#include "support/two_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath.Raw(), 65001, 65001);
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
        EXPECT_NE(ErrorsLog().find("Second\r\n" + WideToNarrow(TreeItem(folderId + 1).FullPath.Raw(), 65001, 65001) +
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
    // No headers and texts of nothing but white space, which the trims cut: these messages have
    // nothing compared.
    AddMessage(kInbox, 0x30, FixtureMessage("Invoice March", " \t"));
    AddMessage(kInbox, 0x31, FixtureMessage("Holiday photos", ""));
    AddMessage(kInbox, 0x32, FixtureMessage("Holiday photos", ""));
    theApp.m_nHeadersCompare = 3;
    theApp.m_bTrimTextLeading = true;
    theApp.m_bTrimTextTrailing = true;
    const auto before = Snapshot();

    ScanAndDelete({kInbox});
    EXPECT_TRUE(m_pairs.empty());
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 3);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 0);
    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath.Raw(), 65001, 65001);
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "msg-00000030.eml\r\n"
                           "Error: Nothing to compare: the message has no header line, attachment or body text of the "
                           "kinds the settings compare.\r\n"
                           "Undertaken Action: This message, and every other message of this scan with nothing to "
                           "compare, will be excluded from comparison.\r\n"
                           "Possible Resolution: Compare more of the messages (headers, attachments or both texts).\r\n" +
                           kDashes + "\r\n");
    EXPECT_TRUE(RestoreTrash().empty());
    EXPECT_EQ(Snapshot(), before);

    // Comparing the headers as well finds the copy.
    theApp.m_nHeadersCompare = 0;
    ScanAndDelete({kInbox});
    EXPECT_EQ(m_pairs.size(), 1u);
    EXPECT_EQ(RestoreTrash(), std::vector<std::string>{"msg-00000032.eml"});
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScanSafetyTest, AFolderThatCannotBeListedIsLogged)
{
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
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
    EXPECT_EQ(ErrorsLog(), "Archive\r\n" + WideToNarrow(archive.FullPath.Raw(), 65001, 65001) +
                               "\r\nError: Mailfolder cannot be read.\r\n"
                               "Undertaken Action: This mailfolder will be excluded from comparison.\r\n"
                               "Possible Cause: The folder's permissions do not let this program list its files.\r\n" +
                               kDashes + "\r\n");
}

// Changes a file in place, its size and time of last change kept as they were.
void ChangeInPlaceKeepingTheTime(const std::string& path, int64_t keyedChangeNs)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The file system's clock is coarse: the change must come after a tick of it, or it would
    // carry the very status-change time the scan saw.
    const std::string probe = path + ".clock";
    for (;;) {
        WriteFile(probe, "tick");
        struct stat now {};
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        if (static_cast<int64_t>(now.st_ctim.tv_sec) * 1000000000 + now.st_ctim.tv_nsec > keyedChangeNs)
            break;
        ::usleep(1000);
    }
    fs::remove(probe);
    std::string text = ReadFile(path);
    text[text.size() - 3] = text[text.size() - 3] == 'x' ? 'y' : 'x';
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(ScanSafetyTest, ADuplicateGoesOnlyWhileItsOriginalIsTheFileThatWasCompared)
{
    // Each case: a duplicate (the higher id) and its original, changed between the comparison
    // and the action.
    const struct {
        const char* name;
        bool deleted;
        std::string errorLines; // after the folder and the file
        void (*change)(const std::string& original, const std::string& duplicate, const STR_FILE_ITEM& item);
    } cases[] = {
        {"nothing changed", true, "", [](const std::string&, const std::string&, const STR_FILE_ITEM&) {}},
        {"the original removed", false, "Error: The original of this message is no longer in the store.\r\n",
         [](const std::string& original, const std::string&, const STR_FILE_ITEM&) {
             fs::rename(original, original + ".away");
         }},
        {"the original changed", false, "Error: The original of this message has changed since it was compared.\r\n",
         [](const std::string& original, const std::string&, const STR_FILE_ITEM&) {
             ::WriteFile(original, ReadFile(original) + "Y");
         }},
        {"the original changed in place, its time put back", false,
         "Error: The original of this message has changed since it was compared.\r\n",
         [](const std::string& original, const std::string&, const STR_FILE_ITEM& item) {
             ChangeInPlaceKeepingTheTime(original, item.OriginalFileStamp.ChangedNs);
         }},
        {"the original replaced by a copy of itself", false,
         "Error: The original of this message in the store is not the one that was compared.\r\n",
         [](const std::string& original, const std::string&, const STR_FILE_ITEM&) {
             fs::copy_file(original, original + ".copy");
             fs::rename(original + ".copy", original);
         }},
    };
    const std::string cause =
        "Possible Cause: The original was deleted or changed after the scan compared it, by another program or "
        "another scan of the same store.\r\n";
    uint32_t id = 0x100;
    for (const auto& test : cases) {
        AddMessage(kInbox, id, FixtureMessage(test.name, "Body of " + std::string(test.name) + "."));
        AddMessage(kInbox, id + 1, FixtureMessage(test.name, "Body of " + std::string(test.name) + "."));
        id += 2;
    }
    // The duplicate itself changed in place with its time put back.
    AddMessage(kInbox, 0x200, FixtureMessage("Edited", "Edited body."));
    AddMessage(kInbox, 0x201, FixtureMessage("Edited", "Edited body."));
    Scan({kInbox});
    const std::vector<STR_FILE_ITEM> duplicates = m_driver.m_pResults->m_Duplicates;
    ASSERT_EQ(duplicates.size(), std::size(cases) + 1);
    fs::remove(m_scratch.Native("Errors.log"));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const STR_FILE_ITEM& item = duplicates[i];
        const std::string duplicate = WideToNarrow(item.FilePath.Raw(), 65001, 65001);
        const std::string original = WideToNarrow(item.OriginalFilePath.Raw(), 65001, 65001);
        ASSERT_EQ(item.OriginalMessageId + 1, item.MessageId);
        cases[i].change(original, duplicate, item);
        const std::string logBefore = ErrorsLog();
        EXPECT_EQ(OnMarkMessage(m_pStore, item, theApp.m_strErrorsFile), cases[i].deleted ? 1 : 0);
        EXPECT_EQ(OnDeleteMessage(m_pStore, item, theApp.m_strErrorsFile), cases[i].deleted ? 1 : 0);
        EXPECT_EQ(fs::exists(duplicate), !cases[i].deleted);
        if (cases[i].deleted) {
            EXPECT_EQ(ErrorsLog(), logBefore);
            continue;
        }
        const std::string head = "Inbox\r\n" + duplicate + "\r\n" + cases[i].errorLines;
        EXPECT_EQ(ErrorsLog(), logBefore + head + "Undertaken Action: This message was not marked as read.\r\n" + cause +
                                   kDashes + "\r\n" + head + "Undertaken Action: This message was not deleted.\r\n" +
                                   cause + kDashes + "\r\n");
    }
    const STR_FILE_ITEM& edited = duplicates.back();
    const std::string path = WideToNarrow(edited.FilePath.Raw(), 65001, 65001);
    ChangeInPlaceKeepingTheTime(path, edited.FileStamp.ChangedNs);
    const std::string logBefore = ErrorsLog();
    EXPECT_EQ(OnDeleteMessage(m_pStore, edited, theApp.m_strErrorsFile), 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ErrorsLog(), logBefore + "Inbox\r\n" + path +
                               "\r\nError: Message file has changed since it was compared.\r\n"
                               "Undertaken Action: This message was not deleted.\r\n" + kDashes + "\r\n");
}

// The item of the same pair with the roles the other way round: the original as the duplicate.
STR_FILE_ITEM Reversed(const STR_FILE_ITEM& duplicate)
{
    STR_FILE_ITEM item = duplicate;
    std::swap(item.FolderId, item.OriginalFolderId);
    std::swap(item.MessageId, item.OriginalMessageId);
    std::swap(item.FilePath, item.OriginalFilePath);
    std::swap(item.FileStamp, item.OriginalFileStamp);
    return item;
}

TEST_F(ScanSafetyTest, TwoProcessesWithOriginalsTheOtherWayRoundNeverDeleteBothCopies)
{
    // Each process deletes through a store interface of its own, as a second scan would; one
    // deletes the duplicates, the other their originals, all at once from a common start.
    theApp.m_bCrossFoldersComparison = true;
    constexpr uint32_t kPairs = 60;
    for (uint32_t i = 0; i < kPairs; ++i) {
        const std::string text = FixtureMessage("Pair " + std::to_string(i), "Body " + std::to_string(i) + ".");
        AddMessage(kInbox, 0x100 + i, text);
        AddMessage(i % 3 == 0 ? kArchive : kInbox, 0x400 + i, text);
    }
    Scan({kInbox, kArchive});
    const std::vector<STR_FILE_ITEM> duplicates = m_driver.m_pResults->m_Duplicates;
    ASSERT_EQ(duplicates.size(), kPairs);
    std::set<std::string> contents;
    for (const auto& [path, text] : Snapshot())
        contents.insert(text);

    const std::u16string log = theApp.m_strErrorsFile;
    EXPECT_TRUE(RunTwoProcessesAtOnce([&](int side) {
        IStoreNamespace* store = nullptr;
        if (FAILED(CreateStoreNamespaceAt(m_store, &store)) || FAILED(store->Initialize(nullptr, 0)))
            return 2;
        for (const STR_FILE_ITEM& item : duplicates)
            OnDeleteMessage(store, side == 0 ? item : Reversed(item), log);
        CommitStoreChanges(store, log);
        store->Release();
        return 0;
    }));

    // One copy of each pair went, the other stays: every text is still in the store.
    std::set<std::string> left;
    const auto after = Snapshot();
    for (const auto& [path, text] : after)
        left.insert(text);
    size_t lost = 0;
    for (const std::string& text : contents)
        lost += left.count(text) == 0 ? 1 : 0;
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(after.size(), kPairs);
    EXPECT_EQ(RestoreTrash().size(), kPairs);
}

// A store another process holds: the action tells once what it waits for, and is refused and
// logged at the limit; the rest of the run is refused without waiting again, until the run ends.
// Let go during the wait, the action is carried out.
TEST_F(ScanSafetyTest, AStoreAnotherProcessHoldsIsWaitedForWithinALimit)
{
    for (uint32_t i = 0; i < 3; ++i) {
        AddMessage(kInbox, 0x100 + i, FixtureMessage("Pair " + std::to_string(i), "Body."));
        AddMessage(kInbox, 0x200 + i, FixtureMessage("Pair " + std::to_string(i), "Body."));
    }
    Scan({kInbox});
    const std::vector<STR_FILE_ITEM> duplicates = m_driver.m_pResults->m_Duplicates;
    ASSERT_EQ(duplicates.size(), 3u);
    const auto before = Snapshot();

    StoreLockHolder holder(m_store);
    ASSERT_TRUE(holder.Holding());
    std::vector<std::u16string> told;
    int ended = 0;
    int pauses = 0;
    STR_STORE_LOCK_WAIT wait;
    wait.Limit = std::chrono::milliseconds(300);
    wait.NoticeAfter = std::chrono::milliseconds(0);
    wait.Retry = std::chrono::milliseconds(10);
    wait.Waiting = [&told](const std::u16string& text) { told.push_back(text); };
    wait.Ended = [&ended] { ++ended; };
    wait.Pause = [&pauses](std::chrono::milliseconds pause) {
        ++pauses;
        std::this_thread::sleep_for(pause);
    };
    EXPECT_EQ(OnDeleteMessage(m_pStore, duplicates[0], theApp.m_strErrorsFile, &wait), 0);
    EXPECT_EQ(told, std::vector<std::u16string>{StoreLockWaitText(ScratchFolder::Utf16(m_store), wait.Limit)});
    EXPECT_EQ(told.at(0), u"Waiting for another program to let go of the message store (at most 1 second): " +
                              ScratchFolder::Utf16(m_store));
    EXPECT_EQ(ended, 1);
    EXPECT_GT(pauses, 0);
    const std::string entry = "Inbox\r\n" + WideToNarrow(duplicates[0].FilePath.Raw(), 65001, 65001) +
                              "\r\nError: The message store cannot be locked against other programs acting on it.\r\n"
                              "Undertaken Action: This message was not deleted.\r\n"
                              "Possible Cause: Another program held the store's lock for 1 second or more: another "
                              "scan of the same store, running or suspended, or a program that stopped answering.\r\n" +
                              kDashes + "\r\n";
    EXPECT_EQ(ErrorsLog(), entry);
    // The next action of the run: one try, no wait, the same refusal.
    told.clear();
    pauses = 0;
    EXPECT_EQ(OnMarkMessage(m_pStore, duplicates[1], theApp.m_strErrorsFile, &wait), 0);
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(told.empty());
    EXPECT_NE(ErrorsLog().find("Undertaken Action: This message was not marked as read."), std::string::npos);
    // The run ends (its states cannot be written either); the next run waits again, and the
    // holder lets go as soon as the wait is told.
    CommitStoreChanges(m_pStore, theApp.m_strErrorsFile, &wait);
    EXPECT_FALSE(wait.GaveUp);
    EXPECT_EQ(Snapshot(), before);
    wait.Limit = std::chrono::minutes(10);
    wait.Waiting = [&told, &holder](const std::u16string& text) {
        told.push_back(text);
        holder.Release();
    };
    ended = 0;
    EXPECT_EQ(OnDeleteMessage(m_pStore, duplicates[2], theApp.m_strErrorsFile, &wait), 1);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(fs::exists(WideToNarrow(duplicates[2].FilePath.Raw(), 65001, 65001)));
}

// One process holds the store between the checks of its delete and the delete itself while the
// other deletes the first one's original, whose own original is the first one's duplicate: the
// second waits for the lock and then finds its original gone, so one copy stays. Without the
// lock the second deletes at once and both copies go, every time.
TEST_F(ScanSafetyTest, AnActionBetweenItsChecksAndItsDeleteKeepsTheOtherProcessWaiting)
{
    const std::string text = FixtureMessage("Only two copies", "Body.");
    AddMessage(kInbox, 0x100, text);
    AddMessage(kArchive, 0x400, text);
    theApp.m_bCrossFoldersComparison = true;
    Scan({kInbox, kArchive});
    ASSERT_EQ(m_driver.m_pResults->m_Duplicates.size(), 1u);
    const STR_FILE_ITEM first = m_driver.m_pResults->m_Duplicates[0];
    const std::u16string log = theApp.m_strErrorsFile;

    static int checked[2];
    static int answer[2];
    ASSERT_EQ(::pipe(checked), 0);
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t holding = ::fork();
    ASSERT_GE(holding, 0);
    if (holding == 0) {
        // Between its checks and its delete: the other process goes now, until it waits or is done.
        SetStoreActionCheckedHook([] {
            char byte = 'c';
            (void)!::write(checked[1], &byte, 1);
            (void)!::read(answer[0], &byte, 1);
        });
        IStoreNamespace* store = nullptr;
        if (FAILED(CreateStoreNamespaceAt(m_store, &store)) || FAILED(store->Initialize(nullptr, 0)))
            ::_exit(2);
        const int done = OnDeleteMessage(store, first, log);
        CommitStoreChanges(store, log);
        store->Release();
        ::_exit(done == 1 ? 0 : 3);
    }
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        char byte = 0;
        if (::read(checked[0], &byte, 1) != 1)
            ::_exit(2);
        IStoreNamespace* store = nullptr;
        if (FAILED(CreateStoreNamespaceAt(m_store, &store)) || FAILED(store->Initialize(nullptr, 0)))
            ::_exit(2);
        bool told = false;
        STR_STORE_LOCK_WAIT wait;
        wait.NoticeAfter = std::chrono::milliseconds(0);
        wait.Waiting = [&told](const std::u16string&) {
            told = true;
            (void)!::write(answer[1], "w", 1);
        };
        const int done = OnDeleteMessage(store, Reversed(first), log, &wait);
        if (!told)
            (void)!::write(answer[1], "d", 1);
        CommitStoreChanges(store, log);
        store->Release();
        ::_exit(done == 0 && told ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holding, &status, 0), holding);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first process did not delete its duplicate";
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process did not wait for the lock";
    for (const int fd : {checked[0], checked[1], answer[0], answer[1]})
        ::close(fd);
    EXPECT_FALSE(fs::exists(WideToNarrow(first.FilePath.Raw(), 65001, 65001)));
    EXPECT_TRUE(fs::exists(WideToNarrow(first.OriginalFilePath.Raw(), 65001, 65001))) << "both copies went";
    EXPECT_NE(ErrorsLog().find("Error: The original of this message is no longer in the store."), std::string::npos);
}

} // namespace
