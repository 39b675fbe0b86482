// The rows of one compare panel for a list view: each line's text (numbered when asked), red
// text for a difference mark, a yellow background for the current difference.
#pragma once

#include "compare/compare_lines.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include <unordered_map>

#include <vector>

class CompareLineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareLineModel)

public:
    // otherLines: the other panel's, against which a marked line shows where it differs.
    CompareLineModel(const std::vector<STR_LINE>& lines, const std::vector<STR_LINE>& otherLines, const bool& showNumbers,
                     QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The lines changed: a new count resets the view, else every row is asked for again (the
    // selection and the scroll position stay).
    void Refresh();

private:
    const std::vector<STR_LINE>& m_lines;
    const std::vector<STR_LINE>& m_otherLines;
    const bool& m_showNumbers;
    int m_nRows = 0; // the count the view knows
};

// The line at the same index of the other panel, or none.
const STR_LINE* OtherLine(const std::vector<STR_LINE>& otherLines, std::size_t index);

// Draws a panel's rows in one column as wide as the panel's widest line in the list's font (at
// least 2000 pixels), so that the list scrolls sideways and a line is never cut short with an
// ellipsis, whatever its characters (CJK and other wide or fallback-font characters too).
class CompareLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareLineDelegate)

public:
    CompareLineDelegate(const QFont& font, QObject* parent);

    // Sizes the column to the widest of the lines as they are shown (LineDisplayText: marks,
    // characters shown by their code, the line numbers); true when the width changed, and then
    // the view must lay its items out again.
    bool FitLines(const std::vector<STR_LINE>& lines, const std::vector<STR_LINE>& otherLines, bool showNumbers);
    int ColumnWidth() const { return m_nColumnWidth; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The advance of one character in the list's font, each measured once.
    qreal Advance(char32_t c);
    // Width of a line as shown, from the characters' own advances (no string is built but for a
    // marked line); never less than the line needs.
    qreal EstimatedWidth(const STR_LINE& line, const STR_LINE* other, bool showNumbers);

    QFontMetricsF m_metrics;
    std::vector<qreal> m_basicAdvances;                 // U+0000..U+FFFF; negative: not measured yet
    std::unordered_map<char32_t, qreal> m_otherAdvances; // beyond U+FFFF
    int m_nColumnWidth = 0;
};
