// The rule by which a press acts on a control whose meaning changes, over the times a user makes
// presses and the times the controls change (milliseconds, the double-click interval 400 ms as
// the toolkit's default), in the order the program comes to them; and the timeline that extends
// the X server's 32-bit times.
#include "controls/press_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t kDoubleClickInterval = 400;

// One thing the program comes to: a control takes a new meaning at TIME, or a press made at
// TIME reaches the control (judged then).
struct STR_STEP {
    bool meaning;
    int64_t time;
    bool acts; // a press: whether it acts
};

STR_STEP Meaning(int64_t time)
{
    return {true, time, false};
}

STR_STEP Press(int64_t time, bool acts)
{
    return {false, time, acts};
}

struct STR_STORY {
    const char* what;
    std::vector<STR_STEP> steps;
};

TEST(PressRule, APressActsOnlyWhenItsRunBeganAnIntervalAfterTheControlTookItsMeaning)
{
    const STR_STORY stories[] = {
        {"a double-click on Stop whose scan ends between its presses: the stop, nothing else",
         {Meaning(0), Press(1000, true), Meaning(1050), Press(1080, false)}},
        {"a double-click on Stop handled seconds later, after the scan ended: nothing starts",
         {Meaning(0), Press(1000, true), Meaning(1100), Press(1350, false)}},
        {"both presses on Stop handled after the end: neither starts a scan",
         {Meaning(0), Meaning(3000), Press(1000, false), Press(1200, false)}},
        {"a double-click on Start: the scan starts and the second press does not stop it",
         {Meaning(-10000), Press(0, true), Meaning(20), Press(150, false)}},
        {"Enter typed ahead of the box, handled once the box is up, does not answer it",
         {Meaning(-10000), Press(0, true), Meaning(100), Press(30, false)}},
        {"nor does a key typed ahead after a pause, the box coming up only later",
         {Meaning(-10000), Press(0, true), Meaning(2000), Press(1500, false)}},
        {"a key pressed just after the box came up, before it could be read",
         {Meaning(100), Press(480, false)}},
        {"a key pressed once the box has been there a moment answers it",
         {Meaning(100), Press(700, true)}},
        {"exactly the interval after the change", {Meaning(1000), Press(1400, true)}},
        {"a burst of clicks across a change: none of the burst acts, the next press after a pause does",
         {Meaning(-10000), Press(0, true), Meaning(450), Press(300, false), Press(600, false), Press(900, false),
          Press(1400, true)}},
        {"a click just inside the interval after the change, then a deliberate one",
         {Meaning(1000), Press(1399, false), Press(1800, true)}},
        {"a start well after the last scan ended", {Meaning(5000), Press(5600, true)}},
        {"a press made long before a change and handled after it", {Meaning(0), Meaning(90000), Press(60000, false)}},
    };
    for (const STR_STORY& story : stories) {
        SCOPED_TRACE(story.what);
        CPressRuns runs;
        int64_t since = 0;
        for (size_t i = 0; i < story.steps.size(); ++i) {
            const STR_STEP& step = story.steps[i];
            if (step.meaning) {
                since = step.time;
                continue;
            }
            const int64_t runStart = runs.Count(step.time, kDoubleClickInterval);
            EXPECT_EQ(PressActs(runStart, since, kDoubleClickInterval), step.acts) << "step " << i << ": press at " << step.time;
        }
    }
}

TEST(PressRule, APressSeenTwiceStaysOnePressOfItsRun)
{
    CPressRuns runs;
    EXPECT_EQ(runs.Count(1000, kDoubleClickInterval), 1000);
    // The double-click event after the second press of a pair carries that press's time.
    EXPECT_EQ(runs.Count(1000, kDoubleClickInterval), 1000);
    EXPECT_EQ(runs.Count(1200, kDoubleClickInterval), 1000);
    EXPECT_EQ(runs.Count(1200, kDoubleClickInterval), 1000);
    // A press of a device whose clock lags is taken as made with the last one.
    EXPECT_EQ(runs.Count(1150, kDoubleClickInterval), 1000);
    EXPECT_EQ(runs.Count(1599, kDoubleClickInterval), 1000);
    EXPECT_EQ(runs.Count(2000, kDoubleClickInterval), 2000);
}

TEST(PressRule, TheTimelineGoesOnAcrossTheServersWrapAndOverWeeks)
{
    constexpr int64_t kWrap = int64_t{1} << 32;
    constexpr int64_t kDay = 86400000;
    struct Case {
        const char* what;
        uint32_t anchorServer;
        int64_t anchorSteady;
        uint32_t stamped;
        int64_t readAt;
        int64_t expected;
    } cases[] = {
        {"an event of a moment ago", 5000, 100, 4800, 150, 4800},
        {"an event that waited ten seconds", 50000, 0, 30000, 10000, 30000},
        {"an event stamped after the wrap", 4294967000u, 1000, 100, 1500, kWrap + 100},
        {"an event stamped before the wrap, read after it", 4294967000u, 1000, 4294967200u, 1500, 4294967200},
        {"25 days on, past half the 32-bit count", 1000, 0, static_cast<uint32_t>(1000 + 25 * kDay), 25 * kDay,
         1000 + 25 * kDay},
        {"60 days on, past a whole wrap", 1000, 0, static_cast<uint32_t>((1000 + 60 * kDay) % kWrap), 60 * kDay,
         1000 + 60 * kDay},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEventTimeline timeline;
        EXPECT_FALSE(timeline.Anchored());
        EXPECT_EQ(timeline.Anchor(test.anchorServer, test.anchorSteady), test.anchorServer);
        EXPECT_TRUE(timeline.Anchored());
        EXPECT_EQ(timeline.Extend(test.stamped, test.readAt), test.expected);
    }
    // A control that took its meaning before the wrap, a press made after it: the press is later.
    CEventTimeline timeline;
    const int64_t since = timeline.Anchor(4294967000u, 0);
    const int64_t later = timeline.Anchor(300, 600);
    EXPECT_EQ(later, kWrap + 300);
    EXPECT_TRUE(PressActs(timeline.Extend(200, 700), since, kDoubleClickInterval));
    EXPECT_FALSE(PressActs(timeline.Extend(4294967100u, 700), since, kDoubleClickInterval));
    // A control that took its meaning 25 days ago still takes a press: the 32-bit difference would
    // have it the other way round.
    CEventTimeline weeks;
    const int64_t old = weeks.Anchor(1000, 0);
    const uint32_t now = static_cast<uint32_t>(1000 + 25 * kDay);
    EXPECT_LT(static_cast<int32_t>(now - 1000u), 0);
    EXPECT_TRUE(PressActs(weeks.Extend(now, 25 * kDay), old, kDoubleClickInterval));
    EXPECT_EQ(weeks.Estimate(25 * kDay), 1000 + 25 * kDay);
}

} // namespace
