#include "engine/program_launcher.h"
#include "text/block_file_reader.h"

#include "engine/key_state.h"
#include "engine/prvx_app.h"
#include "platform/launcher.h"
#include "platform/user_folders.h"
#include "platform/utf8names.h"
#include "system/file_tests.h"
#include "system/procquery.h"
#include "system/shell_helpers.h"
#include "text/native_path.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

constexpr char16_t kDefaultHelpTopic[] = u"Index.htm";

void AppendSplit(std::vector<std::string>& argv, const std::u16string& text, bool whole)
{
    if (text.empty())
        return;
    if (whole) {
        argv.push_back(ToNativePath(text));
        return;
    }
    for (std::string& argument : SplitCommandLine(ToNativePath(text)))
        argv.push_back(std::move(argument));
}

// Starts the argument vector without waiting for the program; nothing for an empty one.
void LaunchNow(const std::vector<std::string>& argv)
{
    if (!argv.empty())
        GetProcessLauncher().Launch(argv, false);
}

std::mutex g_hooksLock;

WebPageProgramQuery& InstalledWebPageQuery()
{
    static WebPageProgramQuery query;
    return query;
}

HelpOpeningObserver& InstalledHelpObserver()
{
    static HelpOpeningObserver observer;
    return observer;
}

bool AskForWebPageProgram()
{
    WebPageProgramQuery query;
    {
        std::lock_guard<std::mutex> lock(g_hooksLock);
        query = InstalledWebPageQuery();
    }
    return query ? query() : DesktopNamesWebPageProgram();
}

HelpOpeningObserver CurrentHelpObserver()
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return InstalledHelpObserver();
}

// What a launch thread does beside starting the program.
struct LaunchChecks {
    LaunchFailed failed;              // told when the program could not be started or failed
    bool needsWebPageProgram = false; // told as failed at once when the desktop names none
    std::function<void()> settled;    // told once the launch has an outcome, before any failure
};

// The launcher thread: it owns its copy of the arguments, so the caller may forget them at once.
// With a failure report it waits for the program a while and reports what failed, also an
// empty argument vector.
void LaunchOnThread(std::vector<std::string> argv, LaunchChecks checks = {})
{
    if (argv.empty() && !checks.failed) {
        if (checks.settled)
            checks.settled();
        return;
    }
    auto run = [argv = std::move(argv), checks, launcher = HoldProcessLauncher()] {
        const auto fail = [&checks] {
            if (checks.settled)
                checks.settled();
            checks.failed();
        };
        if (!checks.failed) {
            if (!argv.empty())
                launcher->Launch(argv, false);
            if (checks.settled)
                checks.settled();
            return;
        }
        if (argv.empty() || (checks.needsWebPageProgram && !AskForWebPageProgram()) ||
            launcher->LaunchAndWait(argv, kLaunchWait) == LaunchOutcome::Failed) {
            fail();
            return;
        }
        if (checks.settled)
            checks.settled();
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: nothing is started, as with a program that cannot be started.
        if (checks.settled)
            checks.settled();
        if (checks.failed)
            checks.failed();
    }
}

} // namespace

std::vector<std::string> BuildLaunchArguments(const STR_START_PROGRAM& start)
{
    std::vector<std::string> argv;
    if (start.UseShell) {
        std::u16string document = start.Program;
        if (!start.Arguments.empty()) {
            if (!document.empty())
                document += u' ';
            document += start.Arguments;
        }
        if (!document.empty())
            argv = {"xdg-open", ToNativePath(document)};
        return argv;
    }
    AppendSplit(argv, start.Program, start.QuoteProgram);
    AppendSplit(argv, start.Arguments, start.QuoteArguments);
    return argv;
}

void StartProgram(const STR_START_PROGRAM& start, LaunchFailed failed)
{
    LaunchChecks checks;
    checks.failed = std::move(failed);
    LaunchOnThread(BuildLaunchArguments(start), std::move(checks));
}

WebPageProgramQuery SetWebPageProgramQuery(WebPageProgramQuery query)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return std::exchange(InstalledWebPageQuery(), std::move(query));
}

HelpOpeningObserver SetHelpOpeningObserver(HelpOpeningObserver observer)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return std::exchange(InstalledHelpObserver(), std::move(observer));
}

