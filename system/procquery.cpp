#include "system/procquery.h"

#include "platform/desktop_apps.h"
#include "platform/fd_io.h"
#include "platform/launcher.h"
#include "platform/registry.h"
#include "platform/root_paths.h"
#include "platform/trash.h"
#include "platform/user_folders.h"
#include "system/file_tests.h"
#include "system/file_version_info.h"
#include "system/process_list.h"
#include "system/small_files.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {


bool EqualNoCase(const std::u16string& a, const std::u16string& b) { return CompareNoCaseW(a, b) == 0; }

std::u16string Latin(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s) out.push_back(char16_t(c));
    return out;
}

} // namespace

bool IsProcessRunning(const std::u16string& executableName)
{
    if (executableName.empty()) return false;
    if (executableName.find_first_of(u"/\\") != std::u16string::npos) return false;
    DIR* dir = opendir("/proc");
    if (!dir) return false;
    bool found = false;
    while (!found) {
        dirent* entry = readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        bool numeric = *name != 0;
        for (const char* p = name; *p; ++p) numeric = numeric && *p >= '0' && *p <= '9';
        if (!numeric) continue;
        std::string base = "/proc/" + std::string(name);
        // The executable's own name.
        std::error_code ec;
        auto exe = std::filesystem::read_symlink(base + "/exe", ec);
        if (!ec && EqualNoCase(Latin(exe.filename().string()), executableName)) {
            found = true;
            break;
        }
        // The first argument, as a program started by an emulation layer shows it.
        std::string cmdline = ReadSmallFile(base + "/cmdline");
        std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
        if (!argv0.empty() && EqualNoCase(Latin(LastPathComponent(argv0)), executableName)) found = true;
        // The name the kernel keeps (cut to 15 characters) when nothing else could be read.
        if (!found && ec && argv0.empty()) {
            std::string comm = ReadSmallFile(base + "/comm");
            while (!comm.empty() && comm.back() == '\n') comm.pop_back();
            if (!comm.empty() && EqualNoCase(Latin(comm), executableName)) found = true;
        }
    }
    closedir(dir);
    return found;
}

