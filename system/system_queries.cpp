/*
 * Answers questions about the machine and the process from /proc, /sys, uname, the scheduler's
 * affinity and the systemd unit folders, giving each answer as UTF-16 text or a numeric code. The
 * helpers in the anonymous namespace turn numbers into decimal or hexadecimal text and pick fields
 * out of the text of /proc/cpuinfo, and GetProcessorInfo builds all of its outputs from them.
 * GetComErrorText handles facility 4 itself and passes every other code to GetSystemMessageText in
 * append mode.
 */
#include "system/system_queries.h"

#include "system/small_files.h"

#include "platform/launcher.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "text/codepage.h"
#include "text/trim.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::u16string Latin(const std::string& text) { return NarrowToWide(text, kCodePageUtf8, kCodePageUtf8); }

// A uint64_t needs at most 20 digits, so 24 bytes always fit; a failed conversion gives an empty
// text.
std::u16string Decimal(uint64_t value)
{
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? Latin(std::string(buffer, end)) : std::u16string();
}

// The value of the first "name : value" line of /proc/cpuinfo with that name.
std::string CpuInfoValue(const std::string& cpuinfo, const std::string& name)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Trailing blanks and tabs come off the key because cpuinfo pads names before the colon,
        // so "cpu MHz\t\t: 2400.000" matches "cpu MHz" and yields "2400.000".
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key != name) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return TrimLineEnd(value);
    }
    return {};
}

std::u16string Address(uint64_t value)
{
    // As the 16 upper-case hexadecimal digits of a 64-bit pointer.
    std::u16string text = u"0x";
    // Nibbles are taken from the highest down, always 16 of them, so 0x1000 becomes
    // "0x0000000000001000".
    for (int shift = 60; shift >= 0; shift -= 4) text.push_back(u"0123456789ABCDEF"[(value >> shift) & 0xF]);
    return text;
}

} // namespace

bool IsUacEnabled()
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    uint32_t value = 0, type = 0, size = sizeof value;
    const long result = RegQueryValueExW(key, u"EnableLUA", &type, reinterpret_cast<uint8_t*>(&value), &size);
    RegCloseKey(key);
    // True only when the key opened, the read succeeded, exactly four bytes came back and they are
    // not zero; a missing key or value gives false.
    return result == ERROR_SUCCESS && size == sizeof value && value != 0;
}

int GetIntegrityLevel(std::u16string& name)
{
    // As an elevated process is "High" and a normal user's "Medium".
    if (geteuid() == 0) {
        name = u"High";
        return 4;
    }
    name = u"Medium";
    return 3;
}

int GetServiceState(const std::u16string& serviceName, std::u16string& errorText)
{
    std::string unit = WideToNarrow(serviceName, kCodePageUtf8, kCodePageUtf8);
    // The name must not be empty or start with '.' or '-', and may hold only letters, digits and
    // "-_.@:". Since '/' is excluded, the folder paths built below cannot point outside the unit
    // folders.
    bool plain = !unit.empty() && unit.front() != '.' && unit.front() != '-';
    for (char c : unit)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '@' || c == ':');
    // A plain name without a dot gets the suffix, so "sshd" is looked up as "sshd.service", while
    // "foo.timer" stays as it is.
    if (plain && unit.find('.') == std::string::npos) unit += ".service";
    bool found = false;
    if (plain)
        for (const char* folder : {"/etc/systemd/system/", "/run/systemd/system/", "/usr/lib/systemd/system/",
                                   "/lib/systemd/system/"}) {
            std::error_code ec;
            if (std::filesystem::exists(std::string(folder) + unit, ec)) found = true;
        }
    // A name that is not plain skips the search, so it is reported like a missing unit.
    if (!found) {
        errorText = u"OpenService failed.";
        return 0;
    }
    // Any result other than success (inactive, failed or unknown) counts as stopped.
    return GetProcessLauncher().Launch({"systemctl", "is-active", "--quiet", unit}, true) ? 4 : 1;
}

std::u16string FormatAntivirusProduct(const AntivirusProduct& product, bool shortForm)
{
    std::u16string text = u"\tName: " + product.displayName + u"\r\n" + u"\tPath: " + product.pathToSignedProductExe +
                          u"\r\n";
    if (!shortForm)
        text += u"\tGUID: " + product.instanceGuid + u"\r\n" + u"\tReporting Path: " + product.pathToSignedReportingExe +
                u"\r\n" + u"\tState: " + Decimal(product.productState) + u"\r\n";
    return text + u"\t------------------------------";
}

// The arguments are ignored; the list stays as the caller passed it.
int ListAntivirusProducts(std::vector<std::u16string>&, bool, bool) { return -1; }

bool IsOnBatteryPower() { return IsOnBatteryPowerIn("/sys/class/power_supply"); }

