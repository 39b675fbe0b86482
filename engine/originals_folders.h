// The originals folders: folders whose messages stay the originals when folders are compared
// with each other, kept in "Folders.xml" and identified by their full paths.
#pragma once

#include "engine/records.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes a new folder file (one entry per folder, in list order) over the old one. False when
// the file cannot be written (the old one is then kept).
bool SaveOriginalsFolders(const std::u16string& path, const std::vector<STR_TREE_ITEM>& folders);

// Appends every folder of the file whose path the list does not hold yet, in file order; the
// list is not emptied first. Entries read have folder id, subfolder and message counts -1. A
// missing or damaged file adds what it holds of complete entries. True when the file was read
// whole as a folder list; false for a missing or damaged file, or one that holds no folder list.
bool LoadOriginalsFolders(const std::u16string& path, std::vector<STR_TREE_ITEM>& folders);

// The position of the first entry whose full path equals the folder's without regard to case,
// or -1.
int32_t FindOriginalsFolder(const STR_TREE_ITEM& folder, const std::vector<STR_TREE_ITEM>& folders);

inline constexpr char16_t kOriginalsFoldersFileName[] = u"Folders.xml";
