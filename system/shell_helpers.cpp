#include "system/shell_helpers.h"

#include "platform/knownfolders.h"
#include "platform/launcher.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "platform/trash.h"
#include "platform/windowdirectory.h"
#include "system/autostart.h"
#include "system/file_names.h"
#include "system/path_text.h"
#include "system/waits.h"
#include "text/nocase.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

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

// What the opener is given for a file: a web address (the info box's links) as it is, a file
// as an absolute path, so that a relative name is never read as an address ("mailto:x@y") or
// an option ("--help"); empty when the path cannot be made absolute.
std::string OpenerArgument(const std::u16string& path)
{
    if (BeginsWithNoCaseW(path, u"http://") || BeginsWithNoCaseW(path, u"https://"))
        return ToNativePath(path);
    std::string native = ToNativePath(path);
    if (!native.starts_with('/')) {
        std::error_code error;
        native = std::filesystem::absolute(native, error).string();
        if (error || !native.starts_with('/'))
            return {};
    }
    return native;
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
    const std::string argument = path.empty() ? std::string() : OpenerArgument(path);
    if (argument.empty())
        return false;
    return GetProcessLauncher().Launch({"xdg-open", argument}, false);
}

bool ShowOpenWithDialog(const std::u16string& path)
{
    if (path.empty())
        return false;
    // The desktop portal's chooser takes the file as an open descriptor: gdbus hands on handle 0,
    // its standard input, which is the file opened for reading.
    return GetProcessLauncher().LaunchWithInput(
        {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.OpenURI.OpenFile", "''", "@h 0",
         "{'ask': <true>}"},
        AbsoluteNative(path), true);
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

namespace {

// A name as one file name: "/" and control characters (line breaks among them) become "_", so
// the name can neither leave its folder nor break the entry.
std::u16string ShortcutFileName(const std::u16string& name)
{
    std::u16string cleaned = name;
    for (char16_t& c : cleaned) {
        if (c == u'/' || c < 0x20 || c == 0x7F)
            c = u'_';
    }
    if (cleaned == u"." || cleaned == u"..")
        cleaned.assign(cleaned.size(), u'_');
    return cleaned;
}

// A desktop entry's string value: backslashes and line breaks escaped, a leading blank kept.
std::string DesktopEntryValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

void CreateShortcut(int csidl, const std::u16string& name, const std::u16string& target,
                    std::u16string& savedPath, const std::u16string& subfolder, bool initialiseCom)
{
    if (name.empty() || target.empty())
        return;
    std::u16string folder = GetSpecialFolder(csidl, initialiseCom);
    if (folder.empty())
        return;
    if (csidl == CSIDL_STARTMENU && !subfolder.empty())
        folder += u"/" + ShortcutFileName(subfolder);
    if (!CreateFolderChain(folder))
        return;
    const std::u16string path = folder + u"/" + ShortcutFileName(name) + u".desktop";
    // A program is started by an application entry (a link entry to it would only show it); any
    // other target is opened by a link entry with its address.
    const std::string native = AbsoluteNative(target);
    const bool program = IsProgramFile(native);
    std::string text = "[Desktop Entry]\n";
    text += program ? "Type=Application\n" : "Type=Link\n";
    text += "Name=" + DesktopEntryValue(ToNativePath(name)) + "\n";
    text += program ? "Exec=" + BuildAutostartExecLine(native, {}) + "\n" : "URL=" + FilePathToUrl(native) + "\n";
    // Desktops start an application entry only when it may be run.
    if (ReplaceFileContent(ToNativePath(path), text, program ? 0755 : 0666))
        savedPath = path;
}

void OpenAndWaitForWindow(const std::u16string& path, const std::u16string& className, int seconds)
{
    const std::string argument = path.empty() ? std::string() : OpenerArgument(path);
    if (argument.empty())
        return;
    GetProcessLauncher().Launch({"xdg-open", argument}, false);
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
