// Buffered files of the mail-client code: one memory buffer that serves either reading or
// writing, results as HRESULT numbers, and helpers that move or replace a file with a backup
// and tell the free space of a volume. Two reader callbacks feed a text reader from a file
// (line by line, serving window events) or from memory.
#pragma once

#include "text/bstr.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Results besides S_OK (0), S_FALSE (1: end of file, or not open for GetLength), E_INVALIDARG
// and E_FAIL. A failed system call in the move helpers gives HResultFromWin32 of its error.
constexpr HRESULT IOF_E_OPENWRITE = static_cast<HRESULT>(0x800403E9u); // open for writing failed
constexpr HRESULT IOF_E_OPENREAD = static_cast<HRESULT>(0x800403EAu);  // open for reading failed
constexpr HRESULT IOF_E_MOVE = static_cast<HRESULT>(0x800403EBu);      // move without a system error, or no path
constexpr HRESULT IOF_E_DELETE = static_cast<HRESULT>(0x800403ECu);    // delete failed, or no path
constexpr HRESULT IOF_E_WRITE = static_cast<HRESULT>(0x800403EDu);
constexpr HRESULT IOF_E_READ = static_cast<HRESULT>(0x800403EEu);      // read or seek failed
constexpr HRESULT IOF_E_CLOSE = static_cast<HRESULT>(0x800403EFu);     // close failed, or not open
constexpr HRESULT IOF_E_LENGTH = static_cast<HRESULT>(0x800403F0u);

// 0x80070000 with the Windows error code in the low 16 bits; 0 stays 0.
HRESULT HResultFromWin32(uint32_t error);

// What the files do through the system where tests need to step in: opening, the pause
// between open attempts, serving window events while lines are read, renaming and replacing
// files, and the free-space query. A member left empty keeps the system's own.
struct IoFileHooks {
    std::function<int(const std::string& nativePath, int flags, int mode)> open; // fd, or -1 with errno set
    std::function<void(uint32_t milliseconds)> sleep;
    std::function<bool()> pumpEvents; // serves pending events; true when the user typed Escape
    // Renames; fails (last error set) when the target exists.
    std::function<bool(const std::u16string& from, const std::u16string& to)> moveFile;
    // Puts the file in the target's place in one step; fails (last error set) across volumes.
    std::function<bool(const std::u16string& from, const std::u16string& to)> replaceFile;
    std::function<std::optional<uint64_t>(const std::string& nativePath)> freeBytes;
};

// Installs the hooks for the process; returns the ones installed before (for restoring).
IoFileHooks SetIoFileHooks(IoFileHooks hooks);

class ioFile {
public:
    explicit ioFile(int bufferSize);
    // The caller's memory serves as the buffer; it must outlive the object.
    ioFile(char* buffer, int bufferSize);
    virtual ~ioFile();
    ioFile(const ioFile&) = delete;
    ioFile& operator=(const ioFile&) = delete;

    // Opens the path as given with the POSIX open flags (O_RDONLY is 0); attempts is the total
    // number of tries, repeated after delayMs only while the open fails with EACCES. An object
    // that is still open is closed first.
    virtual HRESULT Open(const std::u16string& path, int flags, int attempts, const int& delayMs);
    HRESULT Close();
    bool IsClosed() const { return m_fd < 0; }

    virtual HRESULT Flush();
    // origin 0 start, 1 current logical position (bytes read ahead are not counted), 2 end.
    virtual HRESULT Seek(int64_t offset, int origin, int64_t* newPosition);
    HRESULT Tell(int64_t* position);
    HRESULT Rewind();

    // Reads count bytes through the buffer: 0 all came, 1 end of file first.
    virtual HRESULT Read(void* memory, int count);
    // One unbuffered read; the count read goes to read.
    HRESULT ReadRaw(void* memory, int count, int* read);
    // One line into memory, always NUL-terminated: at most capacity - 1 bytes of it, the rest
    // with the next call. The line end (LF, CR LF or a lone CR) is taken but not stored; count
    // receives the bytes taken, line end included. 1 when nothing was left to read;
    // E_INVALIDARG for a capacity below 2.
    HRESULT ReadLine(char* memory, int capacity, int* count);
    // One read straight into the buffer, cursor and count unchanged.
    HRESULT FillBuffer(int* count);

