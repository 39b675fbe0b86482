// The store's folders as the main dialog's folder tree shows them: one top-level node per
// account directory of the store that the program scans ("Storage Folders", POP3 accounts,
// local-store rows and the feeds), below it the folders with their message counts, each with
// a check mark (none, unchecked, checked, or partly checked on a top-level node). The tree
// also fills the application's list of all folders (theApp.m_AllFolders), newest first, and
// reads and writes the list of checked folders, "Checked.lst".
//
// Plain data: the window shows it through its own item model and tells it about clicks.
#pragma once

#include "engine/records.h"
#include "engine/shared_lists.h"
#include "store/mailstore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Check marks of a node.
enum FolderCheckState : int {
    CheckNone = 0,      // no check box: the folder's directory is missing
    CheckCleared = 1,
    CheckSet = 2,
    CheckPartly = 3,    // top-level nodes only
};

// Pictures of a node (indexes into the tree's picture list).
enum FolderNodeImage : int { ImageAccount = 0, ImageMailFolder = 1, ImageFeedFolder = 3 };

struct STR_FOLDER_NODE {
    OutsideText text;        // the folder's display name
    int32_t messageCount = 0; // shown after the name as " [n]" when n > 0 (FolderNodeCount)
    int32_t folderId = 0;
    int image = ImageAccount;
    int state = CheckNone;
    bool expanded = false;
    STR_FOLDER_NODE* parent = nullptr;
    std::vector<std::unique_ptr<STR_FOLDER_NODE>> children;

    int Row() const;         // position among its siblings
};

// One line of the application's folder menu, which offers the store's folders for choosing
// (the originals folders): a popup per account, in it a command per folder, and after a
// folder that has sub-folders a popup of the same name holding them. Entries of a popup
// follow it with a depth one greater.
struct STR_FOLDER_MENU_ENTRY {
    int depth = 0;
    bool popup = false;
    OutsideText text;         // the folder's name, without its count
    int32_t commandId = 0;    // commands: the next theApp.m_nNextFolderMenuId
    int32_t folderId = 0;     // commands: the folder's id
};

// The program's own count the tree shows after a folder's name: " [n]" for a folder holding n > 0
// messages, empty otherwise.
std::u16string FolderNodeCount(const STR_FOLDER_NODE& node);

class CFolderTree {
public:
    using NodeList = std::vector<std::unique_ptr<STR_FOLDER_NODE>>;

    // Rebuilds the tree and theApp.m_AllFolders from the store directory (ending in "/"),
    // the store's folder rows and the lines of "Checked.lst".
    void Load(const std::u16string& storeFolder, const std::vector<STR_STORE_FOLDER>& rows,
              const std::vector<std::u16string>& checkedPaths);
    void Clear();

    const NodeList& Roots() const { return m_roots; }
    // The folder menu of the last load; command ids go on from one load to the next.
    const std::vector<STR_FOLDER_MENU_ENTRY>& FolderMenu() const { return m_folderMenu; }
    STR_FOLDER_NODE* FirstRoot() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    // The node whose folder id is the id; null when none.
    STR_FOLDER_NODE* FindNode(int32_t folderId) const;

