/*
 * Builds the store's folder tree from the directories on disk and keeps its check marks. Load
 * reads each top-level directory's account file and matches the directory to a store row through
 * LoadIndex; LoadSubFolders then recurses into it, appending records to theApp.m_AllFolders and
 * entries to the folder menu, and sorting each child list. The check-mark calls find a node's
 * folder record by its id through FindFolderById, so they need a load first. After each change
 * they recount the top-level node's descendants into the two shared counters. The free functions
 * read, format and merge-write the checked-folder list.
 */
#include "engine/folder_tree.h"

#include "engine/prvx_app.h"
#include "engine/scan_driver.h"
#include "system/dir_list.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "system/text_files.h"
#include "system/xml_document.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Space, tab, CR and LF, trimmed from both ends of list lines and of the store directory.
constexpr char16_t kBlanks[] = u" \t\r\n";

std::u16string TrimSpaceAndLineEnds(const std::u16string& text)
{
    return TrimRightW(TrimLeftW(text, kBlanks), kBlanks);
}

// Unknown stays when the account file names none of the four server elements.
enum class AccountKind { Unknown, Imap, Pop3, News, WebMail };

// The account's name and kind from the first account file directly in the folder; an empty
// name and no kind without a readable one.
void ReadAccountFile(const std::u16string& folder, std::u16string& name, AccountKind& kind)
{
    CDirList files;
    files.Scan(folder, false, u"*.*", true, u"*.oeaccount", false);
    if (files.empty())
        return;
    CXmlDocument document;
    if (!document.LoadFile(files[0].fullPath))
        return;
    // Without a MessageAccount root, the name stays empty and the caller falls back to the
    // directory's name.
    const CXmlElement account = document.GetRoot("MessageAccount");
    if (!account)
        return;
    if (const CXmlElement accountName = account.FindChild("Account_Name"))
        name = accountName.GetText();
    // The order of the tests decides an account file that holds several servers: IMAP wins over
    // POP3, which wins over news and web mail.
    if (account.FindChild("IMAP_Server"))
        kind = AccountKind::Imap;
    else if (account.FindChild("POP3_Server"))
        kind = AccountKind::Pop3;
    else if (account.FindChild("NNTP_Server"))
        kind = AccountKind::News;
    else if (account.FindChild("HTTPMail_Server"))
        kind = AccountKind::WebMail;
}

// A path folded as EqualsNoCaseW compares it (A to Z only).
std::u16string FoldedPath(std::u16string_view path)
{
    // Gives one map key to paths that EqualsNoCaseW takes as equal, e.g. "C:/Store/Inbox/" and
    // "c:/store/INBOX/"; letters outside A to Z stay distinct.
    std::u16string folded(path);
    for (char16_t& unit : folded)
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    return folded;
}

// What a node sorts by: its name and count as the tree shows them.
std::u16string SortText(const STR_FOLDER_NODE& node)
{
    // A count changes the order only among names that tie up to it; e.g. "Inbox" with 12 messages
    // sorts as "Inbox [12]", and with none as "Inbox".
    return node.text.Raw() + FolderNodeCount(node);
}

// Sorts a list of nodes as inserting them one by one after every node whose text sorts before
// theirs or equal does.
void SortNodes(CFolderTree::NodeList& list)
{
    // stable_sort keeps nodes whose texts compare equal in their scan order, which is the order
    // InsertSorted would give them.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::unique_ptr<STR_FOLDER_NODE>& first, const std::unique_ptr<STR_FOLDER_NODE>& second) {
                         return CompareNoCaseW(SortText(*first), SortText(*second)) < 0;
                     });
}

} // namespace

// What a load looks folders up in: the store's rows by their directory (the first row of a
// directory, its path compared without case) and the checked paths (exactly as written).
struct CFolderTree::LoadIndex {
    std::unordered_map<std::u16string, const STR_STORE_FOLDER*> rows;
    std::unordered_set<std::u16string> checked;

