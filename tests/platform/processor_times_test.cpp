/*
 * Checks that text laid out like a processor statistics file becomes total and per-processor times
 * in 100 ns units, and that a source reading such text follows its two flags.
 */
#include "platform/processor_times.h"

#include <gtest/gtest.h>

TEST(ProcStat, KernelTimeIncludesIdleAndTicksBecome100ns)
{
    const std::string text = "cpu  10 2 30 400 5 6 7 8 99 99\n"
                             "cpu0 5 1 15 200 2 3 3 4 0 0\n"
                             "cpu1 5 1 15 200 3 3 4 4 0 0\n"
                             "intr 1 2 3\n";
    ProcessorTimes total;
    std::vector<ProcessorTimes> records;
    ASSERT_TRUE(ParseProcStat(text, 100, total, records));
    // Idle adds the fourth and fifth fields, 400 + 5 = 405 ticks; at 100 ticks a second one tick
    // is 100000 units of 100 ns.
    EXPECT_EQ(total.idle, 405u * 100000u);
    EXPECT_EQ(total.user, 12u * 100000u);
    // Kernel sums fields three, six, seven and eight with idle; the last two fields, 99 and 99,
    // count in no total.
    EXPECT_EQ(total.kernel, (30u + 6u + 7u + 8u + 405u) * 100000u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].idle, 203u * 100000u);

    EXPECT_FALSE(ParseProcStat("intr 1\n", 100, total, records));
    EXPECT_FALSE(ParseProcStat("", 100, total, records));
}

TEST(ProcStat, SourceSwitchesFollowTheirFlags)
{
    CProcStatTimesSource source([] { return std::string("cpu 1 0 1 2\ncpu0 1 0 1 2\n"); }, false, true);
    ProcessorTimes times;
    EXPECT_FALSE(source.HasSystemTimes());
    EXPECT_FALSE(source.QuerySystemTimes(times));
    std::vector<ProcessorTimes> records;
    EXPECT_TRUE(source.QueryPerProcessorTimes(records));
    EXPECT_EQ(records.size(), 1u);

    CProcStatTimesSource real;
    EXPECT_TRUE(real.QuerySystemTimes(times));
    EXPECT_GE(times.kernel, times.idle);
}
