#include "platform/trash.h"
#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "platform/taken_file.h"
#include "platform/work_names.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>
#include <dirent.h>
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
const std::string kTakenKind = "trashing";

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

std::atomic<SettledFileTeller> g_settledTeller {nullptr};

void TellSettled(const STR_SETTLED_FILE& settled)
{
    // A file that stays where it is is named once a process, however often its folder is listed.
    if (settled.as == SettledAs::Stays) {
        static std::mutex* const guard = new std::mutex;
        static std::set<std::string>* const told = new std::set<std::string>;
        const std::lock_guard<std::mutex> lock(*guard);
        if (!told->insert(settled.taken).second)
            return;
    }
    if (const SettledFileTeller teller = g_settledTeller.load())
        teller(settled);
}

// Puts a file that a step cut short left under its private name back at its path (beside a file
// that took the path meanwhile, under a name of its own).
// None when it was gone already (another process settled it meanwhile).
std::optional<STR_SETTLED_FILE> PutBackTaken(const std::string& kind, const std::string& taken, const std::string& path)
{
    STR_SETTLED_FILE settled;
    settled.kind = kind;
    settled.taken = taken;
    settled.path = path;
    if (path.empty())
        return settled; // nothing tells where it was: it stays, and is named
    const std::string to = PutBackBeside(taken, path);
    if (to.empty()) {
        settled.error = errno != 0 ? errno : EIO;
        struct stat still {};
        if (::lstat(taken.c_str(), &still) != 0 && errno == ENOENT)
            return std::nullopt;
        return settled;
    }
    settled.as = to == path ? SettledAs::Back : SettledAs::KeptBeside;
    if (to != path)
        settled.now = to;
    return settled;
}

// A move whose maker ended (a waiting info file of its, named) is finished. Its record stays when
// its entry reached files/, and goes when the entry never did (the original is still in its
// folder, or its copy in a private folder that goes as well). The original it had taken away from
// its path, if it still lies under its private name beside that path, goes back there (beside a
// file that took the path meanwhile, under a name of its own); only once its copy is in files/
// with the record, and holds the same bytes, is it removed, as the move would have done. What
// became of such an original; none when none was left.
std::optional<STR_SETTLED_FILE> FinishInterruptedMove(const std::string& files, const std::string& info,
                                                      const std::string& pendingPath, const std::string& pendingName,
                                                      const struct stat& pending)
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
    std::optional<STR_SETTLED_FILE> settled;
    if (slash != std::string::npos && original[0] == '/') {
        const std::string tail = pendingName.substr(kPendingPrefix.size());
        // Under the name that keeps the file's own, or (a name too long for that, or one made by an
        // earlier build) under the short one.
        for (const std::string& taken : {TakenNameBeside(original, kTakenKind, tail),
                                         original.substr(0, slash + 1) + "." + kTakenKind + "-" + tail}) {
            struct stat held {};
            if (settled || ::lstat(taken.c_str(), &held) != 0)
                continue;
            if (inFiles && S_ISREG(held.st_mode) && S_ISREG(placed.st_mode) && SameBytes(taken, entry) &&
                ::unlink(taken.c_str()) == 0) {
                settled = STR_SETTLED_FILE{kTakenKind, taken, original, SettledAs::Trashed, entry, 0};
            } else {
                settled = PutBackTaken(kTakenKind, taken, original);
            }
        }
    }
    if (neverPlaced)
        ::unlink((info + "/" + record).c_str());
    return settled;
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
            if (!IsLeftover(entry->path().string(), name.substr(prefix.size())))
                continue;
            if (!inFiles)
                if (const std::optional<STR_SETTLED_FILE> settled =
                        FinishInterruptedMove(files, info, entry->path().string(), name, status))
                    TellSettled(*settled);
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

