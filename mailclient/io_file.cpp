/*
 * Implements the buffered file ioFile over POSIX descriptors, plus helpers that test, delete, move
 * and replace files, and two read callbacks. ioFile uses its one buffer in one direction at a
 * time. m_count above 0 means that many bytes wait to be written; below 0, -m_count bytes read
 * ahead are left from m_cursor; 0 means empty. Flush writes or gives back those bytes, and seeks
 * and changes of direction go through it. Opening, moving, replacing, sleeping, event pumping and
 * free-space queries go through IoFileHooks, which tests may install and Hooks completes with
 * system defaults.
 */
#include "mailclient/io_file.h"
#include "text/block_file_reader.h"

#include "platform/file_operations.h"
#include "text/native_path.h"
#include "platform/win_error.h"
#include "system/file_tests.h"
#include "system/process_control.h"
#include "text/nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Open refuses paths of this many UTF-16 units or more.
constexpr int kMaxPathLength = 260;
// Margin of free space that moves and copies leave on the target volume.
constexpr uint64_t kOneMiB = 1048576;

IoFileHooks& InstalledHooks()
{
    // The installed hooks live in one static object. Members left empty are filled with system
    // defaults by Hooks.
    static IoFileHooks hooks;
    return hooks;
}

int SystemOpen(const std::string& path, int flags, int mode)
{
    int fd;
    // The open is retried for as long as a signal interrupts it.
    do
        fd = OpenRegularFile(path, flags, static_cast<unsigned>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool SystemReplace(const std::u16string& from, const std::u16string& to)
{
    // A move: the name is replaced, a link among them; never a device, pipe or socket.
    struct stat there {};
    // If the target exists and is neither a regular file, a link nor a folder, the rename is
    // refused with EACCES before anything moves. Otherwise rename replaces the name in one step.
    if (::lstat(ToNativePath(to).c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode) &&
        !S_ISDIR(there.st_mode))
        errno = EACCES;
    else if (::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0)
        return true;
    // Both the refusal and a failed rename leave errno copied into the last error.
    SetLastErrorFromErrno();
    return false;
}

std::optional<uint64_t> SystemFreeBytes(const std::string& path)
{
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0)
        return std::nullopt;
    // f_bavail counts the blocks free to unprivileged users; it is multiplied by the fragment size
    // to give bytes.
    return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

IoFileHooks Hooks()
{
    // Works on a copy, so one operation uses one consistent set of hooks.
    IoFileHooks hooks = InstalledHooks();
    if (!hooks.open)
        hooks.open = SystemOpen;
    if (!hooks.sleep)
        hooks.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!hooks.pumpEvents)
        hooks.pumpEvents = [] { return false; };
    if (!hooks.moveFile)
        hooks.moveFile = MoveFileW;
    if (!hooks.replaceFile)
        hooks.replaceFile = SystemReplace;
    if (!hooks.freeBytes)
        hooks.freeBytes = SystemFreeBytes;
    return hooks;
}

// One read, repeated when a signal interrupts it.
ssize_t ReadOnce(int fd, void* memory, size_t count)
{
    ssize_t got;
    do
        got = ::read(fd, memory, count);
    while (got < 0 && errno == EINTR);
    return got;
}

bool Exists(const std::u16string& path)
{
    struct stat status {};
    // stat follows links, so a dangling link counts as absent here, unlike in ExistsHere.
    return ::stat(ToNativePath(path).c_str(), &status) == 0;
}

// Whether anything is at the path, a dangling link included.
bool ExistsHere(const std::u16string& path)
{
    struct stat status {};
    return ::lstat(ToNativePath(path).c_str(), &status) == 0;
}

// Whether the path names a folder with nothing in it.
bool IsEmptyFolder(const std::u16string& path)
{
    DIR* folder = ::opendir(ToNativePath(path).c_str());
    if (folder == nullptr)
        return false;
    bool empty = true;
    // Stops at the first entry other than "." and "..". A folder that cannot be opened counts as
    // not empty.
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(folder);
    return empty;
}

// A new empty file whose name begins with the prefix; empty when none could be made.
std::u16string MakeTemporaryFile(const std::u16string& prefix)
{
    // mkstemp replaces the six X's and creates the file exclusively. The descriptor is closed
    // because only the reserved name is needed.
    std::string pattern = ToNativePath(prefix) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        SetLastErrorFromErrno();
        return {};
    }
    ::close(fd);
    return FromNativePath(pattern);
}

