// The program's application state: one object, theApp, that the engine and every window read.
// It holds the settings store and a mirror of the settings read at start-up, the program's
// paths, the lists of folders, filters and scans, the record of the running scan, the scan
// flags and the counters of this run, and the mail store object. Fonts, icons, colours and
// window handles belong to the windows and are not kept here.
#pragma once

#include "engine/comparison_key.h"
#include "engine/info_box.h"
#include "engine/records.h"
#include "engine/shared_lists.h"
#include "store/mailstore.h"
#include "system/app_settings.h"
#include "system/sysinfo.h"
#include "system/text_size.h"
#include "text/date_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The header names compared when "Headers.lst" is missing or cannot be read whole.
const std::vector<std::u16string>& DefaultHeaderNames();

class CPrvxApp {
public:
    CPrvxApp();
    CPrvxApp(const CPrvxApp&) = delete;
    CPrvxApp& operator=(const CPrvxApp&) = delete;

    // --- Paths (start-up) -------------------------------------------------------------------

    // The program file, its folder, the help, release-notes and bootstrap files beside it, the
    // temporary folder, and the product name and version from the program's version block.
    void InitProgramPaths();
    // The three bootstrap values of "PRVX.cfg" (m_strConfigFile): read only for an
    // administrator, else all three are 0 whatever the file says.
    void ReadBootstrapValues(bool userIsAdmin);
    // The data folder from the bootstrap values (made when missing), the settings store's INI
    // path and the data files' paths; a temporary folder that is no folder becomes the data folder.
    // False, with the data folder and every data file's path empty, when there is no folder for
    // the data: no home folder to find it under (DataFolderMissingText says so).
    bool InitDataPaths();
    // Makes the data folder again when it is missing (removed while the program ran); false when
    // it is not there afterwards.
    bool MakeDataFolder() const;

    // --- Settings mirror --------------------------------------------------------------------

    // Every mirrored setting set to its default, as an empty store reads: no scheduled time;
    // the time of the auto-stop rule stays as it is.
    void SetMirrorDefaults();
    // Reads every mirrored setting from m_Settings with its default: the one reading that every
    // page, the scan and the schedule take. A number outside the values the program has a meaning
    // for reads as the default, as a missing one does; a count rule without a count to reach is
    // off. A time of day that is missing or cannot be read becomes the current date and time
    // (AutoStopAt) or no time (ScheduledTime: the schedule starts no scan without one).
    void ReadSettingsMirror();
    // Writes every mirrored setting back to m_Settings; times as their time of day.
    void WriteSettingsMirror() const;
    // The header names of "Headers.lst" (the five defaults when the file is missing or cannot
    // be read) and the attachment names of "Attachments.lst" (empty when missing or unreadable).
    // The paths of the files that are there but were not read whole.
    std::vector<std::u16string> LoadNameLists();
    // Writes both name lists back, merged with what another writer changed since they were
    // read (shared_lists.h); false when either cannot be written, each such list's path then
    // added to unsaved (when given) with the system's error of its write.
    bool SaveNameLists(std::vector<std::pair<std::u16string, uint32_t>>* unsaved = nullptr);

    // --- Scanning-speed presets -------------------------------------------------------------

    // The processor-load threshold, the pause and the progress-bar colour of m_nScanningSpeed.
    void ApplyScanningSpeed();
    // The preset's name of m_nScanningSpeed.
    std::u16string GetScanningSpeedName() const;

    // --- Message box ------------------------------------------------------------------------

    // The program's message box: -1 without showing anything when the kind is -1, else 1 for
    // button 1 (or Enter) and 0 for button 2 (or Escape). Icon 1 at 0 is the program's icon.
    int ShowInfoBox(const std::u16string& text, const std::u16string& details, const std::u16string& caption,
                    const std::u16string& button1, const std::u16string& button2, uint32_t icon1, uint32_t icon2,
                    const std::u16string& link1, const std::u16string& link2, uintptr_t parent, int16_t kind,
                    int32_t countdown) const;
    int ShowInfoBox(STR_INFO_BOX box) const;
    // A box of start-up: one button, the product name as caption, the program's icon.
    int ShowStartupBox(const std::u16string& text, const std::u16string& details = {},
                       const std::u16string& button1 = {}, int32_t countdown = 0, bool closeCancels = false) const;

