// prvx-scan [--root DIR] [--folder NAME]... [--set Section/Key=value]... [--action display|mark|delete]
//           [--profile] [--unthrottled] [--lock-limit SECONDS]
// Runs a scan with the engine as the program runs it, over the mail store of a platform root
// ($PRVX_PLATFORM_ROOT, or DIR): every folder that the main dialog's folder tree offers, or the
// named ones, in the order in which the program scans them when they are checked. The settings come
// from that root's settings store; --set changes one for this run only (the store is not
// written). It changes nothing in the store unless --action says so: without it the duplicates
// are only listed, whatever action the program last chose in its window (its "Action" setting is
// not read). The first line names the action, before the scan starts; then one line per
// duplicate, "duplicate path<TAB>original path" (a character of a path that could break the line
// or its fields, such as TAB, CR or LF, written as "\u0009", a byte of a name that is not UTF-8
// as "\xFF"), then the counters of the scan summary; errors go to "Errors.log" in the data folder
// as the program writes them. --profile adds where the time went
// (standard error). --unthrottled scans as if the processors were idle: the scanning speed's
// pauses under load are left out (for timing the scan on a busy machine). Ctrl+C stops the scan
// after the message in hand. --lock-limit sets how long a delete or mark waits for a store that
// another program holds (60 seconds by default) before it is left undone.
#include "text/block_file_reader.h"
#include "engine/app_lifecycle.h"
#include "platform/kept_copies.h"
#include "engine/error_log.h"
#include "engine/filters.h"
#include "engine/folder_tree.h"
#include "engine/headless_main_window.h"
#include "engine/originals_folders.h"
#include "engine/prvx_app.h"
#include "engine/scan_driver.h"
#include "engine/settled_files.h"
#include "engine/storage_switch.h"
#include "platform/fd_io.h"
#include "platform/platformroot.h"
#include "platform/registry.h"
#include "system/freed_memory.h"
#include "system/settings_keys.h"
#include "system/sysinfo.h"
#include "text/date_types.h"
#include "text/codepage.h"
#include "text/escaping.h"
#include "text/native_path.h"
#include "text/nocase.h"

#include "tools/tool_usage.h"

#include <atomic>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int)
{
    g_interrupted = true;
}

std::u16string Wide(const std::string& text)
{
    return NarrowToWide(text, 65001, 65001);
}

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}

// A path or text from outside as one line's field: nothing in it can end the line or its field.
std::string Shown(const std::u16string& text)
{
    return Utf8(LineSafeText(text));
}

struct STR_SCAN_OPTIONS {
    std::string root;
    std::vector<std::u16string> folders;
    std::vector<std::pair<std::u16string, std::u16string>> overrides; // "Section/Key" and the value
    int action = ActionDisplay; // only --action changes it
    bool profile = false;
    bool unthrottled = false;
    long long lockLimitSeconds = 60; // how long an action waits for a store another program holds
};

int Usage(bool asked = false)
{
    return PrintUsage("usage: prvx-scan [--root DIR] [--folder NAME]... [--set Section/Key=value]...\n"
                      "                 [--action display|mark|delete] [--profile] [--unthrottled]\n"
                      "                 [--lock-limit SECONDS]\n"
                      "Lists each duplicate with its original. Without --action (or with display) nothing\n"
                      "in the store changes; --action mark marks the duplicates as read, --action delete\n"
                      "moves them to the trash.\n",
                      asked);
}

bool ParseOptions(int argc, char** argv, STR_SCAN_OPTIONS& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--profile") {
            options.profile = true;
        } else if (argument == "--unthrottled") {
            options.unthrottled = true;
        } else if (argument == "--lock-limit" && hasValue) {
            const std::string_view value = argv[++i];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.lockLimitSeconds);
            if (error != std::errc() || end != value.data() + value.size() || options.lockLimitSeconds < 0 ||
                options.lockLimitSeconds > 86400)
                return false;
        } else if (argument == "--root" && hasValue) {
            options.root = argv[++i];
        } else if (argument == "--folder" && hasValue) {
            options.folders.push_back(Wide(argv[++i]));
        } else if (argument == "--set" && hasValue) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            if (equals == std::string::npos || setting.find('/') > equals)
                return false;
            options.overrides.emplace_back(Wide(setting.substr(0, equals)), Wide(setting.substr(equals + 1)));
        } else if (argument == "--action" && hasValue) {
            const std::string action = argv[++i];
            options.action = action == "display" ? ActionDisplay
                             : action == "mark"  ? ActionMark
                             : action == "delete" ? ActionDelete
                                                  : -1;
            if (options.action < 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The settings of this run: the store's, with the overrides on top. The overrides go into a
// private INI file that holds a copy of the mirrored settings; the store itself is not written.
// The action is not among them: only --action chooses it.
void ReadSettings(const STR_SCAN_OPTIONS& options)
{
    theApp.ReadSettingsMirror();
    theApp.m_bFiltersMatchAll = ReadSettingNumber(theApp.m_Settings, kSectionFilters, u"MatchAll") != 0;
    theApp.m_bFiltersSuspended = ReadSettingNumber(theApp.m_Settings, kSectionFilters, u"Suspended") != 0;
    if (!options.overrides.empty()) {
        const CAppSettings store = theApp.m_Settings;
        CAppSettings overlay = store;
        overlay.m_mode = 1;
        overlay.m_iniPath = theApp.m_strTempFolder + u"/prvx-scan-settings.ini";
        theApp.m_Settings = overlay;
        theApp.WriteSettingsMirror();
        WriteSettingNumber(overlay, kSectionFilters, u"MatchAll", theApp.m_bFiltersMatchAll);
        WriteSettingNumber(overlay, kSectionFilters, u"Suspended", theApp.m_bFiltersSuspended);
        for (const auto& [name, value] : options.overrides) {
            const size_t slash = name.find(u'/');
            const std::u16string section = name.substr(0, slash);
            const std::u16string key = name.substr(slash + 1);
            if (CompareNoCaseW(section, kSectionSettings) == 0 && CompareNoCaseW(key, u"Action") == 0)
                std::fprintf(stderr, "prvx-scan: %s is not used: --action chooses the action\n", Utf8(name).c_str());
            else if (FindSettingKey(section, key) == nullptr)
                std::fprintf(stderr, "prvx-scan: %s is no setting the program reads\n", Utf8(name).c_str());
            overlay.SetString(section, key, value);
        }
        theApp.ReadSettingsMirror();
        theApp.m_bFiltersMatchAll = ReadSettingNumber(overlay, kSectionFilters, u"MatchAll") != 0;
        theApp.m_bFiltersSuspended = ReadSettingNumber(overlay, kSectionFilters, u"Suspended") != 0;
        theApp.m_Settings = store;
        std::error_code error;
        std::filesystem::remove(ToNativePath(overlay.m_iniPath), error);
    }
}

// The line that says, before the scan, what it does to the duplicates it finds.
const char* ActionLine(int action)
{
    switch (action) {
    case ActionMark:
        return "Action: Mark Duplicates (each duplicate is marked as read)";
    case ActionDelete:
        return "Action: Delete Duplicates (each duplicate is moved to the trash)";
    default:
        return "Action: Display Results (the duplicates are listed; nothing in the store is changed)";
    }
}

// The folders to check in the folder tree: the store's folders of the names given, every one
// without names.
std::vector<std::u16string> CheckedPaths(const std::vector<std::u16string>& names)
{
    std::vector<std::u16string> paths;
    for (const STR_STORE_FOLDER& row : theApp.m_MailStore.m_folders) {
        bool named = names.empty();
        for (const std::u16string& name : names)
            named = named || CompareNoCaseW(row.name, name) == 0;
        if (named)
            paths.push_back(row.directoryPath);
    }
    return paths;
}

void PrintCounters(const STR_SCAN_ITEM& scan, const CHeadlessScanHost& host)
{
    std::printf("\n%s\n", Utf8(host.m_strStatusText).c_str());
    const std::pair<const char*, double> counters[] = {
        {"Completed", scan.PercentCompleted},
        {"Messages scanned", scan.TotalScanned},
        {"Filtered out", scan.TotalFilteredOut},
        {"Duplicates", scan.TotalDuplicates},
        {"Space by duplicates", scan.SpaceByDuplicates},
        {"Originals", scan.TotalOriginals},
        {"Space by originals", scan.SpaceByOriginals},
        {"Handled", scan.DuplicatesHandled},
        {"Marked", scan.DuplicatesMarked},
        {"Deleted", scan.DuplicatesDeleted},
        {"Displayed", scan.DuplicatesDisplayed},
        {"Mailfolders scanned", scan.MailfoldersScanned},
        {"Cross-folders comparison", scan.CFC},
    };
    for (const auto& [name, value] : counters)
        std::printf("%s: %lld\n", name, static_cast<long long>(value));
}

// The peak resident memory of this process in KB (VmHWM); -1 when it cannot be read.
long PeakMemoryKB()
{
    std::FILE* status = OpenRegularFileStdio("/proc/self/status");
    if (status == nullptr)
        return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return peak;
}

void PrintProfile(const STR_SCAN_PROFILE& profile)
{
    auto ms = [](int64_t ns) { return static_cast<double>(ns) / 1e6; };
    const int64_t measured = profile.ListingNs + profile.OpeningNs + profile.PropertiesNs + profile.SettingsNs +
                             profile.FiltersNs + profile.KeyNs + profile.MatchNs + profile.AfterNs;
    std::fprintf(stderr,
                 "profile: total %.1f ms, keys %.1f ms (%d keyed), file opening %.1f ms, store properties %.1f ms, "
                 "settings writes %.1f ms, listing %.1f ms, filters %.1f ms, matching %.1f ms, after-message steps "
                 "%.1f ms (throttle waits %.1f ms), other %.1f ms, peak memory %ld KB\n",
                 ms(profile.TotalNs), ms(profile.KeyNs), profile.Keyed, ms(profile.OpeningNs), ms(profile.PropertiesNs),
                 ms(profile.SettingsNs), ms(profile.ListingNs), ms(profile.FiltersNs), ms(profile.MatchNs),
                 ms(profile.AfterNs), ms(profile.ThrottleNs), ms(profile.TotalNs - measured), PeakMemoryKB());
}

int Run(const STR_SCAN_OPTIONS& options)
{
    // The tool ends after its scan: what it frees stays with it to the end, when the system takes
    // it all back at once, instead of going back page by page as the lists are let go.
    const CFreedMemoryHold freedMemoryHold;
    theApp.InitProgramPaths();
    theApp.ReadBootstrapValues(IsUserAdmin() != 0);
    if (!theApp.InitDataPaths()) {
        std::fprintf(stderr, "prvx-scan: %s\n", Utf8(kDataFolderMissingText).c_str());
        return 1;
    }
    if (const std::u16string settled = SettleStorageSwitch(theApp, IsUserAdmin() != 0); !settled.empty())
        std::fprintf(stderr, "prvx-scan: %s\n", Utf8(settled).c_str());
    ReadSettings(options);
    theApp.ApplyScanningSpeed();
    // A list that is there but cannot be read whole is named, as the program names it: the name
    // lists then give their defaults, the others what could be read of them.
    for (const std::u16string& path : theApp.LoadNameLists())
        std::fprintf(stderr, "prvx-scan: %s could not be read whole; this run uses the default list instead\n",
                     Shown(path).c_str());
    const auto tellPartlyRead = [](bool whole, const std::u16string& path) {
        std::error_code error;
        if (!whole && std::filesystem::file_size(ToNativePath(path), error) > 0 && !error)
            std::fprintf(stderr, "prvx-scan: %s could not be read whole; this run uses what could be read of it\n",
                         Shown(path).c_str());
    };
    tellPartlyRead(LoadFilters(theApp.m_strFiltersFile, theApp.m_Filters, false), theApp.m_strFiltersFile);
    tellPartlyRead(LoadOriginalsFolders(theApp.m_strFoldersFile, theApp.m_OriginalsFolders), theApp.m_strFoldersFile);

    // Refusals and errors go to the error log; when it cannot be written (a full, read-only or
    // removed data folder) they would go nowhere, so that is told once, and each entry here.
    SetErrorLogWatcher([](const std::u16string& path, const std::vector<std::u16string>& lines) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            std::fprintf(stderr,
                         "prvx-scan: the error log %s cannot be written: the errors and refusals of this run "
                         "follow here\n",
                         Shown(path).c_str());
        std::string entry;
        for (const std::u16string& line : lines)
            entry += "prvx-scan: " + Shown(line) + "\n";
        std::fputs(entry.c_str(), stderr);
    });
    theApp.m_MailStore.ReadDatabase(0);
    if (theApp.m_MailStore.m_folders.empty()) {
        // The store is found through the registry: a registry file that cannot be read hides it.
        if (const std::string hive = UnreadableUserOrMachineHiveFile(); !hive.empty()) {
            std::fprintf(stderr, "prvx-scan: the registry file %s cannot be read, so the mail store is not found\n",
                         hive.c_str());
            return 1;
        }
        std::fprintf(stderr, "prvx-scan: no mail store with folders under the platform root\n");
        return 1;
    }
    theApp.m_strStoreFolder = theApp.m_MailStore.m_storeRoot;
    // A store kept elsewhere than under the platform root (set so by hand, or named by its
    // absolute path in a root copied before stores were kept relative to it) is named before
    // anything is done: what this scan deletes or marks, it deletes or marks there.
    if (!IsInsidePlatformRoot(ToNativePath(theApp.m_strStoreFolder), GetPlatformRoot()))
        std::fprintf(stderr,
                     "prvx-scan: the store %s lies outside the platform root %s: deletions and marks act on that "
                     "store\n",
                     Shown(theApp.m_strStoreFolder).c_str(), Shown(FromNativePath(GetPlatformRoot())).c_str());
    theApp.m_strFeedsFolder = theApp.m_strStoreFolder + u"Your feeds/";
    // What a step cut short left in the store's folders under a private name is put right when the
    // store is opened, and named in the error log and here.
    TellSettledFilesInErrorLog([] { return theApp.m_strErrorsFile; },
                               [](const std::vector<std::u16string>& lines) {
                                   std::string entry;
                                   for (const std::u16string& line : lines)
                                       entry += "prvx-scan: " + Shown(line) + "\n";
                                   std::fputs(entry.c_str(), stderr);
                               });
    IStoreNamespace* store = nullptr;
    if (FAILED(CreateStoreNamespace(&store)) || FAILED(store->Initialize(nullptr, 0))) {
        std::fprintf(stderr, "prvx-scan: the store interface cannot be opened\n");
        if (store != nullptr)
            store->Release();
        return 1;
    }

    CMainThreadQueue queue;
    CHeadlessScanHost host(queue, &g_interrupted);
    host.m_bIdleProcessors = options.unthrottled;
    host.m_OnPauseButton = [](bool pressed) {
        if (pressed)
            std::fprintf(stderr, "prvx-scan: an auto-stop rule paused the scan; Ctrl+C stops it\n");
    };
    CHeadlessDuplicateActions actions(store);
    actions.m_LockWait.Limit = std::chrono::seconds(options.lockLimitSeconds);
    actions.m_LockWait.Waiting = [](const std::u16string& text) {
        std::fprintf(stderr, "prvx-scan: %s\n", Shown(text).c_str());
    };
    CScanDriver driver(host, queue, actions);
    driver.m_pStore = store;
    driver.m_nAction = options.action;
    driver.m_Profile.Enabled = options.profile;
    // The folders go into the main dialog's folder tree, checked, and the scan takes them in the
    // order the program takes them from there: on equal originals scores the copy met first stays
    // the original.
    CFolderTree tree;
    tree.Load(theApp.m_strStoreFolder, theApp.m_MailStore.m_folders, CheckedPaths(options.folders));
    tree.BuildScanList(driver.m_ScanList, driver.m_nTotalMessages);
    if (driver.m_ScanList.empty()) {
        std::fprintf(stderr, "prvx-scan: no folder to scan\n");
        store->Release();
        return 1;
    }

    std::printf("%s\n", ActionLine(options.action));
    std::fflush(stdout);
    std::signal(SIGINT, OnInterrupt);
    theApp.m_bScanning = true;
    theApp.m_bStop = false;
    theApp.m_bPause = false;
    ++theApp.m_nSessionScans;
    driver.ScanFolders();
    // The worker's requests are served here until it is done.
    while (!driver.m_pResults->IsFinished())
        queue.WaitAndPump(2);
    queue.PumpPending();
    theApp.m_bStop = false;
    theApp.m_bPause = false;

    for (const STR_FILE_ITEM& duplicate : driver.m_pResults->m_Duplicates)
        std::printf("%s\t%s\n", Shown(duplicate.FilePath.Raw()).c_str(), Shown(duplicate.OriginalFilePath.Raw()).c_str());
    PrintCounters(theApp.m_CurrentScan, host);
    if (options.profile)
        PrintProfile(driver.m_Profile);
    store->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // A file kept because lines of it could not be read is named here as well as at the program's
    // next start.
    TellKeptCopiesOnStandardError();
    if (AsksForUsage(argc, argv))
        return Usage(true);
    STR_SCAN_OPTIONS options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    ReadLocalTimeZoneOnce();
    try {
        if (!options.root.empty()) {
            const std::filesystem::path root = std::filesystem::absolute(options.root);
            setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);
        }
        return Run(options);
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "prvx-scan: %s\n", exception.what());
        return 1;
    }
}