bool SameVolume(const std::u16string& file, const std::u16string& folder)
{
    struct stat a {}, b {};
    // False when either stat fails; otherwise true when both lie on the same device.
    return ::stat(ToNativePath(file).c_str(), &a) == 0 && ::stat(ToNativePath(folder).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev;
}

} // namespace

HRESULT HResultFromWin32(uint32_t error)
{
    // Packs the low 16 bits of the error into the Win32 facility form. For example, 5 gives
    // 0x80070005, and 0 gives S_OK.
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

IoFileHooks SetIoFileHooks(IoFileHooks hooks)
{
    // Returns the previous hooks, so a test can put them back.
    IoFileHooks previous = InstalledHooks();
    InstalledHooks() = std::move(hooks);
    return previous;
}

// ---------------------------------------------------------------------------------------------

ioFile::ioFile(int bufferSize) : m_bufferSize(std::max(bufferSize, 1)), m_ownsBuffer(true)
{
    // The size is at least 1, so the buffer is never zero-sized.
    m_buffer = new char[static_cast<size_t>(m_bufferSize)];
}

ioFile::ioFile(char* buffer, int bufferSize) : m_bufferSize(std::max(bufferSize, 1)), m_buffer(buffer)
{
    // A null buffer or a size below 1 falls back to an owned buffer. Otherwise the caller keeps
    // ownership, and the buffer must hold bufferSize bytes and outlive the object.
    if (!m_buffer || bufferSize < 1) {
        m_buffer = new char[static_cast<size_t>(m_bufferSize)];
        m_ownsBuffer = true;
    }
}

ioFile::~ioFile()
{
    // Close flushes pending writes; the destructor drops its result.
    if (m_fd >= 0)
        Close();
    if (m_ownsBuffer)
        delete[] m_buffer;
}

HRESULT ioFile::Fail(HRESULT result)
{
    // errno is captured at the moment of failure, before later calls can change it.
    m_lastError = errno;
    return result;
}

HRESULT ioFile::Open(const std::u16string& path, int flags, int attempts, const int& delayMs)
{
    // Reopening first closes the previous file, writing out anything still pending.
    if (m_fd >= 0)
        Close();
    // Any non-zero flags value counts as a write open for the error code.
    const HRESULT failure = flags != 0 ? IOF_E_OPENWRITE : IOF_E_OPENREAD;
    if (path.empty() || path.size() >= kMaxPathLength) {
        m_path.clear();
        m_lastError = path.empty() ? ENOENT : ENAMETOOLONG;
        return failure;
    }
    // On Linux the path is taken as given: "name./x" and "name/x" are different files.
    m_path = path;
    const IoFileHooks hooks = Hooks();
    const std::string native = ToNativePath(m_path);
    for (int attempt = 1;; ++attempt) {
        m_fd = hooks.open(native, flags, 0666);
        if (m_fd >= 0)
            break;
        m_lastError = errno;
        // Only a permission error (EACCES) is retried, up to the given number of attempts in all.
        // For example, 5 attempts with 250 ms, as OpenWithRetry asks, sleep four times, 1 second
        // in total. With 0 or 1 attempts there is no retry.
        if (m_lastError != EACCES || attempt >= attempts)
            return failure;
        hooks.sleep(static_cast<uint32_t>(std::max(delayMs, 0)));
    }
    // A fresh descriptor starts with an empty buffer.
    m_cursor = 0;
    m_count = 0;
    return S_OK;
}

HRESULT ioFile::Close()
{
    // Closing a file that is not open is reported as an error.
    if (m_fd < 0)
        return IOF_E_CLOSE;
    HRESULT result = Flush();
    // A flush error takes precedence over a close error. Either way, the descriptor is closed and
    // the buffer state reset.
    if (::close(m_fd) != 0 && result == S_OK)
        result = Fail(IOF_E_CLOSE);
    m_fd = -1;
    m_cursor = 0;
    m_count = 0;
    return result;
}

HRESULT ioFile::WriteOut(const char* bytes, int count)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return IOF_E_WRITE;
    }
    // Short writes are continued until every byte is out.
    while (count > 0) {
        const ssize_t written = ::write(m_fd, bytes, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 is reported as a full disk, so m_lastError is never 0 on this
            // path.
            if (written == 0)
                errno = ENOSPC;
            return Fail(IOF_E_WRITE);
        }
        bytes += written;
        count -= static_cast<int>(written);
    }
    return S_OK;
}

