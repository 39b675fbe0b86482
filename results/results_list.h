// The rows of a results window and everything decided about them without a display: the
// columns and their texts, sorting and grouping by original, expanding and collapsing groups,
// the selection, moving between rows, marking, deleting and highlighting the selected messages,
// the file check and the status-line text.
//
// The rows are kept in display order (row i of the list is m_Rows[i]); duplicates of collapsed
// groups wait in m_HiddenRows. The selection is kept by row identity, never by position: a sort,
// an expanded or collapsed group leaves the same messages selected, so Mark and Delete act only
// on what the user selected.
#pragma once

#include "engine/duplicate_actions.h"
#include "engine/records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A column's own number: its picture and its comparison. The five fixed columns are also their
// index; the optional ones (Size, Priority, Status) take the next free indices while shown.
enum ResultsColumnNumber : int32_t {
    ColumnMailfolder = 0,
    ColumnFrom = 1,
    ColumnSubject = 2,
    ColumnTo = 3,
    ColumnDate = 4,
    ColumnSize = 5,
    ColumnPriority = 6,
    ColumnStatus = 7,
};
inline constexpr int32_t kColumnNumbers = 8;
inline constexpr int32_t kHiddenColumn = -2;

enum class SelectKind : int32_t { None = 0, All = 1, Highlighted = 2, Duplicates = 3, Originals = 4 };

// What Mark and Delete ask of the program, in the order they happen.
class IResultsActions {
public:
    // Before every Mark and Delete: the mail client's open message windows are closed.
    virtual void CloseMessageWindows() = 0;
    // 1 when the store marked or deleted the message.
    virtual int32_t MarkMessage(const STR_FILE_ITEM& item) = 0;
    virtual int32_t DeleteMessage(const STR_FILE_ITEM& item) = 0;
    // An original was selected while originals may not be marked or deleted.
    virtual void RefuseOriginal(const STR_FILE_ITEM& item, bool marking) = 0;
    // After each row of a Mark or Delete: how many of the selected rows are done, of how many.
    virtual void ActionProgress(size_t /*done*/, size_t /*total*/, bool /*marking*/) {}
    // A Mark or Delete has ended, having marked or deleted that many messages: the store writes
    // what it may still hold back.
    virtual void ActionsEnded(size_t /*acted*/, bool /*marking*/) {}
    // After ActionsEnded, when the store refused some of the rows it was asked about (they stay
    // as they were): how many of how many asked.
    virtual void ActionsRefused(size_t /*refused*/, size_t /*asked*/, bool /*marking*/) {}

protected:
    ~IResultsActions() = default;
};

// The status text of a running Mark or Delete: "Deleting messages... 120 of 2000." (or "Marking").
std::u16string ActionProgressText(size_t done, size_t total, bool marking);

// The status text after a Mark or Delete: how many messages it deleted or marked as read
// ("35 messages deleted.", "No message marked as read.").
std::u16string ActionResultText(size_t acted, bool marking);

// The box's text after a Mark or Delete of which the store refused some rows; the reasons are in
// the error log.
std::u16string RefusedActionsText(size_t refused, size_t asked, bool marking);

// The refusal box's texts for an original.
std::u16string RefusalText(const STR_FILE_ITEM& item, bool marking);
inline constexpr char16_t kRefusalDetails[] =
    u"To enable this option, hit Settings/Miscellaneous and check:\r\n'Allow deletion and marking of the originals'.";

// Ascending comparison of two rows by a column number: negative, 0 or positive (the numeric
// columns exactly -1, 0 or 1). Text is compared by UTF-16 code units, case-sensitive.
int32_t CompareResultsRows(const STR_FILE_ITEM& first, const STR_FILE_ITEM& second, int32_t columnNumber);

// The rows of one sequence of the list (those shown, or the duplicates of collapsed groups), by
// position: each is one of the list's records, named by its identity (its index among the rows
// the worker handed over). A sort or a group that opens or closes moves identities only.
class CResultsRows {
public:
    template <typename Record, typename Items>
    class CIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = STR_FILE_ITEM;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;
        CIterator(Items* items, const int32_t* id) : m_items(items), m_id(id) {}
        Record& operator*() const { return (*m_items)[static_cast<size_t>(*m_id)]; }
        Record* operator->() const { return &**this; }
        CIterator& operator++()
        {
            ++m_id;
            return *this;
        }
        bool operator==(const CIterator& other) const { return m_id == other.m_id; }
        bool operator!=(const CIterator& other) const { return m_id != other.m_id; }