namespace {

std::mutex g_tempMutex;
std::string g_tempFolder;
// Why no private folder could be made (the folder tried first and the system's reason).
std::u16string g_tempProblem;
// "<folder>.lock", beside the folder (whose files the program itself opens and checks for other
// holders): held locked for the process's life.
int g_tempFolderLock = -1;

// Whether a name in the temporary folders' parent is one of this user's private folders:
// "parvex-<uid>-<pid>-XXXXXX" (the process that made it), or "parvex-<uid>-XXXXXX" as made
// before they named it; XXXXXX the six letters and digits mkdtemp puts in. The maker's id, or 0
// for the earlier shape.
bool IsTempFolderName(const std::string& name, const std::string& prefix, long& maker)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = name.substr(prefix.size());
    const auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (rest.size() < 6 || !std::all_of(rest.end() - 6, rest.end(), alnum))
        return false;
    maker = 0;
    if (rest.size() == 6)
        return true;
    const std::string pid = rest.substr(0, rest.size() - 6);
    if (pid.size() < 3 || pid.size() > 12 || pid.back() != '-' || pid[0] < '1' || pid[0] > '9' ||
        !std::all_of(pid.begin(), pid.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    maker = std::stol(pid.substr(0, pid.size() - 1));
    return true;
}

// Removes this user's private folders that ended processes left (a run killed, or ended without
// its exit handlers), with their lock files: one whose maker no longer runs here and whose lock
// file nobody holds (a process of another container sharing the parent holds its own), or of the
// earlier shape, which names no maker, once it is a day old. Anything else there stays.
void RemoveLeftoverTempFolders(const std::string& parent)
{
    const std::string prefix = "parvex-" + std::to_string(getuid()) + "-";
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(parent, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        long maker = 0;
        if (!IsTempFolderName(entry->path().filename().string(), prefix, maker))
            continue;
        struct stat named {};
        if (lstat(entry->path().c_str(), &named) != 0 || !S_ISDIR(named.st_mode))
            continue;
        if (maker != 0 ? maker == getpid() || ProcessRuns(static_cast<pid_t>(maker))
                       : named.st_mtime + 24 * 60 * 60 >= time(nullptr))
            continue;
        // The lock file goes first: a folder without one is judged by its maker alone.
        const std::string lock = entry->path().string() + ".lock";
        struct stat lockNamed {};
        if (lstat(lock.c_str(), &lockNamed) == 0 && !RemoveUnlessLocked(lock, lockNamed))
            continue;
        (void)RemoveUnlessLocked(entry->path().string(), named);
    }
}

void RemoveTempFolder()
{
    if (g_tempFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(g_tempFolder, ec);
    unlink((g_tempFolder + ".lock").c_str());
}


} // namespace

std::u16string GetTempFolder()
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    if (g_tempFolder.empty() && g_tempProblem.empty()) {
        // The folders a private folder may go in, the first that takes one: $TMPDIR, the
        // system's, the user's runtime and cache folders (a full or read-only temporary folder
        // must not keep the program from showing a message with an attachment).
        std::vector<std::string> parents;
        if (const char* t = std::getenv("TMPDIR"); t && *t == '/') parents.emplace_back(t);
        parents.emplace_back("/tmp");
        if (std::string runtime = UserRuntimeFolder(); !runtime.empty()) parents.push_back(std::move(runtime));
        const std::string cache = UserCacheHome();
        if (!cache.empty()) parents.push_back(cache);
        std::string firstTried;
        int firstError = 0;
        for (std::string parent : parents) {
            while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
            if (parent == cache) (void)::mkdir(parent.c_str(), 0700); // need not be there yet
            RemoveLeftoverTempFolders(parent);
            std::string templ = parent + (parent == "/" ? "" : "/") + "parvex-" + std::to_string(getuid()) + "-" +
                                std::to_string(getpid()) + "-XXXXXX";
            std::vector<char> buf(templ.begin(), templ.end());
            buf.push_back('\0');
            // mkdtemp makes the folder with mode 0700 and fails rather than reuse an existing name.
            if (mkdtemp(buf.data()) != nullptr) {
                g_tempFolder = buf.data();
                break;
            }
            if (firstTried.empty()) { firstTried = parent; firstError = errno; }
        }
        if (g_tempFolder.empty()) {
            // Told once, and not tried again on every call.
            g_tempProblem = u"The program's temporary folder cannot be made in " + FromNativePath(firstTried) +
                            u": " + NarrowToWide(std::generic_category().message(firstError), 65001, 65001) + u".";
            return {};
        }
        // Locked for as long as this process runs (the lock ends with it, however it ends), so
        // that no other run takes the folder for a leftover.
        g_tempFolderLock = open((g_tempFolder + ".lock").c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (g_tempFolderLock >= 0)
            (void)flock(g_tempFolderLock, LOCK_EX | LOCK_NB);
        std::atexit(RemoveTempFolder);
    }
    return FromNativePath(g_tempFolder);
}

std::u16string GetTempFolderProblem()
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    return g_tempProblem;
}

int GetMshtmlVersion() { return 6; }

bool ReadFileVersion(const std::u16string& path, VS_FIXEDFILEINFO* fixed, std::u16string* productName)
{
    CFileVersionInfo info;
    if (path.empty() || !info.Open(path)) return false;
    VS_FIXEDFILEINFO record{};
    const bool valid = info.GetFixedInfo(&record) == 1 && record.dwSignature == kFixedFileInfoSignature;
    if (valid && fixed) *fixed = record;
    if (productName) {
        std::u16string name = info.GetProductName();
        if (!name.empty()) *productName = std::move(name);
    }
    return valid;
}

bool GetCurrentUserSidText(std::u16string& text)
{
    // The security identifier under which Unix users are known to Windows networks.
    text = u"S-1-22-1-" + Latin(std::to_string(getuid()));
    return true;
}

std::u16string GetSystemFolder() { return u"/usr/bin"; }

bool SplitThunderbirdCommand(const std::u16string& command, std::u16string& executable, std::u16string& profile)
{
    std::u16string lower = command;
    lower = ToLowerW(lower);
    const std::u16string exe = u"thunderbird.exe";
    size_t at = lower.find(exe);
    if (at == std::u16string::npos) return false;
    executable = lower.substr(0, at + exe.size());
    size_t q = executable.find_first_not_of(u'"');
    executable = q == std::u16string::npos ? std::u16string() : executable.substr(q);
    std::u16string rest = lower.substr(at + exe.size());
    size_t r = rest.find_first_not_of(u'"');
    rest = r == std::u16string::npos ? std::u16string() : rest.substr(r);
    r = rest.find_first_not_of(u" \t\r\n");
    rest = r == std::u16string::npos ? std::u16string() : rest.substr(r);
    const std::u16string flag = u"-profile ";
    size_t p = rest.find(flag);
    if (p != std::u16string::npos) {
        std::u16string value = rest.substr(p + flag.size());
        size_t b = value.find_first_not_of(u'"');
        size_t e = value.find_last_not_of(u'"');
        profile = b == std::u16string::npos ? std::u16string() : value.substr(b, e - b + 1);
    }
    return true;
}

bool IsRecycleBinPath(const std::u16string& path)
{
    // A Windows path: the drive root followed by one of the recycle bin folders.
    if (path.size() >= 3 && path[1] == u':') {
        std::u16string root = path.substr(0, 3);
        for (const char16_t* bin : {u"Recycled", u"$Recycle.Bin", u"RECYCLER"}) {
            std::u16string prefix = root + bin;
            if (path.size() >= prefix.size() && EqualNoCase(path.substr(0, prefix.size()), prefix)) return true;
        }
        return false;
    }
    // Here: inside a freedesktop trash folder (the user's, or one at the top of a volume).
    std::u16string p = path;
    if (p.find(u"/.Trash/") != std::u16string::npos || p.find(u"/.Trash-") != std::u16string::npos) return true;
    const std::string trashFolder = GetTrashFolder();
    if (!trashFolder.empty()) {
        std::u16string trash = FromNativePath(trashFolder + "/");
        if (p.compare(0, trash.size(), trash) == 0) return true;
    }
    return false;
}

namespace {

enum class ReadResult { NoKey, NoValue, Read };

// Reads a string value of at most maxBytes bytes (the value's data as UTF-16, cut at its NUL).
ReadResult ReadRegistryText(HKEY hive, const char16_t* keyPath, const char16_t* valueName, uint32_t maxBytes,
                            std::u16string& out)
{
    HKEY key{};
    if (RegOpenKeyExW(hive, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return ReadResult::NoKey;
    std::vector<uint8_t> data(maxBytes + 2, 0);
    uint32_t size = maxBytes;
    uint32_t type = 0;
    long rc = RegQueryValueExW(key, valueName, &type, data.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return ReadResult::NoValue;
    std::u16string text;
    for (uint32_t i = 0; i + 1 < size + 1 && i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    out = text;
    return ReadResult::Read;
}

std::u16string EnvText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? FromNativePath(v) : std::u16string();
}

// Replaces "%USERPROFILE%" with the user's home folder when that exists. The rest of the path
// keeps its case: the store's folders live on a file system that tells case apart.
std::u16string ExpandUserProfile(const std::u16string& path)
{
    const std::u16string placeholder = u"%USERPROFILE%";
    if (FindNoCaseW(path, placeholder) < 0) return path;
    std::u16string profile = EnvText("USERPROFILE");
    if (profile.empty()) profile = FromNativePath(UserHomeFolder());
    if (profile.size() > 4095 || !IsFolder(profile)) return path;
    std::u16string expanded = path;
    ReplaceNoCase(expanded, placeholder, profile);
    return expanded;
}

// A store path as long as the file system takes (4,095 bytes, so at most as many UTF-16 units)
// and its terminating NUL.
constexpr uint32_t kStorePathBytes = (4095 + 1) * 2;

} // namespace

bool GetMailStoreRoot(std::u16string& path, bool newerClient)
{
    const char16_t* key = newerClient ? u"Software\\Microsoft\\Windows Live Mail" : u"Software\\Microsoft\\Windows Mail";
    if (ReadRegistryText(HKEY_CURRENT_USER, key, u"Store Root", kStorePathBytes, path) == ReadResult::NoKey) return false;
    path = ExpandUserProfile(ExpandPlatformRoot(path));
    return true;
}

bool GetOutlookExpressStoreRoot(std::u16string& path)
{
    std::u16string sid;
    if (!GetCurrentUserSidText(sid)) return false;
    std::u16string id;
    std::u16string identities = sid + u"\\Identities";
    if (ReadRegistryText(HKEY_USERS, identities.c_str(), u"Default User ID", 510, id) != ReadResult::Read) return false;
    std::u16string key = identities + u"\\" + id + u"\\Software\\Microsoft\\Outlook Express\\5.0";
    std::u16string root;
    if (ReadRegistryText(HKEY_USERS, key.c_str(), u"Store Root", kStorePathBytes, root) != ReadResult::Read) return false;
    path = ExpandUserProfile(ExpandPlatformRoot(root));
    return true;
}

namespace {

// One argument of a Windows-style command line (as SplitCommandLine reads it back): quoted
// when it holds a blank or a quote or is empty, a quote inside written twice.
std::string CommandLineArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The command of the desktop's default web browser with "%1" in place of the address; empty
// when the desktop names none.
std::u16string DesktopBrowserCommand()
{
    DesktopApplication browser;
    if (!FindDefaultApplication("x-scheme-handler/http", browser)) return {};
    const std::string placeholder = "%1";
    std::vector<std::string> arguments = ExecLineArguments(browser.exec, placeholder);
    if (arguments.empty()) return {};
    bool hasAddress = false;
    for (const std::string& argument : arguments)
        hasAddress = hasAddress || argument.find(placeholder) != std::string::npos;
    if (!hasAddress) arguments.push_back(placeholder);
    std::string command;
    for (const std::string& argument : arguments) {
        if (!command.empty()) command += ' ';
        // The address always in quotes, as the registry's commands hold it.
        command += argument == placeholder ? "\"%1\"" : CommandLineArgument(argument);
    }
    return NarrowToWide(command, 65001, 65001);
}

} // namespace

std::u16string GetDefaultBrowserCommand()
{
    std::u16string text;
    if (ReadRegistryText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, 255, text) == ReadResult::Read)
        return text;
    return DesktopBrowserCommand();
}

std::u16string GetInternetExplorerPath()
{
    std::u16string text;
    ReadRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                     nullptr, 255, text);
    return text;
}

bool StartDefaultMailClient()
{
    std::u16string name;
    const ReadResult client = ReadRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", nullptr, 255, name);
    if (client != ReadResult::Read) {
        // No mail client registered: the desktop's program for mail addresses, started without one.
        DesktopApplication mailer;
        if (!FindDefaultApplication("x-scheme-handler/mailto", mailer)) return false;
        const std::vector<std::string> argv = ExecLineArguments(mailer.exec, {});
        if (argv.empty()) return false;
        GetProcessLauncher().Launch(argv, false);
        return true;
    }
    if (name.empty())
        return false;
    std::u16string key = u"Software\\Clients\\Mail\\" + name + u"\\shell\\open\\command";
    std::u16string command;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, 255, command) != ReadResult::Read ||
        command.empty())
        return false;
    // Never through a shell: the command is split into its program and arguments.
    std::vector<std::string> argv = SplitCommandLine(WideToNarrow(command, 65001, 65001));
    if (!argv.empty()) GetProcessLauncher().Launch(argv, false);
    return true;
}

