/*
 * Measures processor load as a percentage averaged over up to five samples. At construction, each
 * CCpuUsage picks whether its source gives whole-system times or per-processor times to average.
 * All instances share one sample history under one lock, so a call on any meter advances the
 * baseline for all of them. GetCpuUsage returns the cached result when called again within 100
 * ticks, records a baseline on its first real sample, and otherwise turns the change in idle,
 * kernel and user times into a load.
 */
#include "system/cpu_usage.h"

#include "platform/find_files.h"
#include "platform/tick_count.h"

#include <mutex>

namespace {

constexpr int kHistorySize = 5;

// The sample history of all meters, guarded by one lock.
struct SharedSamples {
    uint32_t lastTick = 0;
    uint64_t lastSystemTime = 0;
    uint64_t lastIdle = 0;
    uint64_t lastKernel = 0;
    uint64_t lastUser = 0;
    // Ring of the most recent loads; held counts the filled slots, up to 5.
    int history[kHistorySize] = {};
    int nextSlot = 0;
    int held = 0;
    int lastResult = 0;
};

std::mutex g_samplesLock;
SharedSamples g_samples;

} // namespace

CCpuUsage::CCpuUsage()
    : m_source(GetProcessorTimesSource())
{
    if (m_source) {
        m_hasSystemTimes = m_source->HasSystemTimes();
        if (!m_hasSystemTimes && m_source->HasPerProcessorTimes()) {
            m_hasPerProcessorTimes = true;
            std::vector<ProcessorTimes> probe;
            // The processor count seen here caps how many records are averaged later.
            if (m_source->QueryPerProcessorTimes(probe))
                m_recordCapacity = probe.size();
            m_records.reserve(m_recordCapacity);
        }
    }
    std::lock_guard<std::mutex> lock(g_samplesLock);
    g_samples.lastTick = GetTickCount();
}

CCpuUsage::~CCpuUsage() = default;

void CCpuUsage::QuerySystemTimes(uint64_t& idle, uint64_t& kernel, uint64_t& user)
{
    idle = kernel = user = 0;
    if (m_hasSystemTimes) {
        ProcessorTimes times;
        if (m_source->QuerySystemTimes(times)) {
            idle = times.idle;
            kernel = times.kernel;
            user = times.user;
        }
        return;
    }
    if (!m_hasPerProcessorTimes || m_recordCapacity == 0)
        return;
    m_records.clear();
    if (!m_source->QueryPerProcessorTimes(m_records) || m_records.empty())
        return;
    const size_t count = std::min(m_records.size(), m_recordCapacity);
    for (size_t i = 0; i < count; ++i) {
        idle += m_records[i].idle;
        kernel += m_records[i].kernel;
        user += m_records[i].user;
    }
    // Per-processor averages use integer division. Times from processors beyond the count probed
    // at construction are left out.
    idle /= count;
    kernel /= count;
    user /= count;
}

uint16_t CCpuUsage::GetCpuUsage()
{
    std::lock_guard<std::mutex> lock(g_samplesLock);
    SharedSamples& s = g_samples;
    const uint32_t now = GetTickCount();
    // Unsigned subtraction survives the tick counter wrapping. The constructor sets lastTick, so a
    // call within 100 ticks of creating a meter returns the stored result without sampling.
    if (((now - s.lastTick) & 0x7FFFFFFFu) <= 100u)
        return static_cast<uint16_t>(s.lastResult);

    uint64_t systemTime = FileTimeToCount(GetSystemTimeAsFileTime());
    if (systemTime == 0)
        systemTime = 1;
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
    QuerySystemTimes(idle, kernel, user);
    // First sample after start or after ResetSharedSamples: it only stores the baseline and
    // reports 0.
    if (s.lastSystemTime == 0) {
        s.lastIdle = idle;
        s.lastKernel = kernel;
        s.lastUser = user;
        s.lastSystemTime = systemTime;
        s.lastResult = 0;
        s.lastTick = now;
        return 0;
    }

    const int64_t idleDelta = static_cast<int64_t>(idle - s.lastIdle);
    const int64_t kernelDelta = static_cast<int64_t>(kernel - s.lastKernel);
    const int64_t userDelta = static_cast<int64_t>(user - s.lastUser);
    // Idle time is counted inside kernel time here. For example, idle 300, kernel 500 and user 300
    // give total 800, busy 500 and load 62.
    const int64_t total = kernelDelta + userDelta;
    const int64_t busy = total - idleDelta;
    int load = 0;
    if (total > 0) {
        load = static_cast<int>(busy * 100 / total);
        load = load < 0 ? 0 : (load > 100 ? 100 : load);
    }
    s.lastIdle = idle;
    s.lastKernel = kernel;
    s.lastUser = user;
    s.lastSystemTime = systemTime;

    s.history[s.nextSlot % kHistorySize] = load;
    s.nextSlot = (s.nextSlot + 1) % kHistorySize;
    if (s.held < kHistorySize)
        ++s.held;
    // Slots fill from 0 in order, so the first held entries are the filled ones: loads 62 and 40
    // average to 51.
    int sum = 0;
    for (int i = 0; i < s.held; ++i)
        sum += s.history[i];
    s.lastResult = sum / s.held;
    s.lastTick = now;
    return static_cast<uint16_t>(s.lastResult);
}

void CCpuUsage::ResetSharedSamples()
{
    std::lock_guard<std::mutex> lock(g_samplesLock);
    // Drops the history and the baseline of every meter at once.
    g_samples = SharedSamples();
}
