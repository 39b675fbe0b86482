#include "text/block_file_reader.h"

#include "text/codepage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

private:
    int m_fd;
};

} // namespace

int OpenRegularFileForReading(const std::string& nativePath, int64_t* size)
{
    // A name cut at a NUL would open another file.
    if (nativePath.find('\0') != std::string::npos) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EACCES;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (size != nullptr)
        *size = static_cast<int64_t>(info.st_size);
    return fd;
}

bool ReadRegularFile(const std::string& nativePath, std::string& bytes)
{
    int64_t size = 0;
    FileDescriptor file(OpenRegularFileForReading(nativePath, &size));
    if (file.Get() < 0)
        return false;
    std::string read;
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
        read.append(block, static_cast<size_t>(got));
    }
    bytes.swap(read);
    return true;
}

uint32_t ReadFileInBlocks(const std::u16string& path, size_t blockSize,
                          const std::function<void(const uint8_t* data, size_t size)>& onBlock,
                          const std::function<void()>& afterBlock)
{
    if (path.empty() || path.find(u'\0') != std::u16string::npos)
        return kErrorFileNotFound;
    const std::string nativePath = WideToNarrow(path, 65001, 65001);
    if (nativePath.empty())
        return kErrorFileNotFound;

    FileDescriptor file(OpenRegularFileForReading(nativePath));
    if (file.Get() < 0)
        return ErrorCodeOfOpen(errno);
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    if (blockSize == 0)
        blockSize = 4096;
    std::vector<uint8_t> block(blockSize);
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return kErrorReadFault;
        }
        if (got == 0)
            return 0;
        onBlock(block.data(), static_cast<size_t>(got));
        afterBlock();
    }
}
