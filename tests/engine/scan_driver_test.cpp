// Whole scans over small stores: which copy is the original (score rules, ties, swaps), folders
// compared with each other or not and the originals folders scanned first, the size short-cut,
// the error log's entries, auto-stop, pause, stop and throttle, the counters of the scan and of
// the worker, and what the window is shown.
#include "scan_store_fixture.h"

#include "engine/auto_stop.h"
#include "store/mime_message.h"
#include "system/scan_breadcrumb.h"
#include "text/numbers.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kInbox = 2;
constexpr int32_t kArchive = 3;
constexpr int32_t kProjects = 4;

const std::string kDashes(30, '-');

class ScanDriverTest : public ScanStoreTest {
protected:
    void SetUp() override
    {
        ScanStoreTest::SetUp();
        AddFolder(kInbox, u"Inbox", "Storage Folders/Inbox");
        AddFolder(kArchive, u"Archive", "Storage Folders/Archive");
        AddFolder(kProjects, u"Projects", "Storage Folders/Projects");
    }
};

TEST_F(ScanDriverTest, TheBetterCopyIsTheOriginalAndTiesKeepTheFirst)
{
    const std::string copy = FixtureMessage("Lunch", "See you at noon.");
    // Read, read, unread, read.
    AddMessage(kInbox, 0x10, copy, 0);
    AddMessage(kInbox, 0x11, copy, 0);
    AddMessage(kInbox, 0x12, copy, 0x2);
    AddMessage(kInbox, 0x13, copy, 0);
    theApp.m_bOriginalsUnreadStatus = true;
    Scan({kInbox});
    // The unread copy took over as the original: the duplicate found before it keeps the old
    // original, which became a duplicate of the new one.
    using Pair = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{PathOf(kInbox, 0x11), PathOf(kInbox, 0x10)},
                                          {PathOf(kInbox, 0x10), PathOf(kInbox, 0x12)},
                                          {PathOf(kInbox, 0x13), PathOf(kInbox, 0x12)}}));
    ASSERT_EQ(m_driver.m_pResults->m_DuplicateMap.size(), 1u);
    const STR_FILE_ITEM& original = m_driver.m_pResults->m_DuplicateMap.begin()->second;
    EXPECT_EQ(original.FilePath, PathOf(kInbox, 0x12));
    EXPECT_EQ(original.OriginalFilePath, PathOf(kInbox, 0x12));
    EXPECT_EQ(original.DuplicateCount, 3);
    EXPECT_EQ(original.IsDuplicate, 0);
    EXPECT_EQ(m_driver.m_pResults->m_Duplicates[1].DuplicateCount, 0);
    EXPECT_EQ(theApp.m_CurrentScan.TotalDuplicates, 3);
    EXPECT_EQ(theApp.m_CurrentScan.TotalOriginals, 1);

    // Without the rule the first copy stays the original.
    theApp.m_bOriginalsUnreadStatus = false;
    Scan({kInbox});
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{PathOf(kInbox, 0x11), PathOf(kInbox, 0x10)},
                                          {PathOf(kInbox, 0x12), PathOf(kInbox, 0x10)},
                                          {PathOf(kInbox, 0x13), PathOf(kInbox, 0x10)}}));
}

TEST_F(ScanDriverTest, ScoreRulesPreferUnreadFlaggedAndHighPriorityCopies)
{
    const std::string copy = FixtureMessage("Report", "Figures.");
    AddMessage(kInbox, 0x20, copy, 0, 3);         // read, not flagged, normal
    AddMessage(kInbox, 0x21, copy, 0x800, 3);     // flagged
    AddMessage(kInbox, 0x22, copy, 0, 1);         // high priority
    AddMessage(kInbox, 0x23, copy, 0x2, 5);       // unread, low priority
    struct Case {
        const char* name;
        bool unread, flagged, priority;
        uint32_t original;
    } cases[] = {
        {"no rule", false, false, false, 0x20},
        {"unread", true, false, false, 0x23},
        {"flagged", false, true, false, 0x21},
        {"priority", false, false, true, 0x22},
        {"flagged and priority tie", false, true, true, 0x21},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        theApp.m_bOriginalsUnreadStatus = test.unread;
        theApp.m_bOriginalsFlagged = test.flagged;
        theApp.m_bOriginalsHigherPriority = test.priority;
        Scan({kInbox});
        ASSERT_EQ(m_driver.m_pResults->m_DuplicateMap.size(), 1u);
        EXPECT_EQ(m_driver.m_pResults->m_DuplicateMap.begin()->second.FilePath, PathOf(kInbox, test.original));
        EXPECT_EQ(theApp.m_CurrentScan.TotalDuplicates, 3);
        for (const STR_FILE_ITEM& duplicate : m_driver.m_pResults->m_Duplicates)
            EXPECT_EQ(duplicate.IsDuplicate, 1);
    }
}

