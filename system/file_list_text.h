#pragma once
// File lists in their text form for the clipboard and drag and drop: "text/uri-list", one
// "file://" address per line ended by CR LF. Putting the text on the clipboard and taking it
// off is the windows' part.

#include <list>
#include <string>

// The "file://" address of a path (made absolute against the current folder when relative),
// every byte but letters, digits, "-", ".", "_", "~" and "/" percent-encoded as UTF-8.
std::string FileUri(const std::u16string& path);

// The uri-list of a list of paths each followed by "|" (a missing last "|" changes nothing;
// empty names are skipped).
std::string FileListToUriList(const std::u16string& list);

// Appends the local file paths of a uri-list (comment lines, other schemes and other hosts
// skipped; "//" in a path becomes "/"); the number of paths appended.
int UriListToFileList(const std::string& uriList, std::list<std::u16string>& paths);