    // --- Check marks ---------------------------------------------------------------------
    static int GetFolderCheckState(const STR_FOLDER_NODE* node) { return node != nullptr ? node->state : CheckNone; }
    static STR_FOLDER_NODE* GetTopLevelItem(STR_FOLDER_NODE* node);
    // Sets a node's mark: a folder whose directory is gone loses its check box whatever is
    // asked; a node without a check box never gets one; checking shows the node (its parent is
    // expanded). The node's top-level node is then marked from its descendants.
    void SetFolderCheckState(STR_FOLDER_NODE* node, int state);
    // A click on the check box: checked or partly checked becomes unchecked, unchecked becomes
    // checked; a top-level node takes its whole subtree with it.
    void ToggleFolderCheck(STR_FOLDER_NODE* node);
    // The node (and, unless thisOnly, its following siblings) with all their descendants.
    void CheckSubtree(STR_FOLDER_NODE* node, bool thisOnly);
    void UncheckSubtree(STR_FOLDER_NODE* node, bool thisOnly);
    // Counts checked and unchecked nodes into the two counters (zero them first); with
    // thisOnly only the node's descendants count, not the node.
    void CountSubtreeChecks(const STR_FOLDER_NODE* node, bool thisOnly);
    void UncheckWithAncestors(STR_FOLDER_NODE* node);
    // Whether the node, a following sibling or a descendant of them has the folder path
    // (compared without case).
    bool TreeHasFolderPath(const STR_FOLDER_NODE* node, const std::u16string& path) const;
    // The checked scannable folders of the node, its following siblings and their
    // descendants, put at the head of the list; their message counts are added to total.
    void CollectCheckedFolders(const STR_FOLDER_NODE* node, std::vector<STR_TREE_ITEM>& scanList, int32_t& total) const;
    // The list a scan of the checked folders takes, head to tail: the checked folders from the
    // first root node (bottom of the tree first), and with comparison across folders the
    // originals folders moved to its head. This order decides which copy of a pair stays the
    // original; the main dialog and prvx-scan both take it from here. The message counts of
    // the listed folders are added to total.
    void BuildScanList(std::vector<STR_TREE_ITEM>& scanList, int32_t& total) const;

    int32_t m_nCheckedCount = 0;
    int32_t m_nUncheckedCount = 0;
    // Told after a node's mark changed, and after the tree expanded a node to show a folder.
    std::function<void(STR_FOLDER_NODE*)> m_OnNodeChanged;
    std::function<void(STR_FOLDER_NODE*)> m_OnNodeExpanded;

private:
    struct LoadIndex;
    void LoadSubFolders(const STR_TREE_ITEM& parent, STR_FOLDER_NODE* parentNode, const LoadIndex& index,
                        int menuDepth);
    STR_FOLDER_NODE* InsertSorted(NodeList& list, std::unique_ptr<STR_FOLDER_NODE> node);
    void SetTopLevelFromDescendants(STR_FOLDER_NODE* top);
    void SetSubtree(STR_FOLDER_NODE* node, bool thisOnly, int state);
    STR_FOLDER_NODE* NextSibling(const STR_FOLDER_NODE* node) const;
    void Expand(STR_FOLDER_NODE* node);
    void Changed(STR_FOLDER_NODE* node);

    NodeList m_roots;
    std::vector<STR_FOLDER_MENU_ENTRY> m_folderMenu;
};

// The lines of "Checked.lst": each trimmed of blanks, empty and repeated lines dropped; case
// is kept. A missing file gives no lines.
std::vector<std::u16string> ReadCheckedList(const std::u16string& path);
// The text "Checked.lst" holds for a scan list: each folder's path and CR LF; empty when the
// list is.
std::string CheckedListBytes(const std::vector<STR_TREE_ITEM>& scanList);
// The same lines into paths; true when the file was read whole (or is missing).
bool ReadCheckedPaths(const std::u16string& path, std::vector<std::u16string>& paths);
// Replaces "Checked.lst" as a whole (a reader sees the old file or the new one); false when
// it cannot be written, the old file then staying as it was.
bool WriteCheckedList(const std::u16string& path, const std::vector<STR_TREE_ITEM>& scanList);
// "Checked.lst" at the end of a session, shared by the stores of every platform root and by other
// writers: the folders of this store (those under storeFolder) are checked as the scan list
// says, every other line stays as the file holds it, and what another writer changed since read
// (what the main dialog read of the file) was taken is merged in (shared_lists.h). False when
// it cannot be written.
bool SaveCheckedList(STR_SHARED_LIST<std::u16string>& read, const std::u16string& path,
                     const std::vector<STR_TREE_ITEM>& scanList, const std::u16string& storeFolder,
                     const std::u16string& errorsFile);

// The store directory from the store interface's answer (bytes in the ANSI code page):
// trimmed, with exactly one "/" at its end; empty for an empty answer.
std::u16string StoreFolderFromDirectory(const std::string& bytes);