HRESULT ioFile::Flush()
{
    if (m_count > 0) {
        const HRESULT result = WriteOut(m_buffer, m_count);
        if (result != S_OK)
            return result;
    } else if (m_count < 0 && m_fd >= 0) {
        // Bytes read ahead are given back, so the descriptor stands at the logical position.
        if (::lseek(m_fd, m_count, SEEK_CUR) < 0)
            return Fail(IOF_E_READ);
    }
    // Either way the buffer ends up empty, and the descriptor stands at the logical position.
    m_count = 0;
    m_cursor = 0;
    return S_OK;
}

HRESULT ioFile::Seek(int64_t offset, int origin, int64_t* newPosition)
{
    // Any flush error is reported as IOF_E_WRITE, even when it came from giving back read-ahead.
    if (Flush() != S_OK)
        return IOF_E_WRITE;
    // Origin 0 means from the start, 1 from the current position, and any other value from the
    // end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (position < 0)
        return Fail(IOF_E_READ);
    if (newPosition)
        *newPosition = position;
    return S_OK;
}

HRESULT ioFile::Tell(int64_t* position)
{
    if (!position)
        return E_INVALIDARG;
    // The descriptor's position is corrected by the buffer: pending writes are added and unread
    // read-ahead is subtracted. For example, a descriptor at 4096 with 100 unread bytes gives
    // 3996.
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        return Fail(E_FAIL);
    *position = at + m_count;
    return S_OK;
}

HRESULT ioFile::Rewind()
{
    // The buffer state is reset even when the seek fails.
    const HRESULT result = Seek(0, 0, nullptr);
    m_cursor = 0;
    m_count = 0;
    return result;
}

HRESULT ioFile::Refill(int limit)
{
    // Reads up to limit bytes into the start of the buffer and marks them as read-ahead. At end of
    // file S_FALSE is returned and the state is left unchanged.
    const ssize_t got = ReadOnce(m_fd, m_buffer, static_cast<size_t>(std::max(limit, 1)));
    if (got < 0)
        return Fail(IOF_E_READ);
    if (got == 0)
        return S_FALSE;
    m_cursor = 0;
    m_count = -static_cast<int>(got);
    return S_OK;
}

HRESULT ioFile::NextByte(char& byte, bool consume)
{
    if (m_count == 0) {
        const HRESULT result = Refill(m_bufferSize);
        if (result != S_OK)
            return result;
    }
    // With consume false this only peeks; the same byte comes back on the next call.
    byte = m_buffer[m_cursor];
    if (consume) {
        ++m_cursor;
        ++m_count;
    }
    return S_OK;
}

HRESULT ioFile::Read(void* memory, int count)
{
    if (!memory || count < 0)
        return E_INVALIDARG;
    // Pending writes go out first, so reading starts at the logical position.
    if (m_count > 0 && Flush() != S_OK)
        return IOF_E_WRITE;
    char* out = static_cast<char*>(memory);
    while (count > 0) {
        if (m_count == 0) {
            const HRESULT result = Refill(m_bufferSize);
            if (result != S_OK)
                return result;
        }
        // Each round takes no more than the read-ahead left, refilling when it runs out.
        const int take = std::min(count, -m_count);
        std::memcpy(out, m_buffer + m_cursor, static_cast<size_t>(take));
        out += take;
        count -= take;
        m_cursor += take;
        m_count += take;
    }
    return S_OK;
}

HRESULT ioFile::ReadRaw(void* memory, int count, int* read)
{
    if (!memory || count < 1)
        return E_INVALIDARG;
    // Reads the descriptor directly, past any bytes still held in the buffer, and leaves m_cursor
    // and m_count as they are.
    const ssize_t got = ReadOnce(m_fd, memory, static_cast<size_t>(count));
    if (got < 0)
        return Fail(IOF_E_READ);
    if (read)
        *read = static_cast<int>(got);
    return got == 0 ? S_FALSE : S_OK;
}

