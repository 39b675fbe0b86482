// The lists of the data folder, which other writers share (an older version of the program, another
// user of a shared data folder, a person): what another writer added or removed after the program
// read a list is still so after the program has written it, and so is what the program itself
// added or removed; a file of another writer that cannot be read whole is kept beside the list.
#include "engine/app_lifecycle.h"
#include "engine/filters.h"
#include "engine/folder_tree.h"
#include "engine/originals_folders.h"
#include "engine/scan_history.h"
#include "engine/shared_lists.h"
#include "engine/toolbars.h"
#include "support/info_box_recorder.h"
#include "support/lists_app_fixture.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/test_seed.h"
#include "support/xorshift_random.h"
#include "system/text_files.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Names = std::vector<int>;

std::u16string Number(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

int NumberIn(const std::u16string& text)
{
    std::string digits;
    for (const char16_t c : text)
        if (c >= u'0' && c <= u'9')
            digits += static_cast<char>(c);
    return digits.empty() ? -1 : std::stoi(digits);
}

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// One list file of the data folder as the program holds it and as another writer writes it. Each
// entry is made from a number, and the number is read back from it.
struct ListKind {
    const char* file;
    std::function<void(const Names&)> setOurs;    // the program's list in memory
    std::function<void(const Names&)> writeOther; // another writer's whole file
    std::function<Names()> readFile;              // what the file holds, as the program reads it
};

STR_FILTER_ITEM FilterOf(int n)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = FilterSubject;
    filter.TextField = u"subject " + Number(n);
    return filter;
}

STR_SCAN_ITEM ScanOf(int n)
{
    STR_SCAN_ITEM scan;
    scan.ScanStarted = COleDateTime(2026, 3, 1 + n % 28, 10, n % 60, 0);
    scan.ScanEnded = COleDateTime(2026, 3, 1 + n % 28, 11, 0, 0);
    scan.PercentCompleted = 100;
    scan.TotalScanned = n;
    scan.SpaceByDuplicates = 1024.0 * n;
    return scan;
}

STR_TREE_ITEM FolderOf(int n)
{
    STR_TREE_ITEM folder;
    folder.FullPath = u"/store/Folder " + Number(n) + u"/";
    folder.Name = u"Folder " + Number(n);
    return folder;
}

class SharedListsTest : public ListsAppFixture {
protected:
    void SetUp() override
    {
        ListsAppFixture::SetUp();
        theApp.InitDataPaths();
    }
    void TearDown() override { ResetAppState(); }

    std::string DataFile(const std::string& name) const { return m_scratch.Native("userdata/Parvex/" + name); }

