#include "system/process_control.h"

#include "platform/launcher.h"
#include "system/process_list.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <cerrno>
#include <csignal>
#include <malloc.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The name folded as ProcessNameMatches compares it, or empty when its length is out of range.
std::string CheckedName(const std::u16string& name)
{
    if (name.empty() || name.size() > 260) return {};
    return ToLowerA(WideToNarrow(name, kCodePageUtf8, kCodePageUtf8));
}

} // namespace

// The allocator that stands in for malloc and free in the program's executables, when it is
// there: declared weak, so that a build with the C library's allocator (the sanitizer builds)
// links without it and finds it missing.
extern "C" void mi_collect(bool force) __attribute__((weak));

int TerminateProcessByName(const std::u16string& executableName)
{
    const std::string name = CheckedName(executableName);
    if (name.empty()) return kTerminateBadName;
    std::vector<ProcessEntry> processes;
    if (!ListProcesses(processes)) return kTerminateListUnreadable;
    for (const ProcessEntry& entry : processes) {
        if (!ProcessNameMatches(entry, name, ToLowerA)) continue;
        if (kill(entry.pid, SIGKILL) == 0) return kTerminateDone;
        return errno == EPERM ? kTerminateCannotOpen : kTerminateFailed;
    }
    return kTerminateNotFound;
}

bool IsProcessRunningByModuleName(const std::u16string& executableName)
{
    const std::string name = CheckedName(executableName);
    if (name.empty()) return false;
    std::vector<ProcessEntry> processes;
    if (!ListProcesses(processes)) return false;
    for (const ProcessEntry& entry : processes)
        if (ProcessNameMatches(entry, name, ToLowerA)) return true;
    return false;
}

bool GetRtlVersion(OSVERSIONINFOEXW& info)
{
    utsname names{};
    if (uname(&names) != 0) return false;
    int major = 0, minor = 0, build = 0;
    const std::u16string release = NarrowToWide(names.release, kCodePageUtf8, kCodePageUtf8);
    ParseVersion(release.c_str(), major, minor, build);
    info = OSVERSIONINFOEXW{};
    info.dwMajorVersion = static_cast<uint32_t>(major);
    info.dwMinorVersion = static_cast<uint32_t>(minor);
    info.dwBuildNumber = static_cast<uint32_t>(build);
    info.dwPlatformId = 2;
    return true;
}

bool IsWindowsNtPlatform()
{
    OSVERSIONINFOEXW info;
    return GetRtlVersion(info);
}

bool IsVistaOrOlder(const STR_OS_INFO& version)
{
    return version.major < 6 || (version.major == 6 && version.minor == 0);
}

bool TrimWorkingSet(int processId)
{
    if (processId != 0 && processId != getpid()) return false;
    // The allocator in use gives back the pages of the blocks freed so far, those freed on other
    // threads (and threads that have ended) too; the C library's malloc_trim trims only its own
    // heap, which is empty where the other allocator stands in.
    if (mi_collect != nullptr)
        mi_collect(true);
    malloc_trim(0);
    return true;
}

int ShutdownComputer()
{
    // logind powers off on request; it decides (through its authority) whether this user may, and
    // asks the user when it must, so the reply may take as long as the question.
    return GetProcessLauncher().Launch({"dbus-send", "--system", "--print-reply", "--reply-timeout=120000",
                                        "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager.PowerOff", "boolean:true"},
                                       true)
               ? 1
               : 0;
}

void RunOnDefaultDesktop(const std::u16string& commandLine)
{
    const std::vector<std::string> argv = SplitCommandLine(WideToNarrow(commandLine, kCodePageUtf8, kCodePageUtf8));
    if (!argv.empty()) GetProcessLauncher().Launch(argv, false);
}

void RunAsShellUser(const std::u16string& commandLine, std::u16string& status)
{
    // A program that is not the superuser already runs as the logged-on user: the command simply
    // starts. The superuser's command is refused: it would run with the superuser's rights.
    if (geteuid() == 0) {
        status = u"Not available.";
        return;
    }
    RunOnDefaultDesktop(commandLine);
    status = u"Smooth operator.";
}

std::u16string GetProcessCommandLine(const std::u16string& text, bool)
{
    const std::u16string wanted = ToLowerW(text);
    std::vector<ProcessEntry> processes;
    if (!ListProcesses(processes)) return {};
    for (const ProcessEntry& entry : processes) {
        if (entry.arguments.empty()) continue; // kernel threads have no command line
        std::string line;
        for (const std::string& argument : entry.arguments) {
            if (!line.empty()) line += ' ';
            line += argument;
        }
        std::u16string candidate = ToLowerW(NarrowToWide(line, kCodePageUtf8, kCodePageUtf8));
        if (candidate.find(wanted) != std::u16string::npos) return candidate;
    }
    return {};
}

int GetParentProcessId() { return static_cast<int>(getppid()); }

bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }
