#include "engine/app_lifecycle.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "platform/replacement_file.h"

#include "engine/filters.h"
#include "engine/originals_folders.h"
#include "engine/scan_history.h"
#include "engine/storage_switch.h"
#include "engine/toolbars.h"
#include "platform/file_operations.h"
#include "text/native_path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/storecom/storecom.h"
#include "platform/storecom/storestate.h"
#include "system/autostart.h"
#include "system/backups.h"
#include "system/file_tests.h"
#include "system/file_version_info.h"
#include "system/scan_breadcrumb.h"
#include "system/setting_access.h"
#include "system/sysinfo.h"
#include "system/text_files.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "system/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void RemoveFileQuietly(const std::u16string& path)
{
    if (!path.empty())
        ::unlink(ToNativePath(path).c_str());
}

// Whether a file is there with something in it.
bool HoldsData(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path native(ToNativePath(path));
    return std::filesystem::is_regular_file(native, error) && std::filesystem::file_size(native, error) > 0 && !error;
}

// A list file that is there but was not read whole would be written over at the end with what
// was read of it: it is kept first, beside itself, under the next free number after the highest
// one there (".001", ".002" ...). A file too large to be read at all holds nothing this session
// uses: it is moved there, which costs neither time nor room; a smaller one is copied (and moved
// when it cannot be copied). The kept file's name; empty when it could not be kept.
std::u16string KeepUnreadListFile(const std::u16string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(ToNativePath(path), error);
    const bool tooLarge = !error && size > static_cast<std::uintmax_t>(kSmallFileMostBytes);
    return KeepNumberedFile(path, tooLarge ? KeepBy::Move : KeepBy::CopyElseMove);
}

