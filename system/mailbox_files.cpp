/*
 * Rewrites mailbox and other text files line by line into a CReplacementFile that is committed
 * only after every line was written, and streams or scans other files in 65536-byte blocks.
 * RewriteByLines owns the source stream and the replacement, and hands each getline line to a
 * lambda that writes it. NormalizeMailboxFile and RemoveNulBytesFromFile differ only in that
 * lambda. IsSeparatorWithDate decides whether a "From - " inside a line is a whole separator. The
 * other functions read their files directly and share no state.
 */
#include "system/mailbox_files.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "system/path_text.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/escaping.h"
#include "text/nocase.h"

#include <fstream>

namespace {

// Longer lines are written in pieces of exactly this many bytes, each followed by CR LF; e.g. a
// 120000-byte line gives two 50000-byte pieces and a 20000-byte rest, while a line of exactly
// 50000 bytes stays whole.
constexpr std::size_t kLongestLine = 50000;
constexpr std::string_view kSeparator = "From - ";
// The 7 bytes of "From - " plus 24 bytes of date text; a separator line of any other length is
// refused before its date is parsed.
constexpr std::size_t kSeparatorLineLength = 31;

// Reads the source and writes its replacement through the writer, which gets each line
// without its LF and whether an LF ended it. The source is replaced only when it was read to
// its end and every byte was written.
template <typename LineWriter>
bool RewriteByLines(const std::u16string& path, LineWriter writeLine)
{
    const std::string native = ToNativePath(path);
    std::ifstream source;
    OpenRegularFileStream(source, native, kAnyFileSize);
    // An empty path or a stream that did not open returns before the replacement is created.
    if (path.empty() || !source)
        return false;
    CReplacementFile work(native);
    if (!work.IsOpen())
        return false;
    std::string line;
    while (std::getline(source, line)) {
        // getline sets eof only when the file ended without an LF, so the flag is false just for a
        // last line lacking one. A false from the writer returns without Commit, so the source is
        // not replaced.
        if (!writeLine(work, line, !source.eof()))
            return false;
    }
    // bad() separates a read error from the normal end, where getline leaves fail and eof set.
    if (source.bad())
        return false;
    // The source is closed before Commit puts the replacement in its place.
    source.close();
    return work.Commit();
}

bool IsSeparatorWithDate(const std::string& text)
{
    if (text.size() != kSeparatorLineLength || text.compare(0, kSeparator.size(), kSeparator) != 0)
        return false;
    COleDateTime date;
    // The date part is converted from the ANSI code page to wide text before it is parsed.
    return ParseCtimeDate(NarrowToWide(text.substr(kSeparator.size()), GetACP(), kCodePageUtf8), date);
}

} // namespace

bool NormalizeMailboxFile(const std::u16string& path, int& separatorCount, bool splitSeparators)
{
    // Stays false through leading empty lines, which are dropped; once a nonempty line was seen,
    // later empty lines are kept.
    bool seenText = false;
    // Added to the caller's count only when the rewrite succeeded, so a failed rewrite leaves the
    // count unchanged.
    int found = 0;
    const bool done = RewriteByLines(path, [&](CReplacementFile& work, std::string& line, bool) {
        // Every CR in the line is removed, so a line holding only CR counts as empty, and each
        // written line ends in exactly one CR LF.
        EraseAllA(line, "\r");
        if (!seenText && line.empty())
            return true;
        seenText = true;
        // The long pieces are written from the line as it is, and only the rest is moved to its front.
        std::size_t start = 0;
        // start grows only while more than kLongestLine bytes remain, so the subtraction never
        // goes below zero.
        for (; line.size() - start > kLongestLine; start += kLongestLine) {
            if (!work.Write(std::string_view(line).substr(start, kLongestLine)) || !work.Write("\r\n"))
                return false;
        }
        line.erase(0, start);
        if (splitSeparators) {
            // A line counts when it holds the separator anywhere, even at its start or without a
            // valid date; only the first occurrence is examined.
            const std::size_t at = line.find(kSeparator);
            if (at != std::string::npos)
                ++found;
            // substr(at) must be exactly 31 bytes, so the separator must end the line; e.g. "note
            // From - " plus 24 date bytes is written as "note " and then the separator on a line
            // of its own.
            if (at != std::string::npos && at > 0 && IsSeparatorWithDate(line.substr(at))) {
                if (!work.Write(std::string_view(line).substr(0, at)) || !work.Write("\r\n"))
                    return false;
                line.erase(0, at);
            }
        }
        return work.Write(line) && work.Write("\r\n");
    });
    if (done)
        separatorCount += found;
    return done;
}

