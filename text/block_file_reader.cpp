/*
 * Opens files by name only when they turn out to be regular files, and reads them whole, by first
 * line or in blocks. Every opener goes through OpenWithoutWaiting, which opens without blocking,
 * and then KeepRegular, which checks the descriptor with fstat, clears O_NONBLOCK and closes the
 * descriptor when it refuses it. The writing path cuts a file only after that check has passed.
 * Readers hold their descriptor in FileDescriptor, so each early return closes it. Failures come
 * back as -1 or false with errno set, and ReadFileInBlocks turns errno into the header's error
 * codes through ErrorCodeOfOpen.
 */
#include "text/block_file_reader.h"

#include "text/native_path.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Maps errno from a failed open to the header's error codes: a refused non-regular file (EACCES),
// EISDIR and ELOOP all give kErrorAccessDenied, and any errno not listed gives kErrorGenFailure.
uint32_t ErrorCodeOfOpen(int error)
{
    switch (error) {
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
        return kErrorAccessDenied;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ENAMETOOLONG:
        return kErrorFilenameTooLong;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    default:
        return kErrorGenFailure;
    }
}

// Owns one descriptor and closes it when it goes out of scope, unless the descriptor is negative
// or was released; copying is deleted so it is never closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor to the caller, who must then close it; the -1 left behind makes the
    // destructor skip the close.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace

namespace {

// Takes an opened descriptor when it is a regular file, switching its reads and writes back to
// blocking; otherwise closes it. The descriptor, or -1 with errno set.
int KeepRegular(int fd, int64_t* size)
{
    if (fd < 0)
        return -1;
    struct stat info {};
    int error = 0;
    // The checks run in order and stop at the first failure, whose errno is kept: fstat, then the
    // file type, then clearing O_NONBLOCK. OpenWithoutWaiting always sets that flag, so clearing
    // it makes later reads and writes wait as usual.
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EACCES;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    // close may change errno, so the first error is put back after it.
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (size != nullptr)
        *size = static_cast<int64_t>(info.st_size);
    return fd;
}

// open or openat (folder AT_FDCWD) without waiting: a named pipe that no process reads gives
// ENXIO to a writer, which is told as what is not a regular file.
int OpenWithoutWaiting(int folder, const std::string& name, int flags, unsigned mode)
{
    if (name.empty() || name.find('\0') != std::string::npos) {
        errno = ENOENT; // a name cut at a NUL would open another file
        return -1;
    }
    // The open is retried for as long as a signal interrupts it; O_NONBLOCK keeps it from waiting
    // on a pipe, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd;
    do
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO)
        errno = EACCES;
    return fd;
}

