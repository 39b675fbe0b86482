/*
 * Checks CCpuUsage with its tick counter and processor-time source replaced by test doubles. The
 * fixture's m_tick stands for the clock, and ScriptedTimes or a CProcStatTimesSource fed with
 * scripted text stands for the processor. A new sample is taken only after more than 100 ticks,
 * and the load is the mean of the last five samples, not counting a meter's first one. Samples are
 * shared by all meters, so SetUp and TearDown clear them, and TearDown also restores both sources.
 */
#include "system/cpu_usage.h"

#include "platform/tick_count.h"

#include <gtest/gtest.h>

namespace {

// Processor times that advance by the loads a test scripts, 1000 units per sample.
class ScriptedTimes : public CProcessorTimesSource {
public:
    ScriptedTimes(bool systemTimes, bool perProcessor) : m_systemTimes(systemTimes), m_perProcessor(perProcessor) {}
    // Each call adds 1000 units split by the load. Load 30, for example, adds 300 busy and 700
    // idle.
    void NextLoad(int percent)
    {
        m_busy += static_cast<uint64_t>(percent) * 10;
        m_idle += static_cast<uint64_t>(100 - percent) * 10;
    }
    bool HasSystemTimes() override { return m_systemTimes; }
    // The times are filled even when the source reports that it has none. Only the return value
    // tells the caller.
    bool QuerySystemTimes(ProcessorTimes& times) override
    {
        times = Current();
        return m_systemTimes;
    }
    bool HasPerProcessorTimes() override { return m_perProcessor; }
    bool QueryPerProcessorTimes(std::vector<ProcessorTimes>& records) override
    {
        // The two records are built so that their mean is exactly Current(). The first holds twice
        // the busy time and no idle time, and the second holds twice the idle time and no busy
        // time.
        if (!m_perProcessor)
            return false;
        // Two processors: one busy as scripted, one with twice the idle time.
        ProcessorTimes second = Current();
        second.idle *= 2;
        second.kernel = second.idle;
        second.user = 0;
        ProcessorTimes first = Current();
        first.idle = 0;
        first.kernel = 0;
        first.user = m_busy * 2;
        records = { first, second };
        return true;
    }

private:
    // Kernel time includes the idle time, so busy time is kernel + user - idle, which gives m_busy
    // back.
    ProcessorTimes Current() const
    {
        ProcessorTimes times;
        times.idle = m_idle;
        times.kernel = m_idle + m_busy / 2;
        times.user = m_busy - m_busy / 2;
        return times;
    }
    bool m_systemTimes;
    bool m_perProcessor;
    uint64_t m_busy = 0;
    uint64_t m_idle = 0;
};

class CpuUsageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The meter reads the clock through this lambda, so each test moves time by changing
        // m_tick.
        SetTickCountSource([this] { return m_tick; });
        CCpuUsage::ResetSharedSamples();
    }
    void TearDown() override
    {
        SetTickCountSource({});
        SetProcessorTimesSource(nullptr);
        CCpuUsage::ResetSharedSamples();
    }
    std::shared_ptr<ScriptedTimes> Install(bool systemTimes, bool perProcessor)
    {
        auto source = std::make_shared<ScriptedTimes>(systemTimes, perProcessor);
        SetProcessorTimesSource(source);
        return source;
    }
    // A few samples of 101 ticks carry the count past zero, so elapsed time has to survive the
    // wrap.
    uint32_t m_tick = 0xFFFFFF00u; // close to the wrap of the counter
};

} // namespace

TEST_F(CpuUsageTest, AveragesTheLastFiveSamples)
{
    auto times = Install(true, false);
    CCpuUsage meter;
    m_tick += 101;
    // The first sample has no earlier one to compare with, gives 0, and is left out of later
    // means.
    EXPECT_EQ(meter.GetCpuUsage(), 0); // the first sample of the process
    const int loads[] = { 10, 20, 30, 40, 50, 60 };
    // The values follow the loads: 10, then (10+20)/2 = 15, up to (10+...+50)/5 = 30. The sixth
    // mean drops the 10, giving (20+...+60)/5 = 40.
    const int expected[] = { 10, 15, 20, 25, 30, 40 };
    for (size_t i = 0; i < std::size(loads); ++i) {
        times->NextLoad(loads[i]);
        m_tick += 101;
        EXPECT_EQ(meter.GetCpuUsage(), expected[i]) << i;
    }
}

