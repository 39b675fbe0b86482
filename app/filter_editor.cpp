// The main dialog's filter editor: the editor row, the filter list, the "F&ilters" menu and the
// filter file commands. The filters themselves are theApp.m_Filters.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "controls/combo_box.h"
#include "controls/file_dialogs.h"
#include "controls/rich_edit.h"
#include "engine/app_lifecycle.h"
#include "engine/filters.h"
#include "engine/prvx_app.h"
#include "system/path_text.h"
#include "text/date_time.h"
#include "text/locale_dates.h"
#include "text/native_path.h"
#include "text/shown_text.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// Views the UTF-16 text in place and copies it into a QString.
QString ToQString(std::u16string_view text)
{
    return QStringView(text).toString();
}

// Indexed by a text filter's ConjunctionOption, so the seven entries keep this order;
// ConditionText and the condition combo both read it.
const char16_t* const kTextConditions[] = {u"contains", u"does not contain", u"is", u"is not",
                                           u"starts with", u"ends with", u"matches RegExp"};
// The options for a date filter (criteria 3), in ConjunctionOption order.
const char16_t* const kDateConditions[] = {u"is", u"is not", u"is before", u"is after"};
// The options for size (4) and priority (5), which share the number conditions.
const char16_t* const kNumberConditions[] = {u"is", u"is not", u"is less than", u"is greater than"};
// Indexed by a priority filter's NumericValue: 0 is Low, 2 is High.
const char16_t* const kPriorities[] = {u"Low", u"Normal", u"High"};

// Picks the list by criteria (FilterFrom to 2 text, 3 date, 4 and 5 number) and returns empty for
// an option or criteria out of range, so a filter with stray indices shows a blank cell instead of
// reading past an array.
std::u16string ConditionText(int32_t criteria, int32_t option)
{
    if (criteria >= FilterFrom && criteria <= 2)
        return option >= 0 && option < 7 ? kTextConditions[option] : u"";
    if (criteria == 3)
        return option >= 0 && option < 4 ? kDateConditions[option] : u"";
    if (criteria == 4 || criteria == 5)
        return option >= 0 && option < 4 ? kNumberConditions[option] : u"";
    return {};
}

// A row shows one line: a value read from a file with line breaks in it shows each run of them
// as one space instead of a second line the row cuts off.
std::u16string OneLine(const std::u16string& text)
{
    std::u16string line;
    line.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != u'\r' && text[at] != u'\n') {
            line += text[at];
        } else if (at == 0 || (text[at - 1] != u'\r' && text[at - 1] != u'\n')) {
            line += u' ';
        }
    }
    return line;
}

// Appends literal text to a picker's display format, quoted, so that none of it is read as a
// field ("''" is a quote).
void AppendLiteral(QString& format, std::u16string_view literal)
{
    // An empty run adds no quote pair, which would otherwise be read as one quote character.
    if (literal.empty())
        return;
    format += QLatin1Char('\'');
    for (const char16_t c : literal)
        format += c == u'\'' ? QStringLiteral("''") : QString(QChar(c));
    format += QLatin1Char('\'');
}

} // namespace

