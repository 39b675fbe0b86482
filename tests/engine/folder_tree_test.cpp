#include "engine/folder_tree.h"
#include "engine/scan_driver.h"
#include "support/folder_store_fixture.h"

#include "text/codepage.h"
#include "text/nocase.h"

#include <filesystem>

namespace {

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}

std::vector<std::u16string> Texts(const CFolderTree::NodeList& nodes)
{
    std::vector<std::u16string> texts;
    for (const auto& node : nodes)
        texts.push_back(node->text.Raw() + FolderNodeCount(*node));
    return texts;
}

class FolderTreeTest : public FolderStoreTest {
protected:
    void Load(const std::vector<std::u16string>& checked = {})
    {
        m_tree.Load(StoreFolder(), m_rows, checked);
    }
    STR_FOLDER_NODE* Node(int32_t id) { return m_tree.FindNode(id); }

    CFolderTree m_tree;
};

} // namespace

TEST_F(FolderTreeTest, ShowsTheScannedAccountsWithTheirFoldersAndCounts)
{
    Load();
    // Sorted by text without regard to case; the IMAP account left out.
    EXPECT_EQ(Texts(m_tree.Roots()),
              (std::vector<std::u16string>{u"pop account", u"Storage Folders", u"Your feeds"}));
    const STR_FOLDER_NODE* local = Node(1);
    ASSERT_NE(local, nullptr);
    // No "Recovered Items" below an account, no directory without a row; counts of the files
    // the scan reads (".eml" files, a feeds folder's ".rss" items), none shown for an empty folder.
    EXPECT_EQ(Texts(local->children), (std::vector<std::u16string>{u"Inbox [2]", u"Sent Items"}));
    EXPECT_EQ(Texts(Node(2)->children), (std::vector<std::u16string>{u"Projects [1]"}));
    EXPECT_EQ(Node(21)->text, u"Demo News");
    EXPECT_EQ(FolderNodeCount(*Node(21)), u" [1]");
    EXPECT_EQ(Node(21)->image, ImageFeedFolder);
    EXPECT_EQ(Node(2)->image, ImageMailFolder);
    EXPECT_EQ(local->image, ImageAccount);
    EXPECT_EQ(Node(41), nullptr);
    EXPECT_EQ(Node(5), nullptr);
    EXPECT_EQ(Node(30)->text, u"pop account") << "a row without a name shows the directory's name";

    // Every node has its record, newest first; accounts are not scannable.
    ASSERT_EQ(theApp.m_AllFolders.size(), 8u);
    STR_TREE_ITEM inbox;
    ASSERT_TRUE(FindFolderById(2, inbox));
    EXPECT_EQ(inbox.FullPath, PathOf("Storage Folders/Inbox"));
    EXPECT_EQ(inbox.MessageCount, 2);
    EXPECT_EQ(inbox.MessageCountText, u"2");
    EXPECT_EQ(inbox.SubfolderCount, 1);
    EXPECT_EQ(inbox.IsScannable, 1);
    STR_TREE_ITEM feeds;
    ASSERT_TRUE(FindFolderById(20, feeds));
    EXPECT_EQ(feeds.IsScannable, 0);
    EXPECT_EQ(feeds.FolderKind, 2);
    STR_TREE_ITEM news;
    ASSERT_TRUE(FindFolderById(21, news));
    EXPECT_EQ(news.FolderKind, 2);
    EXPECT_EQ(news.MessageCount, 1);
}

TEST_F(FolderTreeTest, TopLevelMarksFollowTheirFolders)
{
    Load();
    STR_FOLDER_NODE* local = Node(1);
    EXPECT_EQ(local->state, CheckCleared);
    m_tree.ToggleFolderCheck(Node(3));
    EXPECT_EQ(Node(3)->state, CheckSet);
    EXPECT_TRUE(Node(2)->expanded) << "checking a folder shows it";
    EXPECT_EQ(local->state, CheckPartly);
    m_tree.ToggleFolderCheck(Node(2));
    m_tree.ToggleFolderCheck(Node(4));
    EXPECT_EQ(local->state, CheckSet);
    // A partly or wholly checked account clears its whole subtree.
    m_tree.ToggleFolderCheck(Node(4));
    EXPECT_EQ(local->state, CheckPartly);
    m_tree.ToggleFolderCheck(local);
    for (int32_t id : {1, 2, 3, 4})
        EXPECT_EQ(Node(id)->state, CheckCleared) << id;
    // An unchecked account checks everything below it; other accounts stay as they are.
    m_tree.ToggleFolderCheck(local);
    for (int32_t id : {1, 2, 3, 4})
        EXPECT_EQ(Node(id)->state, CheckSet) << id;
    EXPECT_EQ(Node(31)->state, CheckCleared);
    m_tree.CheckSubtree(m_tree.FirstRoot(), false);
    for (int32_t id : {1, 2, 3, 4, 20, 21, 30, 31})
        EXPECT_EQ(Node(id)->state, CheckSet) << id;
    m_tree.UncheckSubtree(Node(2), true);
    EXPECT_EQ(Node(3)->state, CheckCleared);
    EXPECT_EQ(Node(4)->state, CheckSet) << "the selected folder only, not its siblings";
    EXPECT_EQ(local->state, CheckPartly);
}