HRESULT ioFile::FillBuffer(int* count)
{
    if (!count)
        return E_INVALIDARG;
    // Fills the buffer straight from the descriptor without touching m_cursor or m_count. The
    // bytes are for the caller to inspect through GetBuffer; Read does not see them.
    const ssize_t got = ReadOnce(m_fd, m_buffer, static_cast<size_t>(m_bufferSize));
    if (got < 0)
        return Fail(IOF_E_READ);
    *count = static_cast<int>(got);
    return got == 0 ? S_FALSE : S_OK;
}

HRESULT ioFile::ReadLine(char* memory, int capacity, int* count)
{
    LineEnd end;
    int taken = 0;
    // The kind of line end is discarded; only the count of bytes taken is passed on.
    const HRESULT result = ReadLineEx(memory, capacity, &taken, &end);
    if (count)
        *count = taken;
    return result;
}

HRESULT ioFile::ReadLineEx(char* memory, int capacity, int* count, LineEnd* end)
{
    *count = 0;
    *end = LineEnd::None;
    // A capacity of at least 2 leaves room for one byte and the NUL.
    if (!memory || capacity < 2)
        return E_INVALIDARG;
    if (m_count > 0 && Flush() != S_OK)
        return IOF_E_WRITE;
    int stored = 0;
    int taken = 0;
    // Takes the line end that begins with the byte just taken (LF, CR LF or a lone CR).
    auto takeLineEnd = [&](char first) -> HRESULT {
        if (first == '\n') {
            *end = LineEnd::Single;
            return S_OK;
        }
        // After a CR the next byte is only peeked and is taken only when it is LF, so a lone CR
        // leaves the following byte for the next line.
        char next = 0;
        const HRESULT peek = NextByte(next, false);
        // A negative result is an error. S_FALSE, end of file right after the CR, makes it a lone
        // CR.
        if (peek < 0)
            return peek;
        if (peek == S_OK && next == '\n') {
            NextByte(next, true);
            ++taken;
            *end = LineEnd::Pair;
        } else {
            *end = LineEnd::Single;
        }
        return S_OK;
    };
    for (;;) {
        char byte = 0;
        // One byte always stays free for the NUL. For example, a capacity of 5 stores at most 4
        // bytes.
        if (stored == capacity - 1) {
            // Full: a line end that follows still belongs to this line.
            const HRESULT peek = NextByte(byte, false);
            if (peek < 0)
                return peek;
            // A line that exactly fills the buffer still takes its line end, so the next call does
            // not return an empty line. Any other byte stays for the next call, and end stays
            // None.
            if (peek == S_OK && (byte == '\n' || byte == '\r')) {
                NextByte(byte, true);
                ++taken;
                const HRESULT result = takeLineEnd(byte);
                if (result != S_OK)
                    return result;
            }
            break;
        }
        const HRESULT result = NextByte(byte, true);
        // End of file ends the line without a line end.
        if (result == S_FALSE)
            break;
        if (result != S_OK)
            return result;
        // taken counts line-end bytes as well, unlike stored. For example, "ab\r\n" gives stored 2
        // and taken 4.
        ++taken;
        if (byte == '\n' || byte == '\r') {
            const HRESULT lineEnd = takeLineEnd(byte);
            if (lineEnd != S_OK)
                return lineEnd;
            break;
        }
        memory[stored++] = byte;
    }
    memory[stored] = '\0';
    *count = taken;
    // S_FALSE comes back only when nothing at all was taken. An empty line "\n" gives S_OK with a
    // count of 1.
    return taken == 0 ? S_FALSE : S_OK;
}

