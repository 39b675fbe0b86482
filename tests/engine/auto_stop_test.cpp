// The auto-stop rules: each rule, their order, and the memory rule that holds whatever the settings.
#include "engine/auto_stop.h"

#include <gtest/gtest.h>

namespace {

// Each case calls FindAutoStopRule with the same scan state and its own rules, time, hour count
// and memory value, and checks which rule it reports; AutoStopNone means no rule matched.
TEST(AutoStopTest, RulesMatchInTheirOrder)
{
    // The shared state is 5 duplicates and 200 scanned, so thresholds of 5 and 200 count as
    // reached and 6 does not: a count reaches its threshold when it is equal to it.
    STR_SCAN_ITEM scan;
    scan.TotalDuplicates = 5;
    scan.TotalScanned = 200;
    // The stop time's date is 2000 while every "now" is in 2024, so the date is ignored; 10:30:00
    // and 10:30:59 match, while 10:31 and 22:30 do not.
    const COleDateTime at1030(2000, 1, 1, 10, 30, 0);

    struct Case {
        const char* name;
        STR_AUTO_STOP_RULES rules;
        COleDateTime now;
        int32_t hours;
        // With no rule on, 90 gives AutoStopNone and 91 gives AutoStopMemory.
        int32_t memory;
        AutoStopRule expected;
    };
    // Starts from default rules and lets the lambda set the fields, so each case names only the
    // fields it changes.
    auto rules = [](auto change) {
        STR_AUTO_STOP_RULES result;
        change(result);
        return result;
    };
    const COleDateTime noon(2024, 5, 6, 12, 0, 0);
    const Case cases[] = {
        {"nothing on", {}, noon, 0, 90, AutoStopNone},
        {"duplicates reached", rules([](auto& r) { r.m_bAutoStopCountDuplicates = true; r.m_nThresholdDuplicates = 5; }),
         noon, 0, 20, AutoStopDuplicates},
        {"duplicates not reached", rules([](auto& r) { r.m_bAutoStopCountDuplicates = true; r.m_nThresholdDuplicates = 6; }),
         noon, 0, 20, AutoStopNone},
        {"threshold set but rule off", rules([](auto& r) { r.m_nThresholdDuplicates = 1; }), noon, 0, 20, AutoStopNone},
        {"scanned reached", rules([](auto& r) { r.m_bAutoStopCountScanned = true; r.m_nThresholdScanned = 200; }),
         noon, 0, 20, AutoStopScanned},
        {"duplicates before scanned",
         rules([](auto& r) {
             // Both thresholds are 1 and both are reached; the expected AutoStopDuplicates shows
             // duplicates are checked before scanned.
             r.m_bAutoStopCountScanned = true;
             r.m_nThresholdScanned = 1;
             r.m_bAutoStopCountDuplicates = true;
             r.m_nThresholdDuplicates = 1;
         }),
         noon, 0, 20, AutoStopDuplicates},
        {"10:30:00", rules([&](auto& r) { r.m_bAutoStopTime = true; r.m_AutoStopAt = at1030; }),
         COleDateTime(2024, 5, 6, 10, 30, 0), 0, 20, AutoStopTimeOfDay},
        {"10:30:59", rules([&](auto& r) { r.m_bAutoStopTime = true; r.m_AutoStopAt = at1030; }),
         COleDateTime(2024, 5, 6, 10, 30, 59), 0, 20, AutoStopTimeOfDay},
        {"10:31:00", rules([&](auto& r) { r.m_bAutoStopTime = true; r.m_AutoStopAt = at1030; }),
         COleDateTime(2024, 5, 6, 10, 31, 0), 0, 20, AutoStopNone},
        {"22:30 is not 10:30", rules([&](auto& r) { r.m_bAutoStopTime = true; r.m_AutoStopAt = at1030; }),
         COleDateTime(2024, 5, 6, 22, 30, 0), 0, 20, AutoStopNone},
        {"after two hours", rules([](auto& r) { r.m_nAutoStopAfterHours = 1; r.m_nThresholdHours = 2; }), noon, 2, 20,
         AutoStopHours},
        {"after one of two hours", rules([](auto& r) { r.m_nAutoStopAfterHours = 1; r.m_nThresholdHours = 2; }), noon, 1,
         20, AutoStopNone},
        {"hour count 0 never matches", rules([](auto& r) { r.m_nAutoStopAfterHours = 1; r.m_nThresholdHours = 0; }),
         noon, 0, 20, AutoStopNone},
        {"hours rule on only at 1", rules([](auto& r) { r.m_nAutoStopAfterHours = 2; r.m_nThresholdHours = 2; }), noon,
         2, 20, AutoStopNone},
        {"memory above 90", {}, noon, 0, 91, AutoStopMemory},
    };
    for (const Case& test : cases) {
        // Names the case in any failure, since all cases share one test.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(FindAutoStopRule(test.rules, scan, test.now, test.hours, test.memory), test.expected);
    }
}

} // namespace