// Converts a locale's date pattern, as LocaleDatePattern gives it, into a QDateTimeEdit display
// format, gathering literal text between fields and writing it quoted. For "d MMMM y": d gives
// "d", the space is quoted, MMMM stays, y gives "yyyy", so the result is "d' 'MMMM' 'yyyy". Any
// field without a picker equivalent, or a quote left open, makes the result empty.
QString DateEditFormat(std::u16string_view pattern)
{
    QString format;
    std::u16string literal;
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            // Two quotes in a row stand for one quote character, inside or outside a quoted run.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                literal += u'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        // Only ASCII letters are fields; digits, punctuation and everything inside quotes are
        // literal.
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (quoted || !letter) {
            literal += c;
            continue;
        }
        // Counts the run of the same letter and moves i past it, so "MMM" is one field of count 3.
        size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        i += count - 1;
        const char* field = nullptr;
        switch (c) {
        case u'd':
            field = count == 1 ? "d" : count == 2 ? "dd" : nullptr;
            break;
        case u'E':
            // A day-of-week name: up to three letters give the short name, four the long one, five
            // or more have no match.
            field = count <= 3 ? "ddd" : count == 4 ? "dddd" : nullptr;
            break;
        case u'c':
            field = count == 3 ? "ddd" : count == 4 ? "dddd" : nullptr;
            break;
        case u'M':
            field = count == 1 ? "M" : count == 2 ? "MM" : count == 3 ? "MMM" : count == 4 ? "MMMM" : nullptr;
            break;
        case u'y':
            // Two y letters keep a two-digit year; every other count shows all four digits.
            field = count == 2 ? "yy" : "yyyy";
            break;
        default:
            break;
        }
        if (field == nullptr)
            return {}; // a field the picker cannot write (an era, a stand-alone month, a week)
        // Literal text gathered before this field is written first, so text and fields keep their
        // order.
        AppendLiteral(format, literal);
        literal.clear();
        format += QLatin1String(field);
    }
    // An unclosed quote makes the whole pattern unusable.
    if (quoted)
        return {};
    AppendLiteral(format, literal);
    return format;
}

void ShowDaysInTimeLocale(QDateTimeEdit& picker)
{
    // The picker takes the user's time locale, so its month and day names follow that locale.
    const QLocale locale(QString::fromStdString(UserTimeLocaleName()));
    std::u16string pattern;
    bool gregorian = false;
    // The locale's own pattern is used only when it is read, its calendar is Gregorian and every
    // field converts; otherwise format stays empty.
    const QString format =
        LocaleDatePattern(LocaleDateForm::LongDate, pattern, gregorian) && gregorian ? DateEditFormat(pattern) : QString();
    picker.setLocale(locale);
    // A locale that counts its years otherwise, or writes a field the picker cannot, keeps the
    // toolkit's long date of that locale.
    picker.setDisplayFormat(format.isEmpty() ? locale.dateFormat(QLocale::LongFormat) : format);
}

// Text for one list column: 0 the criteria name, 1 the condition, any other the value. A priority
// shows its name, a size its number with " KB" (500 shows "500 KB"), a date as FilterDateShown
// writes it, and text as one line; an index out of range gives empty text.
std::u16string FilterRowText(const STR_FILTER_ITEM& filter, int column)
{
    static const char16_t* const criteria[] = {u"From", u"Subject", u"To", u"Date", u"Size", u"Priority"};
    switch (column) {
    case 0:
        return filter.Criteria >= 0 && filter.Criteria < 6 ? criteria[filter.Criteria] : u"";
    case 1:
        return ConditionText(filter.Criteria, filter.ConjunctionOption);
    default:
        if (filter.Criteria == 5)
            return filter.NumericValue >= 0 && filter.NumericValue < 3 ? kPriorities[filter.NumericValue] : u"";
        if (filter.Criteria == 4)
            return QString::number(filter.NumericField).toStdU16String() + u" KB";
        return OneLine(filter.Criteria == 3 ? FilterDateShown(filter.Date) : filter.TextField);
    }
}

void FormPrvx::OnCriteriaChanged()
{
    // Refills the condition combo for the chosen criteria and shows only the value control that
    // criteria uses. An index below 3, including -1 when nothing is chosen, counts as text.
    const int criteria = m_cboCriteria->currentIndex();
    m_cboCondition->clear();
    m_cboValue->clear();
    const bool text = criteria < 3;
    const bool date = criteria == 3;
    const bool priority = criteria == 5;
    if (text)
        for (const char16_t* condition : kTextConditions)
            m_cboCondition->addItem(ToQString(condition));
    else
        for (const char16_t* condition : date ? kDateConditions : kNumberConditions)
            m_cboCondition->addItem(ToQString(condition));
    // The value combo holds items only for priority; it is cleared above for every other criteria.
    if (priority)
        for (const char16_t* value : kPriorities)
            m_cboValue->addItem(ToQString(value));
    m_edtFilterText->setVisible(text);
    m_chkMatchCase->setVisible(text);
    m_dtpFilterDate->setVisible(date);
    m_edtFilterSize->setVisible(criteria == 4);
    m_cboValue->setVisible(priority);
    m_cboCondition->setCurrentIndex(0);
    // -1 leaves the hidden value combo with no choice for the other criteria.
    m_cboValue->setCurrentIndex(priority ? 0 : -1);
}

