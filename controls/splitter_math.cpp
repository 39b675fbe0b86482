#include "controls/splitter_math.h"

#include <algorithm>

void ClampBarPosition(int& position, int thickness, int low, int high, int minimumLow, int minimumHigh)
{
    int barLow = position;
    int barHigh = position + thickness;
    const int lowSpace = barLow - low;
    int highSpace = high - barHigh;
    if (lowSpace < minimumLow && highSpace >= minimumHigh) {
        barLow = low + minimumLow;
        barHigh = barLow + thickness;
        highSpace = high - barHigh;
        position = barLow;
    }
    if (highSpace < minimumHigh && lowSpace >= minimumLow) {
        barLow -= minimumHigh - highSpace;
        position = barLow;
    }
}

std::optional<BarDragRange> DragRangeFor(int clientLow, int clientHigh, const std::vector<int>& lowPaneEdges,
                                         const std::vector<int>& highPaneEdges, int minimumLow, int minimumHigh)
{
    BarDragRange range{clientLow + minimumLow, clientHigh - minimumHigh};
    for (int edge : lowPaneEdges) range.lowest = std::max(range.lowest, edge + minimumLow);
    for (int edge : highPaneEdges) range.highest = std::min(range.highest, edge - minimumHigh);
    if (range.lowest >= range.highest) return std::nullopt;
    return range;
}

int ClampDragDistance(int distance, int barLow, int barHigh, BarDragRange range)
{
    const int least = range.lowest - barLow;
    const int most = range.highest - barHigh;
    if (least > most) return 0;
    return std::clamp(distance, least, most);
}