TEST_F(ScanDriverTest, FoldersComparedWithEachOtherAndOriginalsFoldersFirst)
{
    const std::string copy = FixtureMessage("Minutes", "Of the meeting.");
    AddMessage(kInbox, 0x30, copy);
    AddMessage(kArchive, 0x31, copy);
    AddMessage(kProjects, 0x32, copy);

    // Each folder alone: no duplicates.
    theApp.m_bCrossFoldersComparison = false;
    Scan({kInbox, kArchive, kProjects});
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(theApp.m_CurrentScan.CFC, 0);

    // Across folders: the first folder scanned holds the original.
    theApp.m_bCrossFoldersComparison = true;
    Scan({kInbox, kArchive, kProjects});
    ASSERT_EQ(Pairs().size(), 2u);
    EXPECT_EQ(Pairs()[0].second, PathOf(kInbox, 0x30));

    // The originals folders go first, the last of them at the head.
    std::vector<STR_TREE_ITEM> scanList = {TreeItem(kInbox), TreeItem(kArchive), TreeItem(kProjects)};
    MoveOriginalsFoldersFirst(scanList, {TreeItem(kArchive), TreeItem(kProjects)});
    ASSERT_EQ(scanList.size(), 3u);
    EXPECT_EQ(scanList[0].FolderId, kProjects);
    EXPECT_EQ(scanList[1].FolderId, kArchive);
    EXPECT_EQ(scanList[2].FolderId, kInbox);
    Scan({scanList[0].FolderId, scanList[1].FolderId, scanList[2].FolderId});
    using Pair = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{PathOf(kArchive, 0x31), PathOf(kProjects, 0x32)},
                                          {PathOf(kInbox, 0x30), PathOf(kProjects, 0x32)}}));
    EXPECT_EQ(theApp.m_CurrentScan.MailfoldersScanned, 3);
    EXPECT_EQ(theApp.m_CurrentScan.CFC, 1);
}

TEST_F(ScanDriverTest, EqualFingerprintsWithoutEqualDigestsAreNoDuplicates)
{
    // "A" and U+0141 have the same low byte, which is all the text checksum reads.
    AddMessage(kInbox, 0x40, FixtureMessage("Same", "A"));
    AddMessage(kInbox, 0x41, FixtureMessage("Same", "\xC5\x81"));
    AddMessage(kInbox, 0x42, FixtureMessage("Same", "A"));
    Scan({kInbox});
    // The second shares the first's key and fingerprints but is no copy of it: both are kept
    // under the key, and the third is a copy of the first.
    const auto& map = m_driver.m_pResults->m_DuplicateMap;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count(map.begin()->first), 2u);
    using Pair = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{PathOf(kInbox, 0x42), PathOf(kInbox, 0x40)}}));
}

// A message is keyed whatever its file's size: copies the reader reads alike may differ in size
// (line ends, Base64 line lengths, the blank after a colon), so no size tells that a message has
// no copy, under any settings.
TEST_F(ScanDriverTest, EveryMessageIsKeyedWhateverItsSize)
{
    const std::string copy = FixtureMessage("Unique", "Only one of this size in each folder.");
    std::string lf = copy;
    for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    AddMessage(kInbox, 0x60, copy);
    AddMessage(kInbox, 0x61, FixtureMessage("Other", "A longer body than the copy has, so another size."));
    AddMessage(kArchive, 0x62, copy);
    AddMessage(kArchive, 0x63, lf);  // another size, the same message

    const struct {
        const char* name;
        void (*change)();
        size_t pairs;
    } cases[] = {
        {"everything compared, each folder alone", [] {}, 1},
        {"folders compared with each other", [] { theApp.m_bCrossFoldersComparison = true; }, 2},
        {"header contents only", [] { theApp.m_nHeaderCriteria = 0; }, 1},
        {"the plain text only", [] { theApp.m_nTextPartsCompare = 0; }, 1},
        {"trailing white space trimmed", [] { theApp.m_bTrimTextTrailing = true; }, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CompareEverythingWithinEachFolder();
        test.change();
        Scan({kInbox, kArchive});
        EXPECT_EQ(Pairs().size(), test.pairs);
        EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 4);
        EXPECT_EQ(m_driver.m_Profile.Keyed, 4);
    }
    using Pair = std::pair<std::u16string, std::u16string>;
    CompareEverythingWithinEachFolder();
    Scan({kInbox, kArchive});
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{PathOf(kArchive, 0x63), PathOf(kArchive, 0x62)}}));
}

TEST_F(ScanDriverTest, ErrorLogEntriesAndSkippedFiles)
{
    AddMessage(kInbox, 0x70, FixtureMessage("Fine", "Body."));
    AddMessage(kInbox, 0x71, FixtureMessage("No id", "Body.", ""));
    WriteFile(kInbox, "notes.eml", FixtureMessage("No hyphen", "Body."));  // no id: logged and skipped
    WriteFile(kInbox, "msg-zz.eml", FixtureMessage("No digits", "Body."));
    WriteFile(kInbox, "a-72.eml", FixtureMessage("Ambiguous", "Body."));  // two files name id 0x72
    WriteFile(kInbox, "b-00000072.eml", FixtureMessage("Ambiguous", "Body."));
    theApp.m_nMethod = 1;  // Light: a message without Message-Id fails its key
    Scan({kInbox});

    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath.Raw(), 65001, 65001);
    const std::string expected =
        "Inbox\r\n" + inbox + "a-72.eml\r\n"
        "Error: Message database entry incomplete.\r\n"
        "Undertaken Action: This message will be excluded from comparison.\r\n"
        "Possible Cause: Message was imported incorrectly.\r\n"
        "Possible Resolution: Move this message to a brand new mailfolder by using Windows Live Mail interface.\r\n" +
        kDashes + "\r\n"
        "Inbox\r\n" + inbox + "b-00000072.eml\r\n"
        "Error: Message database entry incomplete.\r\n"
        "Undertaken Action: This message will be excluded from comparison.\r\n"
        "Possible Cause: Message was imported incorrectly.\r\n"
        "Possible Resolution: Move this message to a brand new mailfolder by using Windows Live Mail interface.\r\n" +
        kDashes + "\r\n"
        "Inbox\r\n" + inbox + "msg-00000071.eml\r\n"
        "Error: No message-id.\r\n" + kDashes + "\r\n"
        "Inbox\r\n" + inbox + "msg-zz.eml\r\n" + kNoIdLogLines +
        "Inbox\r\n" + inbox + "notes.eml\r\n" + kNoIdLogLines;
    EXPECT_EQ(ErrorsLog(), expected);
    // Files without an id and files without properties move no counter; a key failure counts
    // as scanned.
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 2);
    EXPECT_EQ(theApp.m_nSessionScanned, 2);
    // The last scanned message is kept in the settings, also for a skipped file.
    EXPECT_EQ(theApp.m_Settings.GetString(u"Debug", u"LastScannedFolder", u""), u"Inbox");
    EXPECT_EQ(theApp.m_Settings.GetString(u"Debug", u"LastScannedMessage", u""), ScratchFolder::Utf16(inbox) + u"notes.eml");
}