    // The five lists that start-up reads and the end writes, and "Checked.lst", which the main
    // dialog reads when it lists the store's folders and writes when it closes.
    std::vector<ListKind> Kinds()
    {
        const auto names = [](const std::u16string& path) {
            std::vector<std::u16string> lines;
            (void)LoadTextFileLines(path, lines, true, false, -1);
            Names read;
            for (const std::u16string& line : lines)
                read.push_back(NumberIn(line));
            return read;
        };
        const auto nameLines = [](const std::u16string& prefix, const Names& numbers) {
            std::vector<std::u16string> lines;
            for (const int n : numbers)
                lines.push_back(prefix + Number(n));
            return lines;
        };
        return {
            {"Filters.xml",
             [](const Names& numbers) {
                 theApp.m_Filters.clear();
                 for (const int n : numbers)
                     theApp.m_Filters.push_back(FilterOf(n));
             },
             [](const Names& numbers) {
                 std::vector<STR_FILTER_ITEM> filters;
                 for (const int n : numbers)
                     filters.push_back(FilterOf(n));
                 ASSERT_TRUE(ReplaceFiltersFile(theApp.m_strFiltersFile, filters));
             },
             [] {
                 std::vector<STR_FILTER_ITEM> filters;
                 LoadFilters(theApp.m_strFiltersFile, filters, false);
                 Names read;
                 for (const STR_FILTER_ITEM& filter : filters)
                     read.push_back(NumberIn(filter.TextField));
                 return read;
             }},
            {"Log.xml",
             [](const Names& numbers) {
                 theApp.m_ScanHistory.clear();
                 for (const int n : numbers)
                     theApp.m_ScanHistory.push_back(ScanOf(n));
             },
             [](const Names& numbers) {
                 std::vector<STR_SCAN_ITEM> history;
                 for (const int n : numbers)
                     history.push_back(ScanOf(n));
                 ASSERT_TRUE(SaveScanHistory(theApp.m_strLogFile, history));
             },
             [] {
                 std::vector<STR_SCAN_ITEM> history;
                 LoadScanHistory(theApp.m_strLogFile, history);
                 Names read;
                 for (const STR_SCAN_ITEM& scan : history)
                     read.push_back(scan.TotalScanned);
                 return read;
             }},
            {"Headers.lst", [=](const Names& numbers) { theApp.m_HeaderNames = nameLines(u"X-Header-", numbers); },
             [=](const Names& numbers) {
                 ASSERT_TRUE(SaveTextFileLines(nameLines(u"X-Header-", numbers), theApp.m_strHeadersFile));
             },
             [=] { return names(theApp.m_strHeadersFile); }},
            {"Attachments.lst",
             [=](const Names& numbers) { theApp.m_AttachmentNames = nameLines(u"part ", numbers); },
             [=](const Names& numbers) {
                 ASSERT_TRUE(SaveTextFileLines(nameLines(u"part ", numbers), theApp.m_strAttachmentsFile));
             },
             [=] { return names(theApp.m_strAttachmentsFile); }},
            {"Folders.xml",
             [](const Names& numbers) {
                 theApp.m_OriginalsFolders.clear();
                 for (const int n : numbers)
                     theApp.m_OriginalsFolders.push_back(FolderOf(n));
             },
             [](const Names& numbers) {
                 std::vector<STR_TREE_ITEM> folders;
                 for (const int n : numbers)
                     folders.push_back(FolderOf(n));
                 ASSERT_TRUE(SaveOriginalsFolders(theApp.m_strFoldersFile, folders));
             },
             [] {
                 std::vector<STR_TREE_ITEM> folders;
                 LoadOriginalsFolders(theApp.m_strFoldersFile, folders);
                 Names read;
                 for (const STR_TREE_ITEM& folder : folders)
                     read.push_back(NumberIn(folder.FullPath.Raw()));
                 return read;
             }},
            {"Checked.lst", [this](const Names& numbers) { m_checked = numbers; },
             [](const Names& numbers) {
                 std::vector<STR_TREE_ITEM> folders;
                 for (const int n : numbers)
                     folders.push_back(FolderOf(n));
                 ASSERT_TRUE(WriteCheckedList(theApp.m_strCheckedFile, folders));
             },
             [] {
                 Names read;
                 for (const std::u16string& line : ReadCheckedList(theApp.m_strCheckedFile))
                     read.push_back(NumberIn(line));
                 return read;
             }},
        };
    }

    // What the program reads: start-up's lists, and the main dialog's "Checked.lst".
    void ProgramReads()
    {
        LoadSettingsAndLists(theApp);
        m_checkedRead = {theApp.m_strCheckedFile, TakeListFileStamp(theApp.m_strCheckedFile),
                         ReadCheckedList(theApp.m_strCheckedFile)};
        m_checked.clear();
        for (const std::u16string& line : m_checkedRead.AsRead)
            m_checked.push_back(NumberIn(line));
    }

    // What the program writes when it ends: the main dialog's "Checked.lst" (every folder of the
    // store under "/store/"), then the end's lists.
    bool ProgramWrites()
    {
        std::vector<STR_TREE_ITEM> scanList;
        for (const int n : m_checked)
            scanList.push_back(FolderOf(n));
        const bool checked =
            SaveCheckedList(m_checkedRead, theApp.m_strCheckedFile, scanList, u"/store/", theApp.m_strErrorsFile);
        return SaveListsAtExit(theApp) && checked;
    }

    InfoBoxRecorder m_boxes;
    Names m_checked;
    STR_SHARED_LIST<std::u16string> m_checkedRead;
};

// What the program and another writer do to a list between the program's start and its end.
struct Change {
    const char* what;
    std::optional<Names> atStart; // the file before the program starts; none: no file
    Names ours;                    // the program's list at its end
    enum { Nothing, Writes, Removes, Damages } other;
    Names theirs;                  // what the other writer writes meanwhile
    Names expected;                // what the file holds afterwards
};

