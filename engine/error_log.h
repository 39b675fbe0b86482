// The program's error log ("Errors.log" in the data folder): its entries, and who is told when
// one cannot be written (a full, read-only or removed data folder), so that a refusal logged
// there is not lost without a word.
#pragma once

#include <functional>
#include <string>

// Appends the entry's lines (UTF-8, its last line closed with a CR LF when it is not) and the
// rule of 30 dashes that ends every entry to the log at path. False when it cannot be written;
// the watcher, when one is set, is then told the log's path.
bool AppendErrorLogEntry(const std::u16string& path, const std::u16string& entry);

// Who is told of an entry that could not be written (null: nobody). Called on the thread that
// wrote the entry, for every such entry.
void SetErrorLogWatcher(std::function<void(const std::u16string& path)> watcher);