    private:
        Items* m_items;
        const int32_t* m_id;
    };
    using iterator = CIterator<STR_FILE_ITEM, std::vector<STR_FILE_ITEM>>;
    using const_iterator = CIterator<const STR_FILE_ITEM, const std::vector<STR_FILE_ITEM>>;

    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    STR_FILE_ITEM& operator[](size_t position) { return (*m_items)[static_cast<size_t>(m_ids[position])]; }
    const STR_FILE_ITEM& operator[](size_t position) const
    {
        return (*m_items)[static_cast<size_t>(m_ids[position])];
    }
    iterator begin() { return {m_items, m_ids.data()}; }
    iterator end() { return {m_items, m_ids.data() + m_ids.size()}; }
    const_iterator begin() const { return {m_items, m_ids.data()}; }
    const_iterator end() const { return {m_items, m_ids.data() + m_ids.size()}; }
    // The identities, by position.
    const std::vector<int32_t>& Ids() const { return m_ids; }

private:
    friend class CResultsList;
    std::vector<STR_FILE_ITEM>* m_items = nullptr;
    std::vector<int32_t> m_ids;
};

// A sort of the rows, made apart from the list (on another thread for a long list): the rows' sort
// keys (folder, sender, subject, recipients, date, size, priority, status and the original's path)
// never change once the list is made, so a job reads them from the list's records while the list
// goes on; its answer is taken only while the rows shown are still those it sorted.
struct STR_RESULTS_SORT_JOB {
    std::shared_ptr<const std::vector<STR_FILE_ITEM>> items;
    std::vector<int32_t> ids; // the rows shown, in their order when the job was made
    int32_t columnNumber = -1; // -1: a key that matches no column
    bool descending = false;
    bool grouped = false;
    uint64_t layout = 0; // the list's layout count when the job was made
};
// The rows of the job in sorted order (the list's sort, see SortRows).
std::vector<int32_t> SortResultsRows(const STR_RESULTS_SORT_JOB& job);

// The file check made apart from the list: which files of the rows shown exist, by position of
// the job's rows. Stopped early (an empty answer) when stop is set.
struct STR_RESULTS_FILE_CHECK {
    std::shared_ptr<const std::vector<STR_FILE_ITEM>> items;
    std::vector<int32_t> ids;
    uint64_t actions = 0; // the list's count of marks and deletes when the check was made
};
std::vector<uint8_t> CheckResultsFiles(const STR_RESULTS_FILE_CHECK& check,
                                       const std::function<bool(const std::u16string&)>& fileExists,
                                       const std::atomic<bool>* stop = nullptr);

class CResultsList {
public:
    // The rows as the worker handed them over (taken over, not copied); grouped: the rows are
    // grouped by original.
    CResultsList(STR_RESULTS_INPUT input, bool grouped);
    CResultsList(const CResultsList& other);
    CResultsList& operator=(const CResultsList& other);
    CResultsList(CResultsList&& other) noexcept;
    CResultsList& operator=(CResultsList&& other) noexcept;
    ~CResultsList() = default;

    // --- Columns -----------------------------------------------------------------------------
    void SetShownColumns(bool size, bool priority, bool status);
    void ComputeColumnIndices();
    int32_t ColumnCount() const;
    // The column number at an index (-1 for none), the index of a number (kHiddenColumn).
    int32_t ColumnNumberAt(int32_t index) const;
    int32_t ColumnIndexOf(int32_t number) const;
    std::u16string CellText(int32_t row, int32_t index) const;
    // Hides or shows an optional column (Size, Priority, Status), keeping the sort key on its
    // column. Hiding answers whether the rows are to be sorted again.
    bool HideColumn(int32_t number);
    void ShowColumn(int32_t number);
    bool IsColumnShown(int32_t number) const { return ColumnIndexOf(number) != kHiddenColumn; }

    // --- Sorting and groups --------------------------------------------------------------------
    // The number of the sort column; -1 when the sort key matches no column.
    int32_t SortColumnNumber() const;
    void SortRows();
    // The sort of the rows shown by the current key and order, to be made apart; its answer is
    // taken by TakeSortedRows, which declines it (false) when the rows shown have changed since
    // (a group opened or closed, another sort taken).
    STR_RESULTS_SORT_JOB MakeSortJob() const;
    bool TakeSortedRows(const STR_RESULTS_SORT_JOB& job, std::vector<int32_t> sorted);
    // A click on a column header: that column becomes the key; clicked again, the order flips.
    // ChooseColumn changes the key only (the sort is left to the caller).
    void ClickColumn(int32_t index);
    void ChooseColumn(int32_t index);
    void ExpandGroup(int32_t row);
    void CollapseGroup(int32_t row);
    void ToggleGroup(int32_t row);
    void ExpandAll();
    void CollapseAll();

