/*
 * Answers system questions from Linux sources: uname for the kernel release and machine,
 * /etc/os-release for the system's name, /proc/meminfo and /proc/<pid>/status for memory, and
 * localtime_r for the time zone offset. Version texts are read with ReadDecimal and ParseVersion,
 * and memory figures are scanned digit by digit from the kernel's kB values. Random numbers and
 * GUID texts come from per-thread engines seeded from random_device and shaped by NewGuid's
 * version 4 layout.
 */
#include "system/sysinfo.h"
#include "text/block_file_reader.h"

#include "system/size_text.h"
#include "text/codepage.h"
#include "text/numbers.h"
#include "text/trim.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::u16string Ascii(const std::string& s)
{
    std::u16string out;
    out.reserve(s.size());
    // Bytes from 0x80 up become "?", so only ASCII text passes through unchanged.
    for (unsigned char c : s) out.push_back(c < 0x80 ? char16_t(c) : u'?');
    return out;
}

std::u16string Utf8ToUtf16(const std::string& s) { return NarrowToWide(s, 65001, 65001); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Reads a decimal integer the way the C library's atoi does: leading blanks, an optional
// sign, digits up to the first non-digit. Saturates instead of overflowing.
int ReadDecimal(const char16_t* p, const char16_t* end)
{
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
    long long value = 0;
    while (p < end && *p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p++ - u'0');
        // The check inside the loop keeps the long long from growing past INT_MAX; "-99999999999"
        // gives -INT_MAX.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

std::string OsReleaseValue(const std::string& content, const std::string& key)
{
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        // A line matches only when it starts with the key followed directly by "="; a quoted value
        // such as PRETTY_NAME="Debian" loses its matching quotes.
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

Guid NewGuid()
{
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    Guid g;
    uint64_t a = engine(), b = engine();
    g.data1 = static_cast<uint32_t>(a);
    g.data2 = static_cast<uint16_t>(a >> 32);
    // In the version 4 layout, the version nibble is set in data3 and data4[0] gets the 10xxxxxx
    // variant bits; all other bits come from two 64-bit draws.
    g.data3 = static_cast<uint16_t>(((a >> 48) & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(b >> (8 * i));
    g.data4[0] = static_cast<uint8_t>((g.data4[0] & 0x3F) | 0x80);
    return g;
}

int PseudoRandom()
{
    static thread_local std::minstd_rand engine{std::random_device{}()};
    return static_cast<int>(engine() % 32768);
}

} // namespace

// The constructor touches no COM and always records itself as initialized.
CComInitializer::CComInitializer() : m_initialized(true) {}

CComInitializer::~CComInitializer() { m_initialized = false; }

void ParseVersion(const char16_t* text, int& major, int& minor, int& build)
{
    major = minor = build = 0;
    if (!text) return;
    const char16_t* end = text;
    while (*end) ++end;
    int* fields[3] = {&major, &minor, &build};
    const char16_t* pos = text;
    int index = 0;
    while (index < 3) {
        const char16_t* dot = pos;
        while (dot < end && *dot != u'.') ++dot;
        if (dot == end) {
            // The last part is read directly.
            *fields[index] = ReadDecimal(pos, end);
            break;
        }
        // A part before a "." of more than 10 characters is not read.
        *fields[index] = (dot - pos) <= 10 ? ReadDecimal(pos, dot) : 0;
        ++index;
        pos = dot + 1;
        if (pos >= end) break;
    }
}

int GetVersionMajor(const std::u16string& text)
{
    size_t dot = text.find(u'.');
    std::u16string first = dot == std::u16string::npos ? text : text.substr(0, dot);
    // Only the text before the first dot is read: "12.4" gives 12 and "abc" gives 0.
    return ReadDecimal(first.data(), first.data() + first.size());
}

bool QueryOsInformationFrom(STR_OS_INFO& info, const std::string& osReleasePath, const std::string& kernelRelease)
{
    // Time zone: the current offset of local time from UTC.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff counts seconds east of UTC, so UTC+2 gives 120 minutes.
    if (localtime_r(&now, &local)) info.timeZone = static_cast<int>(local.tm_gmtoff / 60);

    std::ifstream in;
    OpenRegularFileStream(in, osReleasePath, kSmallFileMostBytes);
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        std::string name = OsReleaseValue(ss.str(), "PRETTY_NAME");
        // PRETTY_NAME is preferred, and NAME is used when it is absent or empty.
        if (name.empty()) name = OsReleaseValue(ss.str(), "NAME");
        info.caption = Utf8ToUtf16(name);
        TrimBlanks(info.caption);
    }

    // The time zone and caption are already filled in when this returns false for an empty kernel
    // release.
    if (kernelRelease.empty()) return false;
    // Keep the dotted numbers of the release ("6.1.0-13-amd64" gives "6.1.0").
    size_t n = 0;
    while (n < kernelRelease.size() && ((kernelRelease[n] >= '0' && kernelRelease[n] <= '9') || kernelRelease[n] == '.'))
        ++n;
    info.version = Ascii(kernelRelease.substr(0, n));
    ParseVersion(info.version.c_str(), info.major, info.minor, info.build);
    return true;
}

bool QueryOsInformation(STR_OS_INFO& info, bool initializeCom)
{
    CComInitializer com;
    if (initializeCom && !com.IsInitialized()) return false;
    utsname u{};
    std::string release;
    // A failed uname leaves the release empty, so the result is false while the os-release caption
    // is still read.
    if (uname(&u) == 0) release = u.release;
    return QueryOsInformationFrom(info, "/etc/os-release", release);
}

bool QueryOsVersionByNetApi(int& major, int& minor)
{
    utsname u{};
    if (uname(&u) != 0) return false;
    std::u16string release = Ascii(u.release);
    int build = 0;
    int ma = 0, mi = 0;
    ParseVersion(release.c_str(), ma, mi, build);
    major = ma;
    minor = mi;
    return true;
}

int IsWow64() { return 0; }

bool IsOperatingSystem64Bit()
{
    if (sizeof(void*) == 8)
        return true;
    utsname names{};
    if (uname(&names) != 0)
        return false;
    const std::string machine = names.machine;
    // A 64-bit build answers at once; a 32-bit build looks at the machine name, where x86_64 and
    // aarch64 contain "64" and s390x is named on its own.
    return machine.find("64") != std::string::npos || machine == "s390x";
}

// Administrator here means an effective user id of 0.
int IsUserAdmin() { return geteuid() == 0 ? 1 : 0; }

int MemoryLoadFromMeminfo(const std::string& meminfo)
{
    long long total = -1, available = -1;
    std::istringstream in(meminfo);
    std::string line;
    while (std::getline(in, line)) {
        // Digits are collected from after the key up to the first non-digit that follows them; a
        // repeated key keeps its last value.
        auto read = [&](const char* key, long long& out) {
            size_t len = std::char_traits<char>::length(key);
            if (line.compare(0, len, key) != 0) return;
            long long v = 0;
            bool any = false;
            for (size_t i = len; i < line.size(); ++i) {
                if (line[i] >= '0' && line[i] <= '9') {
                    v = v * 10 + (line[i] - '0');
                    any = true;
                } else if (any) {
                    break;
                }
            }
            if (any) out = v;
        };
        read("MemTotal:", total);
        read("MemAvailable:", available);
    }
    if (total <= 0 || available < 0) return -1;
    if (available > total) available = total;
    // MemTotal 8000000 kB and MemAvailable 2000000 kB give (8000000 − 2000000) × 100 / 8000000 =
    // 75; the result is -1 when either line is missing, and available is clamped to total.
    return static_cast<int>((total - available) * 100 / total);
}

int GetMemoryLoad()
{
    std::ifstream in;
    OpenRegularFileStream(in, "/proc/meminfo", kSmallFileMostBytes);
    if (!in) return 0;
    std::stringstream ss;
    ss << in.rdbuf();
    int load = MemoryLoadFromMeminfo(ss.str());
    // An unreadable file or a missing line reads as 0 percent.
    return load < 0 ? 0 : load;
}

long GetProcessMemoryKB(int processId)
{
    if (processId < 0) return -1;
    // Process id 0 means this process; the VmRSS figure is returned in the kernel's kB, and -1
    // comes back for a negative id, an unreadable file or no VmRSS line.
    std::string path = processId == 0 ? "/proc/self/status" : "/proc/" + std::to_string(processId) + "/status";
    std::ifstream in;
    OpenRegularFileStream(in, path, kSmallFileMostBytes);
    if (!in) return -1;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") != 0) continue;
        long v = 0;
        bool any = false;
        for (size_t i = 6; i < line.size(); ++i) {
            if (line[i] >= '0' && line[i] <= '9') {
                v = v * 10 + (line[i] - '0');
                any = true;
            } else if (any) {
                break;
            }
        }
        return any ? v : -1;
    }
    return -1;
}

int GetRandomNumber(bool nonNegative)
{
    Guid g = NewGuid();
    // The sum wraps in 32 bits and is then viewed as signed.
    uint32_t sum = g.data1 + g.data2 + g.data3;
    sum += static_cast<uint32_t>(PseudoRandom());
    int32_t value = static_cast<int32_t>(sum);
    // INT32_MIN stays negative, since its negation does not fit in an int32.
    if (nonNegative && value < 0 && value != INT32_MIN) value = -value;
    return value;
}

int16_t GetRandomShort(bool nonNegative)
{
    Guid g = NewGuid();
    // Only data2, the second 16-bit field of a fresh GUID, is used.
    int16_t value = static_cast<int16_t>(g.data2);
    if (nonNegative && value < 0 && value != INT16_MIN) value = static_cast<int16_t>(-value);
    return value;
}

std::u16string CreateGuidText()
{
    Guid g = NewGuid();
    char buf[64];
    // The text has groups of 8-4-4-4-12 hex digits, without braces.
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return Ascii(buf);
}

void GetMemoryStatusTexts(std::u16string& load, std::u16string& totalPhysical, std::u16string& availablePhysical,
                          std::u16string& totalVirtual)
{
    long long total = 0, available = 0, swapTotal = 0;
    std::ifstream in;
    OpenRegularFileStream(in, "/proc/meminfo", kSmallFileMostBytes);
    std::string line;
    // When the file cannot be opened, no line is read and every figure stays 0, shown as "Zero
    // bytes".
    while (std::getline(in, line)) {
        auto value = [&](const char* key, long long& out) {
            size_t len = std::char_traits<char>::length(key);
            // The kernel's kB figures are multiplied by 1024 to give bytes before formatting.
            if (line.compare(0, len, key) == 0) out = TextToLongA(line.substr(len)) * 1024LL;
        };
        value("MemTotal:", total);
        value("MemAvailable:", available);
        value("SwapTotal:", swapTotal);
    }
    // The load percentage comes from a second, separate read of /proc/meminfo.
    load = IntToText(GetMemoryLoad()) + u" Percent";
    totalPhysical = FormatFileSize(static_cast<double>(total), false);
    availablePhysical = FormatFileSize(static_cast<double>(available), false);
    // The total virtual size is taken as physical memory plus swap.
    totalVirtual = FormatFileSize(static_cast<double>(total + swapTotal), false);
}