bool FormPrvx::ReadFilterEditor(STR_FILTER_ITEM& filter)
{
    // Starts from a default filter so that no field of an earlier criteria is carried over.
    filter = STR_FILTER_ITEM();
    filter.Criteria = m_cboCriteria->currentIndex();
    filter.ConjunctionOption = m_cboCondition->currentIndex();
    if (filter.Criteria == 5) {
        // No choice in the value combo reads as 0, Low.
        filter.NumericValue = std::max(0, m_cboValue->currentIndex());
    } else if (filter.Criteria == 4) {
        bool ok = false;
        const uint32_t size = m_edtFilterSize->text().trimmed().toUInt(&ok);
        // Text that is not a whole non-negative number reads as 0, and a larger number is capped
        // at INT32_MAX: 4000000000 is stored as 2147483647.
        filter.NumericField = ok ? static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)) : 0;
    } else if (filter.Criteria == 3) {
        // Kept in one form under every locale; the list shows it in the user's.
        const QDate date = m_dtpFilterDate->date();
        filter.Date = FilterDateText(date.year(), date.month(), date.day());
    } else {
        // Text criteria only; an empty text makes no filter, and the caller adds nothing.
        filter.TextField = m_edtFilterText->GetText(0, false);
        if (filter.TextField.empty())
            return false;
    }
    // Match Case counts only for text criteria, whatever the checkbox shows for the others.
    filter.MatchCase = filter.Criteria < 3 && m_chkMatchCase->isChecked() ? 1 : 0;
    return true;
}

