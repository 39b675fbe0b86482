// The rows of one compare panel for a list view: each line's text (numbered when asked), red
// text for a difference mark, a yellow background for the current difference.
#pragma once

#include "compare/compare_lines.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

class CompareLineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareLineModel)

public:
    CompareLineModel(const std::vector<STR_LINE>& lines, const bool& showNumbers, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The lines changed: a new count resets the view, else every row is asked for again (the
    // selection and the scroll position stay).
    void Refresh();

private:
    const std::vector<STR_LINE>& m_lines;
    const bool& m_showNumbers;
    int m_nRows = 0; // the count the view knows
};

// Draws a panel's rows in one column at least 2000 pixels wide, so that the list scrolls
// sideways and a line is never cut short with an ellipsis.
class CompareLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareLineDelegate)

public:
    // The column: 2000 pixels, or wider when the longest line a panel can show (250 characters
    // and a line number) needs more in the list's font.
    CompareLineDelegate(const QFont& font, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_nColumnWidth = 0;
};
