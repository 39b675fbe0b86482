#include "platform/trash.h"
#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "platform/taken_file.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

std::string PercentEncodePath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

namespace {

const STR_TRASH_TEST_HOOKS* g_hooks = nullptr;

// The work files' names: a waiting info file in info/, a private folder of a copy in files/, and
// an original taken away from its path (beside it, in its own folder); the last two end as the
// first ends.
const std::string kPendingPrefix = ".pending-";
const std::string kPartialPrefix = ".partial-";
const std::string kTakenPrefix = ".trashing-";

void AfterStep(const char* step)
{
    if (g_hooks != nullptr && g_hooks->afterStep != nullptr)
        g_hooks->afterStep(step);
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = (flags & O_DIRECTORY) != 0 ? ::open(path.c_str(), flags | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                                              : OpenRegularFile(path, flags | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Flushes a copied file, or every file and folder of a copied folder, to the disk.
bool SyncTree(const std::filesystem::path& root)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(root, error);
    if (error)
        return false;
    if (std::filesystem::is_symlink(status))
        return true;
    if (!std::filesystem::is_directory(status))
        return SyncPath(root.string(), O_RDONLY);
    for (auto walk = std::filesystem::recursive_directory_iterator(root, error);
         !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        const auto kind = walk->symlink_status(error);
        if (error)
            return false;
        if (std::filesystem::is_regular_file(kind) && !SyncPath(walk->path().string(), O_RDONLY))
            return false;
        if (std::filesystem::is_directory(kind) && !SyncPath(walk->path().string(), O_RDONLY | O_DIRECTORY))
            return false;
    }
    return !error && SyncPath(root.string(), O_RDONLY | O_DIRECTORY);
}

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

// "<process id>-<its start time>-<machine tag>": the part of a hidden work file's name that
// names the process that made it, so that a later one on the same system can tell whether it
// still runs. Without a machine tag only "<process id>-<its start time>", which others judge by
// its age alone.
std::string CreatorTag()
{
    const std::string pid = std::to_string(::getpid());
    const std::string machine = MachineTag();
    return pid + "-" + ProcessStartTime(pid) + (machine.empty() ? std::string() : "-" + machine);
}

// The dash-separated fields of a work file's name after its prefix.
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

// Whether a name (after its ".partial-" or ".pending-" prefix) has the exact shape of this
// program's work files: "XXXXXX" (earlier versions), "<pid>-<start>-XXXXXX" (earlier builds) or
// "<pid>-<start>-<boot id>.<pid namespace>-XXXXXX", where XXXXXX is the six letters and digits
// that mkstemp and mkdtemp put in. The user's own trashed items may begin with the same prefix;
// they never have this shape down to the last character.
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

// Whether a hidden work file of the trash is left by a process that no longer runs. A name of
// this system ("<prefix><pid>-<start>-<machine tag>-XXXXXX", the tag this process has) is judged
// by whether its maker runs. Any other name of the work files' shape counts as left once it is a
// day old, since no move into the trash takes that long: a name of another machine or container
// sharing the folder (whose maker may run there), without a tag, or without a maker (made before
// names carried one).
bool IsLeftover(const std::string& folder, const std::string& name, std::size_t prefix)
{
    const std::vector<std::string> fields = NameFields(name, prefix);
    const std::string machine = MachineTag();
    if (fields.size() == 4 && !machine.empty() && fields[2] == machine)
        return ProcessStartTime(fields[0]) != fields[1];
    struct stat info {};
    return ::lstat((folder + "/" + name).c_str(), &info) == 0 && info.st_mtime + 24 * 60 * 60 < std::time(nullptr);
}

// The name in info/ of the record a waiting info file was linked to (its second link); empty
// when it was never linked. A record is only ever linked to a name free in both folders, so an
// entry found under its name is the one it was made for.
std::string LinkedRecord(const std::string& info, const struct stat& pending)
{
    if (pending.st_nlink < 2)
        return {};
    static const std::string suffix = ".trashinfo";
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(info, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat record {};
        if (::lstat(entry->path().c_str(), &record) == 0 && record.st_ino == pending.st_ino &&
            record.st_dev == pending.st_dev)
            return name;
    }
    return {};
}

// The original path an info text names (its "Path" decoded); empty when it names none.
std::string InfoPath(const std::string& text)
{
    static const std::string key = "\nPath=";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t end = text.find('\n', at + key.size());
    const std::string encoded =
        text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    std::string path;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size() || digit(encoded[i + 1]) < 0 || digit(encoded[i + 2]) < 0)
            return {};
        path += static_cast<char>(digit(encoded[i + 1]) * 16 + digit(encoded[i + 2]));
        i += 2;
    }
    return path;
}

// Whether two regular files hold the same bytes.
bool SameBytes(const std::string& left, const std::string& right)
{
    int64_t leftSize = 0;
    int64_t rightSize = 0;
    const UniqueFd a(OpenRegularFileForReading(left, &leftSize));
    const UniqueFd b(OpenRegularFileForReading(right, &rightSize));
    if (a.Get() < 0 || b.Get() < 0 || leftSize != rightSize)
        return false;
    std::vector<char> one(65536);
    std::vector<char> two(one.size());
    for (;;) {
        const ssize_t got = ReadFull(a.Get(), one.data(), one.size());
        if (got < 0 || ReadFull(b.Get(), two.data(), two.size()) != got)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(got)) != 0)
            return false;
    }
}