std::vector<int> FormPrvx::SelectedFilterRows() const
{
    // Rows come in ascending order; MoveFilters and RemoveFilters rely on front() being the first
    // selected row and back() the last.
    std::vector<int> rows;
    for (int row = 0; row < m_lstFilters->topLevelItemCount(); ++row)
        if (m_lstFilters->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

void FormPrvx::SelectFilterRow(int row, bool only)
{
    // A row outside the list is ignored. With only false the earlier selection stays and the row
    // joins it.
    if (row < 0 || row >= m_lstFilters->topLevelItemCount())
        return;
    if (only)
        m_lstFilters->clearSelection();
    QTreeWidgetItem* item = m_lstFilters->topLevelItem(row);
    item->setSelected(true);
    m_lstFilters->scrollToItem(item);
}

bool FormPrvx::ReadNewFilter(STR_FILTER_ITEM& filter, int32_t updatedRow)
{
    // Returns true only for a readable filter that no other row already holds, and false while a
    // scan runs.
    if (theApp.m_bScanning || !ReadFilterEditor(filter))
        return false;
    // An equal filter is not added twice: its row is selected (others stay) instead. The row
    // being updated is no other filter: its Match Case or the case of its text may change.
    const int32_t found = FindFilter(filter, theApp.m_Filters, updatedRow);
    if (found >= 0) {
        SelectFilterRow(found, false);
        return false;
    }
    return true;
}

void FormPrvx::OnAddFilter()
{
    STR_FILTER_ITEM filter;
    if (!ReadNewFilter(filter))
        return;
    theApp.m_Filters.push_back(filter);
    OnUpdateFiltersList();
}

void FormPrvx::OnUpdateFilter()
{
    const std::vector<int> selected = SelectedFilterRows();
    if (selected.empty())
        return;
    STR_FILTER_ITEM filter;
    if (!ReadNewFilter(filter, selected.front()))
        return;
    // The first selected row's filter is replaced in place, whatever else is selected, and the
    // list is rebuilt from m_Filters.
    theApp.m_Filters[static_cast<size_t>(selected.front())] = filter;
    OnUpdateFiltersList();
}

void FormPrvx::OnEditFilter()
{
    const std::vector<int> selected = SelectedFilterRows();
    if (theApp.m_bScanning || selected.empty())
        return;
    // A copy of the first selected filter is loaded into the editor; m_Filters itself is not
    // changed until an add or update command.
    const STR_FILTER_ITEM filter = theApp.m_Filters[static_cast<size_t>(selected.front())];
    m_cboCriteria->setCurrentIndex(filter.Criteria);
    // Called directly so that the condition combo holds this criteria's options and the right
    // value control is visible before the stored indices are set into them.
    OnCriteriaChanged();
    m_cboCondition->setCurrentIndex(filter.ConjunctionOption);
    if (filter.Criteria == 5)
        m_cboValue->setCurrentIndex(filter.NumericValue);
    else if (filter.Criteria == 4)
        m_edtFilterSize->setText(QString::number(static_cast<uint32_t>(filter.NumericField)));
    else if (filter.Criteria == 3) {
        int year = 0, month = 0, day = 0;
        // A date text that does not read leaves the picker on its previous date.
        if (ReadFilterDate(filter.Date, year, month, day))
            m_dtpFilterDate->setDate(QDate(year, month, day));
    } else
        m_edtFilterText->SetText(filter.TextField, 0, true, 11);
    // "Match Case" keeps its state.
}

void FormPrvx::MoveFilters(bool up)
{
    std::vector<int> selected = SelectedFilterRows();
    const int count = static_cast<int>(theApp.m_Filters.size());
    if (theApp.m_bScanning || selected.empty())
        return;
    // A block at the edge does not move.
    if ((up && selected.front() == 0) || (!up && selected.back() == count - 1))
        return;
    // Swapping each selected row with its neighbour, ascending going up and descending going down,
    // moves every selected filter one place: with rows 2 and 3 moving up, 1 swaps with 2, then 2
    // with 3, so the old row 1 ends at row 3.
    if (up)
        for (int row : selected)
            std::swap(theApp.m_Filters[static_cast<size_t>(row - 1)], theApp.m_Filters[static_cast<size_t>(row)]);
    else
        for (auto row = selected.rbegin(); row != selected.rend(); ++row)
            std::swap(theApp.m_Filters[static_cast<size_t>(*row)], theApp.m_Filters[static_cast<size_t>(*row + 1)]);
    // The selection follows the moved filters to their new rows.
    for (int& row : selected)
        row += up ? -1 : 1;
    OnUpdateFiltersList();
    // OnUpdateFiltersList reselects the old rows by position, so that selection is cleared and the
    // shifted rows are selected instead.
    m_lstFilters->clearSelection();
    for (int row : selected)
        m_lstFilters->topLevelItem(row)->setSelected(true);
    const int shown = up ? selected.front() : selected.back();
    // NoUpdate moves the current item to the leading moved row without changing the selection set
    // just above.
    m_lstFilters->setCurrentItem(m_lstFilters->topLevelItem(shown), 0, QItemSelectionModel::NoUpdate);
    m_lstFilters->scrollToItem(m_lstFilters->topLevelItem(shown));
    UpdateFilterCommands();
}

void FormPrvx::RemoveFilters()
{
    const std::vector<int> selected = SelectedFilterRows();
    if (theApp.m_bScanning)
        return;
    // Erasing from the last selected row back keeps the indices still to erase valid: rows 1 and 3
    // erase 3 first, then 1.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        theApp.m_Filters.erase(theApp.m_Filters.begin() + *row);
    // Cleared before the rebuild, or OnUpdateFiltersList would select, by position, the filters
    // that moved into the removed rows.
    m_lstFilters->clearSelection();
    OnUpdateFiltersList();
}

int FormPrvx::OnUpdateFiltersList()
{
    // Rebuilds every row from m_Filters and reselects by position the rows selected before,
    // dropping those past the new end. Suspended filters are drawn grey and Match Case filters on
    // a yellow background. Always returns 1.
    const std::vector<int> selected = SelectedFilterRows();
    m_lstFilters->clear();
    const QColor textColour = theApp.m_bFiltersSuspended ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black);
    for (const STR_FILTER_ITEM& filter : theApp.m_Filters) {
        auto* item = new QTreeWidgetItem(m_lstFilters);
        for (int column = 0; column < 3; ++column) {
            item->setText(column, ToQString(ShownText(FilterRowText(filter, column))));
            item->setForeground(column, textColour);
            if (filter.MatchCase == 1)
                item->setBackground(column, QColor(0xFF, 0xFF, 0x00));
        }
        // Each row asks for a height of 20.
        item->setSizeHint(0, QSize(0, 20));
    }
    // The list keeps its selection by position, as a list over the filters does.
    for (int row : selected)
        if (row < m_lstFilters->topLevelItemCount())
            m_lstFilters->topLevelItem(row)->setSelected(true);
    UpdateFiltersCaption();
    UpdateFilterCommands();
    return 1;
}

void FormPrvx::UpdateFiltersCaption()
{
    // Suspended takes precedence, so the caption hides the match mode while filters are suspended.
    m_lblFilters->setText(theApp.m_bFiltersSuspended ? QStringLiteral("Filters - Suspended")
                          : theApp.m_bFiltersMatchAll ? QStringLiteral("Filters - Match All")
                                                      : QStringLiteral("Filters - Match Any"));
}

namespace {

// The file a chosen name is saved as: ".xml" added unless the name ends in it (in any case).
std::u16string WithXmlExtension(std::u16string path)
{
    // Only the last extension counts, lowercased in ASCII: "a.XML" stays as it is, "a.txt" becomes
    // "a.txt.xml" and "a" becomes "a.xml".
    std::string extension = std::filesystem::path(ToNativePath(path)).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (extension != ".xml")
        path += u".xml";
    return path;
}

} // namespace

// Returns true when the path may be written: no file is there, or the user answers the first
// button, Yes. When existence cannot be checked, the error_code overload returns false, so the
// path counts as free.
bool FormPrvx::MayReplaceFile(const std::u16string& path, const std::u16string& title)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(ToNativePath(path)), error))
        return true;
    STR_QUESTION question;
    question.text = ShownTextInLine(GetFileNameFromPath(path, true)) + u" already exists.\r\nDo you want to replace it?";
    question.icon1 = 129;
    question.caption = title;
    question.button1 = u"&Yes";
    question.button2 = u"&No";
    question.parent = this;
    return AskMainDialogQuestion(question) == 1;
}

