/*
 * Reads and writes text files as lists of lines, either as raw bytes or as UTF-8 converted to
 * UTF-16. Every reader goes through ReadLines, which loads the whole file and splits it at LF. The
 * UTF-16 readers also drop a UTF-8 byte-order mark from the first line. The appending readers skip
 * lines already in the caller's vector or earlier in the file, compared after lower-casing, unless
 * duplicates are allowed. Writers end each line with CR LF and either append to the file or
 * replace it. The file also holds a stdio line reader that turns NUL bytes into tabs and a guess
 * at a file's line-end style.
 */
#include "system/line_files.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "system/path_text.h"
#include "system/text_files.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <unordered_set>

namespace {

// The lines of a file split at LF, each without its trailing CR and LF characters; a last
// piece without LF counts as a line when it is not empty. False when the file cannot be read.
bool ReadLines(const std::u16string& path, std::vector<std::string>& lines)
{
    // The whole file is held in memory before it is split.
    std::string bytes;
    if (!ReadRegularFile(ToNativePath(path), bytes))
        return false;
    // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; a final LF adds no empty line, because
    // start then equals the size and the loop ends.
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(TrimRightA(bytes.substr(start, end - start), "\r\n"));
        start = end + 1;
    }
    return true;
}

std::string SkipByteOrderMark(const std::string& bytes)
{
    // A first line shorter than three bytes cannot match and is kept whole.
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

bool WriteLines(const std::u16string& path, const std::string& bytes, bool append)
{
    // An empty path fails before either the append or the replacement is tried.
    if (path.empty())
        return false;
    if (append)
        return AppendBytesToFile(path, bytes, std::string());
    return ReplaceFileContent(ToNativePath(path), bytes);
}

std::string JoinUtf8Lines(const std::vector<std::u16string>& lines)
{
    std::string bytes;
    for (const std::u16string& line : lines) {
        bytes += WideToNarrow(line, kCodePageUtf8, kCodePageUtf8);
        // Every line, the last included, ends with CR LF.
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

void ReadLinesToByteVector(const std::u16string& path, std::vector<std::string>& lines, int step, int maximum)
{
    // The vector is cleared first, so a failed read leaves it empty.
    lines.clear();
    try {
        std::vector<std::string> read;
        // step only sets the first reservation, at least 2; it does not change which lines are
        // read.
        read.reserve(static_cast<std::size_t>(step < 2 ? 2 : step));
        if (!ReadLines(path, read))
            return;
        // A negative maximum means no limit. The cut comes before the trailing empty line is
        // dropped; for example, "a", "", "x" with maximum 2 keeps "a" and then drops "".
        if (maximum >= 0 && read.size() > static_cast<std::size_t>(maximum))
            read.resize(static_cast<std::size_t>(maximum));
        // At most one trailing empty line is removed.
        if (!read.empty() && read.back().empty())
            read.pop_back();
        lines = std::move(read);
    } catch (...) {
        lines.clear();
    }
}

void ReadUtf8LinesToVector(const std::u16string& path, std::vector<std::u16string>& lines, bool allowDuplicates)
{
    // Unlike ReadLinesToByteVector, the vector is not cleared; new lines are appended to it.
    try {
        std::vector<std::string> read;
        if (!ReadLines(path, read))
            return;
        if (!read.empty())
            read.front() = SkipByteOrderMark(read.front());
        std::unordered_set<std::u16string> seen;
        // The set is seeded with the caller's lines, so a file line equal to one of them without
        // case is skipped too.
        for (const std::u16string& line : lines)
            seen.insert(ToLowerW(line));
        for (const std::string& bytes : read) {
            std::u16string line = NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
            // insert reports false for a line already seen; with duplicates allowed the set is not
            // consulted at all.
            if (!allowDuplicates && !seen.insert(ToLowerW(line)).second)
                continue;
            lines.push_back(std::move(line));
        }
    } catch (...) {
    }
}

void ReadLinesToByteVectorUnique(const std::u16string& path, std::vector<std::string>& lines, bool allowDuplicates)
{
    try {
        std::vector<std::string> read;
        if (!ReadLines(path, read))
            return;
        // Here no byte-order mark is removed, and case is folded byte by byte with ToLowerA.
        std::unordered_set<std::string> seen;
        for (const std::string& line : lines)
            seen.insert(ToLowerA(line));
        for (std::string& line : read) {
            if (!allowDuplicates && !seen.insert(ToLowerA(line)).second)
                continue;
            lines.push_back(std::move(line));
        }
    } catch (...) {
    }
}

bool WriteByteLines(const std::u16string& path, const std::vector<std::string>& lines, bool append)
{
    try {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        return WriteLines(path, bytes, append);
    } catch (...) {
        return false;
    }
}

bool WriteWideLinesUtf8(const std::u16string& path, const std::vector<std::u16string>& lines, bool append)
{
    try {
        return WriteLines(path, JoinUtf8Lines(lines), append);
    } catch (...) {
        return false;
    }
}

bool WriteWideLinesUtf8File(const std::u16string& path, const std::vector<std::u16string>& lines, bool append)
{
    return WriteWideLinesUtf8(path, lines, append);
}

std::u16string FindLineWithPrefix(const std::u16string& path, const std::u16string& prefix, bool keepPrefix,
                                  int maximum)
{
    try {
        std::vector<std::string> read;
        if (!ReadLines(path, read))
            return {};
        if (!read.empty())
            read.front() = SkipByteOrderMark(read.front());
        std::size_t examined = 0;
        for (const std::string& bytes : read) {
            // maximum counts the lines examined, and a negative value means all of them; for
            // example, 2 checks only the first two lines.
            if (maximum >= 0 && examined++ >= static_cast<std::size_t>(maximum))
                break;
            const std::u16string line = NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
            // The prefix is matched without case, and its length is removed from the front when it
            // is not kept.
            if (BeginsWithNoCase(line, prefix))
                return keepPrefix ? line : line.substr(prefix.size());
        }
    } catch (...) {
    }
    // An empty result comes both from a failure or no match and from a line equal to the prefix
    // when the prefix is not kept.
    return {};
}

char* ReadLineNulToTab(char* buffer, int size, std::FILE* stream)
{
    if (buffer == nullptr || stream == nullptr || size < 3)
        return nullptr;
    // At most size - 2 bytes are read; for example, size 10 reads up to 8 bytes and writes the
    // terminator at index 8 at the latest.
    const int limit = size - 2;
    int count = 0;
    while (count < limit) {
        const int c = std::fgetc(stream);
        if (c == EOF)
            break;
        // A NUL byte is stored as a tab; an LF is kept in the buffer and ends the line.
        buffer[count++] = c == 0 ? '\t' : static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // Null at end of stream when nothing was read.
    if (count == 0)
        return nullptr;
    buffer[count] = '\0';
    return buffer;
}

int CountLineEnds(const std::u16string& path)
{
    // A line longer than this is split into pieces, and each piece is judged only by its own last
    // bytes.
    constexpr std::size_t kPiece = 49999;
    std::string bytes;
    // An unreadable file gives 2, the same as a file with no clear style.
    if (!ReadRegularFile(ToNativePath(path), bytes))
        return 2;
    long long crlf = 0, cr = 0, lf = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The piece includes its LF, so its ending can be tested.
        end = end == std::string::npos ? bytes.size() : end + 1;
        if (end - start > kPiece)
            end = start + kPiece;
        const std::string_view piece = std::string_view(bytes).substr(start, end - start);
        start = end;
        const auto endsWith = [&piece](std::string_view tail) {
            return piece.size() >= tail.size() && piece.substr(piece.size() - tail.size()) == tail;
        };
        if (endsWith("\r\n"))
            ++crlf;
        else if (endsWith("\n\r"))
            continue;
        else if (endsWith("\r"))
            ++cr;
        else if (endsWith("\n"))
            ++lf;
    }
    // Equal counts, all zero for an empty file among them, give 2.
    if (crlf == cr && cr == lf)
        return 2;
    // More CR-only pieces than LF-only pieces give 0, else 1; a file of only CR LF lines has crlf
    // > 0 and cr = lf = 0, so it gives 1.
    return cr > lf ? 0 : 1;
}