int GetInternetExplorerVersion()
{
    std::u16string version;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", 510, version) !=
        ReadResult::Read)
        return 6;
    size_t dot = version.find(u'.');
    if (dot == std::u16string::npos) return 6;
    return TextToInt(version.substr(0, dot));
}

std::u16string GetWabDllPath()
{
    std::u16string path;
    ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\WAB\\DLLPath", nullptr, 510, path);
    for (auto& c : path) c = ToUpperChar(c);
    for (const char* var : {"COMMONPROGRAMFILES", "COMMONPROGRAMFILES(X86)"}) {
        std::u16string placeholder = u"%" + NarrowToWide(var, 65001, 65001) + u"%";
        if (path.find(placeholder) == std::u16string::npos) continue;
        std::u16string value = EnvText(var);
        if (IsFolder(value)) ReplaceNoCase(path, placeholder, value);
        break;
    }
    return path;
}

std::u16string GetMediaPlayerPath()
{
    std::u16string folder;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\MediaPlayer", u"Installation Directory", 510,
                         folder) != ReadResult::Read)
        return {};
    std::u16string path = folder + u"\\wmplayer.exe";
    for (auto& c : path) c = ToUpperChar(c);
    std::u16string programFiles = EnvText("PROGRAMFILES");
    if (!programFiles.empty()) {
        for (auto& c : programFiles) c = ToUpperChar(c);
        ReplaceNoCase(path, u"%PROGRAMFILES%", programFiles);
    }
    return path;
}

std::u16string GetDefaultBrowserExe()
{
    std::u16string command;
    if (ReadRegistryText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, 255, command) != ReadResult::Read) {
        DesktopApplication browser;
        if (FindDefaultApplication("x-scheme-handler/http", browser) && !browser.executable.empty())
            return FromNativePath(browser.executable);
    }
    command = ToLowerW(command);
    size_t exe = command.find(u".exe");
    if (exe == std::u16string::npos) return u"iexplore.exe";
    std::u16string result;
    for (char16_t c : command.substr(0, exe + 4))
        if (c != u'"') result.push_back(c);
    return result;
}
