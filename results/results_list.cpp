/*
 * Keeps the rows of a results window over one shared vector of records. m_Rows and m_HiddenRows
 * are lists of record ids bound to that vector by Rebind, and the selection flags and the focus
 * are kept by id, so they follow a record wherever sorting or grouping moves it. In grouped mode
 * an original's duplicates stand below it and move to m_HiddenRows when its group collapses.
 * Sorting and file checks are split into three steps: a snapshot, a free function that works on
 * the snapshot alone, and a Take step. The Take step applies the result only if the records and
 * the layout or action counter still match. Mark, Delete and highlight act on the selection
 * through IResultsActions and count refusals for the final texts.
 */
#include "results/results_list.h"

#include "engine/results_commands.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/shown_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

int32_t Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// The rows' texts and paths are outside text: compared as data, never shown from here.
int32_t CompareText(const OutsideText& first, const OutsideText& second)
{
    // Compares code units as they are, case included, and reduces the result to -1, 0 or 1.
    const int result = first.Raw().compare(second.Raw());
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool EqualsNoCaseW(const OutsideText& first, const OutsideText& second)
{
    return ::EqualsNoCaseW(first.Raw(), second.Raw());
}

bool EqualsNoCaseW(const OutsideText& first, const std::u16string& second)
{
    return ::EqualsNoCaseW(first.Raw(), second);
}

// Put before every Subject cell, and before Mailfolder cells only in grouped mode.
constexpr char16_t kIndent[] = u"    ";
// A cell of senders or recipients keeps them in their written order.
constexpr ShownTextOptions kShownList = {ShownTextPlace::Alone, ShownTextMnemonics::None, kShownTextMostUnits,
                                         ShownTextCoding::Unseen, ShownTextForm::List};

} // namespace

// Four lines of the record's fields, a blank line, then the sentence for marking or for deleting
// an original.
std::u16string RefusalText(const STR_FILE_ITEM& item, bool marking)
{
    // Each field stays on its own line, apart from the program's words (see text/shown_text.h).
    return u"From: " + ShownListInLine(item.From) + u"\r\nSubject: " + ShownTextInLine(item.Subject) + u"\r\nTo: " +
           ShownListInLine(item.To) + u"\r\nDate: " + ShownMessageDate(item.SentDate, ShownTextPlace::InLine) +
           u"\r\n\r\n" +
           (marking ? u"Marking of originals is disabled." : u"Deletion of originals is disabled.");
}

std::u16string RefusedActionsText(size_t refused, size_t asked, bool marking)
{
    const auto number = [](size_t value) { return ULongToText(static_cast<unsigned long>(value)); };
    const std::u16string done = marking ? u"marked as read" : u"deleted";
    std::u16string what;
    // For example (1, 1) gives "The message was not deleted; ..." and (3, 3) gives "None of the 3
    // messages was deleted; ...". (1, 4) gives "1 of the 4 messages was not deleted; its row stays
    // as it was." and (2, 4) gives "2 of the 4 messages were not deleted; their rows ...".
    if (refused == asked && asked == 1)
        what = u"The message was not " + done + u"; its row stays as it was.";
    else if (refused == asked)
        what = u"None of the " + number(asked) + u" messages was " + done + u"; their rows stay as they were.";
    else
        what = number(refused) + u" of the " + number(asked) + (refused == 1 ? u" messages was not " : u" messages were not ") +
               done + u"; " + (refused == 1 ? u"its row stays as it was." : u"their rows stay as they were.");
    return what + u"\r\n\r\nThe file \"Errors.log\" in the program's data folder says why for each message.";
}

int32_t CompareResultsRows(const STR_FILE_ITEM& first, const STR_FILE_ITEM& second, int32_t columnNumber)
{
    // An unknown column number gives 0, so a stable sort on it keeps the rows as they are.
    switch (columnNumber) {
    case ColumnMailfolder: return CompareText(first.FolderName, second.FolderName);
    case ColumnFrom: return CompareText(first.From, second.From);
    case ColumnSubject: return CompareText(first.Subject, second.Subject);
    case ColumnTo: return CompareText(first.To, second.To);
    case ColumnDate:
        // Both dates are read as unsigned 32-bit and widened before the subtraction, so it cannot
        // overflow, and a value with the top bit set sorts after every other.
        return Sign(static_cast<int64_t>(static_cast<uint32_t>(first.SentMinutes)) -
                    static_cast<int64_t>(static_cast<uint32_t>(second.SentMinutes)));
    case ColumnSize: return Sign(static_cast<int64_t>(first.Size) - static_cast<int64_t>(second.Size));
    case ColumnPriority: return Sign(static_cast<int64_t>(first.Priority) - second.Priority);
    case ColumnStatus: return Sign(static_cast<int64_t>(first.IsDuplicate) - second.IsDuplicate);
    default: return 0;
    }
}