    // --- Launching other programs (engine/program_launcher.cpp) ------------------------------

    // Opens the help folder's page of the topic ("Index.htm" for an empty topic) with the
    // desktop's program for it, or with Shift held in the web browser; when the page is missing,
    // says "Help file is missing." and starts nothing. When no program could show the page, the
    // program's box (raised on the launcher's thread) names the page's path.
    void ShowHelp(const std::u16string& topic) const;
    // Opens the address with the desktop's program for it, or with Shift held with the web
    // browser's command.
    void OpenUrl(const std::u16string& address) const;
    // Opens an existing file with the desktop's program for it; nothing when it does not exist.
    // When no program could open it, failed (when given) is told on the launcher's thread.
    void ShellOpenFile(const std::u16string& path, std::function<void()> failed = {}) const;

    // --- Comparison key ---------------------------------------------------------------------

    // The settings the comparison key reads, taken from the mirror.
    STR_KEY_SETTINGS GetKeySettings() const;
    // Keys one message file under the mirror's settings (see the free BuildComparisonKey).
    STR_KEY_RESULT BuildComparisonKey(STR_FILE_ITEM& item, std::string* headerText = nullptr,
                                      std::u16string* plainText = nullptr, std::u16string* htmlText = nullptr) const;
    bool IsHeaderInList(const std::string& name) const;
    bool IsAttachmentInList(const std::u16string& name) const;

    // --- Members ----------------------------------------------------------------------------

