#include "system/file_names.h"

#include "text/native_path.h"
#include "platform/win_error.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "system/text_files.h"
#include "system/white_space.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxNameBytes = 255;
// Room kept for "_" and a counter when a long name is cut to the file system's limit.
constexpr size_t kCounterRoom = 11;
// The longest extension kept whole; a longer one would leave too little room for the name.
constexpr size_t kMaxExtensionBytes = 64;

bool MakeDirectory(const std::u16string& path)
{
    if (mkdir(ToNativePath(path).c_str(), 0777) == 0)
        return true;
    SetLastErrorFromErrno();
    return false;
}

std::u16string WithoutTrailingSlashes(std::u16string text)
{
    while (!text.empty() && text.back() == u'/')
        text.pop_back();
    return text;
}

// A name or extension taken from outside text, cleaned for use in a path: the removed
// characters of SanitizeFileName and control characters (NUL included) go.
std::u16string CleanPathPart(const std::u16string& part, int maximum, bool noName)
{
    std::u16string text;
    for (char16_t unit : part) {
        if (unit >= 0x20)
            text += unit;
    }
    return SanitizeFileName(text, maximum, noName);
}

// Cuts the name so that name, dot and extension fit in one file-system name.
std::u16string FitNameBytes(std::u16string name, const std::u16string& extension)
{
    const size_t extensionBytes = extension.empty() ? 0 : ToNativePath(extension).size() + 1;
    if (ToNativePath(name).size() + extensionBytes <= kMaxNameBytes)
        return name;
    const size_t limit = kMaxNameBytes > extensionBytes + kCounterRoom ? kMaxNameBytes - extensionBytes - kCounterRoom : 1;
    while (!name.empty() && ToNativePath(name).size() > limit) {
        name.pop_back();
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF)
            name.pop_back();
    }
    return name;
}

std::u16string JoinFileName(const std::u16string& folder, const std::u16string& name, const std::u16string& extension)
{
    std::u16string path = folder + u"/" + name;
    if (!extension.empty())
        path += u"." + extension;
    return path;
}

// An extension too long for a file-system name beside a short name is cut like a name is:
// to kMaxExtensionBytes bytes of UTF-8, whole characters only.
std::u16string FitExtensionBytes(std::u16string extension)
{
    while (!extension.empty() && ToNativePath(extension).size() > kMaxExtensionBytes) {
        extension.pop_back();
        if (!extension.empty() && extension.back() >= 0xD800 && extension.back() <= 0xDBFF)
            extension.pop_back();
    }
    return extension;
}

} // namespace

std::u16string SanitizeFileName(const std::u16string& name, int maximum, bool noName)
{
    static const std::u16string removed = u"\\/:*?!\"'<>|";
    std::u16string result;
    result.reserve(name.size());
    for (char16_t unit : name) {
        if (removed.find(unit) == std::u16string::npos)
            result += unit;
    }
    result = TrimTrailingWhiteSpace(result);
    if (maximum >= 0 && result.size() > static_cast<size_t>(maximum))
        result.resize(static_cast<size_t>(maximum));
    else if (result.empty() && noName)
        result = u"No Name";
    return result;
}

namespace {

// The folder without trailing slashes, and the cleaned name and extension of BuildFilePath.
struct FilePathParts
{
    std::u16string folder;
    std::u16string base;
    std::u16string extension;
};

FilePathParts CleanFilePathParts(const std::u16string& folderIn, const std::u16string& name,
                                 const std::u16string& extensionIn)
{
    FilePathParts parts;
    parts.folder = folderIn;
    if (!parts.folder.empty() && parts.folder.back() == u'/')
        parts.folder = WithoutTrailingSlashes(parts.folder);

    std::u16string extension = extensionIn;
    const size_t firstNonDot = extension.find_first_not_of(u'.');
    extension = firstNonDot == std::u16string::npos ? std::u16string() : extension.substr(firstNonDot);
    parts.extension = FitExtensionBytes(CleanPathPart(extension, -1, false));

    long maximum = 254 - static_cast<long>(parts.folder.size()) - static_cast<long>(parts.extension.size());
    if (maximum <= 12)
        maximum = 12;
    parts.base = CleanPathPart(name, static_cast<int>(maximum), true);
    if (parts.base.empty() || parts.base == u"." || parts.base == u"..")
        parts.base = u"No Name";
    parts.base = FitNameBytes(parts.base, parts.extension);
    return parts;
}

// The first path from the number on (0 is the plain name) that names no file and is not
// taken; counter is left at the number of the path given.
template <typename Taken>
std::u16string FirstFreePath(const FilePathParts& parts, unsigned& counter, Taken taken, bool lookOnDisk = true)
{
    std::u16string path = counter == 0 ? JoinFileName(parts.folder, parts.base, parts.extension)
                                       : JoinFileName(parts.folder, parts.base + u"_" + FromNativePath(std::to_string(counter)),
                                                      parts.extension);
    while ((taken(path) || (lookOnDisk && FileExists(path))) && counter != UINT_MAX) {
        ++counter;
        path = JoinFileName(parts.folder, parts.base + u"_" + FromNativePath(std::to_string(counter)), parts.extension);
    }
    return path;
}

} // namespace