CResultsList::CResultsList(STR_RESULTS_INPUT input, bool grouped)
    : m_nDuplicates(input.DuplicatesCount), m_nOriginals(input.OriginalsCount), m_Scan(std::move(input.Scan)),
      m_bGrouped(grouped), m_pItems(std::make_shared<std::vector<STR_FILE_ITEM>>(std::move(input.Items)))
{
    // Row ids start as 0 to n-1 in record order, with nothing selected and nothing hidden; Rebind
    // must come before any row is read.
    m_Rows.m_ids.resize(m_pItems->size());
    for (size_t i = 0; i < m_Rows.m_ids.size(); ++i)
        m_Rows.m_ids[i] = static_cast<int32_t>(i);
    m_Selected.assign(m_pItems->size(), 0);
    Rebind();
    ComputeColumnIndices();
}

CResultsList::CResultsList(const CResultsList& other)
    : m_Rows(other.m_Rows), m_HiddenRows(other.m_HiddenRows), m_nDuplicates(other.m_nDuplicates),
      m_nOriginals(other.m_nOriginals), m_Scan(other.m_Scan), m_bGrouped(other.m_bGrouped),
      m_nSortOrder(other.m_nSortOrder), m_nSortKey(other.m_nSortKey), m_bShowColumnSize(other.m_bShowColumnSize),
      m_bShowColumnPriority(other.m_bShowColumnPriority), m_bShowColumnStatus(other.m_bShowColumnStatus),
      m_nSizeColumn(other.m_nSizeColumn), m_nPriorityColumn(other.m_nPriorityColumn),
      m_nStatusColumn(other.m_nStatusColumn),
      // A copy has records of its own: its flags change apart from the other's.
      m_pItems(std::make_shared<std::vector<STR_FILE_ITEM>>(*other.m_pItems)), m_Selected(other.m_Selected),
      m_nSelected(other.m_nSelected), m_nFocusId(other.m_nFocusId), m_nLayout(other.m_nLayout),
      m_nActions(other.m_nActions)
{
    // The copied row lists still point at the other list's records until Rebind points them at
    // this copy's own.
    Rebind();
}

CResultsList& CResultsList::operator=(const CResultsList& other)
{
    // Copies into a temporary and moves it in through TakeFrom, so a copy that throws leaves this
    // list as it was.
    if (this != &other)
        *this = CResultsList(other);
    return *this;
}

CResultsList::CResultsList(CResultsList&& other) noexcept
{
    // Members take their defaults first, then TakeFrom sets every one.
    TakeFrom(other);
}

CResultsList& CResultsList::operator=(CResultsList&& other) noexcept
{
    if (this != &other)
        TakeFrom(other);
    return *this;
}

void CResultsList::TakeFrom(CResultsList& other) noexcept
{
    m_Rows = std::move(other.m_Rows);
    m_HiddenRows = std::move(other.m_HiddenRows);
    m_nDuplicates = other.m_nDuplicates;
    m_nOriginals = other.m_nOriginals;
    m_Scan = std::move(other.m_Scan);
    m_bGrouped = other.m_bGrouped;
    m_nSortOrder = other.m_nSortOrder;
    m_nSortKey = other.m_nSortKey;
    m_bShowColumnSize = other.m_bShowColumnSize;
    m_bShowColumnPriority = other.m_bShowColumnPriority;
    m_bShowColumnStatus = other.m_bShowColumnStatus;
    m_nSizeColumn = other.m_nSizeColumn;
    m_nPriorityColumn = other.m_nPriorityColumn;
    m_nStatusColumn = other.m_nStatusColumn;
    m_pItems = std::move(other.m_pItems);
    m_Selected = std::move(other.m_Selected);
    m_nSelected = other.m_nSelected;
    m_nFocusId = other.m_nFocusId;
    m_nLayout = other.m_nLayout;
    m_nActions = other.m_nActions;
    Rebind();
    // The list moved from is an empty list.
    other.m_pItems = std::make_shared<std::vector<STR_FILE_ITEM>>();
    other.m_Rows.m_ids.clear();
    other.m_HiddenRows.m_ids.clear();
    other.m_Selected.clear();
    other.m_nSelected = 0;
    // Only the records, rows, selection and focus of the other list are reset; its counts, columns
    // and sort settings keep their values.
    other.m_nFocusId = -1;
    other.Rebind();
}

void CResultsList::Rebind()
{
    // Each row list holds a raw pointer to the records, so this must follow every change of
    // m_pItems.
    m_Rows.m_items = m_pItems.get();
    m_HiddenRows.m_items = m_pItems.get();
}

// --- Columns ---------------------------------------------------------------------------------

void CResultsList::SetShownColumns(bool size, bool priority, bool status)
{
    m_bShowColumnSize = size;
    m_bShowColumnPriority = priority;
    m_bShowColumnStatus = status;
    ComputeColumnIndices();
}

void CResultsList::ComputeColumnIndices()
{
    // The fixed columns keep indices 0 to ColumnSize - 1, and the shown optional ones take the
    // next indices in the order Size, Priority, Status. With Size hidden, Priority gets
    // ColumnSize, Status gets ColumnSize + 1, and Size gets kHiddenColumn.
    int32_t next = ColumnSize;
    m_nSizeColumn = m_bShowColumnSize ? next++ : kHiddenColumn;
    m_nPriorityColumn = m_bShowColumnPriority ? next++ : kHiddenColumn;
    m_nStatusColumn = m_bShowColumnStatus ? next++ : kHiddenColumn;
}