bool IsOnBatteryPowerIn(const std::string& powerSupplyFolder)
{
    std::error_code ec;
    bool mainsSeen = false, mainsOnline = false, discharging = false;
    // With the error_code overload, a missing folder gives no entries and therefore false.
    for (const auto& entry : std::filesystem::directory_iterator(powerSupplyFolder, ec)) {
        const std::string folder = entry.path().string();
        const std::string type = TrimLineEnd(ReadSmallFile(folder + "/type"));
        if (type == "Mains") {
            mainsSeen = true;
            if (TrimLineEnd(ReadSmallFile(folder + "/online")) == "1") mainsOnline = true;
        } else if (type == "Battery") {
            if (TrimLineEnd(ReadSmallFile(folder + "/status")) == "Discharging") discharging = true;
        }
    }
    // Any mains entry decides the answer: off mains only when none is online. Without one, any
    // discharging battery decides, and with no entries at all the result is false.
    return mainsSeen ? !mainsOnline : discharging;
}

void GetProcessorInfo(std::u16string& clock, std::u16string& vendor, std::u16string& type, std::u16string& count,
                      std::u16string& architecture, std::u16string& level, std::u16string& pageSize,
                      std::u16string& highestAddress, std::u16string& lowestAddress, std::u16string& activeMask)
{
    const std::string cpuinfo = ReadSmallFile("/proc/cpuinfo");
    const std::string mhz = CpuInfoValue(cpuinfo, "cpu MHz");
    long megahertz = 0;
    // from_chars stops at the '.', so "2400.000" gives 2400; empty or unreadable text leaves 0.
    std::from_chars(mhz.data(), mhz.data() + mhz.size(), megahertz); // the whole part only
    clock = Decimal(static_cast<uint64_t>(megahertz > 0 ? megahertz : 0)) + u" MHz";
    vendor = Latin(CpuInfoValue(cpuinfo, "vendor_id").substr(0, 127));

    utsname names{};
    const std::string machine = uname(&names) == 0 ? names.machine : "";
    // Matches i386 to i686: four characters, 'i' first and "86" last.
    const bool x86 = machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86";
    type = x86 ? u"Intel Pentium" : u"Unknown";
    // sysconf returns -1 on failure, and the max turns that into "1".
    count = Decimal(static_cast<uint64_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))));
    // For machines not listed, architecture keeps what the caller passed; level is set only for
    // x86 families 3 to 6.
    if (machine == "x86_64") {
        architecture = u"Native 64-bit process on AMD64";
    } else if (machine == "ia64") {
        architecture = u"Native 64-bit process on IA64";
    } else if (x86) {
        architecture = u"Pentium";
        const std::string family = CpuInfoValue(cpuinfo, "cpu family");
        if (family == "3") level = u"Intel 80386";
        else if (family == "4") level = u"Intel 80486";
        else if (family == "5") level = CpuInfoValue(cpuinfo, "flags").find(" mmx") != std::string::npos ? u"Pentium MMX" : u"Pentium";
        else if (family == "6") level = u"Pentium (II/Pro)";
    } else if (machine.starts_with("ppc")) {
        architecture = u"PPC";
    } else if (machine.starts_with("mips")) {
        architecture = u"MIPS";
    }
    pageSize = Decimal(static_cast<uint64_t>(sysconf(_SC_PAGESIZE))) + u" bytes";
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // The user address space of a 64-bit process ends one page below 2^47.
    highestAddress = Address(sizeof(void*) == 8 ? (uint64_t(1) << 47) - page - 1 : 0xBFFFFFFFu);
    uint64_t lowest = 0;
    const std::string minimum = TrimLineEnd(ReadSmallFile("/proc/sys/vm/mmap_min_addr"));
    std::from_chars(minimum.data(), minimum.data() + minimum.size(), lowest);
    // An mmap_min_addr of 65536 gives "0x0000000000010000"; an unreadable file or a 0 falls back
    // to the page size.
    lowestAddress = Address(lowest > 0 ? lowest : page);
    cpu_set_t set;
    CPU_ZERO(&set);
    uint64_t mask = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < 64; ++cpu)
            if (CPU_ISSET(cpu, &set)) mask |= uint64_t(1) << cpu;
    activeMask = Decimal(mask);
}

uint32_t GetLastErrorText(const std::u16string& prefix, std::u16string& text)
{
    // Read before anything else, so that later calls cannot change it.
    const uint32_t error = GetLastError();
    // The text is not cleared, so without a prefix the message is appended to whatever text
    // already held.
    if (!prefix.empty()) text = prefix + u" ";
    text += SystemErrorMessage(error);
    return error;
}

void GetSystemMessageText(uint32_t code, std::u16string& text, bool append)
{
    // Only the low 16 bits are used, so 0x80070005 looks up 5; the message is capped at 256 units.
    const std::u16string message = SystemErrorMessage(code & 0xFFFF).substr(0, 256);
    if (message.empty()) return;
    if (append) text = TrimWhiteSpace(text) + u"\r\n\r\n";
    else text.clear();
    text += message + u" [" + Decimal(GetLastError()) + u"]";
}

std::u16string GetComErrorText(int32_t hresult)
{
    // The facility is bits 16 to 28, so 0x80040200 gives facility 4 and the fixed text.
    const uint32_t facility = (static_cast<uint32_t>(hresult) >> 16) & 0x1FFF;
    if (facility == 4) return u"Interface specific error [FACILITY_ITF]. No further information is available.";
    std::u16string text;
    GetSystemMessageText(static_cast<uint32_t>(hresult), text, true);
    return text;
}