TEST_F(CpuUsageTest, WithinOneHundredMsEveryMeterGivesTheStoredResult)
{
    auto times = Install(true, false);
    CCpuUsage first;
    m_tick += 101;
    first.GetCpuUsage();
    times->NextLoad(70);
    m_tick += 101;
    EXPECT_EQ(first.GetCpuUsage(), 70);
    times->NextLoad(10);
    m_tick += 50;
    // Only 50 ticks have passed since the last sample, so the stored 70 is returned.
    EXPECT_EQ(first.GetCpuUsage(), 70);
    m_tick += 60;
    CCpuUsage second; // restarts the window of all meters
    m_tick += 60;
    // Constructing the second meter restarted the window, so 60 ticks later the stored 70 still
    // holds.
    EXPECT_EQ(second.GetCpuUsage(), 70);
    m_tick += 41;
    // 101 ticks after the restart a new sample of load 10 is taken, and the mean of 70 and 10 is
    // 40.
    EXPECT_EQ(first.GetCpuUsage(), 40);
}

TEST_F(CpuUsageTest, PerProcessorRecordsServeWithoutSystemTimes)
{
    auto times = Install(false, true);
    CCpuUsage meter;
    m_tick += 101;
    EXPECT_EQ(meter.GetCpuUsage(), 0);
    times->NextLoad(50);
    m_tick += 101;
    // The times are the mean of the two records.
    uint64_t idle = 0, kernel = 0, user = 0;
    // After NextLoad(50), the records are idle 0, kernel 0, user 1000 and idle 1000, kernel 1000,
    // user 0. Their mean is 500 for each field, so busy = 500 + 500 - 500 = 500 out of 1000, which
    // is 50%.
    meter.QuerySystemTimes(idle, kernel, user);
    EXPECT_EQ(idle, 500u);
    EXPECT_EQ(kernel, 500u);
    EXPECT_EQ(user, 500u);
    EXPECT_EQ(meter.GetCpuUsage(), 50);
}

TEST_F(CpuUsageTest, WithoutAnySourceTheLoadIsAlwaysZero)
{
    auto times = Install(false, false);
    CCpuUsage meter;
    for (int i = 0; i < 4; ++i) {
        times->NextLoad(90);
        m_tick += 200;
        // With no source at all the meter gives 0 whatever the scripted load.
        EXPECT_EQ(meter.GetCpuUsage(), 0);
    }
}

TEST_F(CpuUsageTest, ScriptedProcStatGivesTheLoads)
{
    // Each step adds 100 ticks, of which the load's share is busy (user, system, irq).
    std::vector<std::string> script;
    uint64_t user = 0, system = 0, irq = 0, idle = 0, iowait = 0;
    // The load is split over user, system and irq, and the rest over idle and iowait. The expected
    // results show that irq counts as busy and iowait as idle.
    auto add = [&](int load) {
        user += static_cast<uint64_t>(load) / 2;
        system += static_cast<uint64_t>(load) / 4;
        irq += static_cast<uint64_t>(load) - static_cast<uint64_t>(load) / 2 - static_cast<uint64_t>(load) / 4;
        idle += static_cast<uint64_t>(100 - load) / 2;
        iowait += static_cast<uint64_t>(100 - load) - static_cast<uint64_t>(100 - load) / 2;
        script.push_back("cpu  " + std::to_string(user) + " 0 " + std::to_string(system) + " " + std::to_string(idle) +
                         " " + std::to_string(iowait) + " " + std::to_string(irq) + " 0 0 0 0\n");
    };
    add(0);
    for (int load : { 10, 20, 30, 40, 50, 60 })
        add(load);
    size_t next = 0;
    // The source reads the current script line through this callable. Past the end it keeps
    // returning the last line.
    SetProcessorTimesSource(std::make_shared<CProcStatTimesSource>([&] { return script[std::min(next, script.size() - 1)]; }));
    CCpuUsage meter;
    // The first reading has no earlier one, so it gives 0. The later ones repeat the means of the
    // scripted-times test.
    const int expected[] = { 0, 10, 15, 20, 25, 30, 40 };
    for (size_t i = 0; i < std::size(expected); ++i, ++next) {
        m_tick += 101;
        EXPECT_EQ(meter.GetCpuUsage(), expected[i]) << i;
    }
}