    LoadIndex(const std::vector<STR_STORE_FOLDER>& storeRows, const std::vector<std::u16string>& checkedPaths)
        : checked(checkedPaths.begin(), checkedPaths.end())
    {
        rows.reserve(storeRows.size());
        // emplace leaves an existing key alone, so a later row with the same folded directory is
        // dropped.
        for (const STR_STORE_FOLDER& row : storeRows)
            rows.emplace(FoldedPath(row.directoryPath), &row);
    }

    // The first row whose directory is the path; null when none.
    const STR_STORE_FOLDER* FindRow(const std::u16string& path) const
    {
        // The query is folded as the keys were, so lookups ignore the case of A to Z.
        const auto found = rows.find(FoldedPath(path));
        return found != rows.end() ? found->second : nullptr;
    }
};

namespace {

// A null node gives false without a lookup.
bool FindFolder(const STR_FOLDER_NODE* node, STR_TREE_ITEM& folder)
{
    return node != nullptr && FindFolderById(node->folderId, folder);
}

} // namespace

// Returns 0 both for a root and for a node missing from its parent's list, so 0 alone does not
// tell these apart from the first child.
int STR_FOLDER_NODE::Row() const
{
    if (parent == nullptr)
        return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

std::u16string FolderNodeCount(const STR_FOLDER_NODE& node)
{
    if (node.messageCount <= 0)
        return {};
    // E.g. 7 messages give " [7]"; zero or a negative count gives no text at all.
    return u" [" + NarrowToWide(std::to_string(node.messageCount), 65001, 65001) + u"]";
}

void CFolderTree::Clear()
{
    m_roots.clear();
    m_folderMenu.clear();
    // Load appends to this list, so it must start empty; the menu command counter is not reset
    // here.
    theApp.m_AllFolders.clear();
}

STR_FOLDER_NODE* CFolderTree::InsertSorted(NodeList& list, std::unique_ptr<STR_FOLDER_NODE> node)
{
    // After every node whose text sorts before it or equal, as the tree control inserts.
    auto place = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<STR_FOLDER_NODE>& other) {
        // The first node that sorts strictly after the new one is where it goes, so nodes that
        // compare equal stay ahead of it.
        return CompareNoCaseW(SortText(*other), SortText(*node)) > 0;
    });
    return list.insert(place, std::move(node))->get();
}

void CFolderTree::Load(const std::u16string& storeFolder, const std::vector<STR_STORE_FOLDER>& rows,
                       const std::vector<std::u16string>& checkedPaths)
{
    Clear();
    // An empty store folder leaves the tree, menu and folder list all cleared.
    if (storeFolder.empty())
        return;
    const LoadIndex index(rows, checkedPaths);
    // The records are gathered oldest first and turned round at the end (newest first).
    std::vector<STR_TREE_ITEM>& all = theApp.m_AllFolders;
    // Matches only when storeFolder ends in "/"; it is compared without case against each
    // directory's full path.
    const std::u16string feedsFolder = storeFolder + u"Your feeds/";
    CDirList directories;
    directories.Scan(storeFolder, true, u"*.*", false, u"", false);
    for (const STR_DIR_ITEM& directory : directories) {
        if (!directory.isFolder)
            continue;
        std::u16string accountName;
        AccountKind kind = AccountKind::Unknown;
        ReadAccountFile(directory.fullPath, accountName, kind);
        // With no readable account file, or none naming the account, the directory's own name is
        // used.
        if (accountName.empty())
            accountName = directory.name;
        const bool feeds = EqualsNoCaseW(directory.fullPath, feedsFolder);
        const STR_STORE_FOLDER* row = index.FindRow(directory.fullPath);
        // A directory without a store row gets no record, node or menu entry, and its sub-folders
        // are not looked at.
        if (row == nullptr)
            continue;
        // IMAP, news and web-mail accounts live on their servers: not scanned here.
        if (!EqualsNoCaseW(accountName, u"Storage Folders") && kind != AccountKind::Pop3 && !feeds &&
            row->localStore == 0)
            continue;

        STR_TREE_ITEM record;
        record.FullPath = directory.fullPath;
        record.Name = row->name.empty() ? directory.name : row->name;
        record.FolderId = row->folderId;
        // 0 marks an account record. CollectCheckedFolders never lists such a record, its
        // "Recovered Items" child is skipped, and toggling its node takes the whole subtree along.
        record.IsScannable = 0;
        // Kind 2 marks feeds; every sub-folder inherits it.
        record.FolderKind = feeds ? 2 : 0;
        all.push_back(record);

        auto node = std::make_unique<STR_FOLDER_NODE>();
        node->text = record.Name;
        node->folderId = record.FolderId;
        node->image = ImageAccount;
        node->state = CheckCleared;
        m_roots.push_back(std::move(node));
        STR_FOLDER_NODE* top = m_roots.back().get();
        // An account opens a popup at depth 0; its folders follow at depth 1.
        m_folderMenu.push_back({0, true, record.Name, 0, 0});
        LoadSubFolders(record, top, index, 1);
        // The top node starts unchecked and then takes the mark its loaded descendants give it.
        SetTopLevelFromDescendants(top);
        top->expanded = true;
    }
    // Only the nodes are sorted; the records and menu entries keep their scan order.
    SortNodes(m_roots);
    // The records were appended parent before children, so after the turn each folder's
    // sub-folders come ahead of it.
    std::reverse(all.begin(), all.end());
}

