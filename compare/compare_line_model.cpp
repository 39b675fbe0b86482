#include "compare/compare_line_model.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kColumnWidth = 2000;
// Room for a line number such as "1234567: " before the longest line.
constexpr int kNumberRoom = 9;
constexpr int kTextMargins = 16;

} // namespace

CompareLineModel::CompareLineModel(const std::vector<STR_LINE>& lines, const bool& showNumbers, QObject* parent)
    : QAbstractListModel(parent), m_lines(lines), m_showNumbers(showNumbers)
{
}

int CompareLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

QVariant CompareLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_nRows ||
        static_cast<std::size_t>(index.row()) >= m_lines.size())
        return {};
    const STR_LINE& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdU16String(LineDisplayText(line, m_showNumbers));
    case Qt::ForegroundRole:
        return QBrush(line.nDifferent == 1 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    case Qt::BackgroundRole:
        return QBrush(line.nCurrent == 1 ? QColor(255, 255, 0) : QColor(255, 255, 255));
    default:
        return {};
    }
}

void CompareLineModel::Refresh()
{
    const int rows = static_cast<int>(m_lines.size());
    if (rows != m_nRows) {
        beginResetModel();
        m_nRows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0), index(rows - 1));
    }
}

CompareLineDelegate::CompareLineDelegate(const QFont& font, QObject* parent) : QStyledItemDelegate(parent)
{
    const QFontMetrics metrics(font);
    const QString longest(static_cast<qsizetype>(kMaxLineLength) + kNumberRoom, QLatin1Char('W'));
    m_nColumnWidth = std::max(kColumnWidth, metrics.horizontalAdvance(longest) + kTextMargins);
}

QSize CompareLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {m_nColumnWidth, QStyledItemDelegate::sizeHint(option, index).height()};
}
