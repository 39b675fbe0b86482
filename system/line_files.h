#pragma once
// Whole files read into and written from vectors of lines, the first line with a given
// beginning, a line reader that turns zero bytes into tabs, and a census of line breaks.
// Lines read into vectors lose every CR and LF at their end.

#include <cstdio>
#include <string>
#include <vector>

// The file's lines (split at LF) in the vector, at most the maximum (negative: no maximum);
// a last line that is empty is dropped. The growth step (2 or more) only sizes the vector's
// reserve. An unreadable file gives an empty vector.
void ReadLinesToByteVector(const std::u16string& path, std::vector<std::string>& lines, int step, int maximum);

// Appends the file's lines decoded from UTF-8 (a leading byte-order mark skipped); unless
// duplicates are allowed, a line equal, ignoring case, to an entry already in the vector is
// dropped. An unreadable file leaves the vector unchanged.
void ReadUtf8LinesToVector(const std::u16string& path, std::vector<std::u16string>& lines, bool allowDuplicates);
// The same on bytes without decoding.
void ReadLinesToByteVectorUnique(const std::u16string& path, std::vector<std::string>& lines, bool allowDuplicates);

// Writes each entry followed by CR LF, after the file's content with the append flag, else in
// place of it (the former file is kept when that fails). False when the file cannot be written.
[[nodiscard]] bool WriteByteLines(const std::u16string& path, const std::vector<std::string>& lines, bool append);
// The same with the entries encoded as UTF-8 without byte-order mark.
[[nodiscard]] bool WriteWideLinesUtf8(const std::u16string& path, const std::vector<std::u16string>& lines, bool append);
[[nodiscard]] bool WriteWideLinesUtf8File(const std::u16string& path, const std::vector<std::u16string>& lines, bool append);

// The first line (UTF-8, a byte-order mark skipped) that begins with the prefix, ignoring
// case: the whole line with keepPrefix, else the rest after the prefix. At most the maximum
// lines are examined (negative: all). Empty when there is none or the file cannot be read.
std::u16string FindLineWithPrefix(const std::u16string& path, const std::u16string& prefix, bool keepPrefix,
                                  int maximum);

// Reads one line of at most size - 2 bytes into the buffer, through its LF; the zero bytes
// read become tabs, and the text ends after the last byte read. Null at the end of the
// stream, and for a null buffer or stream or a size below 3.
char* ReadLineNulToTab(char* buffer, int size, std::FILE* stream);

// How the file's lines end: 1 for CR LF or LF, 0 when lone CRs outnumber LFs, 2 when the
// file cannot be read or says nothing (empty, or CR LF, CR and LF counts all equal).
int CountLineEnds(const std::u16string& path);
