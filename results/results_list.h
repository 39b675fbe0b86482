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

#include <cstdint>
#include <functional>
#include <set>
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

// A row: the message and the identity the selection follows.
struct STR_RESULTS_ROW : STR_FILE_ITEM {
    int32_t RowId = 0;
};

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
    // A Mark or Delete has ended: the store writes what it may still hold back.
    virtual void ActionsEnded() {}
    // After ActionsEnded, when the store refused some of the rows it was asked about (they stay
    // as they were): how many of how many asked.
    virtual void ActionsRefused(size_t /*refused*/, size_t /*asked*/, bool /*marking*/) {}

protected:
    ~IResultsActions() = default;
};

// The status text of a running Mark or Delete: "Deleting messages... 120 of 2000." (or "Marking").
std::u16string ActionProgressText(size_t done, size_t total, bool marking);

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

class CResultsList {
public:
    // The rows as the worker handed them over; grouped: the rows are grouped by original.
    CResultsList(const STR_RESULTS_INPUT& input, bool grouped);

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
    // A click on a column header: that column becomes the key; clicked again, the order flips.
    void ClickColumn(int32_t index);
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

    // --- Texts -------------------------------------------------------------------------------
    std::u16string StatusText() const;

    // The rows, in display order, and the duplicates of collapsed groups.
    std::vector<STR_RESULTS_ROW> m_Rows;
    std::vector<STR_RESULTS_ROW> m_HiddenRows;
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
    void ExpandGroupsOf(const std::function<bool(const STR_RESULTS_ROW&)>& chosen);
    void ShowGroupRows(const std::u16string& originalPath, int32_t row);
    void HideGroupRows(const std::u16string& originalPath);
    int32_t RowOfId(int32_t id) const;

    std::set<int32_t> m_Selected; // row ids
    int32_t m_nFocusId = -1;
};
