/*
 * Deletes, lists, copies and compares files and folder trees on the native file system. It walks
 * folders through FindFiles and acts on each entry with POSIX calls. The recursive walkers share
 * WithoutTrailingSlashes, IsDotName, IsFolderEntry and ListFolder. Both tree-deleting routines
 * unlink a symbolic link to a folder instead of following it. Results come back in mixed forms:
 * bool, 1 or 0, error codes from SetLastErrorFromErrno, or -1 from CopyFolderTree when a subfolder
 * fails.
 */
#include "system/folder_ops.h"

#include "platform/fd_io.h"
#include "platform/file_operations.h"
#include "platform/find_files.h"
#include "text/native_path.h"
#include "platform/trash.h"
#include "platform/win_error.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "text/block_file_reader.h"
#include "text/nocase.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strips every trailing "/" but keeps a lone root: "a//" becomes "a", while "/" stays "/".
std::u16string WithoutTrailingSlashes(std::u16string path)
{
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

// True for ".", ".." and every hidden name alike, so each caller that uses it skips hidden entries
// as well as the two self-references.
bool IsDotName(const std::u16string& name)
{
    return !name.empty() && name[0] == u'.';
}

// Whether the path (without its trailing separators, which would follow it) is a symbolic link
// to a folder: such a link is removed itself, and what it leads to stays untouched.
bool IsLinkToFolder(const std::u16string& path)
{
    struct stat info {};
    const std::string native = ToNativePath(WithoutTrailingSlashes(path));
    return ::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(native.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool IsFolderEntry(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The entries of a folder, or false when it cannot be searched (an existing folder always
// lists "." and "..").
bool ListFolder(const std::u16string& folder, std::vector<WIN32_FIND_DATAW>& entries)
{
    entries = FindFiles(folder + u"/*.*");
    return !entries.empty();
}

// Whether both files open and hold the same bytes, read in blocks of the given size.
bool CompareFileContent(const std::u16string& first, const std::u16string& second, size_t blockSize)
{
    UniqueFd a(OpenRegularFileForReading(ToNativePath(first)));
    UniqueFd b(OpenRegularFileForReading(ToNativePath(second)));
    if (a.Get() < 0 || b.Get() < 0)
        return false;
    std::vector<char> left(blockSize), right(blockSize);
    // Each round reads one block from both files. Different counts mean different lengths, and 0
    // from both means both ended together with every block equal. For example, two equal 1000-byte
    // files read in blocks of 512 give 512, then 488, then 0, and the result is true.
    for (;;) {
        const ssize_t n = ReadFull(a.Get(), left.data(), blockSize);
        const ssize_t m = ReadFull(b.Get(), right.data(), blockSize);
        if (n < 0 || m < 0 || n != m)
            return false;
        if (n == 0)
            return true;
        if (!std::equal(left.begin(), left.begin() + n, right.begin()))
            return false;
    }
}

} // namespace

bool RecycleFile(const std::u16string& path, const STR_FILE_STAMP* shown, bool* changed)
{
    STR_TRASH_FAILURE failure;
    const bool moved = MoveToTrash(ToNativePath(path), &failure, shown);
    // Set when MoveToTrash stopped at its Changed step; shown is handed on to it as is.
    if (changed != nullptr)
        *changed = failure.Step == TrashStep::Changed;
    return moved;
}

bool DeleteFileOrRecycle(const std::u16string& path, bool permanent)
{
    if (!permanent)
        return MoveToTrash(ToNativePath(path));
    std::error_code error;
    const std::filesystem::path native = ToNativePath(path);
    // symlink_status does not follow a link, so a dangling link still counts as present and
    // remove_all removes the link itself. A missing path gives false.
    if (!std::filesystem::exists(std::filesystem::symlink_status(native, error)))
        return false;
    std::filesystem::remove_all(native, error);
    return !error;
}

int DeleteFolderTree(const std::u16string& folder)
{
    const std::u16string base = WithoutTrailingSlashes(folder);
    std::vector<WIN32_FIND_DATAW> entries;
    // A link to a folder is unlinked alone, so the tree it leads to is never walked.
    if (IsLinkToFolder(base))
        return ::unlink(ToNativePath(base).c_str()) == 0 ? 1 : 0;
    if (!IsFolder(base) || !ListFolder(base, entries))
        return 0;
    // Failures inside the tree are ignored, and any entry left behind makes the final rmdir fail
    // and give 0. Only "." and ".." are skipped here, so hidden entries are deleted too.
    for (const WIN32_FIND_DATAW& entry : entries) {
        if (entry.cFileName == u"." || entry.cFileName == u"..")
            continue;
        const std::u16string full = base + u"/" + entry.cFileName;
        if (IsFolderEntry(entry))
            DeleteFolderTree(full);
        else
            ::unlink(ToNativePath(full).c_str());
    }
    return ::rmdir(ToNativePath(folder).c_str()) == 0 ? 1 : 0;
}

uint32_t DeleteFolderContents(const std::u16string& folder, bool recursive)
{
    if (IsLinkToFolder(folder))
        return ::unlink(ToNativePath(WithoutTrailingSlashes(folder)).c_str()) == 0 ? ERROR_SUCCESS
                                                                                  : SetLastErrorFromErrno();
    std::vector<WIN32_FIND_DATAW> entries;
    // A folder that cannot be listed, a missing one included, counts as done and gives
    // ERROR_SUCCESS.
    if (!ListFolder(folder, entries))
        return ERROR_SUCCESS;
    bool folderStayed = false;
    // Hidden entries are skipped and stay in place. The first failing unlink or subfolder stops
    // the walk and returns its error, leaving the later entries untouched.
    for (const WIN32_FIND_DATAW& entry : entries) {
        if (IsDotName(entry.cFileName))
            continue;
        const std::u16string full = folder + u"/" + entry.cFileName;
        if (IsFolderEntry(entry)) {
            // Without recursion a subfolder is kept, and it also keeps this folder. For example,
            // with a.txt and sub/, a.txt is removed, sub and the folder stay, and the result is
            // ERROR_SUCCESS.
            if (!recursive) {
                folderStayed = true;
                continue;
            }
            const uint32_t result = DeleteFolderContents(full, true);
            if (result != ERROR_SUCCESS)
                return result;
        } else if (::unlink(ToNativePath(full).c_str()) != 0) {
            return SetLastErrorFromErrno();
        }
    }
    if (!folderStayed && ::rmdir(ToNativePath(folder).c_str()) != 0)
        return SetLastErrorFromErrno();
    return ERROR_SUCCESS;
}

uint32_t ListFilesByExtension(std::list<std::u16string>& list, const std::u16string& folder,
                              const std::u16string& extension, bool recursive)
{
    std::vector<WIN32_FIND_DATAW> entries;
    if (!ListFolder(folder, entries))
        return ERROR_SUCCESS;
    // Matches are appended to the list, which is not cleared first. Hidden files and folders are
    // skipped, and the extension is compared ignoring case.
    for (const WIN32_FIND_DATAW& entry : entries) {
        if (IsDotName(entry.cFileName))
            continue;
        const std::u16string full = folder + u"/" + entry.cFileName;
        if (IsFolderEntry(entry)) {
            if (recursive) {
                const uint32_t result = ListFilesByExtension(list, full, extension, true);
                if (result != ERROR_SUCCESS)
                    return result;
            }
        } else if (CompareNoCaseW(GetFileExtension(full), extension) == 0) {
            list.push_back(full);
        }
    }
    return ERROR_SUCCESS;
}

void ListFilesRecursive(const std::u16string& folder, std::vector<std::u16string>& files, bool recursive)
{
    const std::u16string base = WithoutTrailingSlashes(folder);
    // files is appended to and not cleared. Hidden files are included, since only "." and ".." are
    // skipped.
    for (const WIN32_FIND_DATAW& entry : FindFiles(base + u"/*.*")) {
        if (entry.cFileName == u"." || entry.cFileName == u"..")
            continue;
        const std::u16string full = base + u"/" + entry.cFileName;
        if (IsFolderEntry(entry)) {
            if (recursive)
                ListFilesRecursive(full, files, true);
        } else {
            files.push_back(full);
        }
    }
}

bool FolderStartsWithSubfolder(const std::u16string& pattern)
{
    // Entries are taken in the order FindFiles gives them. The result is true on the first folder,
    // a hidden one included, that comes before any visible file. It is false when a visible file
    // comes first or when only hidden files remain.
    for (const WIN32_FIND_DATAW& entry : FindFiles(pattern)) {
        if (entry.cFileName == u"." || entry.cFileName == u"..")
            continue;
        if (IsFolderEntry(entry))
            return true;
        // Names beginning with "." are the hidden files here.
        if (!IsDotName(entry.cFileName))
            return false;
    }
    return false;
}

long CopyFolderTree(const std::u16string& source, const std::u16string& target)
{
    const std::u16string from = WithoutTrailingSlashes(source);
    const std::u16string to = WithoutTrailingSlashes(target);
    // A missing target folder is made with mode 0755, and a failed mkdir returns its errno-derived
    // code.
    if (!IsFolder(to) && ::mkdir(ToNativePath(to).c_str(), 0755) != 0)
        return static_cast<long>(SetLastErrorFromErrno());
    std::vector<WIN32_FIND_DATAW> entries;
    if (!ListFolder(from, entries))
        return 0;
    // Hidden entries are not copied. A failed subfolder gives -1, while a failed file copy gives
    // the last error. Either one stops the copy with the earlier entries already in place.
    for (const WIN32_FIND_DATAW& entry : entries) {
        if (IsDotName(entry.cFileName))
            continue;
        const std::u16string sourcePath = from + u"/" + entry.cFileName;
        const std::u16string targetPath = to + u"/" + entry.cFileName;
        if (IsFolderEntry(entry)) {
            if (CopyFolderTree(sourcePath, targetPath) != 0)
                return -1;
        } else {
            if (!CopyFileW(sourcePath, targetPath, true))
                return static_cast<long>(GetLastError());
        }
    }
    return 0;
}

bool CopyFileByBlocks(const std::u16string& source, const std::u16string& target)
{
    return CopyFileW(source, target, false);
}

// This is a byte comparison like the two below it. Equal files give true whichever of the three is
// called; only the block size differs.
bool CompareFilesByLines(const std::u16string& first, const std::u16string& second)
{
    return CompareFileContent(first, second, 511);
}

bool CompareFilesBinary(const std::u16string& first, const std::u16string& second)
{
    return CompareFileContent(first, second, 512);
}

bool CompareFilesRaw(const std::u16string& first, const std::u16string& second)
{
    return CompareFileContent(first, second, 1024);
}
