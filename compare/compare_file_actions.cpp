/*
 * Carries out the compare window's actions on the files it shows: reading a file's stamp, moving a
 * message file into a folder, deleting one, and checking a shown file's last-write time. The move
 * and the wipe share one pattern. CTakenFile::Take moves the file to a private name beside its
 * path, checked against the shown stamp, and the unlink is done on that private name. Release is
 * called only after every step succeeded; any earlier return leaves the take unreleased, which is
 * what puts the source back on its path.
 */
#include "compare/compare_file_actions.h"

#include "platform/file_operations.h"
#include "platform/taken_file.h"
#include "text/native_path.h"
#include "system/file_names.h"
#include "system/file_tests.h"
#include "system/file_times.h"
#include "system/folder_ops.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The error_code overload does not throw, and a failed remove is ignored.
void RemoveQuietly(const std::u16string& path)
{
    std::error_code error;
    std::filesystem::remove(ToNativePath(path), error);
}

// Takes the part after the last slash and drops only its last extension: "/in/a.b.eml" gives
// "a.b". A dot at position 0 is kept, so ".eml" stays whole.
std::u16string NameWithoutExtension(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

STR_FILE_STAMP ShownFileStamp(const std::u16string& path)
{
    STR_FILE_STAMP stamp;
    struct stat info {};
    // lstat reads a link itself rather than its target. On an empty path or a failed lstat the
    // stamp is returned default-built.
    if (!path.empty() && ::lstat(ToNativePath(path).c_str(), &info) == 0)
        static_cast<void>(FileStampOf(info, stamp)); // not valid for anything but a regular file
    return stamp;
}

std::u16string MoveMessageFile(const std::u16string& source, const std::u16string& folder, const STR_FILE_STAMP* shown,
                               FileActionResult* result)
{
    FileActionResult ignored = FileActionResult::Failed;
    // With no result pointer, outcome binds to a local, so later assignments need no null check.
    // Starting at Failed makes every early return report Failed unless Changed is set.
    FileActionResult& outcome = result != nullptr ? *result : ignored;
    outcome = FileActionResult::Failed;
    if (source.empty() || !FileExists(source))
        return {};
    const std::u16string target = BuildFilePath(folder, NameWithoutExtension(source), u"msg", true, true, false);
    // An existing target is refused rather than overwritten.
    if (target.empty() || FileExists(target))
        return {};
    // The copy first: whatever ends the move, the message is in one of the two places.
    if (!CopyFileW(source, target, true))
        return {};
    std::error_code error;
    const std::filesystem::path nativeSource = ToNativePath(source);
    const std::filesystem::path nativeTarget = ToNativePath(target);
    // The copy gets the source's last-write time. If reading or setting it fails, the copy is
    // removed and the source is left untouched.
    const auto written = std::filesystem::last_write_time(nativeSource, error);
    if (!error)
        std::filesystem::last_write_time(nativeTarget, written, error);
    if (error) {
        RemoveQuietly(target);
        return {};
    }
    // Then the source is taken away from its path: the file removed is the one checked.
    CTakenFile taken;
    // Take receives the shown stamp, which may be null; Changed means the file at the path is not
    // the one shown.
    switch (taken.Take(nativeSource.string(), PrivateNameBeside(nativeSource.string()), shown)) {
    case TakeResult::Taken:
        break;
    case TakeResult::Changed:
        outcome = FileActionResult::Changed;
        RemoveQuietly(target);
        return {};
    case TakeResult::Failed:
        RemoveQuietly(target);
        return {};
    }
    // The taken file is compared with the copy byte for byte, and is unlinked only when the two
    // match. Either a mismatch or a failed unlink drops the copy.
    if (!CompareFilesBinary(FromNativePath(taken.Where()), target) || ::unlink(taken.Where().c_str()) != 0) {
        RemoveQuietly(target);
        return {}; // the source goes back to its path
    }
    taken.Release();
    outcome = FileActionResult::Done;
    return target;
}

FileActionResult WipeMessageFile(const std::u16string& path, const STR_FILE_STAMP* shown)
{
    if (path.empty())
        return FileActionResult::Failed;
    const std::string native = ToNativePath(path);
    CTakenFile taken;
    switch (taken.Take(native, PrivateNameBeside(native), shown)) {
    case TakeResult::Taken:
        break;
    case TakeResult::Changed:
        return FileActionResult::Changed;
    case TakeResult::Failed:
        return FileActionResult::Failed;
    }
    // The unlink is done on the private name, so a file another program put at the path after the
    // take is not touched.
    if (::unlink(taken.Where().c_str()) != 0)
        return FileActionResult::Failed; // it goes back to its path
    taken.Release();
    return FileActionResult::Done;
}

FileWatchResult CheckShownFile(const std::u16string& path, const CTime& stored, CTime& current)
{
    if (path.empty() || !FileExists(path))
        return FileWatchResult::Missing;
    // current starts as stored, so if GetFileModifiedTime leaves it unchanged, the result is
    // Unchanged.
    current = stored;
    GetFileModifiedTime(path, current);
    return current.GetTime() == stored.GetTime() ? FileWatchResult::Unchanged : FileWatchResult::Modified;
}
