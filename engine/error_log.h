// The program's error log ("Errors.log" in the data folder): its entries, and who is told when
// one cannot be written (a full, read-only or removed data folder), so that a refusal logged
// there is not lost without a word.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Appends one entry to the log at path: each of its lines (UTF-8) ended by CR LF, then the rule
// of 30 dashes that ends every entry. A line may hold paths and texts from outside the program
// (a file name, a folder's name, a filter's text): each line is written through LineSafeText, so
// that whatever it holds it stays one line, and the entry one entry. False when it cannot be
// written; the watcher, when one is set, is then told the log's path.
bool AppendErrorLogEntry(const std::u16string& path, const std::vector<std::u16string>& lines);

// Who is told of an entry that could not be written (null: nobody). Called on the thread that
// wrote the entry, for every such entry: with the log's path, and in the second form with the
// entry's lines too (as given), so that one who can show them (a tool, on standard error) says
// what the log could not keep.
void SetErrorLogWatcher(std::function<void(const std::u16string& path)> watcher);
void SetErrorLogWatcher(std::function<void(const std::u16string& path, const std::vector<std::u16string>& lines)> watcher);
void SetErrorLogWatcher(std::nullptr_t);

// How many entries this process could not write to an error log so far.
std::size_t ErrorLogEntriesNotWritten();