    CAppSettings m_Settings;                 // the settings store (mode, all-users, INI path, product)
    int32_t m_nPortableConfigFiles = 0;      // with AllUsers 1 and not 0: the data folder is the program folder
    STR_OS_INFO m_OsInfo;
    std::u16string m_strModulePath;          // the program file
    std::u16string m_strConfigFile;          // program folder + "PRVX.cfg"
    std::u16string m_strToolbarsFile;        // data folder + "Toolbars.xml"
    std::u16string m_strHelpFile;            // program folder + "help": the folder of help pages
    std::u16string m_strReadmeFile;          // program folder + "PRVX.txt"
    std::u16string m_strLogFile;             // data folder + "Log.xml"
    std::u16string m_strErrorsFile;          // data folder + "Errors.log"
    std::u16string m_strBreadcrumbFile;      // data folder + "Breadcrumb.dat": the scan's last message
    std::u16string m_strCheckedFile;         // data folder + "Checked.lst"
    std::u16string m_strHeadersFile;         // data folder + "Headers.lst"
    std::u16string m_strAttachmentsFile;     // data folder + "Attachments.lst"
    std::u16string m_strProgramFolder;       // ends in "/"
    std::u16string m_strDataFolder;          // ends in "/"
    std::vector<std::u16string> m_UnsavedAtEnd; // lines of the end's box for data files it could not write (UnsavedAtEndLine)
    // What was read of the shared lists in the data folder, for their writers (shared_lists.h).
    STR_SHARED_LIST<STR_FILTER_ITEM> m_FiltersRead;
    STR_SHARED_LIST<STR_SCAN_ITEM> m_ScanHistoryRead;
    STR_SHARED_LIST<std::u16string> m_HeaderNamesRead;
    STR_SHARED_LIST<std::u16string> m_AttachmentNamesRead;
    STR_SHARED_LIST<STR_TREE_ITEM> m_OriginalsFoldersRead;
    STR_LIST_FILE_STAMP m_ToolbarsRead;
    std::u16string m_strTempFolder;          // without trailing "/"
    std::u16string m_strStoreFolder;         // the mail store's directory, ends in "/"
    std::u16string m_strFeedsFolder;         // m_strStoreFolder + "Your feeds/"
    std::vector<STR_TREE_ITEM> m_AllFolders; // every folder of the store
    std::vector<STR_TREE_ITEM> m_OriginalsFolders; // in their order of rank
    int32_t m_nNextFolderMenuId = 50000;     // last command id given to a store-folder menu item
    CMailStore m_MailStore;
    std::u16string m_strClientVersion;       // the mail client's product version
    int32_t m_nScrollBarWidth = 0;
    int32_t m_nSmallIconSize = 0;
    int32_t m_nLargeIconSize = 0;
    std::u16string m_strFontName;            // face of the main dialog's and the prompt's font
    std::u16string m_strFiltersFile;         // data folder + "Filters.xml"
    std::vector<STR_FILTER_ITEM> m_Filters;
    bool m_bFiltersMatchAll = false;         // Filters/MatchAll, kept by the main dialog
    bool m_bFiltersSuspended = false;        // Filters/Suspended, kept by the main dialog
    int16_t m_nMethod = 0;
    bool m_bCrossFoldersComparison = false;
    bool m_bDisplayOriginals = false;
    bool m_bAllowMarkOriginals = false;
    bool m_bGroupByOriginals = false;
    std::u16string m_strResultsFontName;
    std::vector<std::u16string> m_FontNames; // installed font names
    std::vector<STR_TOOLBAR_BUTTON> m_ToolbarCommands;
    std::vector<STR_TOOLBAR_BUTTON> m_ToolbarButtons;
    std::vector<STR_SCAN_ITEM> m_ScanHistory;
    STR_SCAN_ITEM m_CurrentScan;
    bool m_bStop = false;                    // a stop of the running scan is requested
    bool m_bPause = false;                   // the running scan is paused
    COleDateTime m_SessionStart;
    int32_t m_nSessionScans = 0;
    double m_dSessionScannedBytes = 0.0;
    double m_dSessionDuplicateBytes = 0.0;
    int32_t m_nSessionScanned = 0;
    int32_t m_nSessionDuplicates = 0;
    int32_t m_nResultsWindowCount = 0;
    int32_t m_nHeadersCompare = 0;
    int16_t m_nHeaderCriteria = 0;
    std::vector<std::u16string> m_HeaderNames;
    bool m_bTrimTextLeading = false;
    bool m_bTrimTextTrailing = false;
    int16_t m_nTextPartsCompare = 0;
    int16_t m_nAlternativeCriteriaLight = 0;
    int32_t m_nAttachmentsCompare = 0;
    int16_t m_nAttachmentCriteria = 0;
    std::vector<std::u16string> m_AttachmentNames;
    bool m_bOriginalsHigherPriority = false;
    bool m_bOriginalsUnreadStatus = false;
    bool m_bOriginalsFlagged = false;
    std::u16string m_strFoldersFile;         // data folder + "Folders.xml"
    int32_t m_nAutoStop = 0;
    bool m_bAutoStopCountDuplicates = false;
    int32_t m_nThresholdDuplicates = 0;
    bool m_bAutoStopCountScanned = false;
    int32_t m_nThresholdScanned = 0;
    bool m_bAutoStopTime = false;
    COleDateTime m_AutoStopAt;
    int32_t m_nAutoStopAfterHours = 0;
    int32_t m_nThresholdHours = 0;
    int32_t m_nProcessPriority = 0;
    int32_t m_nThreadsPriority = 0;
    int16_t m_nScanningSpeed = 0;
    int32_t m_nCpuThreshold = 0;             // percent of processor load above which the scan waits
    int32_t m_nThrottlePause = 0;            // milliseconds the scan waits per throttled message
    COLORREF m_crProgressBar = 0;            // progress-bar colour of the speed preset
    bool m_bStartWithWindows = false;
    bool m_bMonday = false;
    bool m_bTuesday = false;
    bool m_bWednesday = false;
    bool m_bThursday = false;
    bool m_bFriday = false;
    bool m_bSaturday = false;
    bool m_bSunday = false;
    COleDateTime m_ScheduledTime;
    bool m_bStartupCheckUpdates = false;
    bool m_bDisplayExtraWarnings = true;     // as the setting's default: a scan by hand asks until it is read
    bool m_bScanInTheBackground = false;
    std::vector<int32_t> m_FontSizes;        // text sizes offered for the results list
    bool m_bWindows64 = false;
    bool m_bScanning = false;                // a scan is running
    bool m_bRestart = false;                 // the program starts itself again when it ends
    bool m_bReset = false;                   // with m_bRestart: the settings are wiped first
};

// The one application object.
extern CPrvxApp theApp;

// Puts theApp back into the state it has right after construction (for tests and tools).
void ResetAppState();