int32_t CResultsList::ColumnCount() const
{
    return ColumnSize + (m_bShowColumnSize ? 1 : 0) + (m_bShowColumnPriority ? 1 : 0) + (m_bShowColumnStatus ? 1 : 0);
}

int32_t CResultsList::ColumnNumberAt(int32_t index) const
{
    // Maps a column's place on screen to its number, the inverse of ColumnIndexOf; a place past
    // the shown columns gives -1.
    if (index < 0)
        return -1;
    if (index < ColumnSize)
        return index;
    if (index == m_nSizeColumn)
        return ColumnSize;
    if (index == m_nPriorityColumn)
        return ColumnPriority;
    if (index == m_nStatusColumn)
        return ColumnStatus;
    return -1;
}

int32_t CResultsList::ColumnIndexOf(int32_t number) const
{
    switch (number) {
    case ColumnSize: return m_nSizeColumn;
    case ColumnPriority: return m_nPriorityColumn;
    case ColumnStatus: return m_nStatusColumn;
    // A fixed column's index is its number; any other number gives kHiddenColumn.
    default: return number >= 0 && number < ColumnSize ? number : kHiddenColumn;
    }
}

std::u16string CResultsList::CellText(int32_t row, int32_t index) const
{
    // A row out of range, or a place with no column, gives an empty cell.
    if (row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return {};
    const STR_FILE_ITEM& item = m_Rows[static_cast<size_t>(row)];
    switch (ColumnNumberAt(index)) {
    case ColumnMailfolder: return (m_bGrouped ? kIndent : u"") + ShownText(item.FolderName);
    case ColumnFrom: return ShownText(item.From, kShownList);
    case ColumnSubject: return kIndent + ShownText(item.Subject);
    case ColumnTo: return ShownText(item.To, kShownList);
    case ColumnDate: return ShownMessageDate(item.SentDate, ShownTextPlace::Alone);
    case ColumnSize: return item.SizeText + u" KB";
    case ColumnPriority: return item.PriorityText;
    case ColumnStatus: {
        // Only IsDuplicate 1 reads "Duplicate"; any other value shows "Original [n]" with the
        // duplicate count. The digits from std::to_string are ASCII, so copying them unit by unit
        // is exact.
        if (item.IsDuplicate == 1)
            return u"Duplicate";
        const std::string count = std::to_string(item.DuplicateCount);
        return u"Original [" + std::u16string(count.begin(), count.end()) + u"]";
    }
    default: return {};
    }
}

bool CResultsList::HideColumn(int32_t number)
{
    const int32_t index = ColumnIndexOf(number);
    // Only a shown optional column can be hidden.
    if (number < ColumnSize || index == kHiddenColumn)
        return false;
    bool sortDue = false;
    // Once the indices shift, a sort key at or right of the hidden column would name another
    // column. It therefore falls back to Mailfolder, and the return value tells the caller that a
    // sort is due; the sort order is kept.
    if (m_nSortKey >= index) {
        m_nSortKey = ColumnMailfolder;
        sortDue = true;
    }
    (number == ColumnSize ? m_bShowColumnSize : number == ColumnPriority ? m_bShowColumnPriority : m_bShowColumnStatus) =
        false;
    ComputeColumnIndices();
    return sortDue;
}

void CResultsList::ShowColumn(int32_t number)
{
    if (number < ColumnSize || number >= kColumnNumbers || IsColumnShown(number))
        return;
    (number == ColumnSize ? m_bShowColumnSize : number == ColumnPriority ? m_bShowColumnPriority : m_bShowColumnStatus) =
        true;
    ComputeColumnIndices();
    // Showing a column moves every column right of it one place on, so a sort key there must
    // follow its column. With Status shown at ColumnSize and sorted on, showing Size puts Size at
    // ColumnSize, and the key becomes ColumnSize + 1, Status's new place.
    if (m_nSortKey >= ColumnIndexOf(number))
        ++m_nSortKey;
}

// --- Sorting and groups ----------------------------------------------------------------------

int32_t CResultsList::SortColumnNumber() const
{
    // The optional places are checked first because a shown one may sit at any index from
    // ColumnSize on. -1 means the key names no shown column, and then no column orders the rows.
    if (m_nSortKey == m_nStatusColumn)
        return ColumnStatus;
    if (m_nSortKey == m_nPriorityColumn)
        return ColumnPriority;
    if (m_nSortKey == m_nSizeColumn)
        return ColumnSize;
    if (m_nSortKey >= ColumnMailfolder && m_nSortKey <= ColumnDate)
        return m_nSortKey;
    return -1;
}

std::vector<int32_t> SortResultsRows(const STR_RESULTS_SORT_JOB& job)
{
    // Works on a copy of the job's ids and reads only the job, so it can run apart from the list;
    // no ids or no records gives the ids back unchanged.
    std::vector<int32_t> ids = job.ids;
    if (ids.empty() || !job.items)
        return ids;
    const std::vector<STR_FILE_ITEM>& items = *job.items;
    const auto item = [&items](int32_t id) -> const STR_FILE_ITEM& { return items[static_cast<size_t>(id)]; };
    const int32_t number = job.columnNumber;
    const bool descending = job.descending;
    const auto before = [&item, number, descending](int32_t a, int32_t b) {
        const int32_t result = CompareResultsRows(item(a), item(b), number);
        return descending ? result > 0 : result < 0;
    };
    if (!job.grouped) {
        if (number >= 0)
            std::stable_sort(ids.begin(), ids.end(), before);
        return ids;
    }
    // The ids are first ordered by OriginalFilePath with a case-sensitive compare. Each run of
    // neighbouring paths that are equal without regard to case then forms one group. Groups follow
    // path order whatever the sort column; only the duplicates inside a group are ordered by that
    // column.
    std::stable_sort(ids.begin(), ids.end(),
                     [&item](int32_t a, int32_t b) { return item(a).OriginalFilePath < item(b).OriginalFilePath; });
    auto first = ids.begin();
    while (first != ids.end()) {
        auto end = first + 1;
        while (end != ids.end() && EqualsNoCaseW(item(*(end - 1)).OriginalFilePath, item(*end).OriginalFilePath))
            ++end;
        // The original first, its duplicates below it in the order of the sort column.
        std::stable_partition(first, end, [&item](int32_t id) { return item(id).IsDuplicate == 0; });
        auto duplicates = std::find_if(first, end, [&item](int32_t id) { return item(id).IsDuplicate != 0; });
        if (number >= 0)
            std::stable_sort(duplicates, end, before);
        first = end;
    }
    return ids;
}

STR_RESULTS_SORT_JOB CResultsList::MakeSortJob() const
{
    STR_RESULTS_SORT_JOB job;
    // The job shares the records, so they stay alive while it runs, and it carries m_nLayout so
    // TakeSortedRows can tell whether the rows moved meanwhile.
    job.items = m_pItems;
    job.ids = m_Rows.m_ids;
    job.columnNumber = SortColumnNumber();
    job.descending = m_nSortOrder == 1;
    job.grouped = m_bGrouped;
    job.layout = m_nLayout;
    return job;
}

bool CResultsList::TakeSortedRows(const STR_RESULTS_SORT_JOB& job, std::vector<int32_t> sorted)
{
    // Any change since the job was made refuses the result and leaves the rows as they are. That
    // covers moved rows, replaced records, a different row count, or a changed sort column, order
    // or grouping.
    if (job.layout != m_nLayout || job.items != m_pItems || sorted.size() != m_Rows.m_ids.size() ||
        job.columnNumber != SortColumnNumber() || job.descending != (m_nSortOrder == 1) || job.grouped != m_bGrouped)
        return false;
    m_Rows.m_ids = std::move(sorted);
    // Taking a result is itself a layout change, so a second result of the same job is refused.
    ++m_nLayout;
    return true;
}

void CResultsList::SortRows()
{
    if (m_Rows.empty())
        return;
    const STR_RESULTS_SORT_JOB job = MakeSortJob();
    TakeSortedRows(job, SortResultsRows(job));
}

void CResultsList::ChooseColumn(int32_t index)
{
    // Choosing the sort column again flips between ascending 0 and descending 1; a new column
    // keeps the current order.
    if (index == m_nSortKey)
        m_nSortOrder = m_nSortOrder == 0 ? 1 : 0;
    m_nSortKey = index;
}

void CResultsList::ClickColumn(int32_t index)
{
    ChooseColumn(index);
    SortRows();
}

void CResultsList::ExpandGroup(int32_t row)
{
    // Groups open only in grouped mode and only from an original; the expanded flag is set even
    // when no hidden row comes back.
    if (!m_bGrouped || row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return;
    STR_FILE_ITEM& original = m_Rows[static_cast<size_t>(row)];
    if (original.IsDuplicate != 0)
        return;
    original.IsExpanded = true;
    // A copy of the path: the rows shown are inserted into the vector that holds the original.
    const std::u16string path = original.FilePath.Raw();
    ShowGroupRows(path, row);
}

void CResultsList::ShowGroupRows(const std::u16string& originalPath, int32_t row)
{
    // The hidden duplicates of the original, last first, each below the one shown before it.
    std::vector<int32_t> back;
    std::vector<int32_t> stillHidden;
    stillHidden.reserve(m_HiddenRows.size());
    // HideGroupRows and CollapseAll hide rows from the bottom up, so reading m_HiddenRows from its
    // end gives a group's duplicates back top to bottom. stillHidden is collected in reverse and
    // turned round, which keeps the other rows in their order.
    for (size_t i = m_HiddenRows.size(); i-- > 0;) {
        const int32_t id = m_HiddenRows.m_ids[i];
        if (EqualsNoCaseW((*m_pItems)[static_cast<size_t>(id)].OriginalFilePath, originalPath))
            back.push_back(id);
        else
            stillHidden.push_back(id);
    }
    if (back.empty())
        return;
    std::reverse(stillHidden.begin(), stillHidden.end());
    m_HiddenRows.m_ids = std::move(stillHidden);
    for (const int32_t id : back)
        (*m_pItems)[static_cast<size_t>(id)].IsVisible = true;
    // The duplicates come back as one block right under the original, and the rows below it move
    // down.
    m_Rows.m_ids.insert(m_Rows.m_ids.begin() + row + 1, back.begin(), back.end());
    ++m_nLayout;
}

void CResultsList::CollapseGroup(int32_t row)
{
    if (!m_bGrouped || row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return;
    STR_FILE_ITEM& original = m_Rows[static_cast<size_t>(row)];
    if (original.IsDuplicate != 0)
        return;
    original.IsExpanded = false;
    // Only the run of duplicate rows right under the original turns invisible; HideGroupRows then
    // moves out each invisible duplicate of that path, wherever it stands.
    for (size_t i = static_cast<size_t>(row) + 1; i < m_Rows.size() && m_Rows[i].IsDuplicate != 0; ++i)
        m_Rows[i].IsVisible = false;
    const std::u16string path = original.FilePath.Raw();
    HideGroupRows(path);
}

void CResultsList::HideGroupRows(const std::u16string& originalPath)
{
    std::vector<int32_t> rows;
    rows.reserve(m_Rows.size());
    // Walked from the bottom, so the ids pushed to m_HiddenRows are in reverse row order, the
    // order that ShowGroupRows and ExpandGroupsOf read back. Kept rows are collected the same way
    // and turned round.
    for (size_t i = m_Rows.size(); i-- > 0;) {
        const int32_t id = m_Rows.m_ids[i];
        const STR_FILE_ITEM& row = (*m_pItems)[static_cast<size_t>(id)];
        if (row.IsDuplicate == 0 || row.IsVisible || !EqualsNoCaseW(row.OriginalFilePath, originalPath)) {
            rows.push_back(id);
            continue;
        }
        // A row the user cannot see is no longer selected.
        Select(id, false);
        if (m_nFocusId == id)
            m_nFocusId = -1;
        m_HiddenRows.m_ids.push_back(id);
    }
    std::reverse(rows.begin(), rows.end());
    // When nothing moved, m_nLayout is unchanged, so a pending sort result can still be taken.
    if (rows.size() != m_Rows.size()) {
        m_Rows.m_ids = std::move(rows);
        ++m_nLayout;
    }
}

void CResultsList::ToggleGroup(int32_t row)
{
    // Only an original toggles; a duplicate row or a row out of range does nothing.
    if (row < 0 || row >= static_cast<int32_t>(m_Rows.size()) || m_Rows[static_cast<size_t>(row)].IsDuplicate != 0)
        return;
    if (m_Rows[static_cast<size_t>(row)].IsExpanded)
        CollapseGroup(row);
    else
        ExpandGroup(row);
}

// Expand All and Collapse All work in one pass over the rows each, with the same result as
// expanding or collapsing every group in turn (which would take time in the square of the rows).
namespace {

std::u16string FoldedPath(const OutsideText& path)
{
    // Lowers ASCII letters only; the result serves as the key of the maps and sets below.
    std::u16string folded = path.Raw();
    for (char16_t& unit : folded)
        unit = LowerAscii(unit);
    return folded;
}

} // namespace

void CResultsList::ExpandAll()
{
    ExpandGroupsOf([](int32_t) { return true; });
}

void CResultsList::ExpandGroupsOf(const std::function<bool(int32_t)>& chosen)
{
    if (!m_bGrouped)
        return;
    std::vector<STR_FILE_ITEM>& items = *m_pItems;
    // The hidden duplicates of each original, in the order in which they return below it.
    std::map<std::u16string, std::vector<int32_t>> waiting;
    std::set<std::u16string> collapsed;
    for (const int32_t id : m_Rows.m_ids) {
        const STR_FILE_ITEM& row = items[static_cast<size_t>(id)];
        // chosen is given a record id, and only the collapsed originals it picks are opened.
        if (row.IsDuplicate == 0 && !row.IsExpanded && chosen(id))
            collapsed.insert(FoldedPath(row.FilePath));
    }
    // With no such original, the rows, hidden rows and layout stay as they were.
    if (collapsed.empty())
        return;
    std::vector<int32_t> stillHidden;
    // Read from the end as in ShowGroupRows, so each path's waiting list holds its ids in the
    // order the rows stood before they were hidden.
    for (size_t i = m_HiddenRows.size(); i-- > 0;) {
        const int32_t id = m_HiddenRows.m_ids[i];
        std::u16string key = FoldedPath(items[static_cast<size_t>(id)].OriginalFilePath);
        if (collapsed.count(key) != 0)
            waiting[key].push_back(id);
        else
            stillHidden.push_back(id);
    }
    std::reverse(stillHidden.begin(), stillHidden.end());
    std::vector<int32_t> rows;
    rows.reserve(m_Rows.size() + m_HiddenRows.size());
    std::set<std::u16string> expanded;
    for (const int32_t id : m_Rows.m_ids) {
        STR_FILE_ITEM& row = items[static_cast<size_t>(id)];
        const bool expand = row.IsDuplicate == 0 && !row.IsExpanded && chosen(id);
        std::u16string key = expand ? FoldedPath(row.FilePath) : std::u16string();
        if (expand)
            row.IsExpanded = true;
        rows.push_back(id);
        // A second collapsed original of the same path finds its duplicates gone with the first.
        if (!expand || !expanded.insert(key).second)
            continue;
        // The waiting duplicates go right after their original, then the walk goes on with the
        // next shown row, so the whole order is rebuilt in one pass.
        for (const int32_t duplicate : waiting[key]) {
            items[static_cast<size_t>(duplicate)].IsVisible = true;
            rows.push_back(duplicate);
        }
    }
    m_Rows.m_ids = std::move(rows);
    m_HiddenRows.m_ids = std::move(stillHidden);
    ++m_nLayout;
}

void CResultsList::CollapseAll()
{
    if (!m_bGrouped)
        return;
    std::set<std::u16string> collapsed;
    // First pass: each expanded original closes, and the run of duplicates right below it turns
    // invisible; the closed paths are kept folded for the second pass.
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].IsDuplicate != 0 || !m_Rows[i].IsExpanded)
            continue;
        m_Rows[i].IsExpanded = false;
        collapsed.insert(FoldedPath(m_Rows[i].FilePath));
        for (size_t j = i + 1; j < m_Rows.size() && m_Rows[j].IsDuplicate != 0; ++j)
            m_Rows[j].IsVisible = false;
    }
    if (collapsed.empty())
        return;
    std::vector<int32_t> rows;
    rows.reserve(m_Rows.size());
    // Second pass, from the bottom as in HideGroupRows: invisible duplicates of a closed path
    // leave with their selection and focus, and all other rows keep their order.
    for (size_t i = m_Rows.size(); i-- > 0;) {
        const int32_t id = m_Rows.m_ids[i];
        const STR_FILE_ITEM& row = (*m_pItems)[static_cast<size_t>(id)];
        if (row.IsDuplicate != 0 && !row.IsVisible && collapsed.count(FoldedPath(row.OriginalFilePath)) != 0) {
            Select(id, false);
            if (m_nFocusId == id)
                m_nFocusId = -1;
            m_HiddenRows.m_ids.push_back(id);
        } else {
            rows.push_back(id);
        }
    }
    std::reverse(rows.begin(), rows.end());
    m_Rows.m_ids = std::move(rows);
    ++m_nLayout;
}

