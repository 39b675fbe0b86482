// Opening regular files only, for reading and writing, and reading a file in fixed blocks without
// holding it whole, as the checksums do.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

// System error codes that file reads report (the numbers callers across the program know).
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorCrc = 23;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorFilenameTooLong = 206;

// Every file the program reads, writes or replaces is opened through the helpers here (and the
// replacing writer in platform/replacement_file.h): none waits on what it opens, none takes what
// is not a regular file, and the readers of files that are small by nature take a size bound.
// ./test holds a check that no other code opens a file by itself.

// The most bytes read of a file that is small by nature: settings, hives, lists, XML documents,
// registration files, desktop entries. A larger one is damaged or not what it is named, and is
// refused before anything of it is read.
inline constexpr int64_t kSmallFileMostBytes = int64_t{64} << 20;
// No bound: for message files, mailboxes and other files whose size is the user's data.
inline constexpr int64_t kAnyFileSize = INT64_MAX;

// Opens an existing regular file for reading without ever waiting on it: the open does not
// block (a named pipe without a writer would hold a plain open for ever), and a folder, device
// or pipe is refused at once. Returns the descriptor (close-on-exec, reads block as usual) and
// its size in size when given, or -1 with errno set (EACCES for what is not a regular file,
// ENOENT for a name holding a NUL).
[[nodiscard]] int OpenRegularFileForReading(const std::string& nativePath, int64_t* size = nullptr);
// The same for a name in the folder open as folder (openat's rules; extraFlags may add
// O_NOFOLLOW).
[[nodiscard]] int OpenRegularFileForReadingAt(int folder, const std::string& name, int extraFlags = 0, int64_t* size = nullptr);

// Opens a file for writing without ever waiting on it, and only when it is (or is made) a
// regular file: flags are open's (O_WRONLY or O_RDWR, with O_CREAT, O_EXCL, O_TRUNC, O_APPEND,
// O_NOFOLLOW as wanted), mode the new file's permissions. A named pipe, device or folder is
// refused with EACCES before anything is written or cut; O_TRUNC cuts only a regular file.
// Returns the descriptor (close-on-exec, writes block as usual) or -1 with errno set.
[[nodiscard]] int OpenRegularFileForWriting(const std::string& nativePath, int flags, unsigned mode = 0666);
[[nodiscard]] int OpenRegularFileForWritingAt(int folder, const std::string& name, int flags, unsigned mode = 0666);

// The same with any of open's flags (O_RDONLY, O_WRONLY or O_RDWR and the others): for callers
// that pass flags through.
[[nodiscard]] int OpenRegularFile(const std::string& nativePath, int flags, unsigned mode = 0666);

// A stdio stream reading a regular file opened as OpenRegularFileForReading does; null (errno
// set) when it cannot be opened.
[[nodiscard]] std::FILE* OpenRegularFileStdio(const std::string& nativePath);

// A descriptor that only names what the path names (O_PATH: nothing is opened for reading or
// writing, so a pipe or device is never touched), for fstat and the like; -1 with errno set.
[[nodiscard]] int OpenToLookAt(const std::string& nativePath);

// Opens stream on a regular file opened as OpenRegularFileForReading does, when its size is at
// most mostBytes (kSmallFileMostBytes, or kAnyFileSize); false (the stream left closed and
// failed, errno set, EFBIG for a file over the bound) otherwise.
bool OpenRegularFileStream(std::ifstream& stream, const std::string& nativePath, int64_t mostBytes);

// The whole content of a regular file, opened as above, when it holds at most mostBytes; false
// when it cannot be opened or read, or is larger (errno EFBIG, nothing of it read).
[[nodiscard]] bool ReadRegularFile(const std::string& nativePath, std::string& bytes, int64_t mostBytes = kSmallFileMostBytes);

// The first line of a regular file (without its line end), reading no more than mostBytes of
// it: what a reader looks at before it reads the rest. False when the file cannot be opened or
// read, or its first mostBytes hold no line end and the file is longer.
[[nodiscard]] bool ReadFirstLine(const std::string& nativePath, std::string& line, std::size_t mostBytes = 4096);

// Opens the file (existing regular files only; directories, devices and pipes are refused
// with kErrorAccessDenied) and reads it in blocks of blockSize bytes until a read gives no
// bytes. onBlock gets the bytes of every block, afterBlock runs after each block.
// Returns 0 when the file was read to its end, else the error code of the failed open or
// read; the blocks read before a failed read have been handed out.
[[nodiscard]] uint32_t ReadFileInBlocks(const std::u16string& path, size_t blockSize,
                          const std::function<void(const uint8_t* data, size_t size)>& onBlock,
                          const std::function<void()>& afterBlock);
