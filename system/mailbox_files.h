#pragma once
// Mailbox files (many messages in one file, each beginning with a "From - " separator line)
// and other files rewritten line by line.

#include <cstdio>
#include <string>

// Rewrites the file with CR LF line ends: leading empty lines dropped, lines longer than
// 50000 bytes broken. With the split flag, each line holding "From - " adds 1 to the count,
// and a separator with a valid date after other text on its line goes to a line of its own.
// The file is replaced only when the whole new content was written; false otherwise.
bool NormalizeMailboxFile(const std::u16string& path, int& separatorCount, bool splitSeparators);

// Rewrites the file without its zero bytes; false (the file unchanged) when that failed.
[[nodiscard]] bool RemoveNulBytesFromFile(const std::u16string& path);

// Appends the file without its zero bytes at the end of the stream; the bytes written (0 for
// a null stream or an unreadable file).
std::size_t AppendFileToStream(const std::u16string& path, std::FILE* stream);

// The length of a last line that has no LF (its CRs not counted); 0 when the file ends with
// LF, is empty or cannot be read.
std::size_t LastLineLength(const std::u16string& path);

// Writes the header, each line of the source followed by LF (a missing last LF added), and
// the trailer into the target. A source that cannot be read leaves the target unchanged.
[[nodiscard]] bool CopyTextFileWrapped(const std::u16string& source, const std::u16string& target, const std::string& header,
                         const std::string& trailer);

// An HTML link to the local file: <a href="file://path">name without extension</a>, with the
// path and the name escaped for HTML.
std::u16string MakeFileLink(const std::u16string& path);