// Writes the bytes of a removed file, read through a descriptor still open on it, to a new file at
// path with its permissions and modification time, flushed to the disk; false, nothing left at
// path, when that failed.
bool RestoreThroughDescriptor(int fd, const std::string& path)
{
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        return false;
    const int out = OpenRegularFileForWriting(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, held.st_mode & 07777);
    if (out < 0)
        return false;
    std::vector<char> buffer(65536);
    bool done = true;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            done = got == 0;
            break;
        }
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            done = false;
            break;
        }
        at += got;
    }
    const struct timespec times[2] = {held.st_atim, held.st_mtim};
    done = done && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    done = ::close(out) == 0 && done;
    if (!done)
        ::unlink(path.c_str());
    return done;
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
    const bool linked = g_hooks != nullptr && g_hooks->link != nullptr ? g_hooks->link(pending.c_str(), record.c_str()) == 0
                                                                       : ::link(pending.c_str(), record.c_str()) == 0;
    if (linked)
        return true;
    if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    const int fd = OpenRegularFileForWriting(record, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The error is that of the call that failed: the refused link's is no step of this one.
    int error = 0;
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0)
        return true;
    ::unlink(record.c_str());
    errno = error;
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
    ~STR_MOVE_WORK() { Finish(); }
    void Finish()
    {
        if (!pending.empty() && taken.PutBack())
            ::unlink(pending.c_str());
        pending.clear();
        std::error_code error;
        if (!partial.empty())
            std::filesystem::remove_all(partial, error);
        partial.clear();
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

void SetSettledFileTeller(SettledFileTeller teller)
{
    g_settledTeller.store(teller);
}

std::vector<STR_SETTLED_FILE> SettleTakenFiles(const std::string& folder)
{
    std::vector<STR_SETTLED_FILE> done;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(folder.empty() ? nullptr : ::opendir(folder.c_str()), ::closedir);
    if (dir == nullptr)
        return done;
    std::vector<std::pair<std::string, STR_TAKEN_NAME>> found;
    while (const dirent* item = ::readdir(dir.get())) {
        STR_TAKEN_NAME parsed;
        if (item->d_name[0] == '.' && ParseTakenName(item->d_name, parsed))
            found.emplace_back(folder + "/" + item->d_name, std::move(parsed));
    }
    const std::string trash = GetTrashFolder();
    for (const auto& [taken, name] : found) {
        struct stat status {};
        if (::lstat(taken.c_str(), &status) != 0 || !IsLeftover(taken, name.tail, true))
            continue;
        const std::string path = name.original.empty() ? std::string() : folder + "/" + name.original;
        std::optional<STR_SETTLED_FILE> settled;
        // A move into the trash whose waiting info file is still there is finished by what it
        // tells (the record, whether the entry reached the trash); without it (the trash was
        // emptied since) the file goes back to its path.
        if (name.kind == kTakenKind && !trash.empty()) {
            const std::string pendingName = kPendingPrefix + name.tail;
            const std::string pending = trash + "/info/" + pendingName;
            struct stat waiting {};
            if (::lstat(pending.c_str(), &waiting) == 0 && S_ISREG(waiting.st_mode)) {
                settled = FinishInterruptedMove(trash + "/files", trash + "/info", pending, pendingName, waiting);
                if (settled || ::lstat(taken.c_str(), &status) != 0)
                    ::unlink(pending.c_str());
            }
        }
        if (!settled && ::lstat(taken.c_str(), &status) == 0)
            settled = PutBackTaken(name.kind, taken, path);
        if (!settled)
            continue;
        TellSettled(*settled);
        done.push_back(std::move(*settled));
    }
    return done;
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
    const std::string taken =
        TakenNameBeside(absoluteText, kTakenKind, work.pending.substr(info.size() + 1 + kPendingPrefix.size()));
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
        // A program that holds the original open can write to it until the moment it is removed:
        // it is looked at once more after its removal, through a descriptor opened before, and a
        // write made meanwhile (which the copy lacks) brings its bytes back to its path from that
        // descriptor, as a file changed during its move goes back, and the copy leaves the trash.
        const UniqueFd held(S_ISREG(status.st_mode) ? OpenRegularFileForReading(taken) : -1);
        int removalError = 0;
        if (RemoveSource(taken, removalError)) {
            AfterStep("original");
            if (held.Get() >= 0 && !work.taken.UnchangedThrough(held.Get()) &&
                RestoreThroughDescriptor(held.Get(), taken)) {
                std::filesystem::remove_all(target, error);
                ::unlink(record.c_str());
                return Changed(failure, work.taken);
            }
            work.taken.Release();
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
        const int error = errno;
        work.Finish();
        // Where the message is when it could not go back to its path: beside a file that took the
        // path meanwhile, or (the put-back refused) still under its private name.
        if (!moved && work.taken.Holds())
            failed.LeftHidden = work.taken.Where();
        else if (!moved && failed.KeptAs.empty())
            failed.KeptAs = work.taken.KeptAs();
        errno = error;
    }
    // The caller is told what the system refused, not what the tidying after it did.
    if (failure != nullptr)
        *failure = moved ? STR_TRASH_FAILURE{} : failed;
    errno = moved ? 0 : failed.Error;
    return moved;
}