TEST_F(SharedListsTest, WhatAnotherWriterChangedSinceTheReadIsKept)
{
    const Change changes[] = {
        {"nobody else wrote: the program's own list", Names{1, 2, 3}, {1, 3, 4}, Change::Nothing, {}, {1, 3, 4}},
        {"another writer added an entry", Names{1, 2}, {1, 2, 3}, Change::Writes, {1, 2, 5}, {1, 2, 3, 5}},
        {"another writer removed an entry the program kept", Names{1, 2, 3}, {1, 2, 3, 4}, Change::Writes, {1, 3},
         {1, 3, 4}},
        {"both removed one, the other added one", Names{1, 2, 3}, {1, 3}, Change::Writes, {1, 3, 6}, {1, 3, 6}},
        {"both added the same entry", Names{1}, {1, 2}, Change::Writes, {1, 2}, {1, 2}},
        {"the program removed what the other kept", Names{1, 2, 3}, {3}, Change::Writes, {1, 2, 3, 7}, {3, 7}},
        {"another writer emptied the list", Names{1, 2}, {1, 2, 3}, Change::Writes, {}, {3}},
        {"another writer removed the file", Names{1, 2}, {1, 2, 3}, Change::Removes, {}, {1, 2, 3}},
        {"no file at the start, another writer made one", std::nullopt, {8}, Change::Writes, {7, 9}, {7, 8, 9}},
        {"another writer's file is damaged", Names{1, 2}, {1, 2, 3}, Change::Damages, {}, {1, 2, 3}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (const ListKind& kind : Kinds()) {
            SCOPED_TRACE(kind.file);
            ResetAppState();
            SetUp();
            fs::remove_all(m_scratch.Native("userdata"));
            theApp.InitDataPaths();
            const std::string path = DataFile(kind.file);
            if (change.atStart)
                kind.writeOther(*change.atStart);
            ProgramReads();
            kind.setOurs(change.ours);
            std::string damaged;
            switch (change.other) {
            case Change::Nothing:
                break;
            case Change::Writes:
                kind.writeOther(change.theirs);
                break;
            case Change::Removes:
                fs::remove(path);
                break;
            case Change::Damages:
                damaged = "<?xml version=\"1.0\"?>\r\n<summaries><body><summary Scan\xFF\xFE X-Header-\x80 /store/";
                m_scratch.Write("userdata/Parvex/" + std::string(kind.file), damaged);
                break;
            }
            ASSERT_TRUE(ProgramWrites());
            EXPECT_EQ(Sorted(kind.readFile()), Sorted(change.expected));
            const std::string log = fs::exists(DataFile("Errors.log")) ? m_scratch.Read("userdata/Parvex/Errors.log") : "";
            const bool noted = log.find(path) != std::string::npos;
            EXPECT_EQ(noted, change.other == Change::Writes || change.other == Change::Damages) << log;
            if (change.other == Change::Damages) {
                ASSERT_TRUE(fs::exists(path + ".001")) << "the other writer's file is not kept";
                EXPECT_EQ(m_scratch.Read("userdata/Parvex/" + std::string(kind.file) + ".001"), damaged);
                EXPECT_NE(log.find(std::string(kind.file) + ".001"), std::string::npos) << log;
            }
            EXPECT_TRUE(m_boxes.boxes.empty());
            m_boxes.boxes.clear();
        }
    }
}

// "Checked.lst" holds the checks of every store the program was started on: the end of a session
// on one store clears only that store's folders, and keeps another store's lines as they were.
TEST_F(SharedListsTest, ChecksOfAnotherStoreAreKept)
{
    fs::create_directories(m_scratch.Native("userdata/Parvex"));
    m_scratch.Write("userdata/Parvex/Checked.lst", "/other root/store/Inbox\r\n/store/Folder 1/\r\n/store/Folder 2/\r\n");
    STR_SHARED_LIST<std::u16string> read{theApp.m_strCheckedFile, TakeListFileStamp(theApp.m_strCheckedFile),
                                         ReadCheckedList(theApp.m_strCheckedFile)};
    ASSERT_TRUE(SaveCheckedList(read, theApp.m_strCheckedFile, {FolderOf(2), FolderOf(3)}, u"/store/",
                                theApp.m_strErrorsFile));
    EXPECT_EQ(m_scratch.Read("userdata/Parvex/Checked.lst"),
              "/store/Folder 2/\r\n/store/Folder 3/\r\n/other root/store/Inbox\r\n");
    EXPECT_FALSE(fs::exists(DataFile("Errors.log")));
}

// The data folder moved while the program ran (the settings page's storage switch): the lists
// written into the new folder's files, which the program never read, keep all they held.
TEST_F(SharedListsTest, ListsOfAFolderNeverReadAreJoinedNotReplaced)
{
    ProgramReads();
    theApp.m_Filters = {FilterOf(1)};
    const std::u16string moved = m_scratch.Text("moved/Filters.xml");
    fs::create_directories(m_scratch.Native("moved"));
    ASSERT_TRUE(ReplaceFiltersFile(moved, {FilterOf(2)}));
    theApp.m_strFiltersFile = moved;
    ASSERT_TRUE(SaveListsAtExit(theApp));
    std::vector<STR_FILTER_ITEM> filters;
    ASSERT_TRUE(LoadFilters(moved, filters, false));
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].TextField, u"subject 1");
    EXPECT_EQ(filters[1].TextField, u"subject 2");
}