// --- Selection -------------------------------------------------------------------------------

void CResultsList::Select(int32_t id, bool selected)
{
    // id must be a record index. The count changes only when the flag does, so selecting twice
    // counts once, and m_nSelected stays the number of set flags.
    uint8_t& flag = m_Selected[static_cast<size_t>(id)];
    if ((flag != 0) == selected)
        return;
    flag = selected ? 1 : 0;
    m_nSelected += selected ? 1 : -1;
}

int32_t CResultsList::RowOfId(int32_t id) const
{
    // Linear in the rows shown; a hidden id gives -1.
    const auto found = std::find(m_Rows.m_ids.begin(), m_Rows.m_ids.end(), id);
    return found == m_Rows.m_ids.end() ? -1 : static_cast<int32_t>(found - m_Rows.m_ids.begin());
}

bool CResultsList::IsSelected(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(m_Rows.size()) &&
           m_Selected[static_cast<size_t>(m_Rows.m_ids[static_cast<size_t>(row)])] != 0;
}

std::vector<int32_t> CResultsList::SelectedRows() const
{
    // Row numbers in display order; hidden rows never appear, since only m_Rows is walked.
    std::vector<int32_t> rows;
    rows.reserve(static_cast<size_t>(m_nSelected));
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Selected[static_cast<size_t>(m_Rows.m_ids[i])] != 0)
            rows.push_back(static_cast<int32_t>(i));
    }
    return rows;
}

