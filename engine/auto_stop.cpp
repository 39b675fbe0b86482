#include "engine/auto_stop.h"

AutoStopRule FindAutoStopRule(const STR_AUTO_STOP_RULES& rules, const STR_SCAN_ITEM& scan, const COleDateTime& now,
                              int32_t elapsedHours, int32_t memoryLoad)
{
    if (rules.m_bAutoStopCountDuplicates && scan.TotalDuplicates >= rules.m_nThresholdDuplicates)
        return AutoStopDuplicates;
    if (rules.m_bAutoStopCountScanned && scan.TotalScanned >= rules.m_nThresholdScanned)
        return AutoStopScanned;
    // An hour or minute that cannot be read (-1) never matches.
    if (rules.m_bAutoStopTime && now.GetHour() >= 0 && now.GetHour() == rules.m_AutoStopAt.GetHour() &&
        now.GetMinute() == rules.m_AutoStopAt.GetMinute())
        return AutoStopTimeOfDay;
    if (rules.m_nAutoStopAfterHours == 1 && elapsedHours > 0 && elapsedHours == rules.m_nThresholdHours)
        return AutoStopHours;
    if (memoryLoad > kAutoStopMemoryLoad)
        return AutoStopMemory;
    return AutoStopNone;
}