// Whether the program may create and replace files in the folder of a path.
bool FolderWritable(const std::u16string& path)
{
    const std::filesystem::path folder = std::filesystem::path(ToNativePath(path)).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

std::u16string DecimalText(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// The lines named in a box, one each (kSettingsLinesMore after the first kSettingsLinesShown).
std::u16string NamedLines(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (std::size_t i = 0; i < lines.size() && i < kSettingsLinesShown; ++i)
        text += u"\r\n" + lines[i];
    if (lines.size() > kSettingsLinesShown)
        text += u"\r\n" + std::u16string(kSettingsLinesMore) + DecimalText(static_cast<int>(lines.size() - kSettingsLinesShown));
    return text;
}

// The kept copies' names, joined for a box.
std::u16string KeptNames(const std::vector<STR_KEPT_COPY>& kept)
{
    std::u16string names;
    for (const STR_KEPT_COPY& copy : kept)
        names += (names.empty() ? u"" : u", ") + FromNativePath(copy.keptName);
    return names;
}

// Lines of a kept file that could not be read are named once, whoever kept the file as it was
// (this start, or a tool or an earlier run that wrote the file since): the copies noted beside
// it, and the lines of the file now when it could not be kept.
void TellLinesLeftOut(CPrvxApp& app, std::vector<STR_KEPT_COPY> kept, const std::vector<std::u16string>& linesNow,
                      const std::u16string& keptNow, const std::u16string& leftOutText, const std::u16string& keptAsText,
                      const std::u16string& notKeptText, const std::u16string& details)
{
    // Kept before by this process (named then): named again while the file still holds them.
    const std::string keptNowName = ToNativePath(keptNow);
    if (!linesNow.empty() && !keptNow.empty() &&
        std::none_of(kept.begin(), kept.end(), [&](const STR_KEPT_COPY& copy) { return copy.keptName == keptNowName; }))
        kept.push_back(STR_KEPT_COPY{std::string(), keptNowName, linesNow});
    std::vector<std::u16string> lines;
    for (const STR_KEPT_COPY& copy : kept)
        for (const std::u16string& line : copy.lines)
            if (std::find(lines.begin(), lines.end(), line) == lines.end())
                lines.push_back(line);
    const bool notKept = !linesNow.empty() && keptNow.empty();
    if (notKept)
        for (const std::u16string& line : linesNow)
            if (std::find(lines.begin(), lines.end(), line) == lines.end())
                lines.push_back(line);
    if (kept.empty() && !notKept)
        return;
    std::u16string text = leftOutText + NamedLines(lines) + u"\r\n";
    if (!kept.empty())
        text += u"\r\n" + keptAsText + KeptNames(kept) + u".";
    if (notKept)
        text += u"\r\n" + notKeptText;
    app.ShowStartupBox(text, details);
}

// Lines of the settings' registry file that could not be read are named once, and the file as
// it was is kept before anything writes it again.
void TellSettingsLinesLeftOut(CPrvxApp& app)
{
    if (app.m_Settings.m_mode == 1) {
        // The settings' INI file, alike.
        const std::u16string& ini = app.m_Settings.m_iniPath;
        const std::vector<std::u16string> lines = ProfileLinesNotRead(ini.c_str());
        const std::u16string kept = lines.empty() ? std::u16string() : KeepProfileFileWithLinesNotRead(ini.c_str());
        TellLinesLeftOut(app, TakeProfileKeptCopies(ini.c_str()), lines, kept, kSettingsLinesLeftOutText,
                         kSettingsFileKeptAs, kSettingsFileNotKept, kSettingsLinesDetails + ini);
        return;
    }
    const HKEY hive = app.m_Settings.m_allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::vector<std::u16string> lines = RegistryLinesNotRead(hive);
    const std::u16string kept = lines.empty() ? std::u16string() : KeepRegistryHiveWithLinesNotRead(hive);
    TellLinesLeftOut(app, TakeRegistryKeptCopies(hive), lines, kept, kSettingsLinesLeftOutText, kSettingsFileKeptAs,
                     kSettingsFileNotKept, kSettingsLinesDetails + FromNativePath(RegistryHiveFile(hive)));
}

} // namespace

void TellStoreStateLinesLeftOut(CPrvxApp& app, const std::u16string& storeRoot)
{
    if (storeRoot.empty())
        return;
    const std::string file = ToNativePath(storeRoot) + (storeRoot.back() == u'/' ? "" : "/") + kStoreStateFileName;
    std::vector<STR_KEPT_COPY> kept;
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    for (std::string& name : TakeKeptCopyNotes(file)) {
        // The lines are those the store left out of the kept copy.
        CStoreStateFile copy(folder + name);
        std::vector<std::u16string> lines;
        if (copy.Load())
            for (const std::string& line : copy.DamagedLines())
                lines.push_back(NarrowToWide(line, kCodePageUtf8, kCodePageUtf8));
        kept.push_back(STR_KEPT_COPY{file, std::move(name), std::move(lines)});
    }
    TellLinesLeftOut(app, std::move(kept), {}, {}, kStoreStateLinesLeftOutText, kStoreStateKeptAs, std::u16string(),
                     kStoreStateLinesDetails + FromNativePath(file));
}

bool InitApplicationPaths(CPrvxApp& app, bool userIsAdmin)
{
    app.InitProgramPaths();
    app.ReadBootstrapValues(userIsAdmin);
    QueryOsInformation(app.m_OsInfo, false);
    if (app.m_OsInfo.major < 1 && QueryOsVersionByNetApi(app.m_OsInfo.major, app.m_OsInfo.minor))
        app.m_OsInfo.version = DecimalText(app.m_OsInfo.major) + u"." + DecimalText(app.m_OsInfo.minor);
    app.m_bWindows64 = IsWow64() != 0 || IsOperatingSystem64Bit();
    if (!app.InitDataPaths()) {
        app.ShowStartupBox(kDataFolderMissingText);
        return false;
    }
    // A move of the settings to another place that was cut short is finished or undone before
    // anything reads them.
    if (const std::u16string settled = SettleStorageSwitch(app, userIsAdmin); !settled.empty())
        app.ShowStartupBox(settled);
    return true;
}

bool CheckMailClient(CPrvxApp& app, CMailStore& store, const std::function<void()>& waitBetweenTries)
{
    store.Init();
    if (!FileExists(store.m_clientExePath)) {
        app.ShowStartupBox(kClientMissingText);
        return false;
    }
    if (!store.IsClientSameBitness()) {
        app.ShowStartupBox(kEditionsText, kEditionsDetails);
        return false;
    }
    // Only the client's end leaves this loop: the box's answer, its countdown and closing it
    // all lead to the next test.
    while (store.IsClientRunning()) {
        app.ShowStartupBox(kClientRunningText, kClientRunningDetails, kTryAgainButton, kTryAgainCountdown);
        if (waitBetweenTries)
            waitBetweenTries();
    }
    store.ReadDatabase(0);
    if (store.m_folders.empty()) {
        // The store is found through the registry: a registry file that cannot be read hides it.
        if (const std::string hive = UnreadableUserOrMachineHiveFile(); !hive.empty())
            app.ShowStartupBox(kRegistryUnreadableText + FromNativePath(hive));
        else if (!FileExists(store.m_databasePath))
            app.ShowStartupBox(kStoreNotFoundText + (store.m_storeRoot.empty() || store.m_storeRoot == u"/"
                                                         ? std::u16string(kStoreRootMissing)
                                                         : store.m_storeRoot));
        else
            app.ShowStartupBox(kNotShutDownText);
        return false;
    }
    TellStoreStateLinesLeftOut(app, store.m_storeRoot);
    CFileVersionInfo version;
    app.m_strClientVersion.clear();
    if (version.Open(store.m_clientExePath))
        app.m_strClientVersion = version.GetProductVersion();
    return true;
}

void LoadSettingsAndLists(CPrvxApp& app)
{
    app.m_SessionStart = COleDateTime::GetCurrentTime();
    // Lists read only in part are kept as they were, and named in one box at the end.
    std::u16string unread;
    // True when the file was not read whole and is now kept.
    const auto keepUnread = [&unread](bool whole, const std::u16string& path) {
        if (whole || !HoldsData(path))
            return false;
        const std::u16string copy = KeepUnreadListFile(path);
        // Not kept: where the folder cannot be written, the end cannot write the file either.
        const std::u16string notKept = FolderWritable(path) ? kUnreadListNotKept : kUnreadListNotKeptNorWritten;
        unread += u"\r\n" + GetFileNameFromPath(path, true) +
                  (copy.empty() ? notKept : kUnreadListKeptAs + copy);
        return !copy.empty();
    };
    // A shared list not read whole that could not be kept now is never written over with what was
    // read of it: the end takes it for another writer's file that it cannot read, which is kept
    // first or else left as it is.
    const auto keepUnreadList = [&keepUnread](bool whole, auto& list) {
        if (!whole && HoldsData(list.Path) && !keepUnread(false, list.Path))
            list.Stamp = STR_LIST_FILE_STAMP{true, false, 0, 0};
    };
    // Each shared list's stamp is taken before it is read, for its writer at the end.
    app.m_FiltersRead = {app.m_strFiltersFile, TakeListFileStamp(app.m_strFiltersFile), {}};
    const bool filtersWhole = LoadFilters(app.m_strFiltersFile, app.m_Filters, false);
    app.m_FiltersRead.AsRead = app.m_Filters;
    keepUnreadList(filtersWhole, app.m_FiltersRead);
    app.m_ScanHistory.clear();
    app.m_ScanHistoryRead = {app.m_strLogFile, TakeListFileStamp(app.m_strLogFile), {}};
    const bool historyWhole = LoadScanHistory(app.m_strLogFile, app.m_ScanHistory);
    app.m_ScanHistoryRead.AsRead = app.m_ScanHistory;
    keepUnreadList(historyWhole, app.m_ScanHistoryRead);
    const std::vector<std::u16string> namesNotWhole = app.LoadNameLists();
    for (auto* list : {&app.m_HeaderNamesRead, &app.m_AttachmentNamesRead})
        keepUnreadList(std::find(namesNotWhole.begin(), namesNotWhole.end(), list->Path) == namesNotWhole.end(), *list);
    // The folder tree reads the checked folders later, and the end writes them over.
    std::vector<std::u16string> checked;
    keepUnread(LoadTextFileLines(app.m_strCheckedFile, checked, false, false, -1), app.m_strCheckedFile);
    app.ReadSettingsMirror();
    // A scan that never ended (the process was killed, or crashed) left its last message in the
    // breadcrumb: the settings store takes it over, where the bug report reads it.
    SettleScanBreadcrumb(app.m_Settings, app.m_strBreadcrumbFile);
    if (app.m_Settings.IsStoreUnreadable())
        app.ShowStartupBox(kSettingsUnreadableText, kSettingsUnreadableDetails);
    else
        TellSettingsLinesLeftOut(app);
    app.m_OriginalsFolders.clear();
    app.m_OriginalsFoldersRead = {app.m_strFoldersFile, TakeListFileStamp(app.m_strFoldersFile), {}};
    const bool foldersWhole = LoadOriginalsFolders(app.m_strFoldersFile, app.m_OriginalsFolders);
    app.m_OriginalsFoldersRead.AsRead = app.m_OriginalsFolders;
    keepUnreadList(foldersWhole, app.m_OriginalsFoldersRead);
    // Only the settings page writes the toolbar file, and it leaves a damaged one as it is: once
    // kept, the file takes what could be read of it.
    app.m_ToolbarsRead = TakeListFileStamp(app.m_strToolbarsFile);
    if (keepUnread(LoadResultsToolbar(app.m_strToolbarsFile, app.m_ToolbarCommands, app.m_ToolbarButtons),
                   app.m_strToolbarsFile) &&
        ReplaceToolbarsXml(app.m_strToolbarsFile, app.m_ToolbarButtons))
        app.m_ToolbarsRead = TakeListFileStamp(app.m_strToolbarsFile);
    if (!unread.empty())
        app.ShowStartupBox(kUnreadListsText + unread, kUnreadListsDetails + app.m_strDataFolder);
    if (!ApplyProcessPriority(app))
        app.ShowStartupBox(kPriorityRefusedText, kPriorityRefusedDetails);
    app.ApplyScanningSpeed();
    SetRunAtStartup(app.m_bStartWithWindows, app.m_strModulePath + u" /startup", app.m_Settings.m_autostartValueName,
                    app.m_Settings.m_allUsers);
}

bool ApplyProcessPriority(const CPrvxApp& app)
{
    const int nice = app.m_nProcessPriority == 2 ? -15 : app.m_nProcessPriority == 1 ? -5 : 0;
    // On Linux a nice value belongs to a thread, so every thread of the process is set.
    std::vector<pid_t> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            threads.push_back(static_cast<pid_t>(std::stol(name)));
    }
    if (threads.empty())
        threads.push_back(0); // no thread list: the calling thread
    bool refused = false;
    for (const pid_t thread : threads) {
        const id_t id = static_cast<id_t>(thread);
        errno = 0;
        const int current = ::getpriority(PRIO_PROCESS, id);
        if ((current == -1 && errno != 0) || current == nice)
            continue; // ended meanwhile, or already there
        if (::setpriority(PRIO_PROCESS, id, nice) != 0 && errno != ESRCH && nice < 0 && nice < current)
            refused = true;
    }
    return !refused;
}

