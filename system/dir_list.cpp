/*
 * Builds and queries directory listings. Scan and ScanFileNames normalise the folder text, walk
 * the FindFiles results and turn each found entry into a STR_DIR_ITEM through FillFromFindData.
 * They add entries through Append, so every change drops the lazily built size index. SortAndGroup
 * and AddIfAbsent reorder the listing, and IsSizeUnique rebuilds the size-to-index map on its
 * first use after a change. Free helpers count sub-folders and files, test whether a folder is
 * empty, step to the neighbouring file of the same extension and search a file's bytes piece by
 * piece.
 */
#include "system/dir_list.h"

#include "text/native_path.h"
#include "system/path_text.h"
#include "system/white_space.h"
#include "text/block_file_reader.h"
#include "text/nocase.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder text without trailing white space and ending in "/"; empty when blank.
std::u16string NormaliseFolder(const std::u16string& folder)
{
    // Trailing white space is cut first, so a text of only blanks comes back empty, which callers
    // turn into -1. A text already ending in "/" gets no second slash; "a/b " becomes "a/b/".
    std::u16string result = TrimTrailingWhiteSpace(folder);
    if (!result.empty() && result.back() != u'/')
        result += u'/';
    return result;
}

// Without this test, recursion would re-enter the folder itself through "." and climb out through
// "..".
bool IsDotName(const std::u16string& name)
{
    return name == u"." || name == u"..";
}

bool IsFolderEntry(const WIN32_FIND_DATAW& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The size test lets paths of different lengths fail before the case-insensitive compare runs.
bool SamePathNoCase(const std::u16string& left, const std::u16string& right)
{
    return left.size() == right.size() && CompareFileNamesNoCase(left, right) == 0;
}

// The neighbour of a file by title among the files of its folder with its extension.
bool GetNeighbourFile(const std::u16string& path, std::u16string& result, bool next)
{
    const std::u16string folder = GetParentFolder(path, false);
    // The mask keeps only files with the path's extension; "x/a.txt" gives "*.txt".
    const std::u16string mask = u"*." + GetFileExtension(path);
    CDirList list;
    list.Clear(1000);
    // Only files are listed (addFolders and recurse are false), so the folder mask has no effect
    // here.
    list.Scan(folder, false, u"*.*", true, mask, false);
    // Mode 0 only sorts, so neighbours follow the case-insensitive title order.
    list.SortAndGroup(0, u"*.*");
    // With fewer than two files there is no other file to step to.
    if (list.size() < 2)
        return false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!SamePathNoCase(list[i].fullPath, path))
            continue;
        // Wraps round both ways: with 3 files, next of index 2 is (2+1)%3 = 0 and previous of
        // index 0 is 3-1 = 2.
        const size_t index = next ? (i + 1) % list.size() : (i == 0 ? list.size() - 1 : i - 1);
        result = list[index].fullPath;
        return true;
    }
    return false;
}

} // namespace

namespace {

// Fills the entry from found data of a folder text that already ends in "/".
void FillFromFindData(STR_DIR_ITEM& item, const std::u16string& folder, WIN32_FIND_DATAW&& data)
{
    item.folder = folder;
    item.name = std::move(data.cFileName);
    // The last dot splits the name: "a.b.txt" gives title "a.b" and extension "txt". A name
    // without a dot has an empty extension, and ".profile" gives an empty title and extension
    // "profile".
    const size_t dot = item.name.rfind(u'.');
    item.title = dot == std::u16string::npos ? item.name : item.name.substr(0, dot);
    item.extension = dot == std::u16string::npos ? std::u16string() : item.name.substr(dot + 1);
    // The folder must already end in "/", because fullPath is simply the folder followed by the
    // name.
    item.fullPath.reserve(folder.size() + item.name.size() + 1);
    item.fullPath = folder;
    item.fullPath += item.name;
    item.attributes = data.dwFileAttributes;
    if (IsFolderEntry(data)) {
        item.isFolder = 1;
        // A folder's fullPath ends in "/", so a path compared against it matches only when it
        // carries that slash too.
        item.fullPath += u'/';
    }
    // Only the low 32 bits are kept, so sizes of 4 GiB and above wrap.
    item.size = data.nFileSizeLow;
    item.creationTime = data.ftCreationTime;
    item.lastWriteTime = data.ftLastWriteTime;
    item.lastAccessTime = data.ftLastAccessTime;
    item.filled = 1;
}

void FillFromFindData(STR_DIR_ITEM& item, const std::u16string& folder, const WIN32_FIND_DATAW& data)
{
    // The copy lets callers keep using the found data afterwards; Scan reads cFileName again after
    // filling the entry.
    FillFromFindData(item, folder, WIN32_FIND_DATAW(data));
}

} // namespace

