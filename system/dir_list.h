#pragma once
// Directory listing by masks, with sizes and file times, and a few folder helpers built on
// it. Entries of one folder come sorted by name without regard to case.

#include "platform/find_files.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct STR_DIR_ITEM {
    std::u16string fullPath;  // folder + name; a folder's ends in "/"
    std::u16string title;     // the name without its extension
    std::u16string extension; // after the last "." of the name, without the dot
    std::u16string name;
    std::u16string folder;    // the listed folder, ending in "/"
    uint32_t size = 0;        // low 32 bits of the size
    FILETIME creationTime;
    FILETIME lastWriteTime;
    FILETIME lastAccessTime;
    uint32_t attributes = INVALID_FILE_ATTRIBUTES;
    uint8_t isFolder = 0;
    uint8_t filled = 0;
};

class CDirList {
public:
    // Removes all entries and reserves room for the count (a hint: a count too large to
    // reserve is ignored).
    void Clear(size_t count);

    // Appends the sub-folders (by the folder mask, when asked) and, when asked, the files
    // (by the file mask) of the folder, recursing into sub-folders that the folder mask
    // matches. Each folder entry is followed by everything below it; a folder's files come
    // after its sub-folders. Returns the number of entries appended; -1 when the folder
    // text is empty after trailing white space is removed.
    int64_t Scan(const std::u16string& folder, bool addFolders, const std::u16string& folderMask, bool listFiles,
                 const std::u16string& fileMask, bool recurse);

    // Appends the files of the folder by the mask, as Scan does without folders, taking each
    // file the folder reports as regular by its name alone: sizes, times and the read-only flag
    // of those are not read (left at zero). Returns the number of entries appended; -1 as Scan.
    int64_t ScanFileNames(const std::u16string& folder, const std::u16string& fileMask);

    // True when no entry other than the path's own (compared without case) has the size.
    bool IsSizeUnique(const std::u16string& path, uint32_t size) const;

    // Orders the entries by title without case; entries with equal titles keep their order.
    void SortByTitle();

    // Sorts by title; mode 1 moves folders that have sub-folders (by the mask) to the end,
    // mode 2 to the front; mode 0 only sorts.
    void SortAndGroup(uint32_t mode, const std::u16string& mask);

    // Appends the entry of the path and sorts by title, unless an entry of that path
    // (compared without case) is there already.
    bool AddIfAbsent(const std::u16string& path);

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const STR_DIR_ITEM& operator[](size_t index) const { return m_items[index]; }
    std::vector<STR_DIR_ITEM>::const_iterator begin() const { return m_items.begin(); }
    std::vector<STR_DIR_ITEM>::const_iterator end() const { return m_items.end(); }

private:
    void Append(STR_DIR_ITEM item);
    // Appends the files of a normalised folder that the mask finds; their number.
    int64_t AppendFiles(const std::u16string& folder, const std::u16string& fileMask, FindKind kind);
    void BuildSizeIndex() const;

    std::vector<STR_DIR_ITEM> m_items;
    // Entry indexes by size, built when first asked after a change.
    mutable std::unordered_map<uint32_t, std::vector<size_t>> m_sizeIndex;
    mutable bool m_indexValid = false;
};

// Fills the entry from one found entry of the listed folder.
void FillDirItemFromFindData(STR_DIR_ITEM& item, const std::u16string& folder, const WIN32_FIND_DATAW& data);

// Fills the entry from a path; times, size and attributes only when the path exists.
void FillDirItemFromPath(STR_DIR_ITEM& item, const std::u16string& path);

// Sub-folders (by the mask) and files (by the mask, at every level when recursing) of a
// folder; -1 for an empty folder text.
int32_t CountSubfolders(const std::u16string& folder, const std::u16string& mask, bool recurse);
int32_t CountFiles(const std::u16string& folder, const std::u16string& mask, bool recurse);

// True when the folder holds nothing (also for an empty text or a missing folder).
bool IsFolderEmpty(const std::u16string& folder);

// The next (previous) file by title with the same extension in the file's folder, going
// round at the end; false when the folder has fewer than two such files or the file is
// not among them.
bool GetNextFileInFolder(const std::u16string& path, std::u16string& next);
bool GetPreviousFileInFolder(const std::u16string& path, std::u16string& previous);

// The byte offset of the first occurrence of the bytes in the file, searched line by line
// (pieces of at most 49999 bytes), exactly or without case; -1 when not found.
int64_t FindTextInFile(const std::u16string& path, const std::string& text, bool matchCase);

// A stream on an open file descriptor; null (the descriptor closed) when that fails.
std::FILE* OpenStreamFromHandle(int handle, const std::string& mode);