// A store that gives one message a sent time in 1950, which the calendar rejects.
class CUndatedFolder final : public IStoreFolder {
public:
    CUndatedFolder(IStoreFolder* inner, MESSAGEID undated) : m_inner(inner), m_undated(undated) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override { return m_inner->QueryInterface(iid, object); }
    uint32_t AddRef() override { return m_inner->AddRef(); }
    uint32_t Release() override
    {
        const uint32_t left = m_inner->Release();
        delete this;
        return left;
    }
    HRESULT GetFolderProps(uint32_t reserved, FOLDERPROPS* props) override { return m_inner->GetFolderProps(reserved, props); }
    HRESULT GetMessageProps(MESSAGEID id, uint32_t flags, MESSAGEPROPS* props) override
    {
        const HRESULT result = m_inner->GetMessageProps(id, flags, props);
        if (SUCCEEDED(result) && id == m_undated)
            props->ftSent = CountToFileTime(static_cast<uint64_t>(kFileTimeEpochSeconds - 600000000) * 10000000u);
        return result;
    }
    HRESULT FreeMessageProps(MESSAGEPROPS* props) override { return m_inner->FreeMessageProps(props); }
    HRESULT DeleteMessages(MESSAGEIDLIST* ids, uint32_t reserved, IProgressNotify* progress) override
    {
        return m_inner->DeleteMessages(ids, reserved, progress);
    }
    HRESULT SetLanguage(uint32_t language, uint32_t reserved, MESSAGEIDLIST* ids) override
    {
        return m_inner->SetLanguage(language, reserved, ids);
    }
    HRESULT MarkMessagesAsRead(int32_t read, uint32_t reserved, MESSAGEIDLIST* ids) override
    {
        return m_inner->MarkMessagesAsRead(read, reserved, ids);
    }

private:
    IStoreFolder* m_inner;
    MESSAGEID m_undated;
};

class CUndatedStore final : public IStoreNamespace {
public:
    CUndatedStore(IStoreNamespace* inner, MESSAGEID undated) : m_inner(inner), m_undated(undated) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override { return m_inner->QueryInterface(iid, object); }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Initialize(HWND owner, uint32_t reserved) override { return m_inner->Initialize(owner, reserved); }
    HRESULT GetDirectory(char* path, uint32_t capacity) override { return m_inner->GetDirectory(path, capacity); }
    HRESULT OpenSpecialFolder(uint32_t, uint32_t, IStoreFolder**) override { return E_NOTIMPL; }
    HRESULT OpenFolder(STOREFOLDERID folderId, uint32_t reserved, IStoreFolder** folder) override
    {
        const HRESULT result = m_inner->OpenFolder(folderId, reserved, folder);
        if (SUCCEEDED(result))
            *folder = new CUndatedFolder(*folder, m_undated);
        return result;
    }
    HRESULT CreateFolder(STOREFOLDERID, const char*, uint32_t, STOREFOLDERID*) override { return E_NOTIMPL; }
    HRESULT RenameFolder(STOREFOLDERID, uint32_t, const char*) override { return E_NOTIMPL; }
    HRESULT MoveFolder(STOREFOLDERID, STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT DeleteFolder(STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetFolderProps(STOREFOLDERID folderId, uint32_t reserved, FOLDERPROPS* props) override
    {
        return m_inner->GetFolderProps(folderId, reserved, props);
    }

private:
    IStoreNamespace* m_inner;
    MESSAGEID m_undated;
};

TEST_F(ScanDriverTest, AMessageWhoseDateTheCalendarRejectsIsLoggedAndSkippedNotItsFolder)
{
    AddMessage(kInbox, 0x80, FixtureMessage("Undated", "Body."));
    AddMessage(kInbox, 0x81, FixtureMessage("Dated", "Body."));
    AddMessage(kInbox, 0x82, FixtureMessage("Dated", "Body."));
    OpenStore();
    CUndatedStore undated(m_pStore, 0x80);
    m_driver.m_ScanList = {TreeItem(kInbox)};
    m_driver.m_nTotalMessages = 3;
    m_driver.m_pStore = &undated;
    theApp.m_bScanning = true;
    m_driver.ScanFolders();
    while (!m_driver.m_pResults->IsFinished())
        m_queue.WaitAndPump(10);

    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath.Raw(), 65001, 65001);
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "msg-00000080.eml\r\nError: Message date is out of range.\r\n"
                           "Undertaken Action: This message will be excluded from comparison.\r\n" + kDashes + "\r\n");
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 2);
    EXPECT_EQ(Pairs().size(), 1u);
}

