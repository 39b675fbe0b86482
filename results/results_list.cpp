#include "results/results_list.h"

#include "engine/results_commands.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/shown_text.h"

#include <algorithm>
#include <map>

namespace {

int32_t Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// The rows' texts and paths are outside text: compared as data, never shown from here.
int32_t CompareText(const OutsideText& first, const OutsideText& second)
{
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

constexpr char16_t kIndent[] = u"    ";
// A cell of senders or recipients keeps them in their written order.
constexpr ShownTextOptions kShownList = {ShownTextPlace::Alone, ShownTextMnemonics::None, kShownTextMostUnits,
                                         ShownTextCoding::Unseen, ShownTextForm::List};

} // namespace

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
    switch (columnNumber) {
    case ColumnMailfolder: return CompareText(first.FolderName, second.FolderName);
    case ColumnFrom: return CompareText(first.From, second.From);
    case ColumnSubject: return CompareText(first.Subject, second.Subject);
    case ColumnTo: return CompareText(first.To, second.To);
    case ColumnDate:
        return Sign(static_cast<int64_t>(static_cast<uint32_t>(first.SentMinutes)) -
                    static_cast<int64_t>(static_cast<uint32_t>(second.SentMinutes)));
    case ColumnSize: return Sign(static_cast<int64_t>(first.Size) - static_cast<int64_t>(second.Size));
    case ColumnPriority: return Sign(static_cast<int64_t>(first.Priority) - second.Priority);
    case ColumnStatus: return Sign(static_cast<int64_t>(first.IsDuplicate) - second.IsDuplicate);
    default: return 0;
    }
}

CResultsList::CResultsList(const STR_RESULTS_INPUT& input, bool grouped)
    : m_nDuplicates(input.DuplicatesCount), m_nOriginals(input.OriginalsCount), m_Scan(input.Scan),
      m_bGrouped(grouped)
{
    m_Rows.reserve(input.Items.size());
    int32_t id = 0;
    for (const STR_FILE_ITEM& item : input.Items) {
        STR_RESULTS_ROW row;
        static_cast<STR_FILE_ITEM&>(row) = item;
        row.RowId = id++;
        m_Rows.push_back(std::move(row));
    }
    ComputeColumnIndices();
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
    default: return number >= 0 && number < ColumnSize ? number : kHiddenColumn;
    }
}