void CFolderTree::LoadSubFolders(const STR_TREE_ITEM& parent, STR_FOLDER_NODE* parentNode, const LoadIndex& index,
                                 int menuDepth)
{
    CDirList directories;
    directories.Scan(parent.FullPath.Raw(), true, u"*.*", false, u"", false);
    for (const STR_DIR_ITEM& directory : directories) {
        if (!directory.isFolder)
            continue;
        const STR_STORE_FOLDER* row = index.FindRow(directory.fullPath);
        if (row == nullptr)
            continue;
        // Only directly under an account record; a "Recovered Items" folder deeper down is loaded.
        if (parent.IsScannable == 0 && EqualsNoCaseW(directory.name, u"Recovered Items"))
            continue;
        STR_TREE_ITEM record;
        record.FullPath = directory.fullPath;
        record.Name = row->name.empty() ? directory.name : row->name;
        record.FolderId = row->folderId;
        // A negative answer counts as zero sub-folders.
        record.SubfolderCount = std::max(0, CountSubfolders(directory.fullPath, u"*.*", false));
        record.FolderKind = parent.FolderKind;
        // The files the scan reads: a feeds folder's items are ".rss" files.
        record.MessageCount = std::max(0, CountFiles(directory.fullPath, MessageFilePattern(record.FolderKind), false));
        record.MessageCountText = NarrowToWide(std::to_string(record.MessageCount), 65001, 65001);
        record.IsScannable = 1;
        theApp.m_AllFolders.push_back(record);

        auto node = std::make_unique<STR_FOLDER_NODE>();
        node->text = record.Name;
        node->messageCount = record.MessageCount;
        node->folderId = record.FolderId;
        // Kind 0 gives ImageMailFolder (1) and feeds kind 2 gives ImageFeedFolder (3).
        node->image = record.FolderKind + 1;
        node->parent = parentNode;
        // A path that is not a folder on disk keeps CheckNone, so its node has no check box.
        if (IsFolder(record.FullPath.Raw())) {
            node->state = CheckCleared;
            // The checked paths match only with exact case. Expanding the parent keeps a checked
            // folder in view.
            if (index.checked.count(record.FullPath.Raw()) > 0) {
                node->state = CheckSet;
                parentNode->expanded = true;
            }
        }
        parentNode->children.push_back(std::move(node));
        STR_FOLDER_NODE* inserted = parentNode->children.back().get();
        // The counter is raised before use and is never reset, so ids keep rising from one load to
        // the next.
        m_folderMenu.push_back({menuDepth, false, record.Name, ++theApp.m_nNextFolderMenuId, record.FolderId});
        // The count comes from disk, so a popup is added even when none of the sub-directories has
        // a store row, and it then stays empty.
        if (record.SubfolderCount > 0) {
            m_folderMenu.push_back({menuDepth, true, record.Name, 0, 0});
            LoadSubFolders(record, inserted, index, menuDepth + 1);
        }
    }
    SortNodes(parentNode->children);
}

