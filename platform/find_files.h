#pragma once
// Folder enumeration in place of FindFirstFileW / FindNextFileW / FindClose. A pattern is a
// folder, "/" and a name mask with the Windows wildcards "*" and "?" matched without case
// ("*.*" also matches names without a dot, a mask ending in "." matches names without one).
// Entries come sorted by name without regard to case, "." and ".." first. Links to folders
// and links that lead nowhere are left out, and so are devices, pipes and sockets; a link
// to a file is listed with the file's size and times.

#include "text/date_types.h"

#include <cstdint>
#include <dirent.h>
#include <string>
#include <vector>

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The FILETIME of seconds and nanoseconds since 1970 (0 for moments before 1601).
FILETIME UnixToFileTime(int64_t seconds, uint32_t nanoseconds);
// The current time as a FILETIME (GetSystemTimeAsFileTime).
FILETIME GetSystemTimeAsFileTime();

struct WIN32_FIND_DATAW {
    uint32_t dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    std::u16string cFileName;
};

// Which entries a search returns. FileNames finds what FilesOnly finds, but an entry the folder
// reports as a regular file is taken by its name alone: its status is not read, so its size,
// times and read-only flag are left unset (the status of one such entry is read to see that
// the folder's types can be trusted, as a folder that can be read but not searched lists names
// whose status cannot be read).
enum class FindKind { Any, FoldersOnly, FilesOnly, FileNames };

// Every entry that the pattern finds (or only its folders or files); empty when the folder
// is missing or unreadable, or when the mask is empty. Only the mask is a pattern: "*" and "?"
// in the folder part are characters of folder names. A pattern without wildcards finds the
// one entry of that path.
std::vector<WIN32_FIND_DATAW> FindFiles(const std::u16string& pattern, FindKind kind = FindKind::Any);

// How many entries FindFiles(pattern, kind) finds, without "." and ".." unless countDotNames.
// The entries are neither sorted nor is their status read when the folder tells their type.
size_t CountFindFiles(const std::u16string& pattern, FindKind kind = FindKind::Any, bool countDotNames = true);

// Whether an entry that readdir gave for the open folder is a file or a link to one: by the type
// the folder reports, or by the entry's status where it reports a link or no type.
bool IsFileEntry(int folder, const dirent& entry);

// The first entry that the pattern finds (FindFirstFileW); false when none.
bool FindFirstFile(const std::u16string& pattern, WIN32_FIND_DATAW& data);

// The entry of one path, by its status: a link is followed to a file, never to a folder.
// The name is the path's last part. False when the path is missing or not a file or folder.
bool GetPathFindData(const std::u16string& path, WIN32_FIND_DATAW& data);

// The file attributes of a path (GetFileAttributesW), following links; INVALID_FILE_ATTRIBUTES
// when missing or neither a file nor a folder.
uint32_t GetFileAttributes(const std::u16string& path);

// Windows wildcard match of a name against a mask, without case (A-Z only).
bool MatchWildcardNoCase(const std::u16string& name, const std::u16string& mask);

// Compares names without regard to case (A-Z only): negative, zero or positive.
int CompareFileNamesNoCase(const std::u16string& left, const std::u16string& right);

// Order of names without regard to case (A-Z only), ties broken by the exact units.
bool FileNameLessNoCase(const std::u16string& left, const std::u16string& right);
