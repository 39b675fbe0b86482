// Opening regular files only, and reading a file in fixed blocks without holding it whole, as the
// checksums do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Opens an existing regular file for reading without ever waiting on it: the open does not
// block (a named pipe without a writer would hold a plain open for ever), and a folder, device
// or pipe is refused at once. Returns the descriptor (close-on-exec, reads block as usual) and
// its size in size when given, or -1 with errno set (EACCES for what is not a regular file,
// ENOENT for a name holding a NUL).
int OpenRegularFileForReading(const std::string& nativePath, int64_t* size = nullptr);

// The whole content of a regular file, opened as above; false when it cannot be opened or read.
bool ReadRegularFile(const std::string& nativePath, std::string& bytes);

// Opens the file (existing regular files only; directories, devices and pipes are refused
// with kErrorAccessDenied) and reads it in blocks of blockSize bytes until a read gives no
// bytes. onBlock gets the bytes of every block, afterBlock runs after each block.
// Returns 0 when the file was read to its end, else the error code of the failed open or
// read; the blocks read before a failed read have been handed out.
uint32_t ReadFileInBlocks(const std::u16string& path, size_t blockSize,
                          const std::function<void(const uint8_t* data, size_t size)>& onBlock,
                          const std::function<void()>& afterBlock);
