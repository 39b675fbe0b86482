// What system this is, whether the user is an administrator, the memory load, random numbers.
#pragma once

#include <cstdint>
#include <string>

struct STR_OS_INFO
{
    int major = 0;
    int minor = 0;
    int build = 0;
    std::u16string caption;
    std::u16string version;
    int timeZone = 0; // signed offset from UTC in minutes
};

// Scope object around the initialisation of the platform's component services. Here there is
// nothing to initialise: it always reports success.
class CComInitializer
{
public:
    CComInitializer();
    virtual ~CComInitializer();
    CComInitializer(const CComInitializer&) = delete;
    CComInitializer& operator=(const CComInitializer&) = delete;
    bool IsInitialized() const { return m_initialized; }

private:
    bool m_initialized = false;
};

// Fills the record from /etc/os-release (caption), uname (version) and the local time zone.
// True when the version could be read.
bool QueryOsInformation(STR_OS_INFO& info, bool initializeCom);

// Same as QueryOsInformation, reading the os-release file and the kernel release given
// (tests use this to pin the inputs).
bool QueryOsInformationFrom(STR_OS_INFO& info, const std::string& osReleasePath, const std::string& kernelRelease);

// Reads "major.minor.build" into the three numbers; a null text leaves them 0.
void ParseVersion(const char16_t* text, int& major, int& minor, int& build);
int GetVersionMajor(const std::u16string& text);
// The kernel's major and minor version.
bool QueryOsVersionByNetApi(int& major, int& minor);

// This program runs natively: never under a 32-bit emulation layer.
int IsWow64();
// The operating system is a 64-bit one: this program is 64-bit, or the machine the kernel
// names is (x86_64, aarch64, ppc64le, riscv64, s390x, ...).
bool IsOperatingSystem64Bit();
// The effective user is root.
int IsUserAdmin();
// Percent of physical memory in use (MemAvailable counts as free), 0 to 100.
int GetMemoryLoad();
// Computes the memory load from the text of a meminfo file; -1 when it holds no usable figures.
int MemoryLoadFromMeminfo(const std::string& meminfo);
// Resident set of a process in KB (0 = this process), -1 when it cannot be read.
long GetProcessMemoryKB(int processId);
void GetMemoryStatusTexts(std::u16string& load, std::u16string& totalPhysical, std::u16string& availablePhysical,
                          std::u16string& totalVirtual);

int GetRandomNumber(bool nonNegative);
int16_t GetRandomShort(bool nonNegative);
// A new GUID as "XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX" (third group lower-case).
std::u16string CreateGuidText();
