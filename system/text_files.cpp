#include "system/text_files.h"

#include "text/native_path.h"
#include "platform/fd_io.h"
#include "platform/replacement_file.h"
#include "platform/win_error.h"
#include "system/file_tests.h"
#include "system/white_space.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/kept_lines.h"
#include "text/nocase.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr size_t kLinePieceBytes = 1023;

// Whether every byte belongs to a UTF-8 character other than NUL: anything else comes out of a
// name list changed (a replacement character, or a line cut at the NUL).
bool IsUtf8WithoutNul(std::string_view bytes)
{
    return bytes.find('\0') == std::string_view::npos && IsWholeUtf8(bytes);
}

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes now; false when closing reported an error.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int m_fd;
};

int OpenPath(const std::u16string& path, int flags, mode_t mode = 0666)
{
    if (path.empty())
        return -1;
    int fd = -1;
    do {
        fd = OpenRegularFile(ToNativePath(path), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        SetLastErrorFromErrno();
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno();
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads a whole file; false when it cannot be opened or read, and at once for what is not a
// regular file (a named pipe would keep the open waiting for a writer, a device never ends) or
// holds more than mostBytes (nothing of it is read then).
bool ReadWholeFile(const std::u16string& path, std::string& bytes, int64_t mostBytes = kAnyFileSize)
{
    try {
        if (path.empty())
            return false;
        if (!ReadRegularFile(ToNativePath(path), bytes, mostBytes)) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    } catch (...) {
        bytes.clear();
        return false;
    }
}

// Appends bytes at the end; what a failed write put there of them is taken back (never another
// writer's entry appended meanwhile).
bool AppendWhole(const std::u16string& path, const std::string& bytes)
{
    CFileDescriptor file(OpenPath(path, O_WRONLY | O_APPEND | O_CREAT));
    if (!file.IsOpen())
        return false;
    if (!AppendOrTakeBack(file.Get(), bytes)) {
        SetLastErrorFromErrno();
        return false;
    }
    return file.Close();
}

std::string ToUtf16LittleEndianBytes(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string FromUtf16LittleEndianBytes(const std::string& bytes, size_t offset)
{
    std::u16string text;
    text.reserve((bytes.size() - offset) / 2);
    for (size_t i = offset; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// The end of the next piece of a line of at most the limit bytes; a piece cut by the limit ends
// before a UTF-8 sequence that it would split.
size_t NextPieceEnd(std::string_view line, size_t start, size_t limit)
{
    size_t end = std::min(line.size(), start + limit);
    if (end < line.size()) {
        size_t cut = end;
        while (cut > start && cut + 3 >= end && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut > start && cut != end && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0xC0)
            end = cut;
    }
    return end;
}

// Whether the bytes hold a control character that no name holds (anything below a blank but a
// TAB and the line ends): a line end changed into another byte, two names made one.
bool HoldsControlInLine(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return true;
    }
    return false;
}

} // namespace

bool ReplaceFileBytes(const std::u16string& path, const std::string& bytes)
{
    return !path.empty() && ReplaceFileContent(ToNativePath(path), bytes);
}

bool AppendTextToFile(const std::u16string& path, const std::u16string& text, const std::u16string& suffix,
                      unsigned codePage)
{
    if (text.empty())
        return true;
    try {
        const std::u16string whole = text + suffix;
        const std::string bytes = WideToNarrow(whole, static_cast<int>(codePage), kCodePageUtf8);
        if (bytes.empty())
            return false;
        return AppendWhole(path, bytes);
    } catch (...) {
        return false;
    }
}

bool AppendBytesToFile(const std::u16string& path, const std::string& bytes, const std::string& suffix)
{
    if (bytes.empty())
        return true;
    try {
        return AppendWhole(path, bytes + suffix);
    } catch (...) {
        return false;
    }
}

bool WriteTextFile(const std::u16string& path, const std::u16string& text, bool utf8)
{
    if (path.empty())
        return false;
    try {
        const std::string bytes = utf8 ? WideToNarrow(text, kCodePageUtf8, kCodePageUtf8) : ToUtf16LittleEndianBytes(text);
        CFileDescriptor file(OpenPath(path, O_WRONLY | O_CREAT | O_TRUNC));
        return file.IsOpen() && WriteAll(file.Get(), bytes.data(), bytes.size()) && file.Close();
    } catch (...) {
        return false;
    }
}

bool TruncateFile(const std::u16string& path)
{
    if (!FileExists(path))
        return false;
    CFileDescriptor file(OpenPath(path, O_WRONLY | O_TRUNC));
    return file.IsOpen();
}

bool CreateEmptyFile(const std::u16string& path, bool overwrite)
{
    if (!overwrite && FileExists(path))
        return true;
    CFileDescriptor file(OpenPath(path, O_WRONLY | O_CREAT | O_TRUNC));
    return file.IsOpen();
}

std::u16string ReadTextFile(const std::u16string& path)
{
    if (!FileExists(path))
        return {};
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes))
            return {};
        // UTF-16 little-endian after its byte-order mark, else the ANSI code page; either up to
        // the first zero character.
        std::u16string text;
        const STR_TEXT_FILE_FORM form = DetectTextFileForm(bytes);
        if (form.codePage == kCodePageUtf16LE && form.markBytes == 2) {
            text = FromUtf16LittleEndianBytes(bytes, 2);
            const size_t zero = text.find(u'\0');
            if (zero != std::u16string::npos)
                text.erase(zero);
        } else {
            text = NarrowToWide(bytes, GetACP(), kCodePageUtf8);
        }
        if (static_cast<long long>(text.size()) < static_cast<long long>(bytes.size() / 2) - 20)
            return {};
        return text;
    } catch (...) {
        return {};
    }
}

std::u16string ReadTextFileWithCodePage(const std::u16string& path, unsigned codePage)
{
    if (!FileExists(path))
        return {};
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes) || bytes.empty())
            return {};
        const int page = IsValidCodePage(static_cast<int>(codePage)) ? static_cast<int>(codePage) : GetACP();
        return NarrowToWide(bytes, page, kCodePageUtf8);
    } catch (...) {
        return {};
    }
}

