#pragma once
// File names made safe, unique file and folder paths, and folder chains.

#include <string>
#include <unordered_map>
#include <unordered_set>

// Removes \ / : * ? ! " ' < > | and trailing white space; cuts the result to the maximum;
// an empty result becomes "No Name" when the flag is set.
std::u16string SanitizeFileName(const std::u16string& name, int maximum, bool noName);

// folder + "/" + the cleaned name + "." + the cleaned extension. With the unique flag the
// name is numbered name_1, name_2, ... while that file exists. Unless path-only, the folder
// chain and an empty file are created. The path is returned whether or not creation
// succeeded. The name and extension can never lead out of the folder: separators are
// removed from both, and "." or ".." become "No Name".
std::u16string BuildFilePath(const std::u16string& folder, const std::u16string& name,
                             const std::u16string& extension, bool unique, bool pathOnly, bool overwrite);

// BuildFilePath's unique paths (path only) for a caller that makes many in one folder at once,
// such as the parts of one message: each plain path remembers the number it reached, so that
// the n-th file of one name probes the disk once instead of n times. A path given out counts
// as taken whether or not its file was made. A caller that writes no file at all asks for
// paths unique among those given out alone: the disk is not looked at, so files left in the
// folder by others change nothing.
class CUniqueFileNames
{
public:
    std::u16string Next(const std::u16string& folder, const std::u16string& name, const std::u16string& extension,
                        bool lookOnDisk = true);
    void Clear()
    {
        next_.clear();
        given_.clear();
    }

private:
    std::unordered_map<std::u16string, unsigned> next_; // plain path -> the next number to try
    std::unordered_set<std::u16string> given_;          // every path given out
};

// folder + "/" + name (+ "." + extension) + "/", numbered while such a folder exists when
// unique; the folder is created unless told not to.
std::u16string BuildFolderPath(const std::u16string& folder, const std::u16string& name,
                               const std::u16string& extension, bool unique, bool doNotCreate);

// Creates every missing folder of the path; true when the whole path is a folder afterwards.
[[nodiscard]] bool CreateFolderChain(const std::u16string& path);

// Creates every prefix of the path that ends before a "/", then the path itself unless it
// names a file; true when the (folder of the) path exists afterwards.
[[nodiscard]] bool CreateFolderChainSimple(const std::u16string& path, bool pathNamesFile);

// True when the path is a writable file or folder, else whether it could be made a folder.
bool EnsureFolder(const std::u16string& path);
