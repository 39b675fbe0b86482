// The store database's tables as the store interface sees them: its folders (id, name,
// directory, parent) and its message rows (state flags and priority by folder and message id).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct STR_STORECOM_FOLDER
{
    uint32_t folderId = 0;
    uint32_t parentId = 0;
    std::string name;      // UTF-8
    std::string directory; // absolute native path, no trailing "/"
};

struct STR_STORECOM_MESSAGE_ROW
{
    uint32_t flags = 0;
    uint32_t priority = 3;
};

struct STR_STORECOM_TABLES
{
    std::vector<STR_STORECOM_FOLDER> folders;
    std::map<std::pair<uint32_t, uint32_t>, STR_STORECOM_MESSAGE_ROW> messages; // by (folder, message)
};

// Reads the "Folders" table (required) and the "Messages" table (when present) of the database
// in the store root (a native path ending in "/"). False when the database or its folder table
// cannot be read.
[[nodiscard]] bool ReadStoreTables(const std::string& storeRoot, STR_STORECOM_TABLES& tables);

// A stored folder path ("\" separators, maybe "." or "\" in front) under the store root.
std::string StoreFolderDirectory(const std::string& storeRoot, const std::string& storedPath);