// A move whose maker ended (a waiting info file of its, named) is finished. Its record stays when
// its entry reached files/, and goes when the entry never did (the original is still in its
// folder, or its copy in a private folder that goes as well). The original it had taken away from
// its path, if it still lies under its private name beside that path, goes back there (beside a
// file that took the path meanwhile, under a name of its own); only once its copy is in files/
// with the record, and holds the same bytes, is it removed, as the move would have done.
void FinishInterruptedMove(const std::string& files, const std::string& info, const std::string& pendingPath,
                           const std::string& pendingName, const struct stat& pending)
{
    const std::string record = LinkedRecord(info, pending);
    static const std::string suffix = ".trashinfo";
    const std::string entry =
        record.empty() ? std::string() : files + "/" + record.substr(0, record.size() - suffix.size());
    struct stat placed {};
    const bool inFiles = !entry.empty() && ::lstat(entry.c_str(), &placed) == 0;
    const bool neverPlaced = !entry.empty() && !inFiles && errno == ENOENT;
    std::string text;
    const std::string original = ReadRegularFile(pendingPath, text, 65536) ? InfoPath(text) : std::string();
    const std::size_t slash = original.rfind('/');
    if (slash != std::string::npos && original[0] == '/') {
        const std::string taken =
            original.substr(0, slash) + "/" + kTakenPrefix + pendingName.substr(kPendingPrefix.size());
        struct stat held {};
        if (::lstat(taken.c_str(), &held) == 0) {
            if (inFiles && S_ISREG(held.st_mode) && S_ISREG(placed.st_mode) && SameBytes(taken, entry))
                ::unlink(taken.c_str());
            else
                static_cast<void>(PutBackBeside(taken, original));
        }
    }
    if (neverPlaced)
        ::unlink((info + "/" + record).c_str());
}

// Removes the hidden partial copies of files/ and waiting info files of info/ that processes
// ended (killed) in the middle of a move left behind, finishing the record of each such move;
// those of a process that still runs stay.
// Once per process and trash folder, at its first move into the trash. Only what this program
// makes is ever removed: a name of its work files' exact shape, in files/ a folder (a copy is
// made in a private folder) that no info record names, in info/ a file. Anything else, such as
// the user's own trashed ".partial-notes" or the record ".pending-list.txt.trashinfo", stays.
void RemoveLeftovers(const std::string& files, const std::string& info)
{
    // Never destroyed: a move may still run from another static's destructor at exit.
    static std::mutex* const guard = new std::mutex;
    static std::set<std::string>* const cleaned = new std::set<std::string>;
    {
        const std::lock_guard<std::mutex> lock(*guard);
        if (!cleaned->insert(std::to_string(::getpid()) + ":" + files).second)
            return;
    }
    for (const auto& [folder, prefix] : {std::pair{files, kPartialPrefix}, std::pair{info, kPendingPrefix}}) {
        const bool inFiles = folder == files;
        std::error_code error;
        for (auto entry = std::filesystem::directory_iterator(folder, error);
             !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0 || !IsWorkFileShape(name, prefix.size()))
                continue;
            struct stat status {};
            if (::lstat(entry->path().c_str(), &status) != 0)
                continue;
            if (inFiles) {
                struct stat record {};
                if (!S_ISDIR(status.st_mode) || ::lstat((info + "/" + name + ".trashinfo").c_str(), &record) == 0)
                    continue;
            } else if (!S_ISREG(status.st_mode)) {
                continue;
            }
            if (!IsLeftover(folder, name, prefix.size()))
                continue;
            if (!inFiles)
                FinishInterruptedMove(files, info, entry->path().string(), name, status);
            std::error_code removal;
            std::filesystem::remove_all(entry->path(), removal);
        }
    }
}