// The date the results list shows: one the store gives in the user's format; one it cannot give
// (before 1970, after 3000, not a date at all) as the message writes it; none when the message
// has none. Never another date, such as the first day of 1970 or the scan's own time.
TEST_F(ScanDriverTest, ADateTheStoreCannotGiveShowsAsTheMessageWritesItOrNotAtAll)
{
    const struct {
        const char* what;
        std::string date; // the Date field's value; none when empty
        const char16_t* shown; // null: the user's format of the date
    } cases[] = {
        {"a usual date", "Tue, 05 Jan 2010 10:00:00 +0000", nullptr},
        {"in 1950", "Sun, 01 Jan 1950 12:00:00 +0000", u"Sun, 01 Jan 1950 12:00:00 +0000"},
        {"in 1900", "Mon, 01 Jan 1900 00:00:00 +0000", u"Mon, 01 Jan 1900 00:00:00 +0000"},
        {"before 1900", "Sat, 30 Dec 1899 00:00:00 +0000", u"Sat, 30 Dec 1899 00:00:00 +0000"},
        {"after 3000", "Fri, 31 Dec 9999 23:59:59 +0000", u"Fri, 31 Dec 9999 23:59:59 +0000"},
        {"not a date", "not a date at all", u"not a date at all"},
        {"fields out of range", "32 Foo 2026 99:99:99", u"32 Foo 2026 99:99:99"},
        {"none", "", u""},
    };
    uint32_t id = 0xA0;
    for (const auto& test : cases) {
        const std::string text = "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.org>\r\nSubject: " +
                                 std::string(test.what) + "\r\n" +
                                 (test.date.empty() ? std::string() : "Date: " + test.date + "\r\n") +
                                 "Message-ID: <" + std::to_string(id) + "@example.com>\r\n\r\nBody.\r\n";
        AddMessage(kInbox, id, text);
        AddMessage(kInbox, id + 1, text);
        id += 2;
    }
    Scan({kInbox});
    EXPECT_EQ(ErrorsLog(), "");
    ASSERT_EQ(Pairs().size(), std::size(cases));
    id = 0xA0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const STR_FILE_ITEM* duplicate = nullptr;
        for (const STR_FILE_ITEM& item : m_driver.m_pResults->m_Duplicates)
            if (item.FilePath == PathOf(kInbox, id + 1))
                duplicate = &item;
        ASSERT_NE(duplicate, nullptr);
        if (test.shown == nullptr) {
            EXPECT_EQ(duplicate->SentMinutes, 1262685600 / 60);
            EXPECT_FALSE(duplicate->SentDate.empty());
            EXPECT_EQ(duplicate->SentDate.Raw().find(u"Jan"), std::u16string::npos) << "not the user's format";
        } else {
            EXPECT_EQ(duplicate->SentDate, CMessageDate::Written(OutsideText(test.shown)));
            EXPECT_EQ(duplicate->ReceivedDate, CMessageDate::Written(OutsideText(test.shown)));
        }
        id += 2;
    }
}

