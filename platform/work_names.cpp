#include "platform/work_names.h"

#include "text/block_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// When a process started, in clock ticks since the system started (field 22 of its stat file);
// empty when it does not run (or cannot be seen). With the process id it names one process: an id
// used again later has another start time.
std::string ProcessStartTime(const std::string& pid)
{
    std::FILE* file = OpenRegularFileStdio("/proc/" + pid + "/stat");
    if (file == nullptr)
        return {};
    char buffer[1024];
    const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string text(buffer, length);
    // The command name (field 2) is in parentheses and may hold anything, ")" and blanks too.
    std::size_t at = text.rfind(')');
    if (at == std::string::npos)
        return {};
    for (int field = 2; field < 22; ++field) {
        at = text.find(' ', at + 1);
        if (at == std::string::npos)
            return {};
    }
    const std::size_t end = text.find(' ', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The running system's process namespace, "<boot id>.<pid namespace>": the boot id (new at every
// start of the system) without its dashes and the number of this process's pid namespace. A
// process id and start time name a process only within it: a trash folder shared with other
// machines or containers (a home on a network share) also holds work files of processes there,
// whose ids mean nothing here. Empty when either cannot be read.
std::string MachineTag()
{
    static const std::string tag = [] {
        std::string boot;
        if (std::FILE* file = OpenRegularFileStdio("/proc/sys/kernel/random/boot_id")) {
            char buffer[64];
            const std::size_t length = std::fread(buffer, 1, sizeof buffer, file);
            std::fclose(file);
            for (std::size_t i = 0; i < length; ++i) {
                const char c = buffer[i];
                if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                    boot += c;
                else if (c != '-' && c != '\n')
                    return std::string();
            }
        }
        char link[64];
        const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
        if (boot.empty() || length <= 0)
            return std::string();
        // "pid:[4026531836]"
        const std::string target(link, static_cast<std::size_t>(length));
        const std::size_t open = target.find('[');
        const std::size_t close = target.find(']', open);
        if (open == std::string::npos || close == std::string::npos || close == open + 1)
            return std::string();
        const std::string space = target.substr(open + 1, close - open - 1);
        if (space.find_first_not_of("0123456789") != std::string::npos)
            return std::string();
        return boot + "." + space;
    }();
    return tag;
}

} // namespace

std::string CreatorTag()
{
    const std::string pid = std::to_string(::getpid());
    const std::string machine = MachineTag();
    return pid + "-" + ProcessStartTime(pid) + (machine.empty() ? std::string() : "-" + machine);
}

std::vector<std::string> NameFields(const std::string& name, std::size_t prefix)
{
    std::vector<std::string> fields;
    for (std::size_t at = prefix;;) {
        const std::size_t dash = name.find('-', at);
        fields.push_back(name.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
        if (dash == std::string::npos)
            break;
        at = dash + 1;
    }
    return fields;
}

bool IsWorkFileShape(const std::string& name, std::size_t prefix)
{
    const std::vector<std::string> fields = NameFields(name, prefix);
    const auto only = [](const std::string& text, auto accepted) {
        return !text.empty() && std::all_of(text.begin(), text.end(), accepted);
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto alnum = [&](char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
    if (fields.back().size() != 6 || !only(fields.back(), alnum))
        return false;
    if (fields.size() == 1)
        return true;
    if (fields.size() != 3 && fields.size() != 4)
        return false;
    if (!only(fields[0], digit) || !only(fields[1], digit))
        return false;
    if (fields.size() == 3)
        return true;
    const std::string& machine = fields[2];
    const std::size_t dot = machine.find('.');
    return dot == 32 && only(machine.substr(0, dot), hex) && only(machine.substr(dot + 1), digit);
}


namespace {

std::mutex& InUseGuard()
{
    static std::mutex* const guard = new std::mutex; // never destroyed: a step may end in a static's destructor
    return *guard;
}

std::set<std::string>& InUse()
{
    static std::set<std::string>* const paths = new std::set<std::string>;
    return *paths;
}

} // namespace

void NoteWorkFileInUse(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(InUseGuard());
    InUse().insert(path);
}

void NoteWorkFileDone(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(InUseGuard());
    InUse().erase(path);
}

bool IsLeftover(const std::string& path, const std::string& tail, bool ownByUse)
{
    const std::vector<std::string> fields = NameFields(tail, 0);
    const std::string machine = MachineTag();
    if (fields.size() == 4 && !machine.empty() && fields[2] == machine) {
        const std::string pid = std::to_string(::getpid());
        if (ownByUse && fields[0] == pid && fields[1] == ProcessStartTime(pid)) {
            const std::lock_guard<std::mutex> lock(InUseGuard());
            return InUse().count(path) == 0;
        }
        return ProcessStartTime(fields[0]) != fields[1];
    }
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_mtime + 24 * 60 * 60 < std::time(nullptr);
}
