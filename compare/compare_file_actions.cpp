#include "compare/compare_file_actions.h"

#include "platform/file_operations.h"
#include "text/native_path.h"
#include "system/file_names.h"
#include "system/file_tests.h"
#include "system/file_times.h"
#include "system/folder_ops.h"

#include <filesystem>
#include <system_error>

namespace {

void RemoveQuietly(const std::u16string& path)
{
    std::error_code error;
    std::filesystem::remove(ToNativePath(path), error);
}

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

std::u16string MoveMessageFile(const std::u16string& source, const std::u16string& folder)
{
    if (source.empty() || !FileExists(source))
        return {};
    const std::u16string target = BuildFilePath(folder, NameWithoutExtension(source), u"msg", true, true, false);
    if (target.empty() || FileExists(target))
        return {};
    if (!CopyFileW(source, target, true))
        return {};
    std::error_code error;
    const std::filesystem::path nativeSource = ToNativePath(source);
    const std::filesystem::path nativeTarget = ToNativePath(target);
    const auto written = std::filesystem::last_write_time(nativeSource, error);
    if (!error)
        std::filesystem::last_write_time(nativeTarget, written, error);
    if (error || !CompareFilesBinary(source, target) || !std::filesystem::remove(nativeSource, error) || error) {
        RemoveQuietly(target);
        return {};
    }
    return target;
}

FileWatchResult CheckShownFile(const std::u16string& path, const CTime& stored, CTime& current)
{
    if (path.empty() || !FileExists(path))
        return FileWatchResult::Missing;
    current = stored;
    GetFileModifiedTime(path, current);
    return current.GetTime() == stored.GetTime() ? FileWatchResult::Unchanged : FileWatchResult::Modified;
}
