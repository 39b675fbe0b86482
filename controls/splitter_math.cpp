/*
 * Splitter arithmetic on plain integers for one axis. ClampBarPosition serves layout, DragRangeFor
 * runs at a press and ClampDragDistance runs on each mouse move.
 */
#include "controls/splitter_math.h"

#include <algorithm>
#include <limits>

void ClampBarPosition(int& position, int thickness, int low, int high, int minimumLow, int minimumHigh)
{
    // Worked out wide: a position read back from a damaged store may be as large as a number goes.
    using Wide = long long;
    Wide barLow = position;
    Wide barHigh = barLow + thickness;
    const Wide lowSpace = barLow - low;
    Wide highSpace = high - barHigh;
    // At most one branch applies: the second branch tests the original lowSpace, which is short
    // whenever the first branch ran.
    if (lowSpace < minimumLow && highSpace >= minimumHigh) {
        barLow = Wide{low} + minimumLow;
        barHigh = barLow + thickness;
        highSpace = high - barHigh;
    }
    if (highSpace < minimumHigh && lowSpace >= minimumLow)
        barLow -= minimumHigh - highSpace;
    position = static_cast<int>(std::clamp<Wide>(barLow, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<BarDragRange> DragRangeFor(int clientLow, int clientHigh, const std::vector<int>& lowPaneEdges,
                                         const std::vector<int>& highPaneEdges, int minimumLow, int minimumHigh)
{
    BarDragRange range{clientLow + minimumLow, clientHigh - minimumHigh};
    for (int edge : lowPaneEdges) range.lowest = std::max(range.lowest, edge + minimumLow);
    for (int edge : highPaneEdges) range.highest = std::min(range.highest, edge - minimumHigh);
    // Panes or minimums that meet leave no room to drag.
    if (range.lowest >= range.highest) return std::nullopt;
    return range;
}

int ClampDragDistance(int distance, int barLow, int barHigh, BarDragRange range)
{
    const int least = range.lowest - barLow;
    const int most = range.highest - barHigh;
    // A range narrower than the bar allows no movement.
    if (least > most) return 0;
    return std::clamp(distance, least, most);
}