std::u16string BuildFilePath(const std::u16string& folderIn, const std::u16string& name,
                             const std::u16string& extensionIn, bool unique, bool pathOnly, bool overwrite)
{
    const FilePathParts parts = CleanFilePathParts(folderIn, name, extensionIn);
    // The path is the answer whether or not its folder and file could be made: the caller's own
    // use of the path meets that failure.
    if (!pathOnly && !IsFolder(parts.folder)) {
        [[maybe_unused]] const bool made = CreateFolderChain(parts.folder);
    }

    std::u16string path = JoinFileName(parts.folder, parts.base, parts.extension);
    if (unique) {
        unsigned counter = 0;
        path = FirstFreePath(parts, counter, [](const std::u16string&) { return false; });
    }
    if (!pathOnly) {
        [[maybe_unused]] const bool made = CreateEmptyFile(path, overwrite);
    }
    return path;
}

std::u16string CUniqueFileNames::Next(const std::u16string& folder, const std::u16string& name,
                                      const std::u16string& extension, bool lookOnDisk)
{
    const FilePathParts parts = CleanFilePathParts(folder, name, extension);
    unsigned& counter = next_[JoinFileName(parts.folder, parts.base, parts.extension)];
    std::u16string path = FirstFreePath(
        parts, counter, [this](const std::u16string& candidate) { return given_.count(candidate) != 0; }, lookOnDisk);
    if (counter != UINT_MAX)
        ++counter;
    given_.insert(path);
    return path;
}

std::u16string BuildFolderPath(const std::u16string& folderIn, const std::u16string& name,
                               const std::u16string& extension, bool unique, bool doNotCreate)
{
    std::u16string folder = folderIn;
    if (!folder.empty() && folder.back() == u'/')
        folder = WithoutTrailingSlashes(folder);
    const std::u16string suffix = extension.empty() ? std::u16string() : u"." + extension;
    std::u16string path = folder + u"/" + name + suffix;
    if (unique) {
        for (unsigned counter = 1; IsFolder(path) && counter != 0; ++counter)
            path = folder + u"/" + name + u"_" + FromNativePath(std::to_string(counter)) + suffix;
    }
    path += u'/';
    if (!doNotCreate)
        MakeDirectory(path);
    return path;
}

bool CreateFolderChain(const std::u16string& path)
{
    if (path.empty())
        return false;
    // The root (or, for a network path, the server and share) is never created.
    size_t firstToCreate = 0;
    if (!IsLocalPath(path))
        firstToCreate = 4;
    else if (path[0] == u'/')
        firstToCreate = 1;

    std::vector<std::u16string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find(u'/', start);
        parts.push_back(path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
        if (slash == std::u16string::npos)
            break;
        start = slash + 1;
    }

    std::u16string accumulated;
    for (size_t i = 0; i < parts.size(); ++i) {
        accumulated += parts[i] + u"/";
        if (i < firstToCreate || IsFolder(accumulated))
            continue;
        if (!parts[i].empty() && !IsValidFileName(parts[i]))
            break;
        if (!MakeDirectory(accumulated))
            break;
    }
    accumulated = WithoutTrailingSlashes(accumulated);
    if (!path.empty() && path.back() == u'/')
        accumulated += u'/';
    if (!BeginsWithNoCase(accumulated, path) || accumulated.size() != path.size())
        return false;
    return IsFolder(accumulated);
}

bool CreateFolderChainSimple(const std::u16string& pathIn, bool pathNamesFile)
{
    std::u16string path = pathIn;
    for (size_t slash = path.find(u'/', 1); slash != std::u16string::npos; slash = path.find(u'/', slash + 1))
        MakeDirectory(path.substr(0, slash));
    if (!pathNamesFile)
        MakeDirectory(path);
    else {
        const size_t slash = path.rfind(u'/');
        if (slash != std::u16string::npos)
            path.erase(slash);
    }
    return !path.empty() && access(ToNativePath(path).c_str(), F_OK) == 0;
}

bool EnsureFolder(const std::u16string& path)
{
    if (FileExistsWithAccess(path, true))
        return true;
    if (IsFolder(path) && access(ToNativePath(path).c_str(), W_OK) == 0)
        return true;
    return MakeDirectory(path);
}
