#pragma once
// The program's small text files: the error log, the name lists, the list of checked
// folders, the feedback mail, account files and whole message files. Every function works
// on a path and keeps nothing open between calls. Writers never write a byte-order mark.

#include <cstddef>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends text + suffix converted with the code page. An empty text writes nothing (not even
// the suffix) and gives true. False when the file cannot be opened or the text cannot be
// converted, and when the bytes could not all be written (the file is then cut back to its
// former length).
[[nodiscard]] bool AppendTextToFile(const std::u16string& path, const std::u16string& text, const std::u16string& suffix,
                      unsigned codePage);

// The byte twin of AppendTextToFile: the bytes are written unchanged.
[[nodiscard]] bool AppendBytesToFile(const std::u16string& path, const std::string& bytes, const std::string& suffix);

// Replaces the file's content with the text in UTF-8, or without the flag in UTF-16
// (low byte first). False for an empty path or when the file cannot be written.
[[nodiscard]] bool WriteTextFile(const std::u16string& path, const std::u16string& text, bool utf8);

// Writes the bytes to a new file in the path's folder, flushes it and renames it over the path,
// so that a reader sees either the former file or the whole new one; the file keeps its mode
// (a new one gets 0666 less the creation mask). False (the former file left as it was, the new
// one removed) when any step fails.
[[nodiscard]] bool ReplaceFileBytes(const std::u16string& path, const std::string& bytes);

// Empties an existing file; false (and nothing created) when there is none.
[[nodiscard]] bool TruncateFile(const std::u16string& path);

// Creates a file of length 0; an existing file is kept unless the flag is set.
[[nodiscard]] bool CreateEmptyFile(const std::u16string& path, bool overwrite);

// UTF-16 with byte-order mark, else the ANSI code page, up to the first zero character;
// empty for a missing or binary file.
std::u16string ReadTextFile(const std::u16string& path);

// The bytes converted with the code page (the ANSI code page, up to the first zero byte,
// when it is not valid); empty for a missing or empty file.
std::u16string ReadTextFileWithCodePage(const std::u16string& path, unsigned codePage);

// The whole file's bytes; false (bytes empty) when it cannot be opened or read, so that an
// empty file and an unreadable one are told apart.
[[nodiscard]] bool ReadFileBytes(const std::u16string& path, std::string& bytes);
// The end of a file: its last mostBytes bytes, from the first line start among them (so that no
// line comes cut; CR LF, LF and a lone CR end a line), or the whole file when it is not larger;
// fileSize its whole size. Bytes that hold no line end are one line's end: they come from their
// first whole UTF-8 character. False (bytes empty) when it cannot be opened or read.
[[nodiscard]] bool ReadFileTail(const std::u16string& path, std::size_t mostBytes, std::string& bytes,
                                std::uint64_t& fileSize);
// The whole file unchanged; empty when it cannot be read.
std::string ReadFileToString(const std::u16string& path);

// The whole file in a new buffer and its length; null (length 0) when it cannot be read or
// is empty.
std::unique_ptr<char[]> ReadFileToBuffer(const std::u16string& path, size_t& length);

// The whole file as UTF-16 little-endian units, without looking for a byte-order mark.
std::u16string ReadUtf16TextFile(const std::u16string& path);

// Each line of the file (CR LF, LF or a lone CR ends a line) in the ANSI code page, in order.
void ReadLinesToArray(const std::u16string& path, std::vector<std::u16string>& lines);

// Reads a name list: lines in the form its writer used (UTF-8, or UTF-16 told by its byte-order
// mark or its NULs; a leading byte-order mark skipped; CR LF, LF or a lone CR ends a line) of at most 1023 bytes (a longer line continues as the next entry, never in the middle
// of a character), trailing white space removed, empty lines skipped; optionally lower-cased
// (A-Z) and without duplicates; stops when the list holds the maximum (negative: no maximum). A
// missing file, or one that cannot be read, leaves the list as it was. False when the file is
// there but was not read whole: it cannot be read, or it holds bytes that are not UTF-8 (or not
// whole UTF-16), a NUL or
// another control character that no name holds (a line end changed into another byte: those
// lines come out changed).
[[nodiscard]] bool LoadTextFileLines(const std::u16string& path, std::vector<std::u16string>& list, bool skipDuplicates,
                       bool lowerCase, int maximum);

// Writes a name list: each non-empty entry and CR LF, in UTF-8. The file is replaced as a
// whole, so a failure leaves the former file. False when it cannot be written.
[[nodiscard]] bool SaveTextFileLines(const std::vector<std::u16string>& list, const std::u16string& path);