    // --- Selection ---------------------------------------------------------------------------
    bool IsSelected(int32_t row) const;
    std::vector<int32_t> SelectedRows() const;
    int32_t SelectedCount() const;
    // The lowest selected position; -1 when none.
    int32_t GetFirstSelectedRow() const;
    void SetSelectedRows(const std::vector<int32_t>& rows);
    // The selection by identity (one flag a record), and a new one (flags of rows not shown are
    // left out: only a row the user can see is selected).
    const std::vector<uint8_t>& SelectionById() const { return m_Selected; }
    void SetSelectionById(std::vector<uint8_t> selected);
    void SelectByKind(SelectKind kind);
    // The row the keyboard is on (-1 none).
    int32_t FocusRow() const;
    void SetFocusRow(int32_t row);
    // The eight Previous and Next commands: true when a row was found (it is then the only
    // selected row); otherwise the selection stays.
    bool MoveTo(int32_t command);

    // --- Actions -----------------------------------------------------------------------------
    // Mark, Delete or Toggle Highlight over the selected rows, in row order.
    void ApplyToSelection(int32_t command, IResultsActions& actions, bool allowMarkOriginals);
    // The file check: rows whose file vanished are deleted, rows whose file came back are not;
    // the positions that changed.
    std::vector<int32_t> RecheckFiles(const std::function<bool(const std::u16string&)>& fileExists);
    // The same in two halves, the files looked at apart: the check of the rows shown now, and its
    // answer taken (the positions that changed). An answer is declined (nothing changes) when a
    // Mark or Delete ran since the check was made: the files it looked at may have gone since.
    STR_RESULTS_FILE_CHECK MakeFileCheck() const;
    std::vector<int32_t> TakeFileCheck(const STR_RESULTS_FILE_CHECK& check, const std::vector<uint8_t>& exists);

    // --- Texts -------------------------------------------------------------------------------
    std::u16string StatusText() const;

    // The rows shown, in display order.
    int32_t RowCount() const { return static_cast<int32_t>(m_Rows.size()); }
    const STR_FILE_ITEM& Row(int32_t row) const { return m_Rows[static_cast<size_t>(row)]; }
    // Every record, shown or not, by identity.
    const std::vector<STR_FILE_ITEM>& Records() const { return *m_pItems; }

    // The rows, in display order, and the duplicates of collapsed groups.
    CResultsRows m_Rows;
    CResultsRows m_HiddenRows;
    int32_t m_nDuplicates = 0;
    int32_t m_nOriginals = 0;
    STR_SCAN_ITEM m_Scan;
    bool m_bGrouped = false;
    int32_t m_nSortOrder = 0; // 0 ascending, 1 descending
    int32_t m_nSortKey = ColumnDate;
    bool m_bShowColumnSize = false;
    bool m_bShowColumnPriority = false;
    bool m_bShowColumnStatus = true;
    int32_t m_nSizeColumn = kHiddenColumn;
    int32_t m_nPriorityColumn = kHiddenColumn;
    int32_t m_nStatusColumn = kHiddenColumn;

private:
    // Expands the collapsed groups whose original is chosen, in one pass over the rows, with the
    // same result as expanding them one after another.
    void ExpandGroupsOf(const std::function<bool(int32_t id)>& chosen);
    void ShowGroupRows(const std::u16string& originalPath, int32_t row);
    void HideGroupRows(const std::u16string& originalPath);
    int32_t RowOfId(int32_t id) const;
    void Select(int32_t id, bool selected);
    void Rebind();
    void TakeFrom(CResultsList& other) noexcept;

    // Every record by identity; shared with the sorts and file checks made apart.
    std::shared_ptr<std::vector<STR_FILE_ITEM>> m_pItems;
    std::vector<uint8_t> m_Selected; // by identity
    int32_t m_nSelected = 0;
    int32_t m_nFocusId = -1;
    uint64_t m_nLayout = 0;  // counts the changes of the rows shown (sorts, groups opened or closed)
    uint64_t m_nActions = 0; // counts the Marks and Deletes
};