bool RemoveNulBytesFromFile(const std::u16string& path)
{
    return RewriteByLines(path, [](CReplacementFile& work, std::string& line, bool endedByLineFeed) {
        EraseAllA(line, std::string(1, '\0'));
        // An LF is written back only where the source had one, so apart from the zeros the bytes,
        // CRs included, stay as they were.
        return work.Write(line) && (!endedByLineFeed || work.Write("\n"));
    });
}

std::size_t AppendFileToStream(const std::u16string& path, std::FILE* stream)
{
    // Seeking to the end first makes the bytes land after the stream's content wherever it was
    // positioned; a failed seek returns 0.
    if (stream == nullptr || std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    std::ifstream source;
    OpenRegularFileStream(source, ToNativePath(path), kAnyFileSize);
    if (!source)
        return 0;
    std::size_t total = 0;
    char block[65536];
    // The second test admits the last, short block: read fails on it, but gcount still gives the
    // bytes it delivered.
    while (source.read(block, sizeof block) || source.gcount() > 0) {
        const std::size_t count = static_cast<std::size_t>(source.gcount());
        std::size_t start = 0;
        while (start < count) {
            std::size_t end = start;
            // Each run of non-zero bytes is written on its own and start = end + 1 steps over the
            // zero; at the block's end end equals count, so the step passes count and ends the
            // loop.
            while (end < count && block[end] != '\0')
                ++end;
            const std::size_t written = std::fwrite(block + start, 1, end - start, stream);
            total += written;
            // A short write stops at once and returns the bytes written so far.
            if (written != end - start)
                return total;
            start = end + 1;
        }
    }
    return total;
}

std::size_t LastLineLength(const std::u16string& path)
{
    std::ifstream source;
    OpenRegularFileStream(source, ToNativePath(path), kAnyFileSize);
    std::size_t length = 0;
    char block[65536];
    // The length restarts at each LF and skips CRs, so after the loop it holds the bytes after the
    // last LF; e.g. "ab\ncd\r" gives 2.
    while (source && (source.read(block, sizeof block) || source.gcount() > 0)) {
        const std::size_t count = static_cast<std::size_t>(source.gcount());
        for (std::size_t i = 0; i < count; ++i) {
            if (block[i] == '\n')
                length = 0;
            else if (block[i] != '\r')
                ++length;
        }
    }
    return length;
}

bool CopyTextFileWrapped(const std::u16string& source, const std::u16string& target, const std::string& header,
                         const std::string& trailer)
{
    std::ifstream input;
    OpenRegularFileStream(input, ToNativePath(source), kAnyFileSize);
    if (source.empty() || target.empty() || !input)
        return false;
    CReplacementFile output(ToNativePath(target));
    if (!output.IsOpen() || !output.Write(header))
        return false;
    std::string line;
    // getline drops each LF and the loop writes one back, so a last line without LF gets one; CRs
    // stay inside the lines.
    while (std::getline(input, line)) {
        if (!output.Write(line) || !output.Write("\n"))
            return false;
    }
    // A read error returns before the trailer and without Commit.
    if (input.bad() || !output.Write(trailer))
        return false;
    return output.Commit();
}

std::u16string MakeFileLink(const std::u16string& path)
{
    // The path and the name without its extension are both escaped, so quotes or angle brackets in
    // them cannot end the attribute or the tag early.
    return u"<a href=\"file://" + EscapeXmlText(path) + u"\">" + EscapeXmlText(GetFileNameFromPath(path, false)) +
           u"</a>";
}
