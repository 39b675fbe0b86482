#pragma once
// Key-value files: UTF-8 without byte-order mark, one "key<separator>value" line per entry,
// each ended by CR LF. A tab separates the pair instead whenever the key or the value holds
// the separator.

#include <map>
#include <string>

// Adds the file's pairs to the map (a later line wins; the map is not emptied first). Lines
// are read like a name list (at most 1023 bytes, trailing white space removed, empty lines
// skipped, key and value lower-cased when asked); a pair is split at the first tab, else at
// the first separator; a line with neither is skipped. Nothing happens when the separator
// is not exactly one character or the file does not exist.
void LoadKeyValueFile(const std::u16string& path, std::map<std::u16string, std::u16string>& map,
                      const std::u16string& separator, bool lowerCase);

// Replaces the file with the map's pairs in the map's order. False (the former file kept)
// when it cannot be written, the separator is not exactly one character, or a pair cannot be
// read back (a key holding a tab, CR or LF, a value holding CR or LF).
[[nodiscard]] bool SaveKeyValueFile(const std::u16string& path, const std::map<std::u16string, std::u16string>& map,
                      const std::u16string& separator);