std::u16string FormPrvx::ChooseFilterFile(bool save, const std::u16string& title)
{
    // A set m_ChooseFilterFile replaces the dialog entirely, with the same arguments and result.
    if (m_ChooseFilterFile)
        return m_ChooseFilterFile(save, title);
    // Saving asks about replacing a file itself, once ".xml" is added to the name.
    const unsigned flags = save ? 0u : OFN_FILEMUSTEXIST;
    // The first argument is true when loading, making a file-open dialog; only loading requires an
    // existing file. The dialog starts in the program folder.
    CFileDialogEx dialog(!save, u"", u"", flags, u"XML Files (*.xml)|*.xml|", this);
    dialog.setWindowTitle(ToQString(title));
    dialog.setDirectory(ToQString(theApp.m_strProgramFolder));
    // Cancel gives an empty path, which every caller treats as nothing chosen.
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::u16string();
}

bool FormPrvx::OnFilterCommand(uint32_t id)
{
    // Runs a filter command by id and returns true for each id handled here, false for any other
    // so the caller can route it elsewhere.
    switch (id) {
    case IDC_ADD_FILTER:
        OnAddFilter();
        return true;
    case IDC_UPDATE_FILTER:
        OnUpdateFilter();
        return true;
    case ID_FILTER_EDIT:
        OnEditFilter();
        return true;
    case ID_FILTER_MOVE_UP:
        MoveFilters(true);
        return true;
    case ID_FILTER_MOVE_DOWN:
        MoveFilters(false);
        return true;
    case ID_FILTER_REMOVE:
        RemoveFilters();
        return true;
    case ID_MATCH_ALL:
    case ID_MATCH_ANY:
        // The two actions are kept as a pair with one checked; only the caption shows the choice,
        // so the list is not rebuilt.
        theApp.m_bFiltersMatchAll = id == ID_MATCH_ALL;
        Action(ID_MATCH_ALL)->setChecked(theApp.m_bFiltersMatchAll);
        Action(ID_MATCH_ANY)->setChecked(!theApp.m_bFiltersMatchAll);
        UpdateFiltersCaption();
        return true;
    case ID_SUSPEND_FILTERS:
        // Toggles and rebuilds the list, which draws every row grey while suspended.
        theApp.m_bFiltersSuspended = !theApp.m_bFiltersSuspended;
        Action(ID_SUSPEND_FILTERS)->setChecked(theApp.m_bFiltersSuspended);
        OnUpdateFiltersList();
        return true;
    case ID_CLEAR_FILTERS:
        // Clears every filter without asking.
        theApp.m_Filters.clear();
        OnUpdateFiltersList();
        return true;
    case ID_SAVE_FILTERS:
    case ID_APPEND_FILTERS_TO_FILE: {
        const bool append = id == ID_APPEND_FILTERS_TO_FILE;
        const std::u16string title = append ? u"Append Filters to File" : u"Save Filters to File";
        std::u16string path;
        // Appending to a file is no reason to ask whether to replace it; saving asks about the
        // file it will write, and "No" shows the file dialog again.
        do {
            // The loop ends on a cancelled dialog or an accepted name; the name with ".xml" added
            // is the one checked and written.
            path = ChooseFilterFile(true, title);
            if (path.empty())
                return true;
            path = WithXmlExtension(path);
        } while (!append && !MayReplaceFile(path, title));
        // Saving replaces the file only once the new list is written whole, so a failed write
        // keeps the filters the file held.
        const bool saved = append ? SaveFilters(path, theApp.m_Filters) : ReplaceFiltersFile(path, theApp.m_Filters);
        // The failure is shown through the question dialog; its answer is not read.
        if (!saved) {
            STR_QUESTION failure;
            failure.text = u"The filters could not be saved to " + ShownTextInLine(GetFileNameFromPath(path, true)) + u".";
            failure.icon1 = 129;
            failure.caption = title;
            failure.parent = this;
            AskMainDialogQuestion(failure);
        }
        return true;
    }
    case ID_LOAD_FILTERS:
    case ID_APPEND_FILTERS_FROM_FILE: {
        const bool append = id == ID_APPEND_FILTERS_FROM_FILE;
        const std::u16string title = append ? u"Append Filters from File" : u"Load Filters from File";
        const std::u16string path = ChooseFilterFile(false, title);
        if (path.empty())
            return true;
        // The list changes only when the file reads whole as a filter list: a file chosen by
        // mistake (not XML, another XML file, a damaged one) keeps the user's filters.
        std::vector<STR_FILTER_ITEM> filters = theApp.m_Filters;
        // LoadFilters works on the copy, told by append whether to add to the filters already in
        // it.
        if (!LoadFilters(path, filters, append)) {
            STR_QUESTION failure;
            failure.text = ShownTextInLine(GetFileNameFromPath(path, true)) +
                           u" could not be read as a filter list. The filters are left as they were.";
            failure.icon1 = 129;
            failure.caption = title;
            failure.parent = this;
            AskMainDialogQuestion(failure);
            return true;
        }
        // Only now is the list replaced, by moving the copy in rather than copying it again.
        theApp.m_Filters = std::move(filters);
        OnUpdateFiltersList();
        return true;
    }
    default:
        return false;
    }
}