int32_t CResultsList::SelectedCount() const
{
    return m_nSelected;
}

int32_t CResultsList::GetFirstSelectedRow() const
{
    // With nothing selected the walk is skipped.
    if (m_nSelected == 0)
        return -1;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Selected[static_cast<size_t>(m_Rows.m_ids[i])] != 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void CResultsList::SetSelectedRows(const std::vector<int32_t>& rows)
{
    // Replaces the whole selection; rows out of range are ignored, repeated rows count once, and
    // the focus is left as it is.
    std::fill(m_Selected.begin(), m_Selected.end(), uint8_t{0});
    m_nSelected = 0;
    for (const int32_t row : rows) {
        if (row >= 0 && row < static_cast<int32_t>(m_Rows.size()))
            Select(m_Rows.m_ids[static_cast<size_t>(row)], true);
    }
}

void CResultsList::SetSelectionById(std::vector<uint8_t> selected)
{
    // Flags are taken by record id: padded or cut to the record count, cleared for hidden ids,
    // then made 0 or 1 as they are counted. {2, 0, 5} with four records becomes {1, 0, 1, 0} with
    // a count of 2.
    selected.resize(m_pItems->size(), 0);
    for (const int32_t id : m_HiddenRows.m_ids)
        selected[static_cast<size_t>(id)] = 0;
    m_Selected = std::move(selected);
    m_nSelected = 0;
    for (uint8_t& flag : m_Selected) {
        flag = flag != 0 ? 1 : 0;
        m_nSelected += flag;
    }
}

void CResultsList::SelectByKind(SelectKind kind)
{
    std::fill(m_Selected.begin(), m_Selected.end(), uint8_t{0});
    m_nSelected = 0;
    int32_t focus = -1;
    for (const int32_t id : m_Rows.m_ids) {
        const STR_FILE_ITEM& row = (*m_pItems)[static_cast<size_t>(id)];
        bool select = false;
        switch (kind) {
        case SelectKind::None: break;
        case SelectKind::All: select = true; break;
        case SelectKind::Highlighted: select = row.IsHighlighted; break;
        case SelectKind::Duplicates: select = row.IsDuplicate == 1; break;
        case SelectKind::Originals: select = row.IsDuplicate == 0; break;
        }
        if (select) {
            Select(id, true);
            focus = id;
        }
    }
    // The last row selected has the focus; with none selected no row has it, so that the next
    // arrow key starts again from the first row.
    m_nFocusId = focus;
}

int32_t CResultsList::FocusRow() const
{
    // The focus is kept by id, so it follows its record through sorts and groups; an unset or
    // hidden focus gives -1.
    return m_nFocusId < 0 ? -1 : RowOfId(m_nFocusId);
}

void CResultsList::SetFocusRow(int32_t row)
{
    m_nFocusId = row >= 0 && row < static_cast<int32_t>(m_Rows.size()) ? m_Rows.m_ids[static_cast<size_t>(row)] : -1;
}

bool CResultsList::MoveTo(int32_t command)
{
    using namespace ResultsCmd;
    const int32_t count = static_cast<int32_t>(m_Rows.size());
    // Moves from the first selected row, not from the focus. With nothing selected start is -1:
    // the Previous commands find nothing, the Next ones search from row 0, and Next Message takes
    // row 0.
    const int32_t start = GetFirstSelectedRow();
    const auto matches = [this, command](int32_t row) {
        const STR_FILE_ITEM& item = m_Rows[static_cast<size_t>(row)];
        switch (command) {
        case PreviousDuplicate:
        case NextDuplicate: return item.IsDuplicate == 1;
        case PreviousOriginal:
        case NextOriginal: return item.IsDuplicate == 0;
        case PreviousHighlighted:
        case NextHighlighted: return item.IsHighlighted;
        default: return true;
        }
    };
    int32_t found = -1;
    switch (command) {
    case PreviousDuplicate:
    case PreviousOriginal:
    case PreviousHighlighted:
        for (int32_t row = start - 1; start >= 0 && row >= 0 && found < 0; --row) {
            if (matches(row))
                found = row;
        }
        break;
    case PreviousMessage:
        if (start > 0)
            found = start - 1;
        break;
    case NextDuplicate:
    case NextOriginal:
    case NextHighlighted:
        for (int32_t row = start + 1; row < count && found < 0; ++row) {
            if (matches(row))
                found = row;
        }
        break;
    case NextMessage:
        if (start + 1 < count)
            found = start + 1;
        break;
    default: break;
    }
    if (found < 0)
        return false;
    // The row found becomes the only selection and the focus; when nothing is found, nothing
    // changes and false is returned.
    SetSelectedRows({found});
    m_nFocusId = m_Rows.m_ids[static_cast<size_t>(found)];
    return true;
}

// --- Actions ---------------------------------------------------------------------------------

void CResultsList::ApplyToSelection(int32_t command, IResultsActions& actions, bool allowMarkOriginals)
{
    const bool marking = command == ResultsCmd::Mark;
    const bool deleting = command == ResultsCmd::Delete;
    // Any other command does nothing.
    if (!marking && !deleting && command != ResultsCmd::ToggleHighlight)
        return;
    if (marking || deleting) {
        // A file check made before this run looked at files that may go now.
        ++m_nActions;
        actions.CloseMessageWindows();
    }
    // What the user selected, by identity and in row order: rows an expanded group brings in are
    // not part of it. Each row is acted on by its identity, wherever it stands when its turn comes
    // (a box or the store may take a while, and the window lives on meanwhile).
    std::vector<int32_t> chosen;
    // Collected before any group opens below.
    chosen.reserve(static_cast<size_t>(m_nSelected));
    for (const int32_t id : m_Rows.m_ids) {
        if (m_Selected[static_cast<size_t>(id)] != 0)
            chosen.push_back(id);
    }
    // The collapsed groups of the selected originals open first, all in one pass over the rows
    // (one at a time, each would walk every hidden row and move every row below it), so the rows
    // stand still from the first box or store request to the last.
    ExpandGroupsOf([this](int32_t id) { return m_Selected[static_cast<size_t>(id)] != 0; });
    // The records are kept apart from the order of the rows: one that was acted on keeps its place.
    const std::shared_ptr<std::vector<STR_FILE_ITEM>> items = m_pItems;
    size_t asked = 0;   // rows the store was asked about
    size_t refused = 0; // of them, the ones it did not mark or delete
    const auto actOn = [&](int32_t id) {
        STR_FILE_ITEM& row = (*items)[static_cast<size_t>(id)];
        if (!marking && !deleting) {
            row.IsHighlighted = !row.IsHighlighted;
            return;
        }
        // A row already deleted is skipped without a call and is not counted as asked.
        if (row.IsDeleted)
            return;
        // The callbacks get a copy of the record, not a reference into the vector.
        const STR_FILE_ITEM item = row;
        // A refused original is reported at once and is counted neither as asked nor as refused.
        if (row.IsDuplicate == 0 && !allowMarkOriginals) {
            actions.RefuseOriginal(item, marking);
            return;
        }
        const int32_t answer = marking ? actions.MarkMessage(item) : actions.DeleteMessage(item);
        ++asked;
        // Only an answer of 1 counts as done; any other answer leaves the record unchanged.
        if (answer != 1) {
            ++refused;
            return;
        }
        if (marking)
            (*items)[static_cast<size_t>(id)].IsRead = 1;
        else
            (*items)[static_cast<size_t>(id)].IsDeleted = true;
    };
    size_t done = 0;
    for (const int32_t id : chosen) {
        actOn(id);
        // Every selected row counts towards the progress of a Mark or Delete, skipped ones too.
        if (marking || deleting)
            actions.ActionProgress(++done, chosen.size(), marking);
    }
    if (marking || deleting) {
        // Say five rows are chosen, one already deleted, one an original that is refused, and
        // three asked, one of them refused. Progress goes to 5 of 5, ActionsEnded gets 2, and
        // ActionsRefused gets 1 of 3.
        actions.ActionsEnded(asked - refused, marking);
        if (refused != 0)
            actions.ActionsRefused(refused, asked, marking);
    }
}

std::vector<int32_t> CResultsList::RecheckFiles(const std::function<bool(const std::u16string&)>& fileExists)
{
    // Snapshot, check and take in one go on the calling thread; the rows whose deleted state
    // changed come back.
    const STR_RESULTS_FILE_CHECK check = MakeFileCheck();
    return TakeFileCheck(check, CheckResultsFiles(check, fileExists));
}

STR_RESULTS_FILE_CHECK CResultsList::MakeFileCheck() const
{
    STR_RESULTS_FILE_CHECK check;
    // Shares the records and copies the ids shown now, together with the action counter that
    // TakeFileCheck compares.
    check.items = m_pItems;
    check.ids = m_Rows.m_ids;
    check.actions = m_nActions;
    return check;
}

std::vector<uint8_t> CheckResultsFiles(const STR_RESULTS_FILE_CHECK& check,
                                       const std::function<bool(const std::u16string&)>& fileExists,
                                       const std::atomic<bool>* stop)
{
    // One flag per id of the check, in its order, 1 for a file that exists.
    std::vector<uint8_t> exists;
    if (!check.items)
        return exists;
    exists.reserve(check.ids.size());
    for (const int32_t id : check.ids) {
        // The stop flag is read before each file. Stopping gives an empty result, which
        // TakeFileCheck refuses by size unless the check had no ids.
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return {};
        exists.push_back(fileExists((*check.items)[static_cast<size_t>(id)].FilePath.Raw()) ? 1 : 0);
    }
    return exists;
}

std::vector<int32_t> CResultsList::TakeFileCheck(const STR_RESULTS_FILE_CHECK& check,
                                                 const std::vector<uint8_t>& exists)
{
    std::vector<int32_t> changed;
    // Refused when the records were replaced, a Mark or Delete ran after the check, or the flags
    // do not match the ids.
    if (check.items != m_pItems || check.actions != m_nActions || exists.size() != check.ids.size())
        return changed;
    // Only rows shown now: the duplicates of a group closed meanwhile wait for the next check.
    std::vector<int32_t> position(m_pItems->size(), -1);
    // Maps each record id to its row now, with -1 for ids not shown, so a row that moved since the
    // check is still found.
    for (size_t i = 0; i < m_Rows.size(); ++i)
        position[static_cast<size_t>(m_Rows.m_ids[i])] = static_cast<int32_t>(i);
    for (size_t k = 0; k < check.ids.size(); ++k) {
        const int32_t id = check.ids[k];
        const int32_t at = position[static_cast<size_t>(id)];
        STR_FILE_ITEM& row = (*m_pItems)[static_cast<size_t>(id)];
        const bool gone = exists[k] == 0;
        // IsDeleted follows the file both ways: a missing file marks the row deleted, and a file
        // found again clears it. The row's current number is reported.
        if (at < 0 || row.IsDeleted == gone)
            continue;
        row.IsDeleted = gone;
        changed.push_back(at);
    }
    // Sorted, since the rows were found in the check's order rather than in row order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

// --- Texts -----------------------------------------------------------------------------------

std::u16string ActionProgressText(size_t done, size_t total, bool marking)
{
    // For example "Deleting messages... 3 of 10."
    return std::u16string(marking ? u"Marking messages... " : u"Deleting messages... ") +
           ULongToText(static_cast<unsigned long>(done)) + u" of " + ULongToText(static_cast<unsigned long>(total)) +
           u".";
}

std::u16string ActionResultText(size_t acted, bool marking)
{
    const std::u16string done = marking ? u" marked as read." : u" deleted.";
    // 0 gives "No message deleted.", 1 with marking gives "1 message marked as read.", and 5 gives
    // "5 messages deleted."
    if (acted == 0)
        return u"No message" + done;
    return ULongToText(static_cast<unsigned long>(acted)) + (acted == 1 ? u" message" : u" messages") + done;
}

std::u16string CResultsList::StatusText() const
{
    const auto number = [](int32_t value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    };
    // The two counts are the ones given when the list was made; only the selected count changes.
    return u"Duplicates: " + number(m_nDuplicates) + u". Originals: " + number(m_nOriginals) + u". Selected: " +
           number(SelectedCount()) + u".";
}
