#include "platform/taken_file.h"

#include "platform/work_names.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0)
        return false;
    if (!S_ISDIR(source.st_mode)) {
        // A second name for the file, which the system never puts over another; then the old one goes.
        if (::link(from.c_str(), to.c_str()) == 0)
            return ::unlink(from.c_str()) == 0 || errno == ENOENT;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            return false;
    }
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

constexpr std::size_t kMostNameBytes = 255;

} // namespace

std::string TakenNameBeside(const std::string& path, const std::string& kind, const std::string& tail)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string kept = "." + name + "." + kind + "-" + tail;
    return folder + (kept.size() <= kMostNameBytes ? kept : "." + kind + "-" + tail);
}

bool ParseTakenName(const std::string& name, STR_TAKEN_NAME& parsed)
{
    if (name.empty() || name[0] != '.')
        return false;
    for (const char* kind : {"trashing", "taken"}) {
        const std::string mark = std::string(kind) + "-";
        // The short form, else the last ".<kind>-" of the long one (a name may hold one too).
        std::size_t at = std::string::npos;
        if (name.compare(1, mark.size(), mark) == 0)
            at = 0;
        else if (const std::size_t found = name.rfind("." + mark); found != std::string::npos && found > 1)
            at = found;
        if (at == std::string::npos)
            continue;
        const std::string tail = name.substr(at + 1 + mark.size());
        if (!IsWorkFileShape(tail, 0))
            continue;
        parsed.kind = kind;
        parsed.original = at == 0 ? std::string() : name.substr(1, at - 1);
        parsed.tail = tail;
        return true;
    }
    return false;
}

std::string PrivateNameBeside(const std::string& path)
{
    static std::atomic<unsigned> counter {0};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string tag = CreatorTag();
    for (;;) {
        std::string number(6, '0');
        for (unsigned value = counter++, at = 6; at-- > 0; value /= 36)
            number[at] = digits[value % 36];
        const std::string candidate = TakenNameBeside(path, "taken", tag + "-" + number);
        struct stat existing {};
        if (::lstat(candidate.c_str(), &existing) != 0)
            return candidate;
    }
}

std::string PutBackBeside(const std::string& from, const std::string& path)
{
    if (RenameNoReplace(from, path))
        return path;
    for (int number = 1; errno == EEXIST && number < 1000; ++number) {
        const std::string kept = path + ".kept" + (number == 1 ? std::string() : "-" + std::to_string(number));
        if (RenameNoReplace(from, kept))
            return kept;
    }
    return {};
}

namespace {

// Whether the path (of the status given, not followed) is the regular file of the stamp, or a
// link that leads to it.
bool LeadsTo(const std::string& path, const struct stat& named, const STR_FILE_STAMP& expected)
{
    struct stat target = named;
    if (S_ISLNK(named.st_mode) && ::stat(path.c_str(), &target) != 0)
        return false;
    STR_FILE_STAMP found;
    return FileStampOf(target, found) && found == expected;
}

} // namespace

CTakenFile::~CTakenFile()
{
    const int error = errno;
    static_cast<void>(PutBack()); // one that cannot go back stays where it lies, whole
    // The step is over: a file still under its private name is a leftover for whoever settles
    // the folder next, this process included.
    Unhold();
    errno = error;
}

void CTakenFile::Unhold()
{
    if (!m_held.empty())
        NoteWorkFileDone(m_held);
    m_held.clear();
}

TakeResult CTakenFile::Take(const std::string& path, const std::string& privatePath, const STR_FILE_STAMP* expected)
{
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return TakeResult::Failed;
    // A link is taken as a link; the file expected is the one it leads to (as a store lists it).
    if (expected != nullptr && !LeadsTo(path, before, *expected)) {
        errno = ESTALE;
        return TakeResult::Changed;
    }
    // Held from before the rename: whoever settles the folder meanwhile leaves it alone.
    Unhold();
    NoteWorkFileInUse(privatePath);
    m_held = privatePath;
    if (!RenameNoReplace(path, privatePath)) {
        const int error = errno;
        Unhold();
        errno = error;
        return TakeResult::Failed;
    }
    m_path = path;
    m_at = privatePath;
    m_private = true;
    m_keptAs.clear();
    if (::lstat(privatePath.c_str(), &m_taken) != 0) {
        // Gone from under the private name already: nothing is held.
        const int error = errno;
        m_at.clear();
        Unhold();
        errno = error;
        return TakeResult::Failed;
    }
    // What was taken must be what was looked at: another program may have put another file at
    // the path, or changed it, between the look and the rename.
    const bool same = before.st_dev == m_taken.st_dev && before.st_ino == m_taken.st_ino &&
                      (before.st_mode & S_IFMT) == (m_taken.st_mode & S_IFMT) &&
                      (!S_ISREG(before.st_mode) ||
                       (before.st_size == m_taken.st_size && before.st_mtim.tv_sec == m_taken.st_mtim.tv_sec &&
                        before.st_mtim.tv_nsec == m_taken.st_mtim.tv_nsec)) &&
                      (expected == nullptr || !S_ISLNK(m_taken.st_mode) || LeadsTo(privatePath, m_taken, *expected));
    if (!same) {
        static_cast<void>(PutBack()); // one that cannot go back stays held, and goes back at the end
        errno = ESTALE;
        return TakeResult::Changed;
    }
    return TakeResult::Taken;
}

bool CTakenFile::Unchanged() const
{
    struct stat now {};
    if (m_at.empty() || ::lstat(m_at.c_str(), &now) != 0)
        return false;
    if (now.st_dev != m_taken.st_dev || now.st_ino != m_taken.st_ino ||
        (now.st_mode & S_IFMT) != (m_taken.st_mode & S_IFMT))
        return false;
    if (!S_ISREG(now.st_mode))
        return true;
    if (now.st_size != m_taken.st_size || now.st_mtim.tv_sec != m_taken.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != m_taken.st_mtim.tv_nsec)
        return false;
    return !m_private ||
           (now.st_ctim.tv_sec == m_taken.st_ctim.tv_sec && now.st_ctim.tv_nsec == m_taken.st_ctim.tv_nsec);
}

bool CTakenFile::UnchangedThrough(int fd) const
{
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_dev == m_taken.st_dev && now.st_ino == m_taken.st_ino &&
           now.st_size == m_taken.st_size && now.st_mtim.tv_sec == m_taken.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == m_taken.st_mtim.tv_nsec;
}

void CTakenFile::MovedTo(const std::string& newPath)
{
    m_at = newPath;
    m_private = false;
}

void CTakenFile::Release()
{
    m_at.clear();
    Unhold();
}

bool CTakenFile::PutBack()
{
    if (m_at.empty())
        return true;
    const std::string to = PutBackBeside(m_at, m_path);
    if (to.empty())
        return false;
    if (to != m_path)
        m_keptAs = to;
    m_at.clear();
    Unhold();
    return true;
}