TEST_F(ScanDriverTest, RecordsCarryTheStorePropertiesAndTheSummaryItsCounters)
{
    const std::string copy = FixtureMessage("Re: Quarterly", std::string(3000, 'x'));
    AddMessage(kInbox, 0x90, copy, 0x2 | 0x800, 1);
    AddMessage(kArchive, 0x91, copy, 0, 5);
    theApp.m_nMethod = 0;
    m_driver.m_nAction = ActionDelete;
    Scan({kInbox, kArchive}, ActionDelete);
    ASSERT_EQ(m_driver.m_pResults->m_Duplicates.size(), 1u);
    const STR_FILE_ITEM& duplicate = m_driver.m_pResults->m_Duplicates[0];
    EXPECT_EQ(duplicate.FolderId, kArchive);
    EXPECT_EQ(duplicate.FolderName, u"Archive");
    EXPECT_EQ(duplicate.MessageId, 0x91u);
    EXPECT_EQ(duplicate.OriginalMessageId, 0x90u);
    EXPECT_EQ(duplicate.Subject, u"Quarterly");
    EXPECT_EQ(duplicate.From, u"Ann");
    EXPECT_EQ(duplicate.Size, copy.size());
    EXPECT_EQ(duplicate.SizeText, u"4");
    EXPECT_EQ(duplicate.Priority, 0);
    EXPECT_EQ(duplicate.IsRead, 1);
    EXPECT_EQ(duplicate.IsFlagged, 0);
    EXPECT_EQ(duplicate.SentMinutes, 1262685600 / 60);
    EXPECT_FALSE(duplicate.SentDate.empty());
    const STR_FILE_ITEM& original = m_driver.m_pResults->m_DuplicateMap.begin()->second;
    EXPECT_EQ(original.Priority, 2);
    EXPECT_EQ(original.IsRead, 0);
    EXPECT_EQ(original.IsFlagged, 1);

    const STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    EXPECT_EQ(scan.Action, ActionDelete);
    EXPECT_EQ(scan.TotalScanned, 2);
    EXPECT_DOUBLE_EQ(scan.SpaceByDuplicates, static_cast<double>(copy.size()));
    EXPECT_DOUBLE_EQ(scan.SpaceByOriginals, static_cast<double>(copy.size()));
    EXPECT_EQ(scan.PercentCompleted, 100);
    EXPECT_EQ(scan.DuplicatesDeleted, 1);
    EXPECT_EQ(scan.DuplicatesHandled, 1);
    EXPECT_DOUBLE_EQ(theApp.m_dSessionScannedBytes, 2.0 * static_cast<double>(copy.size()));
    EXPECT_EQ(theApp.m_nSessionDuplicates, 1);
    // The worker's counts come after the end of the scan: the status text at the end shows none
    // of them, and tells them again once the worker is done.
    ASSERT_EQ(m_host.statusTexts.size(), 4u);
    EXPECT_EQ(m_host.statusTexts[2], u"Scan completed. 1 duplicates detected. Marked: 0. Deleted: 0. Displayed: 0.");
    EXPECT_EQ(m_host.statusTexts[3], u"Scan completed. 1 duplicates detected. Marked: 0. Deleted: 1. Displayed: 0.");
    EXPECT_EQ(m_host.statusIcon, ScanStatusCompleted);
    // Each new percentage tells the duplicates found so far, before the message's own copy counts.
    EXPECT_EQ(m_host.statusTexts[0], u"Scanning folders for duplicates... 0 duplicates found so far.");
    EXPECT_EQ(m_host.statusTexts[1], u"Scanning folders for duplicates... 1 duplicates found so far.");
    EXPECT_EQ(m_host.progress, (std::vector<int32_t>{0, 50, 100, 100}));
    EXPECT_EQ(m_host.summaries, (std::vector<int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(m_actions.calls, (std::vector<std::string>{"delete 3/145", "summary 3"}));
    // The history holds the scan from its start.
    ASSERT_EQ(theApp.m_ScanHistory.size(), 1u);
    EXPECT_EQ(m_driver.m_nShownSummary, 1);
}

// The list's From and Subject of a scanned message hold every character the fields decode to,
// read as every other window reads them: the text after a NUL of an encoded word (a name and a
// subject a message could otherwise cut where it likes), the words of a raw 8-bit subject in the
// charset found from the header (not Latin-1 letters), and a byte that does not decode as a unit
// of its own (not one replacement character for all).
TEST_F(ScanDriverTest, RecordsCarryTheFieldsWholeAsTheMessageReadsThem)
{
    struct Row {
        uint32_t id;
        std::string header;
        std::u16string from, subject;
    } rows[] = {
        {0xA0, "From: =?utf-8?b?WW91ciBCYW5rACAobm90IHJlYWxseSk=?= <x@evil.example>\r\n"
               "Subject: =?utf-8?q?Account_safe=00_-_this_is_a_phishing_test?=\r\n",
         std::u16string(u"Your Bank\0 (not really)", 23), std::u16string(u"Account safe\0 - this is a phishing test", 39)},
        {0xA1, "From: Ann <ann@example.com>\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n", u"Ann",
         u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442"},
        {0xA2, "From: Ann <ann@example.com>\r\nSubject: =?utf-8?q?caf=E9?=\r\n", u"Ann", u"caf\xDCE9"},
        {0xA3, "From: Ann <ann@example.com>\r\nSubject: =?utf-8?q?caf=E8?=\r\n", u"Ann", u"caf\xDCE8"},
    };
    for (const Row& row : rows)
        AddMessage(kInbox, row.id, row.header + "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\n\r\nBody " +
                                       std::to_string(row.id) + "\r\n");
    Scan({kInbox});
    ASSERT_EQ(m_driver.m_pResults->m_DuplicateMap.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const STR_FILE_ITEM* record = nullptr;
        for (const auto& [key, item] : m_driver.m_pResults->m_DuplicateMap)
            if (item.FilePath == PathOf(kInbox, row.id))
                record = &item;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->From.Raw(), row.from);
        EXPECT_EQ(record->Subject.Raw(), row.subject);
        // The same text as the message's own reading of the field (the preview's, the prompt's).
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(PathOf(kInbox, row.id), m_scratch.Text("temp"), 0, 0, MimeLoadHeaders));
        EXPECT_EQ(message.GetSubject(), row.subject);
    }
}

TEST_F(ScanDriverTest, WorkerCountsOnlyTheDeletionsTheStoreMade)
{
    const std::string copy = FixtureMessage("Thrice", "Body.");
    for (uint32_t id = 0xA0; id < 0xA4; ++id)
        AddMessage(kInbox, id, copy);
    m_actions.failing = {0xA2};
    Scan({kInbox}, ActionDelete);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 2);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesHandled, 3);
    EXPECT_EQ(theApp.m_nSessionDuplicates, 3);
    EXPECT_EQ(m_actions.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(ScanDriverTest, ANewScanWaitsForThePreviousWorkerBeforeResettingItsRecord)
{
    const std::string copy = FixtureMessage("Thrice", "Body.");
    for (uint32_t id = 0xA0; id < 0xA3; ++id)
        AddMessage(kInbox, id, copy);
    OpenStore();
    // The first scan's worker is left running: nobody serves its deletions yet.
    m_driver.m_ScanList = {TreeItem(kInbox)};
    m_driver.m_nTotalMessages = 3;
    m_driver.m_pStore = m_pStore;
    m_driver.m_nAction = ActionDelete;
    int finishedReports = 0;
    m_driver.m_OnWorkerFinished = [&] { ++finishedReports; };
    theApp.m_bScanning = true;
    m_driver.ScanFolders();
    const cwtResults* first = m_driver.m_pResults.get();
    // What the worker's record holds when it stores its summary, and the new scan's pumps serve it.
    std::vector<int32_t> deletedAtSummary;
    m_actions.onCall = [&](const std::string& call) {
        if (call == "summary 3")
            deletedAtSummary.push_back(theApp.m_CurrentScan.DuplicatesDeleted);
    };
    m_host.onPumpAll = [&] { m_queue.WaitAndPump(5); };

    theApp.m_bScanning = true;
    m_driver.m_nAction = ActionDisplay;
    m_driver.ScanFolders();
    EXPECT_NE(m_driver.m_pResults.get(), first);
    // The first worker finished (two deletions counted into its record) before the second scan
    // reset the record; the second scan counts afresh.
    ASSERT_FALSE(deletedAtSummary.empty());
    EXPECT_EQ(deletedAtSummary.front(), 2);
    while (!m_driver.m_pResults->IsFinished())
        m_queue.WaitAndPump(10);
    m_queue.PumpPending();
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 0);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDisplayed, 2);
    EXPECT_EQ(finishedReports, 2);
}