STR_FOLDER_NODE* CFolderTree::FindNode(int32_t folderId) const
{
    // A depth-first walk with an explicit stack. When ids repeat, the first node reached wins, and
    // the last child of a node is reached first.
    std::vector<STR_FOLDER_NODE*> pending;
    for (const auto& root : m_roots)
        pending.push_back(root.get());
    while (!pending.empty()) {
        STR_FOLDER_NODE* node = pending.back();
        pending.pop_back();
        if (node->folderId == folderId)
            return node;
        for (const auto& child : node->children)
            pending.push_back(child.get());
    }
    return nullptr;
}

STR_FOLDER_NODE* CFolderTree::GetTopLevelItem(STR_FOLDER_NODE* node)
{
    while (node != nullptr && node->parent != nullptr)
        node = node->parent;
    return node;
}

void CFolderTree::Changed(STR_FOLDER_NODE* node)
{
    if (m_OnNodeChanged)
        m_OnNodeChanged(node);
}

void CFolderTree::Expand(STR_FOLDER_NODE* node)
{
    if (node != nullptr && !node->expanded) {
        node->expanded = true;
        // The callback fires only when the node actually changes from collapsed to expanded.
        if (m_OnNodeExpanded)
            m_OnNodeExpanded(node);
    }
}

void CFolderTree::SetTopLevelFromDescendants(STR_FOLDER_NODE* top)
{
    if (top == nullptr)
        return;
    // The counters are members shared with CountSubtreeChecks, so they are zeroed before each
    // recount. Nodes that are CheckNone or CheckPartly are counted in neither.
    m_nCheckedCount = 0;
    m_nUncheckedCount = 0;
    CountSubtreeChecks(top, true);
    int state = CheckCleared;
    // E.g. 2 checked and 1 unchecked give CheckPartly, 3 and 0 give CheckSet, and none checked (or
    // no descendants) give CheckCleared.
    if (m_nCheckedCount > 0)
        state = m_nUncheckedCount > 0 ? CheckPartly : CheckSet;
    if (top->state != state) {
        top->state = state;
        Changed(top);
    }
}

void CFolderTree::SetFolderCheckState(STR_FOLDER_NODE* node, int state)
{
    STR_TREE_ITEM folder;
    // A node whose folder has no record is left as it is.
    if (!FindFolder(node, folder))
        return;
    // A missing directory forces CheckNone, and CheckNone passes the guard below, so the box is
    // removed even from a node that had one.
    if (!IsFolder(folder.FullPath.Raw()))
        state = CheckNone;
    else if (state == CheckSet)
        Expand(node->parent);
    if (state >= CheckCleared && node->state == CheckNone)
        return; // a node without a check box never gets one
    if (node->state != state) {
        node->state = state;
        Changed(node);
    }
    // For a top-level node this recount overrides the mark just set, leaving the mark its
    // descendants give.
    SetTopLevelFromDescendants(GetTopLevelItem(node));
}

void CFolderTree::ToggleFolderCheck(STR_FOLDER_NODE* node)
{
    STR_TREE_ITEM folder;
    if (!FindFolder(node, folder))
        return;
    if (node->state == CheckSet || node->state == CheckPartly) {
        SetFolderCheckState(node, CheckCleared);
        // The recount in the call above can leave a top node checked from its children, so the
        // subtree pass follows it. That pass ends with the node itself, and its last recount shows
        // the new state. A CheckNone node matches no branch and is left alone.
        if (folder.IsScannable == 0)
            UncheckSubtree(node, true);
    } else if (node->state == CheckCleared) {
        SetFolderCheckState(node, CheckSet);
        if (folder.IsScannable == 0)
            CheckSubtree(node, true);
    }
}

STR_FOLDER_NODE* CFolderTree::NextSibling(const STR_FOLDER_NODE* node) const
{
    const NodeList& siblings = node->parent != nullptr ? node->parent->children : m_roots;
    // A linear search of the list. Null for the last sibling, and for a node that is not in the
    // list.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return siblings[i + 1].get();
    return nullptr;
}

