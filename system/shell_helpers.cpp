#include "system/shell_helpers.h"

#include "platform/knownfolders.h"
#include "platform/launcher.h"
#include "platform/native_path.h"
#include "platform/trash.h"
#include "platform/windowdirectory.h"
#include "system/file_names.h"
#include "system/path_text.h"
#include "system/waits.h"
#include "text/nocase.h"

#include <filesystem>
#include <fstream>

std::string FilePathToUrl(const std::string& nativePath)
{
    return "file://" + PercentEncodePath(nativePath);
}

namespace {

std::string AbsoluteNative(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(ToNativePath(path), error);
    return error ? ToNativePath(path) : absolute.lexically_normal().string();
}

} // namespace

void ShowInExplorer(const std::u16string& path)
{
    if (path.empty())
        return;
    const std::string native = AbsoluteNative(path);
    IProcessLauncher& launcher = GetProcessLauncher();
    const bool shown = launcher.Launch(
        {"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
         "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
         "org.freedesktop.FileManager1.ShowItems", "array:string:" + FilePathToUrl(native), "string:"},
        true);
    if (!shown)
        launcher.Launch({"xdg-open", ToNativePath(GetParentFolder(FromNativePath(native), false))}, false);
}

bool ShellOpenFile(const std::u16string& path, bool /*edit*/)
{
    if (path.empty())
        return false;
    return GetProcessLauncher().Launch({"xdg-open", ToNativePath(path)}, false);
}

bool ShowOpenWithDialog(const std::u16string& /*path*/)
{
    return false;
}

bool RegisterServerDll(const std::u16string& /*path*/, std::u16string& failure, bool /*useTool*/)
{
    failure = u"Level 1";
    return false;
}

bool UnregisterServerDll(const std::u16string& /*path*/, std::u16string& failure, bool /*useTool*/)
{
    failure = u"Level 1";
    return false;
}

std::u16string GetSpecialFolder(int csidl, bool /*initialiseCom*/)
{
    std::u16string path;
    if (!SHGetFolderPathW(csidl, path))
        return {};
    return path;
}

void CreateShortcut(int csidl, const std::u16string& name, const std::u16string& target,
                    std::u16string& savedPath, const std::u16string& subfolder, bool initialiseCom)
{
    if (name.empty() || target.empty())
        return;
    std::u16string folder = GetSpecialFolder(csidl, initialiseCom);
    if (folder.empty())
        return;
    if (!subfolder.empty())
        folder += u"/" + subfolder;
    if (!CreateFolderChain(folder))
        return;
    const std::u16string path = folder + u"/" + name + u".desktop";
    const std::string text = "[Desktop Entry]\nType=Link\nName=" + ToNativePath(name) +
                             "\nURL=" + FilePathToUrl(AbsoluteNative(target)) + "\n";
    std::ofstream file(ToNativePath(path), std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file)
        savedPath = path;
}

void OpenAndWaitForWindow(const std::u16string& path, const std::u16string& className, int seconds)
{
    GetProcessLauncher().Launch({"xdg-open", ToNativePath(path)}, false);
    if (className.empty() || seconds <= 0)
        return;
    IWindowDirectory& windows = GetWindowDirectory();
    for (int i = 0; i < seconds && windows.FindTopLevelWindow(className, nullptr) == 0; ++i)
        WaitableTimerSleep(1000, 10);
}

std::u16string GetImageFileFilter(const std::u16string& extension)
{
    if (CompareNoCaseW(extension, u"gif") == 0)
        return u"GIF Image File (*.gif)|*.gif|";
    if (CompareNoCaseW(extension, u"bmp") == 0)
        return u"BMP Image File (*.bmp)|*.bmp|";
    if (CompareNoCaseW(extension, u"jpg") == 0 || CompareNoCaseW(extension, u"jpeg") == 0)
        return u"JPEG Image File (*.jpg)|*.jpg|";
    if (CompareNoCaseW(extension, u"png") == 0)
        return u"PNG Image File (*.png)|*.png|";
    return {};
}