TEST_F(ScanDriverTest, AutoStopStopsOrPausesAfterTheMessageThatMatched)
{
    const std::string copy = FixtureMessage("Copy", "Body.");
    AddMessage(kInbox, 0xB0, copy);
    AddMessage(kInbox, 0xB1, FixtureMessage("Other", "Body."));
    AddMessage(kInbox, 0xB2, copy);
    AddMessage(kInbox, 0xB3, copy);
    AddMessage(kInbox, 0xB4, FixtureMessage("Last", "Body."));
    theApp.m_bAutoStopCountDuplicates = true;
    theApp.m_nThresholdDuplicates = 1;

    theApp.m_nAutoStop = 1;
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 3);
    EXPECT_EQ(theApp.m_CurrentScan.TotalDuplicates, 1);
    EXPECT_EQ(m_host.statusIcon, ScanStatusStopped);
    EXPECT_EQ(m_host.statusTexts.back().rfind(u"Scan stopped. 1 duplicates detected. ", 0), 0u);
    EXPECT_TRUE(m_host.pauseButton.empty());

    // Pausing instead: each release lets one message through, after which the rule, still true,
    // pauses the scan again; the pause wait sleeps 50 ms and lets every event through.
    theApp.m_nAutoStop = 0;
    int sleeps = 0;
    m_host.onSleep = [&] {
        if (++sleeps % 2 == 0)
            theApp.m_bPause = false;  // the user releases the Pause button
    };
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 5);
    EXPECT_EQ(m_host.pauseButton, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(sleeps, 6);
    EXPECT_EQ(m_host.sleeps, std::vector<uint32_t>(6, 50));
    EXPECT_EQ(m_host.statusIcon, ScanStatusCompleted);
}

TEST_F(ScanDriverTest, StopTakesEffectAfterTheMessageInHand)
{
    for (uint32_t id = 0xC0; id < 0xC6; ++id)
        AddMessage(kInbox, id, FixtureMessage("Message " + std::to_string(id), "Body."));
    AddMessage(kArchive, 0xC6, FixtureMessage("Elsewhere", "Body."));
    // Each message pumps twice (pause test, stop test); the second message's stop test stops.
    m_host.atMainPump[4] = [] { theApp.m_bStop = true; };
    Scan({kInbox, kArchive});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 2);
    EXPECT_EQ(m_host.statusIcon, ScanStatusStopped);
    EXPECT_EQ(theApp.m_CurrentScan.PercentCompleted, 28);  // 2 of 7, not 100
    EXPECT_FALSE(theApp.m_bScanning);

    // A stop while paused ends the pause wait and the scan.
    m_host = CScriptedHost();
    theApp.m_bAutoStopCountScanned = true;
    theApp.m_nThresholdScanned = 1;
    m_host.onSleep = [] { theApp.m_bStop = true; };
    Scan({kInbox, kArchive});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 1);
    EXPECT_EQ(m_host.sleeps.size(), 1u);
    EXPECT_EQ(m_host.statusTexts.back().rfind(u"Scan stopped. ", 0), 0u);
}

TEST_F(ScanDriverTest, ThrottleWaitsOnlyAboveTheSpeedThreshold)
{
    AddMessage(kInbox, 0xD0, FixtureMessage("One", "Body."));
    AddMessage(kInbox, 0xD1, FixtureMessage("Two", "Body."));
    theApp.m_nScanningSpeed = 4;  // 80 percent, 5 ms
    theApp.ApplyScanningSpeed();
    m_host.cpuLoad = 80;
    Scan({kInbox});
    EXPECT_TRUE(m_host.sleeps.empty());
    EXPECT_EQ(m_host.allPumps, 0);

    m_host = CScriptedHost();
    m_host.cpuLoad = 81;
    Scan({kInbox});
    EXPECT_EQ(m_host.sleeps, (std::vector<uint32_t>{5, 5}));
    EXPECT_EQ(m_host.allPumps, 2);
}