// Copies a regular file's bytes into a new file with its permissions; false with errno set when
// a step failed (the standard library's copy tells a full disk as an I/O error).
bool CopyRegularFile(const std::string& from, const std::string& to, mode_t mode)
{
    const int in = OpenRegularFileForReading(from);
    if (in < 0)
        return false;
    const int out = OpenRegularFileForWriting(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    char buffer[65536];
    bool copied = true;
    for (;;) {
        const ssize_t count = ReadFull(in, buffer, sizeof buffer);
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(count)))) {
            copied = false;
            break;
        }
    }
    int error = errno;
    ::close(in);
    if (::close(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    errno = error;
    return copied;
}

// A copy of the entry for a trash on another file system, in a private folder of files/ whose
// name no trash viewer lists (partial); the copy is flushed to the disk. Empty, error set and
// nothing left, when that failed.
std::string CopyIntoTrash(const std::string& from, const std::string& files, const std::string& base,
                          std::string& partial, int& error)
{
    std::string folder = files + "/" + kPartialPrefix + CreatorTag() + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        error = errno;
        return {};
    }
    partial = folder;
    const std::string copy = folder + "/" + base;
    struct stat status {};
    if (::lstat(from.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        if (!CopyRegularFile(from, copy, status.st_mode)) {
            error = errno;
            return {};
        }
    } else {
        std::error_code copied;
        std::filesystem::copy(
            from, copy, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
            copied);
        if (copied) {
            error = copied.value();
            return {};
        }
    }
    if (!SyncTree(copy)) {
        error = errno;
        return {};
    }
    return copy;
}

bool RemoveSource(const std::string& path, int& error)
{
    errno = 0;
    if (g_hooks != nullptr && g_hooks->removeSource != nullptr) {
        const bool removed = g_hooks->removeSource(path);
        error = errno;
        return removed;
    }
    std::error_code removal;
    std::filesystem::remove_all(path, removal);
    error = removal.value();
    return !removal;
}

// A rename of the original into files/ refused for want of rights is the removal from its own
// folder when that folder cannot be changed (read-only, or not the user's to write).
TrashStep RenameStep(const std::string& original, int error)
{
    if (error != EACCES && error != EPERM && error != EROFS)
        return TrashStep::Move;
    const std::string folder = std::filesystem::path(original).parent_path().string();
    return ::access(folder.c_str(), W_OK | X_OK) != 0 ? TrashStep::Removal : TrashStep::Move;
}

// The record of an entry, put at its name only when nothing is there: a second link of the
// waiting info file (so that a later run can tell which move it belongs to), or where the file
// system has no links a file of its own. EEXIST when the name is taken.
bool ReserveRecord(const std::string& pending, const std::string& record, const std::string& text)
{
    if (::link(pending.c_str(), record.c_str()) == 0)
        return true;
    if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    const int fd = OpenRegularFileForWriting(record, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written)
        error = errno;
    if (written && error == 0)
        return true;
    ::unlink(record.c_str());
    errno = error != 0 ? error : EIO;
    return false;
}

// What a move makes for itself, undone when it ends whatever came of it: the original taken
// away from its path goes back unless it reached the trash, then the waiting info file and the
// private folder of a copy (empty once the copy took its entry's name) go. An original that
// cannot go back keeps the waiting info file, which names its path for the next run's clean-up.
struct STR_MOVE_WORK {
    std::string pending;
    std::string partial;
    CTakenFile taken;
    STR_MOVE_WORK() = default;
    STR_MOVE_WORK(const STR_MOVE_WORK&) = delete;
    STR_MOVE_WORK& operator=(const STR_MOVE_WORK&) = delete;
    ~STR_MOVE_WORK()
    {
        if (!pending.empty() && taken.PutBack())
            ::unlink(pending.c_str());
        std::error_code error;
        if (!partial.empty())
            std::filesystem::remove_all(partial, error);
    }
};

bool Failed(STR_TRASH_FAILURE& failure, TrashStep step, int error)
{
    failure.Step = step;
    failure.Error = error != 0 ? error : EIO;
    return false;
}

// The file taken is not the one meant, or it changed while it was moved: it goes back to its
// path (or beside it, when another file took the path meanwhile).
bool Changed(STR_TRASH_FAILURE& failure, CTakenFile& taken)
{
    static_cast<void>(taken.PutBack()); // one that cannot go back now is tried again when the move ends
    failure.Step = TrashStep::Changed;
    failure.Error = ESTALE;
    failure.KeptAs = taken.KeptAs();
    return false;
}

std::string NumberedName(const std::string& base, int number)
{
    if (number <= 1)
        return base;
    const std::string::size_type dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        return base.substr(0, dot) + "." + std::to_string(number) + base.substr(dot);
    return base + "." + std::to_string(number);
}

} // namespace

