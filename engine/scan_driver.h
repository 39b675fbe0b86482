// One whole scan: the folders of the scan list, each folder's message files, each message's
// store properties, the filters, the comparison key, the search among the messages seen so far
// and the choice of the original; the duplicates go to the scan's results worker. It runs on the
// main thread and reaches the main window through its host; the settings, the current-scan record,
// the flags and the session counters are the application's (theApp).
#pragma once

#include "engine/comparison_key.h"
#include "engine/duplicate_actions.h"
#include "engine/main_thread_calls.h"
#include "engine/records.h"
#include "engine/results_worker.h"
#include "engine/scan_host.h"
#include "platform/storecom/storecom.h"
#include "system/scan_breadcrumb.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CDirList;

// Where the time of a scan went, in nanoseconds, and how many messages were keyed.
struct STR_SCAN_PROFILE {
    int64_t ListingNs = 0;       // folder properties and directory listings
    int64_t OpeningNs = 0;       // opening each message file and reading its start (the key reads it from there)
    int64_t PropertiesNs = 0;    // the store's message properties and the record built from them
    int64_t SettingsNs = 0;      // the last scanned folder and message written to the settings
    int64_t FiltersNs = 0;
    int64_t KeyNs = 0;           // comparison keys
    int64_t MatchNs = 0;         // the search among the messages seen and the choice of the original
    int64_t AfterNs = 0;         // throttle, progress, summary, auto-stop, pause and stop tests
    int64_t ThrottleNs = 0;      // of which the throttle's waits
    int64_t TotalNs = 0;         // the whole scan loop
    int32_t Keyed = 0;
    bool Enabled = false;        // the parts above are timed only when set (the whole loop and Keyed always)
};

// The copy with the lower score is the better original: the read state, the flag and the
// priority count as far as the settings ask.
int16_t GetOriginalScore(const STR_FILE_ITEM& item);

// True when the four fingerprints are equal.
bool FingerprintsEqual(const STR_FILE_ITEM& first, const STR_FILE_ITEM& second);

// The first folder of theApp.m_AllFolders with the id, copied to folder; false (folder untouched)
// when there is none.
bool FindFolderById(int32_t folderId, STR_TREE_ITEM& folder);

// Moves the scan list's entry of each originals folder, in the originals' order, to the head of
// the list (compared by full path without regard to case), so that the last one is scanned first.
void MoveOriginalsFoldersFirst(std::vector<STR_TREE_ITEM>& scanList, const std::vector<STR_TREE_ITEM>& originals);

// The status line at the end of a scan, and again when its worker is done: "Scan completed. "
// (or "Scan stopped. "), the duplicates detected, and what was marked, deleted and displayed;
// after a Mark or Delete scan that could not act on some duplicates, how many, and that the error
// log tells why (or, reasonsLogged false, that the log could not be written).
std::u16string ScanEndStatusText(const STR_SCAN_ITEM& scan, bool stopped, bool reasonsLogged = true);

class CScanDriver {
public:
    CScanDriver(IScanHost& host, IMainThreadCalls& calls, IDuplicateActions& actions);

    // The scan. Before it: the scan list, the expected total, the store and the action mode are
    // set, theApp.m_bScanning is set and its stop and pause flags are clear.
    void ScanFolders();

    // Let the main window's waiting events through, then the flag.
    bool IsStopRequested();
    bool IsPauseRequested();
    // Stops or pauses the scan when an auto-stop rule matches.
    void CheckAutoStop();

    std::vector<STR_TREE_ITEM> m_ScanList;
    int32_t m_nTotalMessages = 0;            // messages the scan expects
    IStoreNamespace* m_pStore = nullptr;
    int32_t m_nAction = ActionDisplay;       // a DuplicateAction
    int32_t m_nShownSummary = 0;             // 1-based number of the history entry on display
    std::shared_ptr<cwtResults> m_pResults;  // the worker of the last scan
    // Given to each scan's worker: posted to the main thread when that worker is done.
    std::function<void()> m_OnWorkerFinished;
    STR_SCAN_PROFILE m_Profile;

private:
    void StartScan();
    void ScanFolder(const STR_TREE_ITEM& folder);
    struct STR_LISTED_FOLDER;
    void ScanFile(const STR_TREE_ITEM& folder, const std::u16string& folderName, IStoreFolder& storeFolder,
                  const CDirList& listing, const STR_LISTED_FOLDER& listed, size_t index, bool& stop);
    void MatchRecord(STR_FILE_ITEM& record);
    // The steps after a message; true when the scan is to stop.
    bool AfterMessage();
    void Throttle();
    void WaitWhilePaused();
    // The status line while the scan runs: the duplicates found so far, and, while the throttle
    // holds the scan back for the machine's load, that it does.
    std::u16string ProgressStatusText() const;
    void EndScan();
    // An entry of the error log: the folder's name, the path, then the entry's own lines.
    void LogError(const std::u16string& folderName, const std::u16string& path, std::vector<std::u16string> lines);
    // Logs once per scan a regular-expression filter that gave up on a message's text, or a filter
    // that cannot be used as written (unusable: its expression or date cannot be read, its text
    // is empty).
    void LogFilterGaveUp(size_t index, bool unusable, const std::u16string& folderName, const std::u16string& path);

    IScanHost& m_host;
    IMainThreadCalls& m_calls;
    IDuplicateActions& m_actions;
    STR_KEY_SETTINGS m_KeySettings;          // taken at the start of the scan
    int32_t m_nLastPercent = 0;
    // The throttle held the scan back within the last few seconds, as the status line says; the
    // time of its last wait.
    bool m_bSlowedForLoad = false;
    COleDateTime m_LastThrottleWait;
    bool m_bLastScanStopped = false;        // the last scan ended by a stop
    std::size_t m_nLogEntriesLostBefore = 0; // error-log entries not written before this scan
    std::u16string m_strLastFolderWritten;  // Debug/LastScannedFolder as last written
    // The folder and message about to be keyed, in the breadcrumb file while the scan runs and
    // in the settings store once it ends.
    CScanBreadcrumb m_Breadcrumb;
    std::u16string m_strLastMessage;
    // The files met in this scan, by device and inode.
    struct CDeviceInodeHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& file) const
        {
            return std::hash<uint64_t>()(file.second * 0x9E3779B97F4A7C15ull ^ file.first);
        }
    };
    std::unordered_set<std::pair<uint64_t, uint64_t>, CDeviceInodeHash> m_SeenFiles;
    int32_t m_nFilesSeenBefore = 0;          // in the folder in hand
    bool m_bNothingComparedLogged = false;   // the scan's one entry for messages with nothing to compare
    std::set<size_t> m_FiltersLoggedGivingUp;   // filter indexes whose search failing is logged
};
