#pragma once
// Processor times in place of GetSystemTimes and of the per-processor records of
// NtQuerySystemInformation, read from /proc/stat.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Times in 100 ns units; as on Windows the kernel time includes the idle time.
struct ProcessorTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
};

class CProcessorTimesSource {
public:
    virtual ~CProcessorTimesSource() = default;
    // Whether the source offers the times of all processors together (GetSystemTimes).
    virtual bool HasSystemTimes() = 0;
    virtual bool QuerySystemTimes(ProcessorTimes& times) = 0;
    // Whether the source offers one record per processor.
    virtual bool HasPerProcessorTimes() = 0;
    virtual bool QueryPerProcessorTimes(std::vector<ProcessorTimes>& records) = 0;
};

// Reads the text of /proc/stat (or what the reader returns) at every query.
class CProcStatTimesSource : public CProcessorTimesSource {
public:
    explicit CProcStatTimesSource(std::function<std::string()> reader = {}, bool systemTimes = true,
                                  bool perProcessor = true);
    bool HasSystemTimes() override;
    bool QuerySystemTimes(ProcessorTimes& times) override;
    bool HasPerProcessorTimes() override;
    bool QueryPerProcessorTimes(std::vector<ProcessorTimes>& records) override;

private:
    std::function<std::string()> m_reader;
    bool m_systemTimes;
    bool m_perProcessor;
};

// Parses /proc/stat: the "cpu" line into the total, the "cpuN" lines into the records.
// Ticks are converted with the given ticks per second. False when there is no "cpu" line.
bool ParseProcStat(const std::string& text, uint64_t ticksPerSecond, ProcessorTimes& total,
                   std::vector<ProcessorTimes>& perProcessor);

// The source that processor-load meters use when they are made; null restores /proc/stat.
std::shared_ptr<CProcessorTimesSource> GetProcessorTimesSource();
void SetProcessorTimesSource(std::shared_ptr<CProcessorTimesSource> source);
