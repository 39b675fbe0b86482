// The file checksums sample the process's load through one long-lived meter, so that the
// scan's own meter still takes fresh samples while message files are checksummed.
#include "system/file_block_meter.h"

#include "platform/processor_times.h"
#include "platform/tick_count.h"
#include "system/cpu_usage.h"
#include "text/checksum.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Processor times of a machine that is always 80 percent busy.
class BusyTimes : public CProcessorTimesSource {
public:
    bool HasSystemTimes() override { return true; }
    bool QuerySystemTimes(ProcessorTimes& times) override
    {
        m_step += 1000;
        times.idle = m_step * 2 / 10;
        times.kernel = times.idle + m_step * 4 / 10;
        times.user = m_step * 4 / 10;
        return true;
    }
    bool HasPerProcessorTimes() override { return false; }
    bool QueryPerProcessorTimes(std::vector<ProcessorTimes>&) override { return false; }

private:
    uint64_t m_step = 0;
};

class FileBlockMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickCountSource([this] { return m_tick; });
        SetProcessorTimesSource(std::make_shared<BusyTimes>());
        CCpuUsage::ResetSharedSamples();
        m_file = m_scratch.Write("attachment", std::string(5000, 'm'));
    }
    void TearDown() override
    {
        SetFileBlockHooks({});
        SetTickCountSource({});
        SetProcessorTimesSource(nullptr);
        CCpuUsage::ResetSharedSamples();
    }
    // A scan of messages 30 ms apart, each with an attachment checksummed as the engine does;
    // the scan's load after each message.
    std::vector<int> Scan(CCpuUsage& scanMeter, bool meterPerFile)
    {
        std::vector<int> loads;
        const std::string native = m_file.string();
        for (int message = 0; message < 12; ++message) {
            m_tick += 30;
            if (meterPerFile)
                CCpuUsage perFile;  // what a meter per file does to the shared window
            CChecksumCalculator calculator;
            calculator.SetAlgorithm(1);
            calculator.SetSource(2);
            calculator.SetFilePath(std::u16string(native.begin(), native.end()));
            EXPECT_NE(calculator.ComputeCrc32(true, 0, 100), 0);
            loads.push_back(scanMeter.GetCpuUsage());
        }
        return loads;
    }
    uint32_t m_tick = 1000;
    ScratchFolder m_scratch;
    std::filesystem::path m_file;
};

} // namespace

TEST_F(FileBlockMeterTest, TheScanSeesTheRealLoadWhileFilesAreChecksummed)
{
    int pumps = 0;
    SetFileBlockHooks(MakeSystemFileBlockHooks([&pumps] { ++pumps; }));
    CCpuUsage scanMeter;
    m_tick += 200;
    EXPECT_EQ(scanMeter.GetCpuUsage(), 0);  // the first sample of the process
    const std::vector<int> loads = Scan(scanMeter, false);
    EXPECT_EQ(loads.back(), 80);
    EXPECT_EQ(pumps, 24);  // two blocks per file
}

TEST_F(FileBlockMeterTest, AMeterPerFileWouldFreezeTheScansLoad)
{
    SetFileBlockHooks(MakeSystemFileBlockHooks([] {}));
    CCpuUsage scanMeter;
    m_tick += 200;
    EXPECT_EQ(scanMeter.GetCpuUsage(), 0);
    for (int load : Scan(scanMeter, true))
        EXPECT_EQ(load, 0);
}

TEST_F(FileBlockMeterTest, PausesWhenTheLoadIsAboveTheLimit)
{
    SetFileBlockHooks(MakeSystemFileBlockHooks([] {}));
    CCpuUsage meter;
    m_tick += 200;
    meter.GetCpuUsage();
    m_tick += 200;
    ASSERT_EQ(meter.GetCpuUsage(), 80);
    const std::string native = m_file.string();
    CChecksumCalculator calculator;
    calculator.SetAlgorithm(1);
    calculator.SetSource(2);
    calculator.SetFilePath(std::u16string(native.begin(), native.end()));
    const auto start = std::chrono::steady_clock::now();
    calculator.ComputeCrc32(true, 20, 50);  // two blocks, each followed by a 20 ms pause
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(35));
}
