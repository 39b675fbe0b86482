/*
 * Presents a CResultsList to Qt's item views. The table model reads rows and cell text from the
 * list. The selection model keeps the view's selection as one flag per row id inside the list. The
 * delegate draws each row selected or not from that list and adds the pictures, and the header
 * paints one picture per column. All four read the same list on every call, so a change to it
 * shows only after Reset, Redraw or a repaint, and no rows appear until Reset has run once.
 */
#include "results/results_model.h"

#include "controls/resource_images.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Icons 137 to 157 and 205 to 207, three a column in the order Mailfolder, From, Subject, To,
// Date, Size, Priority, Status.
constexpr uint32_t kHeaderImages[] = {137, 138, 139, 140, 141, 142, 155, 156, 157, 143, 144, 145,
                                      146, 147, 148, 149, 150, 151, 152, 153, 154, 205, 206, 207};
constexpr int kHeaderImageWidth = 72;
constexpr int kHeaderImageHeight = 16;
constexpr int kMinimumRowHeight = 18;

} // namespace

// Three entries a column: column 2 with mark 1 reads entry 7. A column outside 0 to kColumnNumbers
// - 1 or a mark outside 0 to 2 gives 0, which paintSection takes as no picture; the index is used
// only after that check.
uint32_t HeaderImageResource(int32_t columnNumber, int32_t mark)
{
    const int32_t index = columnNumber * 3 + mark;
    return columnNumber >= 0 && columnNumber < kColumnNumbers && mark >= 0 && mark <= 2 ? kHeaderImages[index] : 0;
}

CResultsModel::CResultsModel(CResultsList& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}

int CResultsModel::rowCount(const QModelIndex& parent) const
{
    // Stays 0 until Reset sets m_bRowsShown, and is 0 under any valid parent, so the view sees a
    // flat table.
    return parent.isValid() || !m_bRowsShown ? 0 : static_cast<int>(m_list.m_Rows.size());
}

int CResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.ColumnCount();
}

QVariant CResultsModel::data(const QModelIndex& index, int role) const
{
    // An index past the row count gives an empty value, and so does every index before the first
    // Reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const STR_FILE_ITEM& row = m_list.m_Rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdU16String(m_list.CellText(index.row(), index.column()));
    // Only a row whose IsDuplicate is 1 is drawn black; every other value gives the grey
    // kOriginalTextColour.
    case Qt::ForegroundRole: return QColor(row.IsDuplicate == 1 ? QRgb(0) : kOriginalTextColour);
    case Qt::BackgroundRole: return QColor(row.IsHighlighted ? Qt::yellow : Qt::white);
    // Both fonts stay default-constructed until SetFonts is called.
    case Qt::FontRole: return row.IsDeleted ? m_strikeOut : m_font;
    default: return {};
    }
}

QVariant CResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    (void)section;
    (void)orientation;
    (void)role;
    return {}; // the header draws its pictures itself
}

void CResultsModel::Reset()
{
    // The flag changes inside the reset, so the view rereads the row and column counts after
    // m_bRowsShown turns true.
    beginResetModel();
    m_bRowsShown = true;
    endResetModel();
}

void CResultsModel::Redraw()
{
    // With no rows or columns there is no valid corner index, so nothing is emitted; otherwise
    // every cell from (0,0) to the last one is marked changed.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CResultsModel::SetFonts(const QFont& font, const QFont& strikeOut)
{
    m_font = font;
    m_strikeOut = strikeOut;
    Redraw();
}

CResultsSelectionModel::CResultsSelectionModel(CResultsList& list, QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), m_list(list)
{
}

void CResultsSelectionModel::TakeListSelection()
{
    // The next select then reloads m_committed from the list's own selection before applying its
    // command.
    m_bTaken = false;
}

void CResultsSelectionModel::reset()
{
    // The list's selection is left as it is; only the cached copy is dropped, so the next command
    // rereads it.
    QItemSelectionModel::reset();
    m_bTaken = false;
}

void CResultsSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void CResultsSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (command == NoUpdate)
        return;
    // Applies the current part's command to a copy of m_committed indexed by row id, testing
    // Toggle, then Deselect, then Select. Example: with id 5 committed and current {5, 7} under
    // Toggle, id 5 ends clear and id 7 set.
    const auto merged = [this] {
        std::vector<uint8_t> flags = m_committed;
        for (const int32_t id : m_current) {
            uint8_t& flag = flags[static_cast<size_t>(id)];
            if (m_currentCommand & Toggle)
                flag = flag != 0 ? 0 : 1;
            else if (m_currentCommand & Deselect)
                flag = 0;
            else if (m_currentCommand & Select)
                flag = 1;
        }
        return flags;
    };
    // The first command after construction, reset or TakeListSelection starts from the list's
    // selection with an empty current part.
    if (!m_bTaken) {
        m_committed = m_list.SelectionById();
        m_current.clear();
        m_currentCommand = NoUpdate;
        m_bTaken = true;
    }
    // Clear empties both the committed flags and the current part before anything else is applied.
    if (command & Clear) {
        std::fill(m_committed.begin(), m_committed.end(), uint8_t{0});
        m_current.clear();
    }
    // Without Current, the previous current part is merged into m_committed and dropped. With
    // Current, it is kept aside and replaced below. So a Shift+arrow run selecting rows 0 to 1 and
    // then 0 to 2 ends with those three rows, not a sum of the steps.
    if (!(command & Current)) {
        m_committed = merged();
        m_current.clear();
    }
    // Only Toggle, Select or Deselect start a new current part. Rows map to ids through the list's
    // id table, and rows below 0 or past that table's end are skipped.
    if (command & (Toggle | Select | Deselect)) {
        m_currentCommand = command;
        m_current.clear();
        const std::vector<int32_t>& ids = m_list.m_Rows.Ids();
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid())
                continue;
            for (int row = std::max(0, range.top()); row <= range.bottom() && row < static_cast<int>(ids.size()); ++row)
                m_current.push_back(ids[static_cast<size_t>(row)]);
        }
    }
    // The list gets committed plus current on every call except NoUpdate.
    m_list.SetSelectionById(merged());
    emit listSelectionChanged();
}