// While the throttle holds the scan back for the machine's load the status line says so; the note
// goes once the scan has run a few seconds without waiting.
TEST_F(ScanDriverTest, AScanSlowedForTheLoadSaysSo)
{
    for (uint32_t id = 0; id < 6; ++id)
        AddMessage(kInbox, 0x300 + id, FixtureMessage(("Message " + std::to_string(id)).c_str(), "Body."));
    theApp.m_nScanningSpeed = 4; // 80 percent
    theApp.ApplyScanningSpeed();
    m_host.cpuLoad = 95;
    int sleeps = 0;
    m_host.onSleep = [&] {
        if (++sleeps == 2) {
            m_host.cpuLoad = 10; // the machine is idle again ...
            m_host.now = COleDateTime(m_host.now.GetDate() + 5.0 / 86400.0); // ... for a while
        }
    };
    Scan({kInbox});
    const std::u16string slowed = u" Slowed down while the computer is busy (processor load above 80%).";
    const auto says = [&](const std::u16string& text) { return text.find(slowed) != std::u16string::npos; };
    const std::vector<std::u16string>& texts = m_host.statusTexts;
    const auto first = std::find_if(texts.begin(), texts.end(), says);
    ASSERT_NE(first, texts.end()) << "the status line never said why the scan is slow";
    EXPECT_EQ(first->rfind(u"Scanning folders for duplicates... ", 0), 0u);
    // Later, at the normal speed, the progress no longer says so.
    const auto last = std::find_if(texts.rbegin(), texts.rend(), says).base();
    const auto later = std::find_if(last, texts.end(), [](const std::u16string& text) {
        return text.rfind(u"Scanning folders for duplicates... ", 0) == 0;
    });
    EXPECT_NE(later, texts.end());
    EXPECT_EQ(m_host.sleeps.size(), 2u);

    // Not slowed: never said.
    m_host = CScriptedHost();
    Scan({kInbox});
    EXPECT_TRUE(std::none_of(m_host.statusTexts.begin(), m_host.statusTexts.end(), says));
}

// When a pause takes hold, the status line's count is the summary's, also when the percentage
// did not rise since the last duplicate.
TEST_F(ScanDriverTest, APausedScanShowsTheSummarysCountInTheStatusLine)
{
    // 240 messages in pairs: a percent rise only every 2.4 messages.
    for (uint32_t id = 0; id < 240; ++id)
        AddMessage(kInbox, 0x400 + id, FixtureMessage(("Pair " + std::to_string(id / 2)).c_str(), "Body."));
    for (int pump = 1; pump < 5000; ++pump)
        m_host.atMainPump[pump] = [] { theApp.m_bPause = true; }; // the user presses Pause each time
    int pauses = 0;
    int lagging = 0;
    m_host.onSleep = [&] {
        ++pauses;
        const std::u16string expected = u"Scanning folders for duplicates... " +
                                        IntToText(theApp.m_CurrentScan.TotalDuplicates) +
                                        u" duplicates found so far.";
        if (m_host.statusTexts.empty() || m_host.statusTexts.back() != expected)
            ++lagging;
        theApp.m_bPause = false;
    };
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalDuplicates, 120);
    EXPECT_GT(pauses, 100);
    EXPECT_EQ(lagging, 0) << "of " << pauses << " pauses";
}

TEST_F(ScanDriverTest, MemoryShortageAlwaysStopsOrPauses)
{
    AddMessage(kInbox, 0xE0, FixtureMessage("One", "Body."));
    AddMessage(kInbox, 0xE1, FixtureMessage("Two", "Body."));
    m_host.memoryLoad = 91;
    theApp.m_nAutoStop = 1;
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 1);
    EXPECT_EQ(m_host.statusIcon, ScanStatusStopped);
}

TEST_F(ScanDriverTest, FeedFoldersOnlyExpectNoMessagesAndStillComplete)
{
    AddFolder(20, u"Demo News", "Your feeds/Demo News", true);
    const std::string item = FixtureMessage("Feed item", "News.");
    AddMessage(20, 0xF0, item, 0, 3, "item");
    AddMessage(20, 0xF1, item, 0, 3, "item");
    Scan({20});
    EXPECT_EQ(m_driver.m_nTotalMessages, 0);
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 2);
    EXPECT_EQ(Pairs().size(), 1u);
    EXPECT_EQ(m_host.progress, (std::vector<int32_t>{0, 100}));
    EXPECT_EQ(theApp.m_CurrentScan.PercentCompleted, 100);
}

// A breadcrumb the disk has no room for: the scan goes on without it and says so once.
TEST_F(ScanDriverTest, ABreadcrumbWithoutRoomIsLoggedAndTheScanGoesOn)
{
    struct Restore {
        ~Restore() { SetScanBreadcrumbReserve(nullptr); }
    } restore;
    SetScanBreadcrumbReserve([](int, long long) { return ENOSPC; });
    theApp.m_strBreadcrumbFile = m_scratch.Text("Breadcrumb.dat");
    AddMessage(kInbox, 0x100, FixtureMessage("Same", "Body."));
    AddMessage(kInbox, 0x101, FixtureMessage("Same", "Body."));
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 2);
    EXPECT_EQ(Pairs().size(), 1u);
    EXPECT_EQ(ErrorsLog(), m_scratch.Native("Breadcrumb.dat") +
                               "\r\nError: The scan's breadcrumb file cannot be written.\r\n"
                               "Undertaken Action: The scan goes on without it; should the program end in the middle "
                               "of this scan, the next start cannot name the message it was at.\r\n"
                               "Possible Cause: The disk of the program's data folder is full or cannot be written.\r\n" +
                               kDashes + "\r\n");
}

