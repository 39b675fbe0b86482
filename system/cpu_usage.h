#pragma once
// Processor-load meter: the load of all processors in percent, the mean of the last five
// samples. All meters of the process share one sample history, and at most one
// measurement is made per 100 ms whichever meter asks.

#include "platform/processor_times.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCpuUsage {
public:
    CCpuUsage();
    ~CCpuUsage();
    CCpuUsage(const CCpuUsage&) = delete;
    CCpuUsage& operator=(const CCpuUsage&) = delete;

    // Load in percent, 0 to 100.
    uint16_t GetCpuUsage();

    // Idle, kernel and user times of all processors (100 ns units); zeros when unknown.
    void QuerySystemTimes(uint64_t& idle, uint64_t& kernel, uint64_t& user);

    // Forgets the shared sample history, as at process start.
    static void ResetSharedSamples();

private:
    std::shared_ptr<CProcessorTimesSource> m_source;
    bool m_hasSystemTimes = false;
    bool m_hasPerProcessorTimes = false;
    std::vector<ProcessorTimes> m_records;
    size_t m_recordCapacity = 0;
};
