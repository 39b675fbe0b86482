/*
 * Turns the text of /proc/stat into processor times and serves them through a replaceable,
 * process-wide source. ParseProcStat picks the cpu lines, ReadFields splits their numbers, and
 * ToTimes converts ticks into 100 ns units. CProcStatTimesSource runs its reader on every query
 * and parses the text afresh. The shared source is made on first request under a mutex and can be
 * swapped with SetProcessorTimesSource.
 */
#include "platform/processor_times.h"
#include "text/block_file_reader.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

std::string ReadProcStat()
{
    try {
        std::ifstream file;
        OpenRegularFileStream(file, "/proc/stat", kSmallFileMostBytes);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    } catch (...) {
        // Any failure to read yields empty text, which ParseProcStat reports as false.
        return {};
    }
}

uint64_t TicksPerSecond()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // Falls back to 100 ticks per second when sysconf gives no positive value.
    return ticks > 0 ? static_cast<uint64_t>(ticks) : 100u;
}

// Reads the numbers of one line after its label; missing fields stay 0.
void ReadFields(std::string_view line, uint64_t (&fields)[8])
{
    size_t pos = 0;
    for (auto& field : fields) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        size_t end = pos;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (end == pos)
            return;
        // A field that does not parse stays at the 0 its caller set.
        std::from_chars(line.data() + pos, line.data() + end, field);
        pos = end;
    }
}

ProcessorTimes ToTimes(const uint64_t (&f)[8], uint64_t ticksPerSecond)
{
    // user nice system idle iowait irq softirq steal
    const uint64_t unit = 10000000u / (ticksPerSecond == 0 ? 100u : ticksPerSecond);
    ProcessorTimes times;
    times.idle = (f[3] + f[4]) * unit;
    times.user = (f[0] + f[1]) * unit;
    times.kernel = (f[2] + f[5] + f[6] + f[7]) * unit + times.idle;
    return times;
}

std::mutex g_sourceLock;
std::shared_ptr<CProcessorTimesSource> g_source;

} // namespace

bool ParseProcStat(const std::string& text, uint64_t ticksPerSecond, ProcessorTimes& total,
                   std::vector<ProcessorTimes>& perProcessor)
{
    bool found = false;
    // The records are emptied first, but total is only written when a "cpu" line is found.
    perProcessor.clear();
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Lines under four characters cannot be cpu lines with numbers. "cpu" followed directly by
        // a space (labelEnd 3) is the total; "cpu0" and the like are appended in file order.
        if (line.size() < 4 || line.substr(0, 3) != "cpu")
            continue;
        const size_t labelEnd = line.find(' ');
        if (labelEnd == std::string_view::npos)
            continue;
        uint64_t fields[8] = {};
        ReadFields(line.substr(labelEnd), fields);
        if (labelEnd == 3) {
            total = ToTimes(fields, ticksPerSecond);
            found = true;
        } else {
            perProcessor.push_back(ToTimes(fields, ticksPerSecond));
        }
    }
    return found;
}

CProcStatTimesSource::CProcStatTimesSource(std::function<std::string()> reader, bool systemTimes, bool perProcessor)
    : m_reader(reader ? std::move(reader) : std::function<std::string()>(ReadProcStat))
    , m_systemTimes(systemTimes)
    , m_perProcessor(perProcessor)
{
}

bool CProcStatTimesSource::HasSystemTimes()
{
    return m_systemTimes;
}

bool CProcStatTimesSource::QuerySystemTimes(ProcessorTimes& times)
{
    if (!m_systemTimes)
        return false;
    std::vector<ProcessorTimes> records;
    return ParseProcStat(m_reader(), TicksPerSecond(), times, records);
}

bool CProcStatTimesSource::HasPerProcessorTimes()
{
    return m_perProcessor;
}

bool CProcStatTimesSource::QueryPerProcessorTimes(std::vector<ProcessorTimes>& records)
{
    if (!m_perProcessor)
        return false;
    ProcessorTimes total;
    return ParseProcStat(m_reader(), TicksPerSecond(), total, records) && !records.empty();
}

std::shared_ptr<CProcessorTimesSource> GetProcessorTimesSource()
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    // A null source, including after SetProcessorTimesSource(nullptr), is replaced by a new
    // /proc/stat source; callers still holding the old pointer keep it alive.
    if (!g_source)
        g_source = std::make_shared<CProcStatTimesSource>();
    return g_source;
}

void SetProcessorTimesSource(std::shared_ptr<CProcessorTimesSource> source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}