void FillDirItemFromFindData(STR_DIR_ITEM& item, const std::u16string& folder, const WIN32_FIND_DATAW& data)
{
    // A blank folder text becomes the root "/" here, whereas Scan returns -1 for it.
    std::u16string normalised = NormaliseFolder(folder);
    if (normalised.empty())
        normalised = u"/";
    FillFromFindData(item, normalised, data);
}

void FillDirItemFromPath(STR_DIR_ITEM& item, const std::u16string& path)
{
    // The names come from the path text alone, so they are set even when the path does not exist.
    item.fullPath = path;
    item.folder = GetParentFolder(path, true);
    item.name = GetFileNameFromPath(path, true);
    item.title = GetFileNameFromPath(path, false);
    item.extension = GetFileExtension(path);
    WIN32_FIND_DATAW data;
    // When the lookup fails, times, size and attributes keep whatever the item held. isFolder is
    // never set on this path.
    if (FindFirstFile(path, data)) {
        item.creationTime = data.ftCreationTime;
        item.lastWriteTime = data.ftLastWriteTime;
        item.lastAccessTime = data.ftLastAccessTime;
        item.size = data.nFileSizeLow;
        item.attributes = data.dwFileAttributes;
    }
    item.filled = 1;
}

void CDirList::Clear(size_t count)
{
    m_items.clear();
    m_indexValid = false;
    try {
        // reserve can throw for a huge count; the throw is swallowed because the count is only a
        // hint.
        m_items.reserve(count);
    } catch (const std::exception&) {
        // Room is only a hint: the list grows as needed.
    }
}

void CDirList::Append(STR_DIR_ITEM item)
{
    m_items.push_back(std::move(item));
    // Any append drops the size index, so IsSizeUnique rebuilds it on its next call.
    m_indexValid = false;
}

int64_t CDirList::Scan(const std::u16string& folderText, bool addFolders, const std::u16string& folderMask,
                       bool listFiles, const std::u16string& fileMask, bool recurse)
{
    const std::u16string folder = NormaliseFolder(folderText);
    if (folder.empty())
        return -1;
    int64_t count = 0;
    // The sub-folders are listed only when they are added or entered.
    if (addFolders || recurse) {
        // Only folders matching folderMask are added or entered. A sub-folder the mask misses is
        // neither listed nor searched, whatever lies below it.
        for (const WIN32_FIND_DATAW& data : FindFiles(folder + folderMask, FindKind::FoldersOnly)) {
            if (IsDotName(data.cFileName))
                continue;
            if (addFolders) {
                STR_DIR_ITEM item;
                FillFromFindData(item, folder, data);
                Append(std::move(item));
                ++count;
            }
            if (recurse)
                count += Scan(folder + data.cFileName + u"/", addFolders, folderMask, listFiles, fileMask, recurse);
        }
    }
    if (!listFiles)
        return count;
    // Files are appended only after all sub-folders and their contents.
    return count + AppendFiles(folder, fileMask, FindKind::FilesOnly);
}

