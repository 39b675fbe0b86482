#pragma once
// Walking, deleting, recycling and copying files and folder trees, and comparing two files.
// The walks skip every entry whose name begins with "." (and so "." and "..").

#include "platform/file_stamp.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Moves the file or folder to the trash; false when it was not moved. With shown, only while it is
// the regular file of that stamp (a file that another program replaced or changed since stays,
// and changed, when given, is set).
[[nodiscard]] bool RecycleFile(const std::u16string& path, const STR_FILE_STAMP* shown = nullptr,
                               bool* changed = nullptr);

// Deletes the file or folder for good with the flag, else moves it to the trash; true on success.
[[nodiscard]] bool DeleteFileOrRecycle(const std::u16string& path, bool permanent);

// Deletes the folder with everything in it (files that cannot be deleted stay); non-zero when
// the folder itself was removed, 0 when it cannot be entered. The current directory is not used.
// A link to a folder, given as the folder, is removed itself (what it leads to stays).
int DeleteFolderTree(const std::u16string& folder);

// Deletes the folder's files (and with the flag its sub-folders), then the folder when no
// sub-folder stayed; 0, or the error code of the step that failed. A link to a folder is removed
// itself.
uint32_t DeleteFolderContents(const std::u16string& folder, bool recursive);

// Appends the files whose extension equals the given one without case; 0 or an error code.
uint32_t ListFilesByExtension(std::list<std::u16string>& list, const std::u16string& folder,
                              const std::u16string& extension, bool recursive);

// Appends the full path of every file in the folder (and with the flag of its sub-folders).
void ListFilesRecursive(const std::u16string& folder, std::vector<std::u16string>& files, bool recursive);

// True when the first entry the pattern finds that is a folder comes before any visible file.
bool FolderStartsWithSubfolder(const std::u16string& pattern);

// Copies the folder tree into the target (created when missing); an existing target file
// stops the copy with ERROR_FILE_EXISTS. 0, -1 when a sub-folder failed, or an error code.
long CopyFolderTree(const std::u16string& source, const std::u16string& target);

// Copies the file into the target, replacing it only once the copy is complete; false when
// either file cannot be opened or a read or write fails (the target then stays as it was).
[[nodiscard]] bool CopyFileByBlocks(const std::u16string& source, const std::u16string& target);

// True when both files can be read and hold the same bytes.
bool CompareFilesByLines(const std::u16string& first, const std::u16string& second);
bool CompareFilesBinary(const std::u16string& first, const std::u16string& second);
bool CompareFilesRaw(const std::u16string& first, const std::u16string& second);
