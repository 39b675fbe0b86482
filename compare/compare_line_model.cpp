/*
 * Feeds one compare panel's lines to a Qt list view and sizes the single column they are drawn in.
 * CompareLineModel keeps references to this panel's lines, the other panel's lines and the
 * show-numbers flag. Their owner must therefore outlive the model and call Refresh after changing
 * any of them; m_nRows is the count the view was last told. CompareLineDelegate estimates each
 * line's shown width from cached per-character advances, measures the widest line as a real
 * string, and hands the resulting width to every row through sizeHint. FitLines must run after the
 * lines change, and the view must be laid out again when it returns true.
 */
#include "compare/compare_line_model.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>

#include "text/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Minimum column width in pixels, and the width used before the first FitLines.
constexpr int kColumnWidth = 2000;
// Pixels added to the measured text to make room for the item's margins.
constexpr int kTextMargins = 16;

} // namespace

const STR_LINE* OtherLine(const std::vector<STR_LINE>& otherLines, std::size_t index)
{
    // Null when this panel is longer than the other and index lies past the other's end.
    return index < otherLines.size() ? &otherLines[index] : nullptr;
}

CompareLineModel::CompareLineModel(const std::vector<STR_LINE>& lines, const std::vector<STR_LINE>& otherLines,
                                   const bool& showNumbers, QObject* parent)
    : QAbstractListModel(parent), m_lines(lines), m_otherLines(otherLines), m_showNumbers(showNumbers)
{
}

int CompareLineModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : m_nRows;
}

QVariant CompareLineModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against both m_nRows and the vector, since the vector may shrink before
    // Refresh tells the view.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_nRows ||
        static_cast<std::size_t>(index.row()) >= m_lines.size())
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const STR_LINE& line = m_lines[row];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdU16String(LineDisplayText(line, m_showNumbers, OtherLine(m_otherLines, row)));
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
    // A new count needs a reset so that the view's row count matches rowCount. With zero rows and
    // an unchanged count nothing is emitted, because index(rows - 1) would be invalid.
    if (rows != m_nRows) {
        beginResetModel();
        m_nRows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0), index(rows - 1));
    }
}

// 65536 slots set to -1 mark every BMP advance as unmeasured.
CompareLineDelegate::CompareLineDelegate(const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), m_metrics(font), m_basicAdvances(0x10000, -1.0), m_nColumnWidth(kColumnWidth)
{
}

qreal CompareLineDelegate::Advance(char32_t c)
{
    if (c < 0x10000) {
        qreal& known = m_basicAdvances[c];
        // max with 0 keeps a stored advance non-negative, so a slot, once measured, is never taken
        // as unmeasured again.
        if (known < 0)
            known = std::max<qreal>(0, m_metrics.horizontalAdvance(QString(QChar(static_cast<char16_t>(c)))));
        return known;
    }
    // Characters beyond the BMP are cached in the map, each measured from a one-character UCS-4
    // string.
    const auto found = m_otherAdvances.find(c);
    if (found != m_otherAdvances.end())
        return found->second;
    const char32_t point = c;
    const qreal advance = std::max<qreal>(0, m_metrics.horizontalAdvance(QString::fromUcs4(&point, 1)));
    m_otherAdvances.emplace(c, advance);
    return advance;
}

qreal CompareLineDelegate::EstimatedWidth(const STR_LINE& line, const STR_LINE* other, bool showNumbers)
{
    qreal width = 0;
    const bool marked = line.nDifferent == 1;
    if (showNumbers || marked) {
        // A marked line's shown form depends on the other line, so it is built in full and its
        // width is the whole estimate. An unmarked line adds only the "N: " prefix that
        // LineDisplayText puts before the text.
        const std::u16string shown = marked ? LineDisplayText(line, showNumbers, other) : IntToText(line.nNumber) + u": ";
        for (char16_t c : shown)
            width += Advance(c);
        if (marked)
            return width;
    }
    const std::u16string& text = line.strText;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        std::size_t units = 1;
        // Joins a surrogate pair: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // lone surrogate counts as one character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            units = 2;
        }
        // A mark may be shown by its code too (one with no letter, or deep in a stack): counted
        // so, the estimate is never short of the line.
        if (ShownByCode(c, false) || QChar::isMark(c)) {
            // The character is charged for every unit of its code text rather than for its own
            // glyph.
            for (char16_t shown : CodeText(c))
                width += Advance(shown);
        } else {
            width += Advance(c);
        }
        i += units;
    }
    return width;
}

bool CompareLineDelegate::FitLines(const std::vector<STR_LINE>& lines, const std::vector<STR_LINE>& otherLines,
                                   bool showNumbers)
{
    // The characters' own advances give each line's width without shaping every line; the widest
    // line is then measured as drawn, in case shaping made it wider than its characters.
    qreal widest = 0;
    const STR_LINE* widestLine = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const STR_LINE& line = lines[i];
        const qreal width = EstimatedWidth(line, OtherLine(otherLines, i), showNumbers);
        // The null check takes the first line even at width 0; the strict > keeps the earliest of
        // equal widths.
        if (widestLine == nullptr || width > widest) {
            widest = width;
            widestLine = &line;
        }
    }
    if (widestLine != nullptr) {
        // The pointer difference recovers the widest line's index, so the matching line of the
        // other panel can be found.
        const STR_LINE* other = OtherLine(otherLines, static_cast<std::size_t>(widestLine - lines.data()));
        widest = std::max(widest, m_metrics.horizontalAdvance(
                                      QString::fromStdU16String(LineDisplayText(*widestLine, showNumbers, other))));
    }
    // A widest width of 2100.3 gives ceil 2101 + 16 = 2117; a widest of 500 gives 516, so the
    // column stays at 2000.
    const int width = std::max(kColumnWidth, static_cast<int>(std::ceil(widest)) + kTextMargins);
    if (width == m_nColumnWidth)
        return false;
    m_nColumnWidth = width;
    return true;
}

QSize CompareLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Every row reports the same column width, which keeps the horizontal scroll range the same
    // for all lines.
    return {m_nColumnWidth, QStyledItemDelegate::sizeHint(option, index).height()};
}
