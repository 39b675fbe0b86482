// When a press acts on a control whose meaning changes: the scan button that says "Start the
// Scan" or "Stop the Scan", Pause and Resume, a box or the prompt, which ask something new each
// time they are shown. A press is judged by when the user made it (the time the windowing system
// stamped on it), never by when the windows' thread came round to it: the scan runs on that
// thread and lets events through only now and then, so a press can wait there for seconds.
//
// The rule. Presses that follow one another within the double-click interval are one run (a
// double-click, a burst of clicks or typing). A press acts on a control only when its run began
// at least the double-click interval after the control took its present meaning. So
// - the second press of a double-click on "Stop the Scan" never starts the next scan, however
//   late it is handled and whether the scan ended before or after it was made;
// - a press made before a box or the prompt was shown (typed ahead, or the second press of the
//   click that opened it) does not answer it, nor does one made in the moment after, before the
//   user could have seen what it asks;
// - a key's auto-repeat is no press at all: it neither acts nor begins or continues a run.
// Times are milliseconds on the windowing system's clock (see CEventTimeline); the caller reads
// the double-click interval from the user's settings.
#pragma once

#include <cstdint>
#include <optional>

class CPressRuns {
public:
    // Counts a press made at TIME (not a repeat) and returns the moment its run began. Presses
    // are counted in the order they were made; one stamped at the same moment as the last (the
    // double-click event that follows a second press, or the same press seen again on its way to
    // a parent widget) belongs to the same run.
    int64_t Count(int64_t time, int64_t doubleClickInterval);

private:
    std::optional<int64_t> m_last;
    int64_t m_runStart = 0;
};

// Whether a press whose run began at RUN_START acts on a control that took its present meaning
// at SINCE.
inline bool PressActs(int64_t runStart, int64_t since, int64_t doubleClickInterval)
{
    return runStart - since >= doubleClickInterval;
}

// The X server stamps its events with a 32-bit count of milliseconds, which wraps after 49.7
// days; the rule compares moments that can be that far apart (a control's meaning dates from the
// last scan's end). The timeline extends the server's times to 64 bits by the program's own
// steady clock: each reading of the server's clock now anchors it, and a stamped time is taken
// as the 64-bit moment with its low 32 bits nearest to where the anchor puts "now".
class CEventTimeline {
public:
    // The server's clock read SERVER at STEADY (milliseconds on the program's steady clock);
    // returns that moment on the timeline.
    int64_t Anchor(uint32_t server, int64_t steady);
    bool Anchored() const { return m_anchored; }
    // A time stamped by the server, read at STEADY (an event's time lies in the past of "now",
    // by however long the event waited); meaningful once anchored.
    int64_t Extend(uint32_t stamped, int64_t steady) const;
    // The timeline's "now" at STEADY, from the anchor alone (when the server cannot be read).
    int64_t Estimate(int64_t steady) const;

private:
    bool m_anchored = false;
    int64_t m_server = 0;
    int64_t m_steady = 0;
};
