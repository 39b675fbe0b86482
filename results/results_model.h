// The results list on screen: a table model over CResultsList, the delegate that draws a row's
// colours, strike-out, read-state and flag pictures and the group mark, and the header that
// shows the columns' pictures and the sort mark.
#pragma once

#include "results/results_list.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <vector>

inline constexpr QRgb kOriginalTextColour = 0x929292;
inline constexpr int kGroupMarkSize = 12;
// The read-state picture of the Subject cell: its left edge in the cell and its size.
inline constexpr int kReadIconLeft = 2;
inline constexpr int kReadIconSize = 16;

class CResultsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResultsModel)

  public:
    CResultsModel(CResultsList& list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows or columns changed: everything is read again (and the rows shown, once the window
    // is set up: a view that takes its fonts and sizes before it has rows does not go over them).
    void Reset();
    // The rows' flags changed: everything is drawn again.
    void Redraw();
    void SetFonts(const QFont& font, const QFont& strikeOut);

  private:
    CResultsList& m_list;
    QFont m_font;
    QFont m_strikeOut;
    bool m_bRowsShown = false;
};

// The view's selection, kept in the list (one flag a row, by identity) rather than in ranges of
// rows: every duplicate of 100,000 groups selected is 100,000 ranges, which the view would
// compare each cell with as it paints it. The view's clicks and keys reach the list through the
// commands of this model, with their meaning (a run of Shift+arrow keys replaces the part it
// selected, Ctrl+click toggles a row, ...); the rows are drawn selected by the delegate.
class CResultsSelectionModel final : public QItemSelectionModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResultsSelectionModel)

  public:
    CResultsSelectionModel(CResultsList& list, QAbstractItemModel* model, QObject* parent);

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    // A new model or the same model's rows read again: the list keeps its selection.
    void reset() override;
    // The window set the list's selection itself: the next command starts from it.
    void TakeListSelection();

  signals:
    // A command of the view changed the list's selection.
    void listSelectionChanged();

  private:
    CResultsList& m_list;
    // The selection before the command's current part (what a run of Shift+arrow keys or a drag
    // selects is replaced by each next step of it), the current part's rows and its command.
    std::vector<uint8_t> m_committed;
    std::vector<int32_t> m_current;
    QItemSelectionModel::SelectionFlags m_currentCommand = QItemSelectionModel::NoUpdate;
    bool m_bTaken = false;
};

class CResultsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResultsDelegate)

  public:
    CResultsDelegate(const CResultsList& list, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    // The Subject's text starts right of its read-state picture at every text size: where the
    // four blanks in front of it are narrower than the picture, more blanks go in front.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    const CResultsList& m_list;
    QIcon m_read, m_unread, m_flag, m_collapsed, m_expanded;
};

// The header: each column's picture (72 x 16, with the sort mark on the sort column), no text.
class CResultsHeader final : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResultsHeader)

  public:
    CResultsHeader(const CResultsList& list, QWidget* parent);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

  private:
    const CResultsList& m_list;
};

// The picture number of a header: 3c for column number c, 3c + 1 ascending, 3c + 2 descending.
uint32_t HeaderImageResource(int32_t columnNumber, int32_t mark);