void CFolderTree::SetSubtree(STR_FOLDER_NODE* node, bool thisOnly, int state)
{
    for (; node != nullptr; node = thisOnly ? nullptr : NextSibling(node)) {
        // Children are set before their parent, so each node's recount of its top-level node
        // already sees the deeper changes.
        if (!node->children.empty())
            SetSubtree(node->children.front().get(), false, state);
        SetFolderCheckState(node, state);
    }
}

void CFolderTree::CheckSubtree(STR_FOLDER_NODE* node, bool thisOnly)
{
    SetSubtree(node, thisOnly, CheckSet);
}

void CFolderTree::UncheckSubtree(STR_FOLDER_NODE* node, bool thisOnly)
{
    SetSubtree(node, thisOnly, CheckCleared);
}

void CFolderTree::CountSubtreeChecks(const STR_FOLDER_NODE* node, bool thisOnly)
{
    if (node == nullptr)
        return;
    if (thisOnly) {
        if (!node->children.empty())
            CountSubtreeChecks(node->children.front().get(), false);
        return;
    }
    // The siblings are walked in their list (finding each next one anew would cost a walk of
    // the list per node).
    const NodeList& siblings = node->parent != nullptr ? node->parent->children : m_roots;
    auto at = std::find_if(siblings.begin(), siblings.end(),
                           [node](const std::unique_ptr<STR_FOLDER_NODE>& sibling) { return sibling.get() == node; });
    const auto count = [this](const STR_FOLDER_NODE* counted) {
        if (!counted->children.empty())
            CountSubtreeChecks(counted->children.front().get(), false);
        if (counted->state == CheckCleared)
            ++m_nUncheckedCount;
        else if (counted->state == CheckSet)
            ++m_nCheckedCount;
    };
    // A node that is not in its list is counted alone, with its descendants.
    if (at == siblings.end()) {
        count(node);
        return;
    }
    for (; at != siblings.end(); ++at)
        count(at->get());
}

void CFolderTree::UncheckWithAncestors(STR_FOLDER_NODE* node)
{
    std::vector<STR_FOLDER_NODE*> ancestors;
    for (STR_FOLDER_NODE* up = node != nullptr ? node->parent : nullptr; up != nullptr; up = up->parent)
        ancestors.push_back(up);
    // Ancestors are cleared from the top down, and the node itself last.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        SetFolderCheckState(*it, CheckCleared);
    SetFolderCheckState(node, CheckCleared);
}

bool CFolderTree::TreeHasFolderPath(const STR_FOLDER_NODE* node, const std::u16string& path) const
{
    for (; node != nullptr; node = NextSibling(node)) {
        STR_TREE_ITEM folder;
        // A node without a record is passed over, but its children are still searched.
        if (FindFolder(node, folder) && EqualsNoCaseW(folder.FullPath.Raw(), path))
            return true;
        if (!node->children.empty() && TreeHasFolderPath(node->children.front().get(), path))
            return true;
    }
    return false;
}

void CFolderTree::CollectCheckedFolders(const STR_FOLDER_NODE* node, std::vector<STR_TREE_ITEM>& scanList,
                                        int32_t& total) const
{
    for (; node != nullptr; node = NextSibling(node)) {
        if (!node->children.empty())
            CollectCheckedFolders(node->children.front().get(), scanList, total);
        if (node->state != CheckSet && node->state != CheckPartly)
            continue;
        STR_TREE_ITEM folder;
        if (FindFolder(node, folder) && folder.IsScannable == 1) {
            total += folder.MessageCount;
            // Children are visited before their parent and each is put at the head. E.g. checked
            // siblings A (with child A1) and B give B, A, A1. Top-level records are never listed,
            // and total is added to, not reset.
            scanList.insert(scanList.begin(), folder);
        }
    }
}

void CFolderTree::BuildScanList(std::vector<STR_TREE_ITEM>& scanList, int32_t& total) const
{
    // The list is neither cleared nor total zeroed, so new folders go in front of whatever the
    // caller already holds.
    CollectCheckedFolders(FirstRoot(), scanList, total);
    if (theApp.m_bCrossFoldersComparison)
        MoveOriginalsFoldersFirst(scanList, theApp.m_OriginalsFolders);
}