void SetTrashTestHooks(const STR_TRASH_TEST_HOOKS* hooks)
{
    g_hooks = hooks;
}

std::string GetTrashFolder()
{
    const std::string data = UserDataHome();
    return data.empty() ? std::string() : BelowFolder(data, "Trash");
}

std::string MakeTrashInfo(const std::string& absolutePath, long long deletionTime)
{
    const time_t when = static_cast<time_t>(deletionTime);
    struct tm local
    {
    };
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return "[Trash Info]\nPath=" + PercentEncodePath(absolutePath) + "\nDeletionDate=" + stamp + "\n";
}

namespace {

bool MoveIntoTrash(const std::string& nativePath, const STR_FILE_STAMP* expected, STR_MOVE_WORK& work,
                   STR_TRASH_FAILURE& failure)
{
    struct stat status
    {
    };
    if (nativePath.empty())
        return Failed(failure, TrashStep::Find, ENOENT);
    if (::lstat(nativePath.c_str(), &status) != 0)
        return Failed(failure, TrashStep::Find, errno);
    const std::string trash = GetTrashFolder();
    if (trash.empty())
        return Failed(failure, TrashStep::Folder, ENOENT);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(nativePath, error);
    if (error)
        return Failed(failure, TrashStep::Find, error.value());
    absolute = absolute.lexically_normal();
    std::string absoluteText = absolute.string();
    while (absoluteText.size() > 1 && absoluteText.back() == '/')
        absoluteText.pop_back();
    const std::string base = std::filesystem::path(absoluteText).filename().string();
    if (base.empty() || base == "." || base == "..")
        return Failed(failure, TrashStep::Find, EINVAL);
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    for (const std::string& folder : {files, info}) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return Failed(failure, TrashStep::Folder, error.value());
    }
    ::chmod(trash.c_str(), 0700);