bool ReadFileBytes(const std::u16string& path, std::string& bytes)
{
    bytes.clear();
    return ReadWholeFile(path, bytes);
}

bool ReadFileTail(const std::u16string& path, std::size_t mostBytes, std::string& bytes, std::uint64_t& fileSize)
{
    bytes.clear();
    fileSize = 0;
    int64_t size = 0;
    CFileDescriptor file(OpenRegularFileForReading(ToNativePath(path), &size));
    if (!file.IsOpen()) {
        SetLastErrorFromErrno();
        return false;
    }
    fileSize = static_cast<std::uint64_t>(size);
    // One byte more before the tail, when there is one, tells whether the tail starts a line.
    const std::uint64_t start = fileSize > mostBytes ? fileSize - mostBytes - 1 : 0;
    try {
        bytes.resize(static_cast<std::size_t>(fileSize - start));
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(file.Get(), bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(start + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            SetLastErrorFromErrno();
            bytes.clear();
            return false;
        }
        if (count == 0)
            break; // cut shorter meanwhile
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    if (start > 0) {
        // From the first line that starts among the bytes (CR LF, LF or a lone CR ends the one
        // before); with no line end among them, the one line they cut is carried from its first
        // whole character.
        std::size_t lineStart = NextKeptLineStart(bytes, 0);
        if (lineStart == std::string::npos) {
            lineStart = 1;
            while (lineStart < bytes.size() && lineStart < 4 && (static_cast<unsigned char>(bytes[lineStart]) & 0xC0) == 0x80)
                ++lineStart;
        }
        bytes.erase(0, std::min(lineStart, bytes.size()));
    }
    return true;
}

std::string ReadFileToString(const std::u16string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return {};
    return bytes;
}

std::unique_ptr<char[]> ReadFileToBuffer(const std::u16string& path, size_t& length)
{
    length = 0;
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes) || bytes.empty())
            return nullptr;
        auto buffer = std::make_unique<char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        length = bytes.size();
        return buffer;
    } catch (...) {
        length = 0;
        return nullptr;
    }
}

std::u16string ReadUtf16TextFile(const std::u16string& path)
{
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes))
            return {};
        return FromUtf16LittleEndianBytes(bytes, 0);
    } catch (...) {
        return {};
    }
}

void ReadLinesToArray(const std::u16string& path, std::vector<std::u16string>& lines)
{
    try {
        lines.clear();
        std::string bytes;
        if (!ReadWholeFile(path, bytes, kSmallFileMostBytes))
            return;
        ForEachKeptLine(bytes, [&](std::string_view line) {
            lines.push_back(NarrowToWide(line, GetACP(), kCodePageUtf8));
        });
    } catch (...) {
    }
}

bool LoadTextFileLines(const std::u16string& path, std::vector<std::u16string>& list, bool skipDuplicates,
                       bool lowerCase, int maximum)
{
    if (!FileExists(path))
        return true;
    try {
        std::string read;
        if (!ReadWholeFile(path, read, kSmallFileMostBytes))
            return false;
        list.clear();
        // Read as its writer wrote it: an editor may save UTF-16, or put a byte-order mark before
        // the first name, which is no part of it.
        std::string bytes;
        const bool decoded = TextFileToUtf8(read, bytes);
        read = std::string();
        const bool whole = decoded && IsUtf8WithoutNul(bytes) && !HoldsControlInLine(bytes);
        std::unordered_set<std::u16string> seen;
        bool full = false;
        // CR LF, LF and a lone CR each end a line, and a line longer than a piece goes on as the
        // next entry.
        ForEachKeptLine(bytes, [&](std::string_view fileLine) {
            for (size_t start = 0; start < fileLine.size() && !full;) {
                const size_t end = NextPieceEnd(fileLine, start, kLinePieceBytes);
                const std::string_view piece = fileLine.substr(start, end - start);
                start = end;
                std::u16string line = TrimTrailingWhiteSpace(NarrowToWide(piece, kCodePageUtf8, kCodePageUtf8));
                if (line.empty())
                    continue;
                if (lowerCase)
                    line = ToLowerW(line);
                if (skipDuplicates && !seen.insert(line).second)
                    continue;
                list.push_back(std::move(line));
                full = maximum >= 0 && list.size() == static_cast<size_t>(maximum);
            }
        });
        return whole;
    } catch (...) {
        return false;
    }
}

bool SaveTextFileLines(const std::vector<std::u16string>& list, const std::u16string& path)
{
    try {
        std::u16string text;
        for (const std::u16string& entry : list) {
            if (!entry.empty())
                text += entry + u"\r\n";
        }
        return ReplaceFileBytes(path, WideToNarrow(text, kCodePageUtf8, kCodePageUtf8));
    } catch (...) {
        return false;
    }
}