int64_t CDirList::AppendFiles(const std::u16string& folder, const std::u16string& fileMask, FindKind kind)
{
    int64_t count = 0;
    for (WIN32_FIND_DATAW& data : FindFiles(folder + fileMask, kind)) {
        STR_DIR_ITEM item;
        // The found data is moved into the entry because this loop does not read it again.
        FillFromFindData(item, folder, std::move(data));
        Append(std::move(item));
        ++count;
    }
    return count;
}

int64_t CDirList::ScanFileNames(const std::u16string& folderText, const std::u16string& fileMask)
{
    const std::u16string folder = NormaliseFolder(folderText);
    if (folder.empty())
        return -1;
    return AppendFiles(folder, fileMask, FindKind::FileNames);
}

void CDirList::BuildSizeIndex() const
{
    // The index is rebuilt from scratch; entries of equal size share one vector of indexes.
    m_sizeIndex.clear();
    for (size_t i = 0; i < m_items.size(); ++i)
        m_sizeIndex[m_items[i].size].push_back(i);
    m_indexValid = true;
}

bool CDirList::IsSizeUnique(const std::u16string& path, uint32_t size) const
{
    // A const method can build the index because the index and its flag are mutable.
    if (!m_indexValid)
        BuildSizeIndex();
    const auto found = m_sizeIndex.find(size);
    if (found == m_sizeIndex.end())
        return true;
    // Any entry of the size other than the path's own makes it non-unique. For sizes {a:10, b:10},
    // asking for a with 10 finds b and returns false; with no entry of that size, the answer is
    // true.
    for (size_t index : found->second) {
        if (!SamePathNoCase(m_items[index].fullPath, path))
            return false;
    }
    return true;
}

void CDirList::SortByTitle()
{
    // stable_sort keeps the scan order (a folder before its content, sub-folders before files)
    // among equal titles.
    std::stable_sort(m_items.begin(), m_items.end(), [](const STR_DIR_ITEM& a, const STR_DIR_ITEM& b) {
        return CompareFileNamesNoCase(a.title, b.title) < 0;
    });
    m_indexValid = false;
}

void CDirList::SortAndGroup(uint32_t mode, const std::u16string& mask)
{
    // Gives back room reserved by Clear beyond what the entries use.
    m_items.shrink_to_fit();
    if (m_items.size() <= 1)
        return;
    SortByTitle();
    if (mode != 1 && mode != 2)
        return;
    std::vector<STR_DIR_ITEM> kept;
    std::vector<STR_DIR_ITEM> grouped;
    for (STR_DIR_ITEM& item : m_items) {
        // Each folder entry costs one listing of its sub-folders. Files and folders without a
        // matching sub-folder stay in the kept group.
        if (item.isFolder == 1 && CountSubfolders(item.fullPath, mask, false) > 0)
            grouped.push_back(std::move(item));
        else
            kept.push_back(std::move(item));
    }
    // Both groups keep their title order. For titles a (has sub-folders), b and c (has
    // sub-folders), mode 1 gives b, a, c and mode 2 gives a, c, b.
    if (mode == 1)
        kept.insert(kept.end(), std::make_move_iterator(grouped.begin()), std::make_move_iterator(grouped.end()));
    else
        kept.insert(kept.begin(), std::make_move_iterator(grouped.begin()), std::make_move_iterator(grouped.end()));
    m_items = std::move(kept);
    m_indexValid = false;
}

bool CDirList::AddIfAbsent(const std::u16string& path)
{
    // A linear search over all entries, compared without case.
    for (const STR_DIR_ITEM& item : m_items) {
        if (SamePathNoCase(item.fullPath, path))
            return false;
    }
    STR_DIR_ITEM item;
    FillDirItemFromPath(item, path);
    Append(std::move(item));
    // The list is re-sorted after every add, so it stays in title order at the cost of a full sort
    // per call.
    SortByTitle();
    return true;
}

