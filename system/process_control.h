// Finding and ending processes by name, their command lines, and a few process and thread
// tests. Processes come from /proc; what has no counterpart here says so by its result.
#pragma once

#include "system/sysinfo.h"

#include <cstdint>
#include <string>

// Results of TerminateProcessByName.
constexpr int kTerminateDone = 0;
constexpr int kTerminateFailed = 602;
constexpr int kTerminateNotFound = 603;
constexpr int kTerminateCannotOpen = 604;
constexpr int kTerminateBadName = 632;
constexpr int kTerminateListUnreadable = 701;

// Ends (SIGKILL) the first process, in ascending id, whose executable or first-argument name
// equals the name in upper case: 0 done; 602 it could not be ended; 603 none runs; 604 it is
// not ours to end; 632 an empty name or one over 260 characters; 701 /proc cannot be read.
int TerminateProcessByName(const std::u16string& executableName);
// Whether such a process runs; false for a bad name or any failure.
bool IsProcessRunningByModuleName(const std::u16string& executableName);

// The version record as the system fills it.
struct OSVERSIONINFOEXW
{
    uint32_t dwOSVersionInfoSize = 284;
    uint32_t dwMajorVersion = 0;
    uint32_t dwMinorVersion = 0;
    uint32_t dwBuildNumber = 0;
    uint32_t dwPlatformId = 0;
    char16_t szCSDVersion[128] = {};
    uint16_t wServicePackMajor = 0;
    uint16_t wServicePackMinor = 0;
    uint16_t wSuiteMask = 0;
    uint8_t wProductType = 0;
    uint8_t wReserved = 0;
};

// The kernel's version (major, minor, patch as build) with platform 2; false when uname fails.
bool GetRtlVersion(OSVERSIONINFOEXW& info);
// True when the version can be read.
bool IsWindowsNtPlatform();
// Major below 6, or 6.0.
bool IsVistaOrOlder(const STR_OS_INFO& version);

// Gives unused heap memory of this process back to the system (0 or the own id): the pages of
// every block freed so far, by any thread. Other processes cannot be trimmed from here: false.
bool TrimWorkingSet(int processId);
// Asks logind to power the computer off (org.freedesktop.login1.Manager.PowerOff over the system
// bus, interactive: logind asks the user for rights when it must). 1 when logind accepted, else 0.
int ShutdownComputer();
// Starts the command line (split into arguments, never through a shell).
void RunOnDefaultDesktop(const std::u16string& commandLine);
// Starts the command line as the logged-on user: this program already is that user unless it runs
// as the superuser. Status "Smooth operator." after the attempt; as the superuser nothing starts
// and the status is "Not available.".
void RunAsShellUser(const std::u16string& commandLine, std::u16string& status);

// The first command line, arguments joined by blanks and lower-cased, that contains the text
// (lower-cased); empty when none does.
std::u16string GetProcessCommandLine(const std::u16string& text, bool initializeCom);

// The parent's process id.
int GetParentProcessId();
// True on the process's first thread.
bool IsMainThread();
