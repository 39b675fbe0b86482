/*
 * Copies the auto-stop settings out of the application's settings mirror, then finds which rule a
 * scan's counters, the current time, the elapsed hours or the memory load meet first.
 */
#include "engine/auto_stop.h"

#include "engine/prvx_app.h"

STR_AUTO_STOP_RULES AutoStopRulesOf(const CPrvxApp& app)
{
    STR_AUTO_STOP_RULES rules;
    rules.m_nAutoStop = app.m_nAutoStop;
    rules.m_bAutoStopCountDuplicates = app.m_bAutoStopCountDuplicates;
    rules.m_nThresholdDuplicates = app.m_nThresholdDuplicates;
    rules.m_bAutoStopCountScanned = app.m_bAutoStopCountScanned;
    rules.m_nThresholdScanned = app.m_nThresholdScanned;
    rules.m_bAutoStopTime = app.m_bAutoStopTime;
    rules.m_AutoStopAt = app.m_AutoStopAt;
    rules.m_nAutoStopAfterHours = app.m_nAutoStopAfterHours;
    rules.m_nThresholdHours = app.m_nThresholdHours;
    return rules;
}

AutoStopRule FindAutoStopRule(const STR_AUTO_STOP_RULES& rules, const STR_SCAN_ITEM& scan, const COleDateTime& now,
                              int32_t elapsedHours, int32_t memoryLoad)
{
    // The checks run in the enum's order, so when several rules match only the earliest is
    // reported: a scan at 1000 duplicates and 50000 messages gives AutoStopDuplicates.
    if (rules.m_bAutoStopCountDuplicates && scan.TotalDuplicates >= rules.m_nThresholdDuplicates)
        return AutoStopDuplicates;
    if (rules.m_bAutoStopCountScanned && scan.TotalScanned >= rules.m_nThresholdScanned)
        return AutoStopScanned;
    // An hour or minute that cannot be read (-1) never matches.
    if (rules.m_bAutoStopTime && now.GetHour() >= 0 && now.GetHour() == rules.m_AutoStopAt.GetHour() &&
        now.GetMinute() == rules.m_AutoStopAt.GetMinute())
        return AutoStopTimeOfDay;
    // The hours must equal the threshold exactly, and zero never matches: with 10 it fires at hour
    // 10, not at 11.
    if (rules.m_nAutoStopAfterHours == 1 && elapsedHours > 0 && elapsedHours == rules.m_nThresholdHours)
        return AutoStopHours;
    // No setting turns this rule off; 90 percent does not match, 91 does.
    if (memoryLoad > kAutoStopMemoryLoad)
        return AutoStopMemory;
    return AutoStopNone;
}
