// The auto-stop rules of a scan: after a number of duplicates or of messages, at a time of day,
// after some hours, and always when memory runs short.
#pragma once

#include "engine/records.h"
#include "text/date_types.h"

#include <cstdint>

// The rules' settings, named as the application's settings mirror holds them.
struct STR_AUTO_STOP_RULES {
    int32_t m_nAutoStop = 0;                  // 1 stop, any other value pause
    bool m_bAutoStopCountDuplicates = false;
    int32_t m_nThresholdDuplicates = 1000;
    bool m_bAutoStopCountScanned = false;
    int32_t m_nThresholdScanned = 50000;
    bool m_bAutoStopTime = false;
    COleDateTime m_AutoStopAt;                // only the hour and the minute count
    int32_t m_nAutoStopAfterHours = 0;        // the rule is on when it is 1
    int32_t m_nThresholdHours = 10;
};

class CPrvxApp;

// The rules of the application's settings mirror, which the scan follows and the auto-stop page
// shows.
STR_AUTO_STOP_RULES AutoStopRulesOf(const CPrvxApp& app);

// Which rule matches, tried in this order.
enum AutoStopRule : int32_t {
    AutoStopNone = 0,
    AutoStopDuplicates = 1,
    AutoStopScanned = 2,
    AutoStopTimeOfDay = 3,
    AutoStopHours = 4,
    AutoStopMemory = 5,
};

// Memory load in percent above which a scan always stops or pauses.
inline constexpr int32_t kAutoStopMemoryLoad = 90;

// The first rule that matches the scan's counters, the local time now, the hours counted since
// the scan started and the memory load; AutoStopNone when none does.
AutoStopRule FindAutoStopRule(const STR_AUTO_STOP_RULES& rules, const STR_SCAN_ITEM& scan, const COleDateTime& now,
                              int32_t elapsedHours, int32_t memoryLoad);