// The toolbar is one row of buttons in an order: another writer's toolbar file is kept whole
// beside the program's, never merged into it nor written over.
TEST_F(SharedListsTest, AnotherWritersToolbarIsKeptBesideTheProgramsOwn)
{
    ProgramReads();
    const std::vector<STR_TOOLBAR_BUTTON> commands = theApp.m_ToolbarCommands;
    ASSERT_GE(commands.size(), 3u);
    std::vector<STR_TOOLBAR_BUTTON> program;
    // Nobody else wrote it: the file takes the buttons, nothing is kept.
    ASSERT_TRUE(ApplyToolbarButtons(theApp.m_strToolbarsFile, {commands[1]}, program, theApp.m_ToolbarsRead,
                                    theApp.m_strErrorsFile));
    EXPECT_FALSE(fs::exists(DataFile("Toolbars.xml.001")));
    // Another writer's toolbar since.
    ASSERT_TRUE(SaveToolbarsXml(theApp.m_strToolbarsFile, {commands[2]}));
    const std::string others = m_scratch.Read("userdata/Parvex/Toolbars.xml");
    ASSERT_TRUE(ApplyToolbarButtons(theApp.m_strToolbarsFile, {commands[1], commands[2]}, program,
                                    theApp.m_ToolbarsRead, theApp.m_strErrorsFile));
    EXPECT_EQ(m_scratch.Read("userdata/Parvex/Toolbars.xml.001"), others);
    std::vector<STR_TOOLBAR_BUTTON> buttons;
    ASSERT_TRUE(LoadToolbarsXml(theApp.m_strToolbarsFile, commands, buttons));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].CommandId, commands[1].CommandId);
    EXPECT_NE(m_scratch.Read("userdata/Parvex/Errors.log").find("Toolbars.xml.001"), std::string::npos);
    // The program's own file again: nothing more is kept.
    ASSERT_TRUE(ApplyToolbarButtons(theApp.m_strToolbarsFile, {commands[2]}, program, theApp.m_ToolbarsRead,
                                    theApp.m_strErrorsFile));
    EXPECT_FALSE(fs::exists(DataFile("Toolbars.xml.002")));
}

// Lists as two writers change them from one list read by both, thousands of draws from a seed
// (PRVX_SHARED_LISTS_SEED): whatever either added is there afterwards, whatever either removed
// (and the other did not add again) is not, the program's own order is kept, and with no other
// writer the program's list goes in as it stands.
TEST(SharedListMerge, EveryChangeOfEitherWriterHolds)
{
    CXorShiftRandom random(TestSeed("PRVX_SHARED_LISTS_SEED", 107));
    const auto changed = [&random](const Names& from) {
        Names list;
        for (const int n : from)
            if (!random.Chance(25))
                list.push_back(n);
        const uint32_t additions = random.Below(4);
        for (uint32_t i = 0; i < additions; ++i)
            list.insert(list.begin() + random.Below(static_cast<uint32_t>(list.size() + 1)),
                        static_cast<int>(random.Below(12)));
        return list;
    };
    const auto count = [](const Names& list, int n) { return std::count(list.begin(), list.end(), n); };
    const auto same = [](int one, int other) { return one == other; };
    for (int draw = 0; draw < 5000; ++draw) {
        Names base;
        const uint32_t size = random.Below(8);
        for (uint32_t i = 0; i < size; ++i)
            base.push_back(static_cast<int>(random.Below(12)));
        const Names ours = changed(base);
        const Names theirs = random.Chance(20) ? base : changed(base);
        const Names merged = MergeListEntries(base, ours, theirs, same);
        SCOPED_TRACE("draw " + std::to_string(draw));
        if (theirs == base) {
            EXPECT_EQ(merged, ours);
            continue;
        }
        for (int n = 0; n < 12; ++n) {
            if (count(ours, n) > count(base, n) || count(theirs, n) > count(base, n)) {
                EXPECT_GE(count(merged, n), 1) << n << " was added and is gone";
            }
            if (count(theirs, n) == 0 && count(ours, n) <= count(base, n)) {
                EXPECT_EQ(count(merged, n), 0) << n << " was removed by the other writer and is back";
            }
            if (count(ours, n) == 0 && count(theirs, n) <= count(base, n)) {
                EXPECT_EQ(count(merged, n), 0) << n << " was removed by the program and is back";
            }
        }
        // The program's entries that stay keep their order.
        Names kept;
        for (const int n : merged)
            if (count(ours, n) > 0)
                kept.push_back(n);
        size_t at = 0;
        for (const int n : ours)
            if (at < kept.size() && kept[at] == n)
                ++at;
        EXPECT_EQ(at, kept.size()) << "the program's order is not kept";
    }
}

} // namespace