HRESULT ioFile::Write(const void* bytes, int count)
{
    // A null pointer is treated as nothing to write.
    if (!bytes)
        return S_OK;
    const char* in = static_cast<const char*>(bytes);
    // A count of -1 means the bytes are NUL-terminated.
    if (count == -1)
        count = static_cast<int>(std::strlen(in));
    if (count < 0)
        return E_INVALIDARG;
    // Switching from reading to writing gives back the read-ahead, so the writes land at the
    // logical position.
    if (m_count < 0) {
        const HRESULT result = Flush();
        if (result != S_OK)
            return result;
    }
    while (count > 0) {
        if (m_count == m_bufferSize) {
            // Left full by a write that failed before.
            const HRESULT result = WriteOut(m_buffer, m_count);
            if (result != S_OK)
                return result;
            m_count = 0;
        }
        // The buffer is filled and written out each time it becomes full. For example, with a
        // 4096-byte buffer, 4000 bytes pending and 200 new ones, 4096 bytes are written and 104
        // are kept.
        const int take = std::min(count, m_bufferSize - m_count);
        std::memcpy(m_buffer + m_count, in, static_cast<size_t>(take));
        m_count += take;
        in += take;
        count -= take;
        if (m_count == m_bufferSize) {
            const HRESULT result = WriteOut(m_buffer, m_count);
            if (result != S_OK)
                return result;
            m_count = 0;
        }
    }
    return S_OK;
}

HRESULT ioFile::WriteLine(const void* bytes, int count)
{
    const HRESULT result = Write(bytes, count);
    // Lines always end with CR LF, whatever the file used before.
    return result != S_OK ? result : Write("\r\n", 2);
}

HRESULT ioFile::EnsureLineEnd()
{
    // Only bytes still in the write buffer are checked. After a flush, or in the read state, CR LF
    // is written.
    if (m_count > 0 && m_buffer[m_count - 1] == '\n')
        return S_OK;
    return Write("\r\n", 2);
}

HRESULT ioFile::GetLength(int64_t* length)
{
    if (!length)
        return E_INVALIDARG;
    // On a closed file this returns S_FALSE and leaves length untouched.
    if (m_fd < 0)
        return S_FALSE;
    struct stat status {};
    // Reports the size on disk; writes still held in the buffer are not included.
    if (::fstat(m_fd, &status) != 0)
        return Fail(E_FAIL);
    *length = status.st_size;
    return S_OK;
}

HRESULT ioFile::GetStat(struct stat* status)
{
    if (!status)
        return E_INVALIDARG;
    if (::fstat(m_fd, status) != 0)
        return Fail(E_FAIL);
    return S_OK;
}

HRESULT ioFile::GetBuffer(char** address)
{
    if (!address)
        return E_INVALIDARG;
    *address = m_buffer;
    return S_OK;
}

HRESULT ioFile::GetBufferSize(int* size)
{
    if (!size)
        return E_INVALIDARG;
    *size = m_bufferSize;
    return S_OK;
}

HRESULT ioFile::SetLength(int64_t length)
{
    const HRESULT flushed = Flush();
    if (flushed != S_OK)
        return flushed;
    // The file is cut or extended, then the descriptor is left at the new end. A negative length
    // is refused.
    if (length < 0 || ::ftruncate(m_fd, static_cast<off_t>(length)) != 0 || ::lseek(m_fd, 0, SEEK_END) < 0)
        return Fail(IOF_E_LENGTH);
    return S_OK;
}

HRESULT ioFile::TruncateAt(int64_t offset)
{
    int64_t position = 0;
    const HRESULT told = Tell(&position);
    if (told != S_OK)
        return told;
    // This only cuts back; an offset beyond the current logical position is refused.
    if (position < offset)
        return IOF_E_LENGTH;
    const HRESULT sought = Seek(offset, 0, nullptr);
    return sought != S_OK ? sought : SetLength(offset);
}

HRESULT ioFile::Delete()
{
    if (m_fd >= 0)
        Close();
    // The path is kept after Close, so the file can still be deleted; a file that is already gone
    // counts as success.
    return DeleteFileIfExists(m_path) == S_OK ? S_OK : IOF_E_DELETE;
}

HRESULT ioFile::MoveTo(const std::u16string& newPath, const int& replace)
{
    if (m_fd >= 0) {
        const HRESULT closed = Close();
        if (closed != S_OK)
            return closed;
    }
    // m_path follows the file only when the move succeeds.
    const HRESULT result = MoveFileSafe(m_path, newPath, replace != 0);
    if (result == S_OK)
        m_path = newPath;
    return result;
}