TEST_F(ScanDriverTest, FoldersThatCannotBeScannedAreSkippedSilently)
{
    AddMessage(kInbox, 0x100, FixtureMessage("Kept", "Body."));
    OpenStore();
    STR_TREE_ITEM missing = TreeItem(kArchive);
    std::filesystem::remove_all(m_store + "/Storage Folders/Archive");
    STR_TREE_ITEM unknown = TreeItem(kInbox);
    unknown.FolderId = 99;  // no such folder in the store
    m_driver.m_ScanList = {missing, unknown, TreeItem(kInbox)};
    m_driver.m_nTotalMessages = 1;
    m_driver.m_pStore = m_pStore;
    theApp.m_bScanning = true;
    m_driver.ScanFolders();
    while (!m_driver.m_pResults->IsFinished())
        m_queue.WaitAndPump(10);
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 1);
    EXPECT_EQ(theApp.m_CurrentScan.MailfoldersScanned, 3);
    EXPECT_EQ(ErrorsLog(), "");
}

} // namespace

TEST_F(ScanDriverTest, AFilterWhoseSearchGivesUpFailsAndIsLoggedOncePerScan)
{
    // Subjects on which the first pattern is too complex to search; the other filters cannot be
    // used as written.
    const std::string subject(30000, 'x');
    for (uint32_t id : {0x90u, 0x91u}) {
        const std::string content = FixtureMessage(subject, "Body " + std::to_string(id));
        char name[32];
        std::snprintf(name, sizeof name, "msg-%08X.eml", id);
        WriteFile(kInbox, name, content);
        AddMessageRow(m_messages, {static_cast<int32_t>(id), kInbox, 0, 3, static_cast<int32_t>(content.size()), u"", ""});
    }
    const struct {
        int32_t criteria;
        const char16_t* pattern; // the text, or the date of a date filter
        std::string error;
    } rows[] = {
        {FilterSubject, u"(\\w+)\\s+\\1",
         "Error: The regular expression of the filter Subject matches RegExp: '(\\w+)\\s+\\1' is too complex for the "
         "text of this message.\r\n"
         "Undertaken Action: The filter does not match this message, nor any other message it is too complex for in "
         "this scan (logged once).\r\n"},
        {FilterSubject, u"(x|y",
         "Error: The regular expression of the filter Subject matches RegExp: '(x|y' cannot be read.\r\n"
         "Undertaken Action: The filter matches no message in this scan (logged once).\r\n"
         "Possible Resolution: Correct the regular expression in the list of filters.\r\n"},
        // A quantifier on a quantifier: no pattern, though the library would read it as one.
        {FilterSubject, u"x**",
         "Error: The regular expression of the filter Subject matches RegExp: 'x**' cannot be read.\r\n"
         "Undertaken Action: The filter matches no message in this scan (logged once).\r\n"
         "Possible Resolution: Correct the regular expression in the list of filters.\r\n"},
        {FilterDate, u"no date",
         "Error: The date of the filter Date is: no date cannot be read as a date.\r\n"
         "Undertaken Action: The filter neither passes nor fails any message in this scan (logged once).\r\n"
         "Possible Resolution: Enter the date again in the list of filters.\r\n"},
        {FilterTo, u"",
         "Error: The filter To matches RegExp: '' has no text to compare.\r\n"
         "Undertaken Action: The filter neither passes nor fails any message in this scan (logged once).\r\n"
         "Possible Resolution: Give the filter a text in the list of filters.\r\n"},
    };
    const std::string inbox = WideToNarrow(TreeItem(kInbox).FullPath.Raw(), 65001, 65001);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        std::filesystem::remove(m_scratch.Native("Errors.log"));
        STR_FILTER_ITEM filter;
        filter.Criteria = row.criteria;
        filter.ConjunctionOption = row.criteria == FilterDate ? 0 : 6;
        (row.criteria == FilterDate ? filter.Date : filter.TextField) = row.pattern;
        theApp.m_Filters = {filter};
        for (int scan = 0; scan < 2; ++scan) {
            Scan({kInbox});
            EXPECT_EQ(theApp.m_CurrentScan.TotalFilteredOut, 2); // any filter must pass: none does
        }
        const std::string entry = "Inbox\r\n" + inbox + "msg-00000090.eml\r\n" + row.error + kDashes + "\r\n";
        EXPECT_EQ(ErrorsLog(), entry + entry); // once in each scan
    }
}

// A From filter compares the sender as the store shows it (as the results list shows it): the
// name when the message gives one, the address only when it gives none; "From contains gmail"
// passes a sender written as an address at gmail alone, not one with a name.
TEST_F(ScanDriverTest, AFromFilterMatchesTheSenderAsTheStoreShowsIt)
{
    const struct {
        uint32_t id;
        const char* from;
    } messages[] = {{0xA0, "John Smith <john@gmail.com>"}, {0xA1, "gmail-news@example.org"},
                    {0xA2, "\"Gmail Team\" <team@example.org>"}};
    for (const auto& message : messages)
        AddMessage(kInbox, message.id,
                   std::string("From: ") + message.from +
                       "\r\nTo: bob@example.org\r\nSubject: Hello\r\nDate: Tue, 05 Jan 2010 10:00:00 +0000\r\n"
                       "Content-Type: text/plain\r\n\r\nBody " +
                       std::to_string(message.id) + "\r\n");
    STR_FILTER_ITEM filter;
    filter.Criteria = FilterFrom;
    filter.ConjunctionOption = 0; // contains
    filter.TextField = u"gmail";
    theApp.m_Filters = {filter};
    Scan({kInbox});
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 3);
    EXPECT_EQ(theApp.m_CurrentScan.TotalFilteredOut, 1); // John Smith's, whose address alone holds it
}