std::u16string CResultsList::CellText(int32_t row, int32_t index) const
{
    if (row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return {};
    const STR_RESULTS_ROW& item = m_Rows[static_cast<size_t>(row)];
    switch (ColumnNumberAt(index)) {
    case ColumnMailfolder: return (m_bGrouped ? kIndent : u"") + ShownText(item.FolderName);
    case ColumnFrom: return ShownText(item.From, kShownList);
    case ColumnSubject: return kIndent + ShownText(item.Subject);
    case ColumnTo: return ShownText(item.To, kShownList);
    case ColumnDate: return ShownMessageDate(item.SentDate, ShownTextPlace::Alone);
    case ColumnSize: return item.SizeText + u" KB";
    case ColumnPriority: return item.PriorityText;
    case ColumnStatus: {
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
    if (number < ColumnSize || index == kHiddenColumn)
        return false;
    bool sortDue = false;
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
    if (m_nSortKey >= ColumnIndexOf(number))
        ++m_nSortKey;
}

// --- Sorting and groups ----------------------------------------------------------------------

int32_t CResultsList::SortColumnNumber() const
{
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

void CResultsList::SortRows()
{
    if (m_Rows.empty())
        return;
    const int32_t number = SortColumnNumber();
    const bool descending = m_nSortOrder == 1;
    const auto before = [number, descending](const STR_RESULTS_ROW& a, const STR_RESULTS_ROW& b) {
        const int32_t result = CompareResultsRows(a, b, number);
        return descending ? result > 0 : result < 0;
    };
    if (!m_bGrouped) {
        if (number >= 0)
            std::stable_sort(m_Rows.begin(), m_Rows.end(), before);
        return;
    }
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [](const STR_RESULTS_ROW& a, const STR_RESULTS_ROW& b) {
        return a.OriginalFilePath < b.OriginalFilePath;
    });
    auto first = m_Rows.begin();
    while (first != m_Rows.end()) {
        auto end = first + 1;
        while (end != m_Rows.end() && EqualsNoCaseW((end - 1)->OriginalFilePath, end->OriginalFilePath))
            ++end;
        // The original first, its duplicates below it in the order of the sort column.
        std::stable_partition(first, end, [](const STR_RESULTS_ROW& row) { return row.IsDuplicate == 0; });
        auto duplicates = std::find_if(first, end, [](const STR_RESULTS_ROW& row) { return row.IsDuplicate != 0; });
        if (number >= 0)
            std::stable_sort(duplicates, end, before);
        first = end;
    }
}

void CResultsList::ClickColumn(int32_t index)
{
    if (index == m_nSortKey)
        m_nSortOrder = m_nSortOrder == 0 ? 1 : 0;
    m_nSortKey = index;
    SortRows();
}

void CResultsList::ExpandGroup(int32_t row)
{
    if (!m_bGrouped || row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return;
    STR_RESULTS_ROW& original = m_Rows[static_cast<size_t>(row)];
    if (original.IsDuplicate != 0)
        return;
    original.IsExpanded = true;
    // A copy of the path: the rows shown are inserted into the vector that holds the original.
    const std::u16string path = original.FilePath.Raw();
    ShowGroupRows(path, row);
}

void CResultsList::ShowGroupRows(const std::u16string& originalPath, int32_t row)
{
    size_t insertAt = static_cast<size_t>(row) + 1;
    std::vector<STR_RESULTS_ROW> back;
    for (size_t i = m_HiddenRows.size(); i-- > 0;) {
        if (!EqualsNoCaseW(m_HiddenRows[i].OriginalFilePath, originalPath))
            continue;
        STR_RESULTS_ROW duplicate = std::move(m_HiddenRows[i]);
        m_HiddenRows.erase(m_HiddenRows.begin() + static_cast<std::ptrdiff_t>(i));
        duplicate.IsVisible = true;
        m_Rows.insert(m_Rows.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(duplicate));
        ++insertAt;
    }
}

void CResultsList::CollapseGroup(int32_t row)
{
    if (!m_bGrouped || row < 0 || row >= static_cast<int32_t>(m_Rows.size()))
        return;
    STR_RESULTS_ROW& original = m_Rows[static_cast<size_t>(row)];
    if (original.IsDuplicate != 0)
        return;
    original.IsExpanded = false;
    for (size_t i = static_cast<size_t>(row) + 1; i < m_Rows.size() && m_Rows[i].IsDuplicate != 0; ++i)
        m_Rows[i].IsVisible = false;
    const std::u16string path = original.FilePath.Raw();
    HideGroupRows(path);
}

void CResultsList::HideGroupRows(const std::u16string& originalPath)
{
    for (size_t i = m_Rows.size(); i-- > 0;) {
        STR_RESULTS_ROW& row = m_Rows[i];
        if (row.IsDuplicate == 0 || row.IsVisible || !EqualsNoCaseW(row.OriginalFilePath, originalPath))
            continue;
        // A row the user cannot see is no longer selected.
        m_Selected.erase(row.RowId);
        if (m_nFocusId == row.RowId)
            m_nFocusId = -1;
        m_HiddenRows.push_back(std::move(row));
        m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CResultsList::ToggleGroup(int32_t row)
{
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
    std::u16string folded = path.Raw();
    for (char16_t& unit : folded)
        unit = LowerAscii(unit);
    return folded;
}

} // namespace

void CResultsList::ExpandAll()
{
    ExpandGroupsOf([](const STR_RESULTS_ROW&) { return true; });
}

void CResultsList::ExpandGroupsOf(const std::function<bool(const STR_RESULTS_ROW&)>& chosen)
{
    if (!m_bGrouped)
        return;
    // The hidden duplicates of each original, in the order in which they return below it.
    std::map<std::u16string, std::vector<STR_RESULTS_ROW>> waiting;
    std::set<std::u16string> collapsed;
    for (const STR_RESULTS_ROW& row : m_Rows) {
        if (row.IsDuplicate == 0 && !row.IsExpanded && chosen(row))
            collapsed.insert(FoldedPath(row.FilePath));
    }
    if (collapsed.empty())
        return;
    std::vector<STR_RESULTS_ROW> stillHidden;
    for (size_t i = m_HiddenRows.size(); i-- > 0;) {
        std::u16string key = FoldedPath(m_HiddenRows[i].OriginalFilePath);
        if (collapsed.count(key) != 0)
            waiting[key].push_back(std::move(m_HiddenRows[i]));
        else
            stillHidden.push_back(std::move(m_HiddenRows[i]));
    }
    std::reverse(stillHidden.begin(), stillHidden.end());
    std::vector<STR_RESULTS_ROW> rows;
    rows.reserve(m_Rows.size() + m_HiddenRows.size());
    std::set<std::u16string> expanded;
    for (STR_RESULTS_ROW& row : m_Rows) {
        const bool expand = row.IsDuplicate == 0 && !row.IsExpanded && chosen(row);
        std::u16string key = expand ? FoldedPath(row.FilePath) : std::u16string();
        if (expand)
            row.IsExpanded = true;
        rows.push_back(std::move(row));
        // A second collapsed original of the same path finds its duplicates gone with the first.
        if (!expand || !expanded.insert(key).second)
            continue;
        for (STR_RESULTS_ROW& duplicate : waiting[key]) {
            duplicate.IsVisible = true;
            rows.push_back(std::move(duplicate));
        }
    }
    m_Rows = std::move(rows);
    m_HiddenRows = std::move(stillHidden);
}

void CResultsList::CollapseAll()
{
    if (!m_bGrouped)
        return;
    std::set<std::u16string> collapsed;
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
    std::vector<STR_RESULTS_ROW> rows;
    rows.reserve(m_Rows.size());
    for (size_t i = m_Rows.size(); i-- > 0;) {
        STR_RESULTS_ROW& row = m_Rows[i];
        if (row.IsDuplicate != 0 && !row.IsVisible && collapsed.count(FoldedPath(row.OriginalFilePath)) != 0) {
            m_Selected.erase(row.RowId);
            if (m_nFocusId == row.RowId)
                m_nFocusId = -1;
            m_HiddenRows.push_back(std::move(row));
        } else {
            rows.push_back(std::move(row));
        }
    }
    std::reverse(rows.begin(), rows.end());
    m_Rows = std::move(rows);
}

// --- Selection -------------------------------------------------------------------------------

int32_t CResultsList::RowOfId(int32_t id) const
{
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].RowId == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool CResultsList::IsSelected(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(m_Rows.size()) &&
           m_Selected.count(m_Rows[static_cast<size_t>(row)].RowId) != 0;
}

std::vector<int32_t> CResultsList::SelectedRows() const
{
    std::vector<int32_t> rows;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Selected.count(m_Rows[i].RowId) != 0)
            rows.push_back(static_cast<int32_t>(i));
    }
    return rows;
}

int32_t CResultsList::SelectedCount() const
{
    return static_cast<int32_t>(SelectedRows().size());
}

int32_t CResultsList::GetFirstSelectedRow() const
{
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Selected.count(m_Rows[i].RowId) != 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void CResultsList::SetSelectedRows(const std::vector<int32_t>& rows)
{
    m_Selected.clear();
    for (const int32_t row : rows) {
        if (row >= 0 && row < static_cast<int32_t>(m_Rows.size()))
            m_Selected.insert(m_Rows[static_cast<size_t>(row)].RowId);
    }
}

void CResultsList::SelectByKind(SelectKind kind)
{
    m_Selected.clear();
    int32_t focus = -1;
    for (const STR_RESULTS_ROW& row : m_Rows) {
        bool select = false;
        switch (kind) {
        case SelectKind::None: break;
        case SelectKind::All: select = true; break;
        case SelectKind::Highlighted: select = row.IsHighlighted; break;
        case SelectKind::Duplicates: select = row.IsDuplicate == 1; break;
        case SelectKind::Originals: select = row.IsDuplicate == 0; break;
        }
        if (select) {
            m_Selected.insert(row.RowId);
            focus = row.RowId;
        }
    }
    // The last row selected has the focus; with none selected no row has it, so that the next
    // arrow key starts again from the first row.
    m_nFocusId = focus;
}

int32_t CResultsList::FocusRow() const
{
    return m_nFocusId < 0 ? -1 : RowOfId(m_nFocusId);
}

void CResultsList::SetFocusRow(int32_t row)
{
    m_nFocusId = row >= 0 && row < static_cast<int32_t>(m_Rows.size()) ? m_Rows[static_cast<size_t>(row)].RowId : -1;
}

bool CResultsList::MoveTo(int32_t command)
{
    using namespace ResultsCmd;
    const int32_t count = static_cast<int32_t>(m_Rows.size());
    const int32_t start = GetFirstSelectedRow();
    const auto matches = [this, command](int32_t row) {
        const STR_RESULTS_ROW& item = m_Rows[static_cast<size_t>(row)];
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
    m_Selected.clear();
    m_Selected.insert(m_Rows[static_cast<size_t>(found)].RowId);
    m_nFocusId = m_Rows[static_cast<size_t>(found)].RowId;
    return true;
}

// --- Actions ---------------------------------------------------------------------------------

void CResultsList::ApplyToSelection(int32_t command, IResultsActions& actions, bool allowMarkOriginals)
{
    const bool marking = command == ResultsCmd::Mark;
    const bool deleting = command == ResultsCmd::Delete;
    if (!marking && !deleting && command != ResultsCmd::ToggleHighlight)
        return;
    if (marking || deleting)
        actions.CloseMessageWindows();
    // What the user selected, by identity and in row order: rows an expanded group brings in are
    // not part of it, and a row is found again after every answer (a box or the store may take
    // a while, and the window lives on meanwhile).
    std::vector<int32_t> chosen;
    for (const STR_RESULTS_ROW& row : m_Rows) {
        if (m_Selected.count(row.RowId) != 0)
            chosen.push_back(row.RowId);
    }
    // The collapsed groups of the selected originals open first, all in one pass over the rows
    // (one at a time, each would walk every hidden row and move every row below it), so the rows
    // stand still from the first box or store request to the last.
    ExpandGroupsOf([this](const STR_RESULTS_ROW& row) { return m_Selected.count(row.RowId) != 0; });
    // Rows keep their order while the walk runs, so each is sought from where the previous one
    // was.
    int32_t hint = 0;
    const auto locate = [this, &hint](int32_t id) {
        for (int32_t i = std::max(0, hint); i < static_cast<int32_t>(m_Rows.size()); ++i) {
            if (m_Rows[static_cast<size_t>(i)].RowId == id)
                return i;
        }
        return RowOfId(id);
    };
    size_t asked = 0;   // rows the store was asked about
    size_t refused = 0; // of them, the ones it did not mark or delete
    const auto actOn = [&](int32_t id) {
        const int32_t position = locate(id);
        if (position < 0)
            return;
        hint = position;
        STR_RESULTS_ROW& row = m_Rows[static_cast<size_t>(position)];
        if (!marking && !deleting) {
            row.IsHighlighted = !row.IsHighlighted;
            return;
        }
        if (row.IsDeleted)
            return;
        const STR_FILE_ITEM item = row;
        if (row.IsDuplicate == 0 && !allowMarkOriginals) {
            actions.RefuseOriginal(item, marking);
            return;
        }
        const int32_t answer = marking ? actions.MarkMessage(item) : actions.DeleteMessage(item);
        ++asked;
        if (answer != 1)
            ++refused;
        const int32_t now = locate(id);
        if (answer == 1 && now >= 0) {
            if (marking)
                m_Rows[static_cast<size_t>(now)].IsRead = 1;
            else
                m_Rows[static_cast<size_t>(now)].IsDeleted = true;
        }
    };
    size_t done = 0;
    for (const int32_t id : chosen) {
        actOn(id);
        // Every selected row counts towards the progress of a Mark or Delete, skipped ones too.
        if (marking || deleting)
            actions.ActionProgress(++done, chosen.size(), marking);
    }
    if (marking || deleting) {
        actions.ActionsEnded();
        if (refused != 0)
            actions.ActionsRefused(refused, asked, marking);
    }
}

std::vector<int32_t> CResultsList::RecheckFiles(const std::function<bool(const std::u16string&)>& fileExists)
{
    std::vector<int32_t> changed;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        STR_RESULTS_ROW& row = m_Rows[i];
        const bool exists = fileExists(row.FilePath.Raw());
        if (row.IsDeleted == !exists)
            continue;
        row.IsDeleted = !exists;
        changed.push_back(static_cast<int32_t>(i));
    }
    return changed;
}

// --- Texts -----------------------------------------------------------------------------------

std::u16string ActionProgressText(size_t done, size_t total, bool marking)
{
    return std::u16string(marking ? u"Marking messages... " : u"Deleting messages... ") +
           ULongToText(static_cast<unsigned long>(done)) + u" of " + ULongToText(static_cast<unsigned long>(total)) +
           u".";
}

std::u16string CResultsList::StatusText() const
{
    const auto number = [](int32_t value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    };
    return u"Duplicates: " + number(m_nDuplicates) + u". Originals: " + number(m_nOriginals) + u". Selected: " +
           number(SelectedCount()) + u".";
}