bool ReadCheckedPaths(const std::u16string& path, std::vector<std::u16string>& paths)
{
    std::vector<std::u16string> lines;
    const bool whole = LoadTextFileLines(path, lines, false, false, -1);
    // Cleared even when the read fails, then filled from whatever lines came back. Repeats are
    // dropped by exact comparison, first occurrence kept.
    paths.clear();
    for (const std::u16string& line : lines) {
        std::u16string trimmed = TrimSpaceAndLineEnds(line);
        if (!trimmed.empty() && std::find(paths.begin(), paths.end(), trimmed) == paths.end())
            paths.push_back(std::move(trimmed));
    }
    return whole;
}

std::vector<std::u16string> ReadCheckedList(const std::u16string& path)
{
    // A list not read whole gives what could be read of it: start-up keeps such a file and says so.
    std::vector<std::u16string> paths;
    [[maybe_unused]] const bool whole = ReadCheckedPaths(path, paths);
    return paths;
}

std::string CheckedListBytes(const std::vector<STR_TREE_ITEM>& scanList)
{
    std::u16string text;
    for (const STR_TREE_ITEM& folder : scanList)
        text += folder.FullPath.Raw() + u"\r\n";
    // Trimming removes the last CR LF and any blanks at the two ends. E.g. "a/" and "b/" give
    // "a/\r\nb/\r\n"; an empty list, or one of blank paths, gives no bytes rather than a bare line
    // end.
    text = TrimSpaceAndLineEnds(text);
    if (text.empty())
        return {};
    return WideToNarrow(text + u"\r\n", 65001, 65001);
}

bool WriteCheckedList(const std::u16string& path, const std::vector<STR_TREE_ITEM>& scanList)
{
    return ReplaceFileBytes(path, CheckedListBytes(scanList));
}

bool SaveCheckedList(STR_SHARED_LIST<std::u16string>& read, const std::u16string& path,
                     const std::vector<STR_TREE_ITEM>& scanList, const std::u16string& storeFolder,
                     const std::u16string& errorsFile)
{
    // The scan list's paths come first, in its order and without repeats.
    std::vector<std::u16string> ours;
    for (const STR_TREE_ITEM& folder : scanList)
        if (std::find(ours.begin(), ours.end(), folder.FullPath.Raw()) == ours.end())
            ours.push_back(folder.FullPath.Raw());
    // The lines of other stores (another platform root's) are not this session's to clear.
    const std::vector<std::u16string>& asRead = read.Path == path ? read.AsRead : std::vector<std::u16string>{};
    for (const std::u16string& line : asRead)
        if ((storeFolder.empty() || !line.starts_with(storeFolder)) && std::find(ours.begin(), ours.end(), line) == ours.end())
            ours.push_back(line);
    // Each path becomes a record holding only its FullPath, the one field WriteCheckedList writes.
    const auto save = [](const std::u16string& file, const std::vector<std::u16string>& paths) {
        std::vector<STR_TREE_ITEM> folders(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            folders[i].FullPath = paths[i];
        return WriteCheckedList(file, folders);
    };
    // Lines are compared exactly, case included.
    const auto same = [](const std::u16string& one, const std::u16string& other) { return one == other; };
    // Every result except Failed counts as saved.
    return WriteSharedList(read, path, ours, ReadCheckedPaths, save, same, errorsFile) != SharedListWrite::Failed;
}

std::u16string StoreFolderFromDirectory(const std::string& bytes)
{
    // Anything from the first NUL on is cut off; with no NUL the whole answer is used.
    std::u16string folder = TrimSpaceAndLineEnds(NarrowToWide(bytes.substr(0, bytes.find('\0')), 65001, 65001));
    // All trailing slashes go before one is put back. E.g. "C:/Store//" gives "C:/Store/"; an
    // answer of only blanks or slashes gives an empty folder.
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    if (folder.empty())
        return {};
    return folder + u"/";
}