int32_t CountSubfolders(const std::u16string& folderText, const std::u16string& mask, bool recurse)
{
    const std::u16string folder = NormaliseFolder(folderText);
    if (folder.empty())
        return -1;
    if (!recurse)
        return static_cast<int32_t>(CountFindFiles(folder + mask, FindKind::FoldersOnly, false));
    int32_t count = 0;
    for (const WIN32_FIND_DATAW& data : FindFiles(folder + mask, FindKind::FoldersOnly)) {
        if (IsDotName(data.cFileName))
            continue;
        ++count;
        // This test always holds here. Each sub-folder counts itself plus everything below it: a
        // folder holding a, which holds b, gives 1 + (1 + 0) = 2.
        if (recurse)
            count += CountSubfolders(folder + data.cFileName + u"/", mask, recurse);
    }
    return count;
}

int32_t CountFiles(const std::u16string& folderText, const std::u16string& mask, bool recurse)
{
    const std::u16string folder = NormaliseFolder(folderText);
    if (folder.empty())
        return -1;
    int32_t count = 0;
    if (recurse) {
        // Every sub-folder is entered through "*.*", not only those the mask matches, while files
        // are counted by the mask at each level.
        for (const WIN32_FIND_DATAW& data : FindFiles(folder + u"*.*", FindKind::FoldersOnly)) {
            if (!IsDotName(data.cFileName))
                count += CountFiles(folder + data.cFileName + u"/", mask, recurse);
        }
    }
    count += static_cast<int32_t>(CountFindFiles(folder + mask, FindKind::FilesOnly));
    return count;
}

bool IsFolderEmpty(const std::u16string& folder)
{
    CDirList list;
    // Scan's -1 for a blank text adds nothing, so a blank text, like a missing folder, leaves the
    // list empty.
    list.Scan(folder, true, u"*.*", true, u"*.*", true);
    return list.empty();
}

bool GetNextFileInFolder(const std::u16string& path, std::u16string& next)
{
    return GetNeighbourFile(path, next, true);
}

bool GetPreviousFileInFolder(const std::u16string& path, std::u16string& previous)
{
    return GetNeighbourFile(path, previous, false);
}

int64_t FindTextInFile(const std::u16string& path, const std::string& text, bool matchCase)
{
    // An empty text or path gives -1, the same result as not found.
    if (text.empty() || path.empty())
        return -1;
    // Only a regular file is searched: a device such as /dev/zero would never end.
    const int fd = OpenRegularFileForReading(ToNativePath(path));
    if (fd < 0)
        return -1;
    // After a successful fdopen the stream owns the descriptor; after a failure it must be closed
    // here.
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return -1;
    }
    constexpr size_t kPieceBytes = 49999;
    std::string piece;
    piece.reserve(kPieceBytes);
    int64_t offset = 0;
    int64_t result = -1;
    bool more = true;
    while (more && result < 0) {
        piece.clear();
        int c = 0;
        // A piece ends after a newline, which it keeps, or at 49999 bytes, so a long line is
        // searched in separate pieces.
        while (piece.size() < kPieceBytes && (c = std::fgetc(file)) != EOF) {
            piece += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        if (piece.empty())
            break;
        // c is EOF only when the read hit the end. A piece ended by a newline or by its size
        // leaves c holding the last byte read.
        more = c != EOF;
        // Only the bytes before the first NUL of the piece are searched, but the offset still
        // advances by the whole piece.
        const std::string textPart = piece.substr(0, piece.find('\0'));
        int64_t position = -1;
        if (matchCase) {
            const size_t found = textPart.find(text);
            if (found != std::string::npos)
                position = static_cast<int64_t>(found);
        } else {
            position = FindNoCaseA(textPart, text);
        }
        if (position >= 0)
            result = offset + position;
        offset += static_cast<int64_t>(piece.size());
    }
    // Closing the stream also closes the descriptor it took over.
    std::fclose(file);
    return result;
}

std::FILE* OpenStreamFromHandle(int handle, const std::string& mode)
{
    // A negative handle is refused without calling close.
    if (handle < 0)
        return nullptr;
    std::FILE* stream = fdopen(handle, mode.c_str());
    if (stream == nullptr)
        close(handle);
    return stream;
}
