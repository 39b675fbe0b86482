/*
 * Lists the live processes from /proc and matches them by name. ListProcesses gathers the numeric
 * /proc entries, sorts them, then reads each one's stat, exe link, cmdline and comm into a
 * ProcessEntry. ProcessNameMatches compares those names through a fold function the caller passes
 * in.
 */
#include "system/process_list.h"

#include "system/small_files.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool IsZombie(const std::string& stat)
{
    // "pid (name) S ...": the state follows the last ")".
    size_t close = stat.rfind(')');
    // The state letter sits two places past the ")": in "12 (a b) Z 1" the ")" is at 7 and the "Z"
    // at 9.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

} // namespace

std::string LastPathComponent(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ListProcesses(std::vector<ProcessEntry>& processes)
{
    processes.clear();
    DIR* dir = opendir("/proc");
    if (!dir) return false;
    std::vector<int> pids;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (*name == 0) continue;
        int pid = 0;
        bool numeric = true;
        for (const char* p = name; *p && numeric; ++p) {
            // A name with a non-digit, or one still going once its value reaches 100000000, is not
            // kept.
            numeric = *p >= '0' && *p <= '9' && pid < 100000000;
            pid = pid * 10 + (*p - '0');
        }
        if (numeric) pids.push_back(pid);
    }
    closedir(dir);
    // readdir gives no order, so the ids are sorted to make the list ascending.
    std::sort(pids.begin(), pids.end());
    for (int pid : pids) {
        const std::string base = "/proc/" + std::to_string(pid);
        const std::string stat = ReadSmallFile(base + "/stat");
        // An empty stat means the process has already gone or cannot be read.
        if (stat.empty() || IsZombie(stat)) continue;
        ProcessEntry entry;
        entry.pid = pid;
        std::error_code ec;
        auto exe = std::filesystem::read_symlink(base + "/exe", ec);
        if (!ec) {
            entry.exeName = exe.filename().string();
            // A replaced executable shows as "name (deleted)".
            const std::string deleted = " (deleted)";
            // A name that is only " (deleted)" stays as it is.
            if (entry.exeName.size() > deleted.size() && entry.exeName.ends_with(deleted))
                entry.exeName.resize(entry.exeName.size() - deleted.size());
        }
        const std::string cmdline = ReadSmallFile(base + "/cmdline");
        // Arguments end in NUL, and the loop stops at the size, so "ls\0-l\0" gives "ls" and "-l"
        // with no empty last one.
        for (size_t start = 0; start < cmdline.size();) {
            size_t end = cmdline.find('\0', start);
            if (end == std::string::npos) end = cmdline.size();
            entry.arguments.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        if (!entry.arguments.empty()) entry.argv0Name = LastPathComponent(entry.arguments.front());
        entry.kernelName = TrimLineEnd(ReadSmallFile(base + "/comm"));
        processes.push_back(std::move(entry));
    }
    return true;
}

bool ProcessNameMatches(const ProcessEntry& entry, const std::string& foldedName, std::string (*fold)(const std::string&))
{
    if (!entry.exeName.empty() && fold(entry.exeName) == foldedName) return true;
    if (!entry.argv0Name.empty() && fold(entry.argv0Name) == foldedName) return true;
    return entry.exeName.empty() && entry.argv0Name.empty() && !entry.kernelName.empty() &&
           fold(entry.kernelName) == foldedName;
}