    // count -1 writes up to the first NUL. Bytes wait in the buffer until it is full;
    // IOF_E_WRITE when a full buffer cannot be written (the bytes not taken are dropped).
    virtual HRESULT Write(const void* bytes, int count);
    HRESULT WriteLine(const void* bytes, int count);
    // Writes CR LF unless the last byte waiting is a line feed.
    HRESULT EnsureLineEnd();

    // The file's length without the bytes waiting in the buffer; 1 when not open.
    HRESULT GetLength(int64_t* length);
    HRESULT GetStat(struct stat* status);
    HRESULT GetBuffer(char** address);
    HRESULT GetBufferSize(int* size);

    HRESULT SetLength(int64_t length);
    // Cuts the file at the offset; IOF_E_LENGTH when the position lies before it.
    HRESULT TruncateAt(int64_t offset);

    virtual HRESULT Delete();
    virtual HRESULT MoveTo(const std::u16string& newPath, const int& replace);
    // Copies count bytes from the offset straight to the target's descriptor.
    virtual HRESULT CopyTo(int64_t offset, int64_t count, ioFile& target);

    const std::u16string& Path() const { return m_path; }
    int LastError() const { return m_lastError; }

protected:
    enum class LineEnd { None, Single, Pair };
    HRESULT ReadLineEx(char* memory, int capacity, int* count, LineEnd* end);
    friend int ReadLinesCallback(void* reader, char* destination, int capacity);

private:
    HRESULT Fail(HRESULT result);
    HRESULT WriteOut(const char* bytes, int count);
    HRESULT Refill(int limit);
    // 0 with the byte, 1 at end of file, IOF_E_READ.
    HRESULT NextByte(char& byte, bool consume);

    int m_fd = -1;
    int m_bufferSize = 0;
    char* m_buffer = nullptr;
    int m_cursor = 0;
    int m_count = 0;
    bool m_ownsBuffer = false;
    std::u16string m_path;
    int m_lastError = 0;
};

class ioFileEx : public ioFile {
public:
    ioFileEx(int bufferSize, int tag) : ioFile(bufferSize), m_tag(tag) {}
    ioFileEx(char* buffer, int bufferSize, int tag) : ioFile(buffer, bufferSize), m_tag(tag) {}

    // Open with 5 attempts 250 ms apart.
    HRESULT OpenWithRetry(const std::u16string& path, const int& flags);
    int Tag() const { return m_tag; }

private:
    int m_tag;
};

// False for an empty path; else whether it exists, or with the flag whether it may be written.
bool PathExists(const std::u16string& path, bool writable);

// IOF_E_DELETE for an empty path; a missing file counts as deleted.
HRESULT DeleteFileIfExists(const std::u16string& path);

// Copies then deletes the source when the target lies in another folder and the free bytes
// are known and exceed the size by more than 1 MiB; else (or when that copy failed) renames.
HRESULT MoveOrCopyFile(const std::u16string& source, const std::u16string& target, uint64_t size,
                       int64_t freeBytes);

// Moves the source onto the target; with replace an existing target is kept under a backup
// name until the move has worked, and put back when it failed. A folder is never replaced by a
// file (0x80070005, nothing moved), and a file copied to another volume keeps its permissions.
HRESULT MoveFileSafe(const std::u16string& source, const std::u16string& target, bool replace);

// Free bytes of the volume that holds the path, 0xFFFFFFFF for 4 GiB or more; -1 for a path
// of 2 characters or fewer, or when the query fails (never to be read as plenty).
int64_t GetDiskFreeBytes(const std::u16string& path);

// The absolute folder of the path, ending in "/"; the file part goes to filePart.
std::u16string SplitFullPath(const std::u16string& path, std::u16string* filePart);

// Sets the result to the HRESULT of the thread's last error when that is not 0.
void HResultFromLastError(HRESULT& result);

// Reader callbacks: (reader, destination, capacity) -> bytes delivered, 0 at the end, -1 on
// failure or cancel.
struct ReadLinesReader {
    ioFile* source = nullptr;
    int calls = 0;
    bool cancelled = false;
};
// One line with CR LF as its end (NUL-terminated; capacity of at least 4). On the main thread
// events are served before the first line and every 100th after it, a typed Escape cancels,
// and a nested call made from a served event gives -1.
int ReadLinesCallback(void* reader, char* destination, int capacity);

struct ReadMemoryReader {
    const char* data = nullptr;
    size_t position = 0;
    size_t size = 0;
};
int ReadMemoryCallback(void* reader, char* destination, int capacity);