int OpenForWriting(int folder, const std::string& name, int flags, unsigned mode)
{
    // O_TRUNC is taken off the open and applied by ftruncate only once KeepRegular has accepted
    // the descriptor, so a pipe or device is never cut.
    const int fd = KeepRegular(OpenWithoutWaiting(folder, name, flags & ~O_TRUNC, mode), nullptr);
    // A failed truncation closes the descriptor and reports the errno that ftruncate set.
    if (fd >= 0 && (flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int OpenRegularFileForReading(const std::string& nativePath, int64_t* size)
{
    return KeepRegular(OpenWithoutWaiting(AT_FDCWD, nativePath, O_RDONLY, 0), size);
}

int OpenRegularFileForReadingAt(int folder, const std::string& name, int extraFlags, int64_t* size)
{
    return KeepRegular(OpenWithoutWaiting(folder, name, O_RDONLY | extraFlags, 0), size);
}

int OpenRegularFileForWriting(const std::string& nativePath, int flags, unsigned mode)
{
    return OpenForWriting(AT_FDCWD, nativePath, flags, mode);
}

int OpenRegularFileForWritingAt(int folder, const std::string& name, int flags, unsigned mode)
{
    return OpenForWriting(folder, name, flags, mode);
}

int OpenRegularFile(const std::string& nativePath, int flags, unsigned mode)
{
    return OpenForWriting(AT_FDCWD, nativePath, flags, mode);
}

std::FILE* OpenRegularFileStdio(const std::string& nativePath)
{
    const int fd = OpenRegularFileForReading(nativePath);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    // A failed fdopen leaves the descriptor open, so it is closed here with its errno kept; on
    // success the FILE owns the descriptor.
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

int OpenToLookAt(const std::string& nativePath)
{
    if (nativePath.empty() || nativePath.find('\0') != std::string::npos) {
        errno = ENOENT;
        return -1;
    }
    // The name checks match those of OpenWithoutWaiting; with O_PATH nothing of the file is read,
    // so no type check follows.
    return ::open(nativePath.c_str(), O_PATH | O_CLOEXEC);
}

namespace {

// A regular file opened for reading whose size is within the bound (EFBIG when it is not).
int OpenRegularFileWithin(const std::string& nativePath, int64_t mostBytes, int64_t& size)
{
    FileDescriptor file(OpenRegularFileForReading(nativePath, &size));
    if (file.Get() < 0)
        return -1;
    // On this early return the destructor closes the descriptor; size has already been set for the
    // caller.
    if (size > mostBytes) {
        errno = EFBIG;
        return -1;
    }
    return file.Release();
}

} // namespace

bool OpenRegularFileStream(std::ifstream& stream, const std::string& nativePath, int64_t mostBytes)
{
    // The stream is closed and marked failed first, so every return of false leaves it closed and
    // failed.
    stream.close();
    stream.clear(std::ios::failbit); // as a failed open leaves it, until the open below succeeds
    int64_t size = 0;
    FileDescriptor file(OpenRegularFileWithin(nativePath, mostBytes, size));
    if (file.Get() < 0)
        return false;
    // The stream opens the very file the descriptor holds (a second open of a regular file,
    // which never waits), not whatever the name may name by now.
    try {
        stream.clear();
        // The name under /proc/self/fd reopens the file this descriptor holds. Once the stream has
        // its own descriptor, the one held here is closed at return.
        stream.open("/proc/self/fd/" + std::to_string(file.Get()), std::ios::binary);
    } catch (const std::exception&) {
        // Building the name can throw, which is reported as ENOMEM.
        errno = ENOMEM;
        return false;
    }
    if (!stream.is_open()) {
        stream.setstate(std::ios::failbit);
        errno = EACCES;
        return false;
    }
    return true;
}

bool ReadRegularFile(const std::string& nativePath, std::string& bytes, int64_t mostBytes)
{
    int64_t size = 0;
    FileDescriptor file(OpenRegularFileWithin(nativePath, mostBytes, size));
    if (file.Get() < 0)
        return false;
    std::string read;
    // The size from fstat only reserves memory; the loop below decides how much is read.
    read.reserve(static_cast<size_t>(size));
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // A file that grows while it is read (or one of /proc, whose size says nothing) is
        // still held to the bound.
        if (static_cast<int64_t>(read.size()) + got > mostBytes) {
            errno = EFBIG;
            return false;
        }
        read.append(block, static_cast<size_t>(got));
    }
    // bytes changes only on success, so every failure leaves it as it was.
    bytes.swap(read);
    return true;
}

bool ReadFirstLine(const std::string& nativePath, std::string& line, std::size_t mostBytes)
{
    FileDescriptor file(OpenRegularFileForReading(nativePath));
    if (file.Get() < 0)
        return false;
    // The buffer holds at most mostBytes. With mostBytes 0 the loop never runs, and a nonempty
    // file is then refused by the check below.
    std::string read(mostBytes, '\0');
    std::size_t done = 0;
    while (done < read.size()) {
        const ssize_t got = ::read(file.Get(), read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
        // Only the bytes just read are searched, and reading stops after the first read that
        // brings a line end.
        if (read.find('\n', done - static_cast<std::size_t>(got)) < done)
            break;
    }
    read.resize(done);
    const std::size_t end = read.find('\n');
    // A full buffer with no line end is the whole line only when the file ends there. With
    // mostBytes 4096 and a file of 4096 bytes, the extra read gives 0 and the line is returned;
    // with one byte more it gives 1 and EFBIG.
    if (end == std::string::npos && done == mostBytes) {
        char more = 0;
        if (::read(file.Get(), &more, 1) != 0) {
            errno = EFBIG;
            return false;
        }
    }
    read.resize(end == std::string::npos ? done : end);
    // A final CR is dropped, so CR LF and LF files give the same line.
    if (!read.empty() && read.back() == '\r')
        read.pop_back();
    line.swap(read);
    return true;
}

uint32_t ReadFileInBlocks(const std::u16string& path, size_t blockSize,
                          const std::function<void(const uint8_t* data, size_t size)>& onBlock,
                          const std::function<void()>& afterBlock)
{
    // An empty path, or one holding a NUL that would cut the name short, is refused as not found
    // before it is converted.
    if (path.empty() || path.find(u'\0') != std::u16string::npos)
        return kErrorFileNotFound;
    const std::string nativePath = ToNativePath(path);
    if (nativePath.empty())
        return kErrorFileNotFound;

    FileDescriptor file(OpenRegularFileForReading(nativePath));
    // The errno from the open picks the returned code; EACCES for something that is not a regular
    // file, for example, becomes kErrorAccessDenied.
    if (file.Get() < 0)
        return ErrorCodeOfOpen(errno);
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // A block size of 0 becomes 4096, so every read asks for bytes and a read of 0 can only mean
    // the end.
    if (blockSize == 0)
        blockSize = 4096;
    std::vector<uint8_t> block(blockSize);
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Any read error other than EINTR gives kErrorReadFault, whatever errno says.
            return kErrorReadFault;
        }
        if (got == 0)
            return 0;
        // Each block holds from 1 to blockSize bytes, and the buffer is reused for the next read,
        // so onBlock must copy whatever it keeps.
        onBlock(block.data(), static_cast<size_t>(got));
        afterBlock();
    }
}