    // The info text waits in a file whose name is no entry's and names its maker; its second
    // link is the entry's record.
    RemoveLeftovers(files, info);
    work.pending = info + "/" + kPendingPrefix + CreatorTag() + "-XXXXXX";
    const int fd = ::mkostemp(work.pending.data(), O_CLOEXEC);
    if (fd < 0) {
        work.pending.clear();
        return Failed(failure, TrashStep::Record, errno);
    }
    const std::string text = MakeTrashInfo(absoluteText, static_cast<long long>(std::time(nullptr)));
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (!written)
        ::close(fd);
    else if (::close(fd) != 0)
        return Failed(failure, TrashStep::Record, errno);
    if (!written)
        return Failed(failure, TrashStep::Record, writeError);
    AfterStep("pending");
    // The entry is taken away from its path to a private name beside it, which the waiting file's
    // name tells: from here on every step acts on the file taken, and whatever another program
    // puts at the path meanwhile stays there.
    const std::string taken = absoluteText.substr(0, absoluteText.size() - base.size()) + kTakenPrefix +
                              work.pending.substr(info.size() + 1 + kPendingPrefix.size());
    switch (work.taken.Take(absoluteText, taken, expected)) {
    case TakeResult::Taken:
        break;
    case TakeResult::Changed:
        return Changed(failure, work.taken);
    case TakeResult::Failed: {
        const int refused = errno;
        const TrashStep step =
            refused == ENOENT || refused == ENOTDIR ? TrashStep::Find : RenameStep(absoluteText, refused);
        return Failed(failure, step, refused);
    }
    }
    AfterStep("taken");
    // The entry's source: the original taken, or its copy on the trash's file system.
    std::string source = taken;
    bool copied = false;
    for (int number = 1; number < 10000; ++number) {
        const std::string name = NumberedName(base, number);
        const std::string record = info + "/" + name + ".trashinfo";
        const std::string target = files + "/" + name;
        struct stat existing
        {
        };
        if (::lstat(record.c_str(), &existing) == 0 || ::lstat(target.c_str(), &existing) == 0)
            continue;
        // The record first: it takes the name, for this program and any other that keeps the
        // freedesktop rules.
        if (!ReserveRecord(work.pending, record, text)) {
            if (errno == EEXIST)
                continue;
            return Failed(failure, TrashStep::Record, errno);
        }
        AfterStep("info");
        bool placed = false;
        for (;;) {
            const bool copyFirst = !copied && g_hooks != nullptr && g_hooks->alwaysCopy;
            if (!copyFirst && RenameNoReplace(source, target)) {
                placed = true;
                break;
            }
            const int refused = copyFirst ? EXDEV : errno;
            if (refused == EXDEV && !copied) {
                int copyError = 0;
                const std::string copy = CopyIntoTrash(taken, files, base, work.partial, copyError);
                if (copy.empty()) {
                    ::unlink(record.c_str());
                    return Failed(failure, TrashStep::Copy, copyError);
                }
                AfterStep("copy");
                // What was copied must be what was taken: a program that holds the file open may
                // have written to it meanwhile.
                if (!work.taken.Unchanged()) {
                    ::unlink(record.c_str());
                    return Changed(failure, work.taken);
                }
                source = copy;
                copied = true;
                continue;
            }
            ::unlink(record.c_str());
            if (refused == EEXIST)
                break; // an entry took the name meanwhile: the next one
            return Failed(failure, copied ? TrashStep::Move : RenameStep(absoluteText, refused), refused);
        }
        if (!placed)
            continue;
        if (!copied)
            work.taken.MovedTo(target);
        AfterStep("file");
        // The last look before the move is final: the entry (or the original of the copy) must
        // still be the file taken, unchanged. One that is not goes back, and its record goes after
        // it (a record without entry is one the next run knows to remove; never an entry without
        // record).
        if (!work.taken.Unchanged()) {
            if (!copied && !work.taken.PutBack()) {
                // It cannot leave the trash: it stays there, with its record, and is told of.
                failure.KeptAs = target;
                work.taken.Release();
                failure.Step = TrashStep::Changed;
                failure.Error = ESTALE;
                return false;
            }
            if (copied)
                std::filesystem::remove_all(target, error);
            ::unlink(record.c_str());
            return Changed(failure, work.taken);
        }
        if (!copied) {
            work.taken.Release();
            return true;
        }
        // The copy is in place with its record; the original goes last. When it cannot be
        // removed, the entry goes again (its record after it), and the original back to its path.
        int removalError = 0;
        if (RemoveSource(taken, removalError)) {
            work.taken.Release();
            AfterStep("original");
            return true;
        }
        // A folder may have lost part of its files: the whole copy stays, listed in the trash, and
        // what is left of the original goes back.
        if (!S_ISDIR(status.st_mode)) {
            std::filesystem::remove_all(target, error);
            ::unlink(record.c_str());
        }
        return Failed(failure, TrashStep::Removal, removalError);
    }
    return Failed(failure, TrashStep::Move, EEXIST);
}

} // namespace

bool MoveToTrash(const std::string& nativePath, STR_TRASH_FAILURE* failure, const STR_FILE_STAMP* expected)
{
    STR_TRASH_FAILURE failed;
    bool moved = false;
    {
        STR_MOVE_WORK work;
        moved = MoveIntoTrash(nativePath, expected, work, failed);
    }
    // The caller is told what the system refused, not what the tidying after it did.
    if (failure != nullptr)
        *failure = moved ? STR_TRASH_FAILURE{} : failed;
    errno = moved ? 0 : failed.Error;
    return moved;
}