namespace {

// The directories of a list variable (colon-separated), or the fallback when it is unset or empty.
std::vector<std::string> DirectoryList(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    std::string text = value != nullptr && *value != '\0' ? value : fallback;
    std::vector<std::string> directories;
    for (size_t from = 0; from <= text.size();) {
        const size_t colon = std::min(text.find(':', from), text.size());
        if (colon > from)
            directories.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
    return directories;
}

// Whether the list file gives a program for HTML or http in a section that adds one (not in
// "[Removed Associations]").
bool ListNamesWebPageProgram(const std::string& path)
{
    std::ifstream file;
    OpenRegularFileStream(file, path, kSmallFileMostBytes);
    std::string line;
    bool adding = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            adding = line == "[Default Applications]" || line == "[Added Associations]" || line == "[MIME Cache]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!adding || equals == std::string::npos)
            continue;
        const std::string type = line.substr(0, equals);
        if ((type == "text/html" || type == "x-scheme-handler/http") &&
            line.find_first_not_of(" ;\t", equals + 1) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

bool DesktopNamesWebPageProgram()
{
    // What the desktop's opener falls back on: a browser the user named, or one of the usual
    // browser commands.
    if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != '\0')
        return true;
    for (const std::string& directory : DirectoryList("PATH", "/usr/local/bin:/usr/bin:/bin"))
        for (const char* name : {"x-www-browser", "www-browser", "firefox", "chromium", "chromium-browser",
                                 "google-chrome", "epiphany", "konqueror", "seamonkey", "links2", "elinks", "links",
                                 "lynx", "w3m"})
            if (::access((directory + "/" + name).c_str(), X_OK) == 0)
                return true;
    // The program lists of the desktop: the user's and the system's choices, and the programs
    // that say they open a type.
    std::vector<std::string> lists;
    std::vector<std::string> configDirs = SystemConfigFolders();
    if (const std::string own = UserConfigHome(); !own.empty())
        configDirs.insert(configDirs.begin(), own);
    for (const std::string& directory : configDirs)
        lists.push_back(directory + "/mimeapps.list");
    std::vector<std::string> dataDirs = SystemDataFolders();
    if (const std::string own = UserDataHome(); !own.empty())
        dataDirs.insert(dataDirs.begin(), own);
    for (const std::string& directory : dataDirs)
        for (const char* name : {"mimeapps.list", "defaults.list", "mimeinfo.cache"})
            lists.push_back(directory + "/applications/" + name);
    for (const std::string& list : lists)
        if (ListNamesWebPageProgram(list))
            return true;
    return false;
}

std::vector<std::string> BrowserCommandForAddress(const std::u16string& command, const std::u16string& address)
{
    std::vector<std::string> argv = SplitCommandLine(ToNativePath(command));
    const std::string url = NameToUtf8(address);
    for (std::string& argument : argv) {
        for (size_t at = argument.find("%1"); at != std::string::npos; at = argument.find("%1", at + url.size()))
            argument.replace(at, 2, url);
    }
    return argv;
}

std::u16string HelpTopicPath(const std::u16string& helpFolder, const std::u16string& topic)
{
    std::u16string path = helpFolder;
    if (!path.empty() && path.back() != u'/')
        path += u'/';
    return path + (topic.empty() ? std::u16string(kDefaultHelpTopic) : topic);
}

void CPrvxApp::ShowHelp(const std::u16string& topic) const
{
    const std::u16string page = HelpTopicPath(m_strHelpFile, topic);
    if (m_strHelpFile.empty() || !IsFolder(m_strHelpFile) || !FileExists(page)) {
        STR_INFO_BOX box;
        box.Text = u"Help file is missing.\r\n\r\nPlease reinstall the program.";
        box.Caption = m_Settings.m_productName;
        box.Icon1 = kProgramIconId;
        ShowInfoBox(box);
        return;
    }
    // Without a program to show it (no browser installed, say), the user learns where the help
    // is, in the program's own box, instead of nothing happening.
    LaunchChecks checks;
    checks.failed = [this, page] {
        STR_INFO_BOX box;
        box.Text = u"Help could not be opened.\r\n\r\nNo program shows help pages here; open it in a web browser:";
        box.Details = page;
        box.Caption = m_Settings.m_productName;
        box.Icon1 = kProgramIconId;
        ShowInfoBox(box);
    };
    if (HelpOpeningObserver observer = CurrentHelpObserver()) {
        observer(true);
        checks.settled = [observer] { observer(false); };
    }
    if (IsShiftKeyDown()) {
        // The page in the web browser instead of the desktop's program for help pages.
        LaunchOnThread(BrowserCommandForAddress(GetDefaultBrowserCommand(), Utf8ToName(FilePathToUrl(ToNativePath(page)))),
                       std::move(checks));
        return;
    }
    STR_START_PROGRAM start;
    start.UseShell = true;
    start.Arguments = page;
    start.QuoteArguments = true;
    checks.needsWebPageProgram = true;
    LaunchOnThread(BuildLaunchArguments(start), std::move(checks));
}

void CPrvxApp::OpenUrl(const std::u16string& address) const
{
    if (address.empty())
        return;
    if (IsShiftKeyDown()) {
        LaunchOnThread(BrowserCommandForAddress(GetDefaultBrowserCommand(), address));
        return;
    }
    // The desktop's program for the address, started from this thread: starting it does not
    // wait for it.
    LaunchNow({"xdg-open", NameToUtf8(address)});
}

void CPrvxApp::ShellOpenFile(const std::u16string& path, std::function<void()> failed) const
{
    if (!FileExists(path))
        return;
    STR_START_PROGRAM start;
    start.UseShell = true;
    start.Arguments = path;
    start.QuoteArguments = true;
    StartProgram(start, std::move(failed));
}
