/*
 * Answers file-type questions. It tests extensions through HasExtension and reads the default
 * value of a classes-root registry key. It finds the default program for an extension by content
 * type and asks for a properties window over the session bus. It gets a type's shell icon from a
 * short-lived empty file of that extension. ReplaceDoubleBackslashes serves UriListToFileList on
 * decoded paths.
 */
#include "system/file_types.h"

#include "platform/desktop_apps.h"
#include "platform/launcher.h"
#include "platform/mime_types.h"
#include "text/native_path.h"
#include "platform/registry.h"
#include "system/exclusive_file.h"
#include "system/file_list_text.h"
#include "system/file_names.h"
#include "system/path_text.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <initializer_list>
#include <unistd.h>

namespace {

bool HasExtension(const std::u16string& path, std::initializer_list<const char16_t*> extensions)
{
    const std::u16string extension = GetFileExtension(path);
    for (const char16_t* candidate : extensions) {
        // The comparison ignores case, so an extension "JPG" matches "jpg".
        if (CompareNoCaseW(extension, candidate) == 0)
            return true;
    }
    return false;
}

} // namespace

bool IsOfficeFile(const std::u16string& path)
{
    return HasExtension(path, { u"doc", u"xls", u"ppt", u"mdb", u"adb" });
}

bool IsJpegFile(const std::u16string& path)
{
    return HasExtension(path, { u"jpg", u"jpeg", u"jpe", u"jfif" });
}

bool IsImageFile(const std::u16string& path)
{
    return IsJpegFile(path) || HasExtension(path, { u"bmp", u"gif", u"png", u"tif", u"tiff" });
}

bool IsMailFile(const std::u16string& path)
{
    return HasExtension(path, { u"eml", u"msg", u"dat" });
}

std::u16string ReadClassesRootDefault(const std::u16string& keyName)
{
    constexpr std::uint32_t kChars = 260;
    HKEY key{};
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char16_t buffer[kChars + 1] = {};
    // The size is in bytes and covers only 260 of the 261 zeroed units, so the buffer always ends
    // in a zero.
    std::uint32_t size = kChars * sizeof(char16_t);
    std::uint32_t type = 0;
    const long result = RegQueryValueExW(key, nullptr, &type, reinterpret_cast<std::uint8_t*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return {};
    // Building from c_str() stops at the first zero and drops a stored terminator: 16 bytes
    // holding seven characters and a zero give a text of seven characters.
    return std::u16string(buffer, std::min<std::size_t>(size / sizeof(char16_t), kChars)).c_str();
}

bool GetAssociatedProgram(const std::u16string& extension, std::u16string& programName,
                          std::u16string& executable, const std::u16string& verb)
{
    try {
        // Leading dots are skipped, so ".txt" looks up "txt"; an extension of dots only, or an
        // empty one, gives false.
        const std::size_t first = extension.find_first_not_of(u'.');
        if (first == std::u16string::npos)
            return false;
        if (!verb.empty() && CompareNoCaseW(verb, u"open") != 0)
            return false;
        const std::string type =
            LookupContentType(WideToNarrow(ToLowerW(extension.substr(first)), kCodePageUtf8, kCodePageUtf8));
        DesktopApplication application;
        if (type.empty() || !FindDefaultApplication(type, application))
            return false;
        // The program name is written even when a missing executable makes the result false.
        if (!application.name.empty())
            programName = NarrowToWide(application.name, kCodePageUtf8, kCodePageUtf8);
        if (application.executable.empty())
            return false;
        executable = FromNativePath(application.executable);
        return true;
    } catch (...) {
        return false;
    }
}

bool ShowFileProperties(const std::u16string& path)
{
    if (path.empty())
        return false;
    try {
        const std::string uri = FileUri(path);
        return GetProcessLauncher().Launch({ "dbus-send", "--session", "--print-reply",
                                             "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                             "/org/freedesktop/FileManager1",
                                             "org.freedesktop.FileManager1.ShowItemProperties",
                                             "array:string:" + uri, "string:" },
                                           true);
    } catch (...) {
        return false;
    }
}

CIconHandle GetShellIconForExtension(const std::u16string& extension, const std::u16string& folder, bool small)
{
    if (!CreateFolderChain(folder))
        return {};
    // A unique, path-only name such as temporary_1 avoids an existing file; the empty file exists
    // only so that GetShellIcon has a real file of the extension to look at.
    const std::u16string path = BuildFilePath(folder, u"temporary", extension, true, true, false);
    if (!WriteNewFileExclusive(path, std::string()))
        return {};
    CIconHandle icon = GetShellIcon(path, small);
    // The file is removed whether or not an icon was found.
    unlink(ToNativePath(path).c_str());
    return icon;
}

void ReplaceDoubleBackslashes(std::u16string& path)
{
    std::u16string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        result += path[i];
        // One slash of each pair is skipped, so "a///b" becomes "a//b" because the third slash is
        // then taken on its own.
        if (path[i] == u'/' && i + 1 < path.size() && path[i + 1] == u'/')
            ++i;
    }
    path = std::move(result);
}