HRESULT ioFile::CopyTo(int64_t offset, int64_t count, ioFile& target)
{
    // The copy goes straight from descriptor to descriptor through this object's buffer, at most
    // bufferSize bytes per round, bypassing the target's buffer.
    const HRESULT sought = Seek(offset, 0, nullptr);
    if (sought != S_OK)
        return sought;
    // Bytes waiting in the target go first, so the copy lands after them.
    const HRESULT flushed = target.Flush();
    if (flushed != S_OK)
        return flushed;
    HRESULT result = S_OK;
    while (count > 0 && result == S_OK) {
        const int want = static_cast<int>(std::min<int64_t>(count, m_bufferSize));
        const ssize_t got = ReadOnce(m_fd, m_buffer, static_cast<size_t>(want));
        if (got < 0) {
            result = Fail(IOF_E_READ);
            break;
        }
        if (got == 0) {
            // The source ran out early; bytes already copied stay in the target.
            result = S_FALSE;
            break;
        }
        result = target.WriteOut(m_buffer, static_cast<int>(got));
        if (result != S_OK)
            m_lastError = target.m_lastError;
        count -= got;
    }
    // The buffer now holds copy data rather than read-ahead, so it is marked empty. The descriptor
    // stands after the copied bytes.
    m_cursor = 0;
    m_count = 0;
    return result;
}

HRESULT ioFileEx::OpenWithRetry(const std::u16string& path, const int& flags)
{
    // Five attempts, 250 ms apart, for a file that is held by another process.
    return Open(path, flags, 5, 250);
}

// ---------------------------------------------------------------------------------------------

bool PathExists(const std::u16string& path, bool writable)
{
    if (path.empty())
        return false;
    // Without writable, the one-argument overload answers. With it, write access (W_OK) is what
    // counts, and that is false for a missing file.
    if (!writable)
        return PathExists(path);
    return ::access(ToNativePath(path).c_str(), W_OK) == 0;
}

HRESULT DeleteFileIfExists(const std::u16string& path)
{
    if (path.empty())
        return IOF_E_DELETE;
    // A file that does not exist counts as deleted.
    if (::unlink(ToNativePath(path).c_str()) == 0 || errno == ENOENT)
        return S_OK;
    // errno becomes the last error, and its code is turned into the HRESULT.
    return HResultFromWin32(SetLastErrorFromErrno());
}

HRESULT MoveOrCopyFile(const std::u16string& source, const std::u16string& target, uint64_t size,
                       int64_t freeBytes)
{
    // Folders are compared without regard to case. Between different folders, with the free space
    // known and larger than the size plus 1 MiB, the file is copied and the source deleted;
    // otherwise it is moved.
    const bool otherFolder = !EqualsNoCaseW(SplitFullPath(source, nullptr), SplitFullPath(target, nullptr));
    if (otherFolder && freeBytes >= 0 && size + kOneMiB < static_cast<uint64_t>(freeBytes) &&
        CopyFileW(source, target, true)) {
        DeleteFileIfExists(source);
        return S_OK;
    }
    // The last error is cleared, so that HResultFromLastError keeps IOF_E_MOVE when the move fails
    // without setting one.
    SetLastError(ERROR_SUCCESS);
    if (Hooks().moveFile(source, target))
        return S_OK;
    HRESULT result = IOF_E_MOVE;
    HResultFromLastError(result);
    return result;
}