TEST_F(FolderTreeTest, AFolderWhoseDirectoryIsGoneLosesItsCheckBoxForGood)
{
    Load();
    std::filesystem::remove_all(m_scratch.Native("store/Storage Folders/Sent Items"));
    m_tree.ToggleFolderCheck(Node(4));
    EXPECT_EQ(Node(4)->state, CheckNone);
    m_tree.SetFolderCheckState(Node(4), CheckSet);
    EXPECT_EQ(Node(4)->state, CheckNone);
    std::filesystem::create_directories(m_scratch.Native("store/Storage Folders/Sent Items"));
    m_tree.SetFolderCheckState(Node(4), CheckSet);
    EXPECT_EQ(Node(4)->state, CheckNone) << "a node without a check box never gets one";
    m_tree.ToggleFolderCheck(nullptr);
}

TEST_F(FolderTreeTest, CheckedListRestoresTheChecksExactlyAsWritten)
{
    const std::u16string inbox = PathOf("Storage Folders/Inbox");
    const std::u16string projects = PathOf("Storage Folders/Inbox/Projects");
    std::u16string upperSent = PathOf("Storage Folders/SENT ITEMS");
    m_scratch.Write("Checked.lst", Utf8(u"  " + inbox + u"\t\r\n\r\n" + inbox + u"\r\n" + upperSent +
                                                       u"\r\n" + PathOf("Your feeds/Demo News") + u"\r\n"));
    const std::vector<std::u16string> lines = ReadCheckedList(theApp.m_strCheckedFile);
    EXPECT_EQ(lines.size(), 3u) << "blanks trimmed, repeated lines once";
    Load(lines);
    EXPECT_EQ(Node(2)->state, CheckSet);
    EXPECT_EQ(Node(3)->state, CheckCleared);
    EXPECT_EQ(Node(4)->state, CheckCleared) << "the path's case differs";
    EXPECT_EQ(Node(21)->state, CheckSet);
    EXPECT_EQ(Node(1)->state, CheckPartly);
    EXPECT_EQ(Node(20)->state, CheckSet);

    m_tree.ToggleFolderCheck(Node(3));
    std::vector<STR_TREE_ITEM> scanList;
    int32_t total = 0;
    m_tree.CollectCheckedFolders(m_tree.FirstRoot(), scanList, total);
    ASSERT_EQ(scanList.size(), 3u) << "accounts are never scanned";
    EXPECT_EQ(total, 4) << "two in Inbox, one in Projects, one feed item";
    // Children before their parents, the list built from its head.
    EXPECT_EQ(scanList[0].FolderId, 21);
    EXPECT_EQ(scanList[1].FolderId, 2);
    EXPECT_EQ(scanList[2].FolderId, 3);
    ASSERT_TRUE(WriteCheckedList(theApp.m_strCheckedFile, scanList));
    EXPECT_EQ(m_scratch.Read("Checked.lst"),
              Utf8(PathOf("Your feeds/Demo News") + u"\r\n" + inbox + u"\r\n" + projects + u"\r\n"));

    CFolderTree again;
    again.Load(StoreFolder(), m_rows, ReadCheckedList(theApp.m_strCheckedFile));
    for (int32_t id : {2, 3, 21})
        EXPECT_EQ(again.FindNode(id)->state, CheckSet) << id;
    EXPECT_EQ(again.FindNode(4)->state, CheckCleared);

    // Nothing checked: the list is emptied, not removed.
    ASSERT_TRUE(WriteCheckedList(theApp.m_strCheckedFile, {}));
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("Checked.lst")));
    EXPECT_EQ(m_scratch.Read("Checked.lst"), "");
    // A list that cannot be written leaves the old file as it was.
    EXPECT_FALSE(WriteCheckedList(m_scratch.Text("missing/Checked.lst"), scanList));
}

