#pragma once
// The arithmetic of a splitter bar along one axis (x for a vertical bar, y for a horizontal one):
// where the bar may sit between its two groups of panes. The low side is left or above the
// bar, the high side right or below; positions are the bar's low edge, the bar covers
// [position, position + thickness).

#include <optional>
#include <vector>

// Places the bar at the position inside [low, high], keeping the room on the low side at least
// minimumLow and on the high side at least minimumHigh where one of them can be kept; when both
// sides are too small nothing changes.
void ClampBarPosition(int& position, int thickness, int low, int high, int minimumLow, int minimumHigh);

// How far a drag may take the bar: its low edge not below lowest, its high edge not beyond
// highest.
struct BarDragRange
{
    int lowest = 0;
    int highest = 0;
};
// The range from the client area's edges and the panes' outer edges (the low panes' low edges,
// the high panes' high edges), each kept a minimum away; none when lowest >= highest.
std::optional<BarDragRange> DragRangeFor(int clientLow, int clientHigh, const std::vector<int>& lowPaneEdges,
                                         const std::vector<int>& highPaneEdges, int minimumLow, int minimumHigh);

// The distance the mouse moved, limited so that the bar [barLow, barHigh) stays in the range;
// 0 when the range is narrower than the bar.
int ClampDragDistance(int distance, int barLow, int barHigh, BarDragRange range);