// Moves source to target. With replace, the old target is first moved aside to a reserved
// temporary name in its folder, and put back if the move fails. From another volume, the source is
// first copied beside the target so the last step can be a rename.
HRESULT MoveFileSafe(const std::u16string& source, const std::u16string& target, bool replace)
{
    if (source.empty() || target.empty())
        return IOF_E_MOVE;
    const IoFileHooks hooks = Hooks();
    std::u16string targetName;
    const std::u16string targetFolder = SplitFullPath(target, &targetName);
    struct stat sourceStatus {};
    const bool sourceKnown = ::stat(ToNativePath(source).c_str(), &sourceStatus) == 0;
    // A source that cannot be stat'ed counts as 0 bytes.
    uint64_t size = sourceKnown ? static_cast<uint64_t>(sourceStatus.st_size) : 0;
    const int64_t freeBytes = GetDiskFreeBytes(targetFolder);
    // A copy to another volume is a new file: it gets the source's permissions back.
    const auto keepMode = [&](HRESULT result) {
        if (result == S_OK && sourceKnown)
            (void)::chmod(ToNativePath(target).c_str(), sourceStatus.st_mode & 07777);
        return result;
    };
    // The target itself, not what a link there names: a link is replaced as a file is, a
    // dangling one too.
    struct stat targetStatus {};
    const bool targetThere = ::lstat(ToNativePath(target).c_str(), &targetStatus) == 0;
    // Replacing a folder that holds anything is refused, and so is putting a file over an empty
    // folder. Only a folder over an empty folder goes ahead.
    if (replace && targetThere && S_ISDIR(targetStatus.st_mode) &&
        !(sourceKnown && S_ISDIR(sourceStatus.st_mode) && IsEmptyFolder(target))) {
        // Neither a file nor a folder takes the place of a folder that holds anything: the
        // folder stays where it is, and nothing is moved.
        SetLastError(ERROR_ACCESS_DENIED);
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    }
    // With nothing at the target there is nothing to replace, and a plain move follows.
    if (replace && !targetThere)
        replace = false;
    if (!replace)
        return keepMode(MoveOrCopyFile(source, target, size, freeBytes));

    // Nothing is replaced until the old target has a name to wait under.
    const std::u16string backup = MakeTemporaryFile(targetFolder + targetName);
    if (backup.empty()) {
        HRESULT result = IOF_E_MOVE;
        HResultFromLastError(result);
        return result;
    }
    // The margin is added once, so the checks below compare size plus 1 MiB with the free space.
    size += kOneMiB;

    std::u16string fileToMove = source;
    std::u16string staged;
    // Across volumes with room to spare, the source is copied to a temporary file beside the
    // target, so the replacement can be a rename within one volume. A failed copy drops the staged
    // file and moves the source itself.
    if (!SameVolume(source, targetFolder) && freeBytes >= 0 && size < static_cast<uint64_t>(freeBytes)) {
        staged = MakeTemporaryFile(targetFolder + targetName);
        if (!staged.empty() && CopyFileW(source, staged, false))
            fileToMove = staged;
        else if (!staged.empty()) {
            DeleteFileIfExists(staged);
            staged.clear();
        }
    }

    // The reserved file only held the name; it is removed just before the old target is moved
    // there.
    DeleteFileIfExists(backup);
    HRESULT result = IOF_E_MOVE;
    bool moved = false;
    // Within one volume the target is replaced in one step by replaceFile.
    if (SameVolume(fileToMove, targetFolder)) {
        SetLastError(ERROR_SUCCESS);
        moved = hooks.replaceFile(fileToMove, target);
        if (moved)
            result = S_OK;
    }
    if (!moved) {
        SetLastError(ERROR_SUCCESS);
        // The fallback first moves the old target, a dangling link included, to the backup name.
        // If that fails, nothing else is touched.
        if (ExistsHere(target) && !hooks.moveFile(target, backup)) {
            HResultFromLastError(result);
            if (!staged.empty())
                DeleteFileIfExists(staged);
            return result;
        }
        result = MoveOrCopyFile(fileToMove, target, size, freeBytes);
        // A second attempt follows, after deleting whatever the first one left at the target.
        if (result != S_OK) {
            DeleteFileIfExists(target);
            result = MoveOrCopyFile(fileToMove, target, size, freeBytes);
        }
        if (result != S_OK) {
            // The old target is put back only if the backup exists.
            if (Exists(backup))
                hooks.moveFile(backup, target);
        } else {
            DeleteFileIfExists(backup);
        }
    }
    // The staged copy is removed on failure. On success it has become the target, so the original
    // source is deleted to complete the move.
    if (!staged.empty()) {
        if (result != S_OK)
            DeleteFileIfExists(staged);
        else
            DeleteFileIfExists(source);
    }
    return keepMode(result);
}