CResultsDelegate::CResultsDelegate(const CResultsList& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list), m_read(LoadIconResource(232, 16, 16)),
      m_unread(LoadIconResource(233, 16, 16)), m_flag(LoadIconResource(234, 16, 16)),
      m_collapsed(LoadIconResource(158, kGroupMarkSize, kGroupMarkSize)),
      m_expanded(LoadIconResource(159, kGroupMarkSize, kGroupMarkSize))
{
}

void CResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // A selected row keeps the text colour of its kind readable on the selection colour.
    QStyledItemDelegate::paint(painter, cell, index);
    // This check follows the base paint, so a cell past the list's end still gets its text and
    // background but no pictures.
    if (index.row() >= static_cast<int>(m_list.m_Rows.size()))
        return;
    const STR_FILE_ITEM& row = m_list.m_Rows[static_cast<size_t>(index.row())];
    const int32_t number = m_list.ColumnNumberAt(index.column());
    const QRect rect = option.rect;
    // The expand or collapse mark appears only in the Mailfolder column of a grouped list, on rows
    // whose IsDuplicate is 0. It sits 2 pixels from the left and is centred vertically.
    if (number == ColumnMailfolder && m_list.m_bGrouped && row.IsDuplicate == 0) {
        const QRect mark(rect.left() + 2, rect.top() + (rect.height() - kGroupMarkSize) / 2, kGroupMarkSize,
                         kGroupMarkSize);
        (row.IsExpanded ? m_expanded : m_collapsed).paint(painter, mark);
    }
    if (number == ColumnSubject) {
        // Centres the picture in the cell less its top pixel: a cell 18 high puts it at top + 1.
        const int top = rect.top() + 1 + (rect.height() - 1 - kReadIconSize) / 2;
        (row.IsRead == 1 ? m_read : m_unread)
            .paint(painter, QRect(rect.left() + kReadIconLeft, top, kReadIconSize, kReadIconSize));
        // The flag starts 18 pixels in from the cell's right end.
        if (row.IsFlagged == 1)
            m_flag.paint(painter, QRect(rect.right() + 1 - 18, top, kReadIconSize, kReadIconSize));
    }
}

void CResultsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The list holds the selection (see CResultsSelectionModel).
    if (m_list.IsSelected(index.row()))
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
    if (m_list.ColumnNumberAt(index.column()) != ColumnSubject)
        return;
    // The style draws the text this far inside the cell.
    const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    constexpr int kGap = 2;
    const int needed = kReadIconLeft + kReadIconSize + kGap - textMargin;
    const QFontMetrics metrics(option->font);
    // A blank counts as at least 1 pixel wide, so the division below never divides by zero.
    const int blank = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    qsizetype blanks = 0;
    while (blanks < option->text.size() && option->text.at(blanks) == QLatin1Char(' '))
        ++blanks;
    // Example: a margin metric of 1 gives textMargin 2 and needed 2 + 16 + 2 - 2 = 18. With blanks
    // 4 pixels wide, wanted is (18 + 3) / 4 = 5, so text with four leading blanks gets one more.
    const qsizetype wanted = (needed + blank - 1) / blank;
    if (blanks < wanted)
        option->text.prepend(QString(wanted - blanks, QLatin1Char(' ')));
}

QSize CResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 18 pixels high, enough for the 16-pixel read-state picture.
    size.setHeight(std::max(size.height(), kMinimumRowHeight));
    return size;
}

CResultsHeader::CResultsHeader(const CResultsList& list, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_list(list)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CResultsHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Save and restore keep whatever state the base paint leaves on the painter from reaching the
    // picture drawn after it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int32_t number = m_list.ColumnNumberAt(logicalIndex);
    int32_t mark = 0;
    // Sort order 1 picks mark 2 and any other order mark 1, on the sort column only; other columns
    // use mark 0.
    if (number >= 0 && number == m_list.SortColumnNumber())
        mark = m_list.m_nSortOrder == 1 ? 2 : 1;
    const uint32_t resource = HeaderImageResource(number, mark);
    if (resource == 0)
        return;
    const QIcon picture = LoadIconResource(resource, kHeaderImageWidth, kHeaderImageHeight);
    const QRect place(rect.left() + 4, rect.top() + (rect.height() - kHeaderImageHeight) / 2,
                      std::min(kHeaderImageWidth, rect.width() - 6), kHeaderImageHeight);
    painter->save();
    // The full 72-pixel picture is drawn inside the section less one pixel at each side, so a
    // narrow column shows only its left part.
    painter->setClipRect(rect.adjusted(1, 0, -1, 0));
    picture.paint(painter, QRect(place.topLeft(), QSize(kHeaderImageWidth, kHeaderImageHeight)), Qt::AlignLeft);
    painter->restore();
}

QSize CResultsHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // A section is at least 24 pixels high and 80 wide, 8 more than the picture each way.
    size.setHeight(std::max(size.height(), kHeaderImageHeight + 8));
    size.setWidth(std::max(size.width(), kHeaderImageWidth + 8));
    return size;
}