bool ReplaceFiltersFile(const std::u16string& path, const std::vector<STR_FILTER_ITEM>& filters)
{
    // The writer adds to an existing file, so the new list goes into a file of its own first.
    const std::u16string fresh = path + u".new";
    RemoveFileQuietly(fresh);
    // The error told is the failed step's, not the tidying's after it.
    const auto failed = [&fresh] {
        const uint32_t error = GetLastError();
        RemoveFileQuietly(fresh);
        SetLastError(error);
        return false;
    };
    SetLastError(ERROR_SUCCESS);
    if (!SaveFilters(fresh, filters))
        return failed();
    if (!ReplaceFileWith(ToNativePath(fresh), ToNativePath(path))) {
        SetLastErrorFromErrno();
        return failed();
    }
    return true;
}

std::u16string UnsavedAtEndLine(const std::u16string& path, uint32_t error)
{
    std::u16string line = GetFileNameFromPath(path, true);
    const std::u16string text = error == ERROR_SUCCESS ? std::u16string() : SystemErrorMessage(error);
    if (!text.empty())
        line += u": " + text;
    return line;
}

bool SaveListsAtExit(CPrvxApp& app)
{
    app.MakeDataFolder();
    std::vector<std::u16string> unsaved = std::move(app.m_UnsavedAtEnd);
    app.m_UnsavedAtEnd.clear();
    // Each file is named with the error of its own write.
    const auto note = [&unsaved](bool saved, const std::u16string& path) {
        if (!saved)
            unsaved.push_back(UnsavedAtEndLine(path, GetLastError()));
    };
    // Each list is merged with what another writer changed since start-up read it.
    const auto written = [](SharedListWrite outcome) { return outcome != SharedListWrite::Failed; };
    const auto clear = [] {
        SetLastError(ERROR_SUCCESS);
        return true;
    };
    note(clear() && written(WriteSharedList(
             app.m_FiltersRead, app.m_strFiltersFile, app.m_Filters,
             [](const std::u16string& path, std::vector<STR_FILTER_ITEM>& filters) {
                 return LoadFilters(path, filters, false);
             },
             ReplaceFiltersFile, SameFilter, app.m_strErrorsFile)),
         app.m_strFiltersFile);
    note(clear() && written(WriteSharedList(app.m_ScanHistoryRead, app.m_strLogFile, app.m_ScanHistory, LoadScanHistory,
                                 SaveScanHistory, SameScanSummary, app.m_strErrorsFile)),
         app.m_strLogFile);
    std::vector<std::pair<std::u16string, uint32_t>> namesUnsaved;
    if (clear() && !app.SaveNameLists(&namesUnsaved))
        for (const auto& [path, error] : namesUnsaved)
            unsaved.push_back(UnsavedAtEndLine(path, error));
    note(clear() && written(WriteSharedList(
             app.m_OriginalsFoldersRead, app.m_strFoldersFile, app.m_OriginalsFolders, LoadOriginalsFolders,
             SaveOriginalsFolders,
             [](const STR_TREE_ITEM& one, const STR_TREE_ITEM& other) {
                 return CompareNoCaseW(one.FullPath.Raw(), other.FullPath.Raw()) == 0;
             },
             app.m_strErrorsFile)),
         app.m_strFoldersFile);
    if (unsaved.empty())
        return true;
    std::u16string text = kUnsavedAtEndText;
    for (const std::u16string& name : unsaved)
        text += u"\r\n" + name;
    app.ShowStartupBox(text, kUnsavedAtEndDetails + app.m_strDataFolder);
    return false;
}

bool ResetSettings(CPrvxApp& app)
{
    bool done = app.m_Settings.DeleteAll();
    app.m_Settings.m_mode = 0;
    done = WriteIniInt(kBootstrapSection, kBootstrapPortableMode, 0, app.m_strConfigFile) && done;
    app.m_Settings.m_allUsers = 0;
    done = WriteIniInt(kBootstrapSection, kBootstrapAllUsers, 0, app.m_strConfigFile) && done;
    app.m_nPortableConfigFiles = 0;
    done = WriteIniInt(kBootstrapSection, kBootstrapPortableConfigFiles, 0, app.m_strConfigFile) && done;
    RemoveFileQuietly(app.m_strHeadersFile);
    RemoveFileQuietly(app.m_strAttachmentsFile);
    app.InitDataPaths();
    return done;
}