int64_t GetDiskFreeBytes(const std::u16string& path)
{
    // Paths of two units or fewer return -1 (unknown), as does a query that fails for both the
    // path and its folder.
    if (path.size() <= 2)
        return -1;
    const IoFileHooks hooks = Hooks();
    std::optional<uint64_t> free = hooks.freeBytes(ToNativePath(path));
    if (!free) {
        // A file that does not exist yet: its folder's volume.
        free = hooks.freeBytes(ToNativePath(SplitFullPath(path, nullptr)));
        if (!free)
            return -1;
    }
    // The result is capped at 4294967295 bytes; for example, 10 GiB free reports 4294967295.
    return static_cast<int64_t>(std::min<uint64_t>(*free, 0xFFFFFFFFu));
}

std::u16string SplitFullPath(const std::u16string& path, std::u16string* filePart)
{
    std::u16string full = path;
    // A relative path is made absolute from the current folder. If getcwd fails, the path stays as
    // given.
    if (full.empty() || full[0] != u'/') {
        char folder[4096];
        if (::getcwd(folder, sizeof folder))
            full = FromNativePath(folder) + u"/" + full;
    }
    // The folder part keeps its trailing slash; for example, "/a/b.txt" gives "/a/" and "b.txt".
    // Without any slash, the folder is empty and the whole path is the file part.
    const size_t slash = full.rfind(u'/');
    if (filePart)
        *filePart = full.substr(slash + 1);
    return full.substr(0, slash + 1);
}

void HResultFromLastError(HRESULT& result)
{
    // Only a non-zero last error replaces the result passed in.
    const uint32_t error = GetLastError();
    if (error != ERROR_SUCCESS)
        result = HResultFromWin32(error);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Set while a main-thread call is inside ReadLinesCallback, so a nested call made from pumped
// events is refused with -1.
bool g_readLinesBusy = false; // main thread only

} // namespace

int ReadLinesCallback(void* object, char* destination, int capacity)
{
    auto* reader = static_cast<ReadLinesReader*>(object);
    // A capacity below 4 is refused: at least one byte, CR LF and the NUL must fit. A cancelled
    // reader keeps failing.
    if (!reader || !reader->source || !destination || capacity < 4 || reader->cancelled)
        return -1;
    const bool mainThread = IsMainThread();
    if (mainThread) {
        if (g_readLinesBusy)
            return -1;
        g_readLinesBusy = true;
    }
    // The guard clears the flag on every return, but only if this call set it.
    struct BusyGuard {
        bool active;
        ~BusyGuard()
        {
            if (active)
                g_readLinesBusy = false;
        }
    } guard{mainThread};

    const int before = reader->calls++;
    // Every hundredth call on the main thread, the first one included, pumps events. A true result
    // cancels the reader for good.
    if (mainThread && before % 100 == 0 && Hooks().pumpEvents()) {
        reader->cancelled = true;
        return -1;
    }
    int taken = 0;
    ioFile::LineEnd end;
    // Two bytes stay free for the CR LF that replaces the line end.
    const HRESULT result = reader->source->ReadLineEx(destination, capacity - 2, &taken, &end);
    // End of input is reported as 0.
    if (result == S_FALSE)
        return 0;
    if (result != S_OK)
        return -1;
    // The line end is replaced by CR LF. For example, "ab\n" gives taken 3 and Single, so length
    // 2, then "ab\r\n" with length 4. A line cut at capacity without its end gets none.
    int length = taken - (end == ioFile::LineEnd::Pair ? 2 : end == ioFile::LineEnd::Single ? 1 : 0);
    if (end != ioFile::LineEnd::None) {
        destination[length++] = '\r';
        destination[length++] = '\n';
    }
    destination[length] = '\0';
    return length;
}

int ReadMemoryCallback(void* object, char* destination, int capacity)
{
    auto* reader = static_cast<ReadMemoryReader*>(object);
    // Null data with size 0 is an empty source and returns 0; null data with bytes left to read is
    // an error.
    if (!reader || !destination || capacity < 1 || (!reader->data && reader->size > 0))
        return -1;
    if (reader->position >= reader->size)
        return 0;
    // Copies at most capacity bytes and adds no NUL; the position moves on by the count copied.
    const size_t count = std::min(static_cast<size_t>(capacity), reader->size - reader->position);
    std::memcpy(destination, reader->data + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}