TEST(FolderTreeText, StoreFolderFromTheStoreInterfacesAnswer)
{
    const std::pair<std::string, std::u16string> cases[] = {
        {"/data/store", u"/data/store/"},
        {"  /data/store///  ", u"/data/store/"},
        {std::string("/data/st\xC3\xB6re/\0junk", 17), u"/data/st\u00F6re/"},
        {"", u""},
        {"   ", u""},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(StoreFolderFromDirectory(bytes), expected) << bytes;
}

TEST_F(FolderTreeTest, FolderMenuOffersEveryFolderWithIdsThatGoOn)
{
    const int32_t first = theApp.m_nNextFolderMenuId;
    Load();
    std::vector<std::u16string> lines;
    for (const STR_FOLDER_MENU_ENTRY& entry : m_tree.FolderMenu())
        lines.push_back(std::u16string(static_cast<size_t>(entry.depth), u' ') + (entry.popup ? u">" : u"") +
                        entry.text.Raw());
    // In directory order (the listing's, without regard to case), sub-folders after their folder.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u">pop account", u" Inbox", u">Storage Folders", u" Inbox",
                                                  u" >Inbox", u"  Projects", u" Sent Items", u">Your feeds",
                                                  u" Demo News"}));
    const STR_FOLDER_MENU_ENTRY& projects = m_tree.FolderMenu()[5];
    EXPECT_EQ(projects.folderId, 3);
    EXPECT_EQ(m_tree.FolderMenu()[1].commandId, first + 1);
    EXPECT_EQ(theApp.m_nNextFolderMenuId, first + 5);
    Load();
    EXPECT_EQ(m_tree.FolderMenu()[1].commandId, first + 6) << "ids are never given twice";
}

// A store of thousands of folders loads as a few do: every directory finds its row whatever
// the case of the row's path (the first row of a directory wins), the folders sort by their
// names, the checked ones are checked, and the records are newest first.
TEST_F(FolderTreeTest, ManyFoldersLoadAsAFewDo)
{
    constexpr int kFolders = 1'000;
    std::vector<std::u16string> checked;
    for (int i = 0; i < kFolders; ++i) {
        // Names whose order differs from the order of the rows and of the directories.
        const std::string name = "Many " + std::to_string((i * 7) % kFolders);
        const int32_t id = 1'000 + i;
        Folder(id, u"", "Storage Folders/Sent Items/" + name, true);
        // The row's path in upper case, and a second row for the directory that must not win.
        for (char16_t& unit : m_rows.back().directoryPath)
            if (unit >= u'a' && unit <= u'z')
                unit = static_cast<char16_t>(unit - (u'a' - u'A'));
        STR_STORE_FOLDER second = m_rows.back();
        second.folderId = id + 100'000;
        m_rows.push_back(second);
        if (i % 3 == 0)
            checked.push_back(PathOf("Storage Folders/Sent Items/" + name));
    }
    Load(checked);
    const STR_FOLDER_NODE* sent = Node(4);
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->children.size(), static_cast<size_t>(kFolders));
    std::vector<std::u16string> texts = Texts(sent->children);
    std::vector<std::u16string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::u16string& a, const std::u16string& b) { return CompareNoCaseW(a, b) < 0; });
    EXPECT_EQ(texts, sorted);
    EXPECT_EQ(texts.front(), u"Many 0");
    size_t checkedNodes = 0;
    for (const auto& child : sent->children) {
        STR_TREE_ITEM folder;
        ASSERT_TRUE(FindFolderById(child->folderId, folder)) << Utf8(child->text.Raw());
        EXPECT_LT(child->folderId, 100'000) << "the first row of a directory wins";
        EXPECT_EQ(u"Many " + folder.FullPath.Raw().substr(folder.FullPath.Raw().rfind(u"Many ") + 5), child->text.Raw() + u"/");
        checkedNodes += child->state == CheckSet ? 1 : 0;
    }
    EXPECT_EQ(checkedNodes, checked.size());
    EXPECT_TRUE(sent->expanded);
    EXPECT_EQ(Node(1)->state, CheckPartly);
    // Newest first: the last folder loaded heads the records, the first account ends them.
    ASSERT_EQ(theApp.m_AllFolders.size(), 8u + kFolders);
    EXPECT_EQ(theApp.m_AllFolders.back().FolderId, 30);
}
