#include "engine/scan_driver.h"

#include "engine/auto_stop.h"
#include "engine/error_log.h"
#include "engine/filters.h"
#include "engine/prvx_app.h"
#include "engine/store_dates.h"
#include "platform/held_message_file.h"
#include "store/mime_message.h"
#include "text/native_path.h"
#include "system/dir_list.h"
#include "system/file_tests.h"
#include "system/file_unlock.h"
#include "system/freed_memory.h"
#include "system/path_text.h"
#include "system/text_files.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Where the time goes is measured only when asked: a scan reads the clock some ten times per
// message otherwise. A lap started while not measuring adds nothing.
constexpr Clock::time_point kNotTimed = Clock::time_point::min();

Clock::time_point StartLap(const STR_SCAN_PROFILE& profile)
{
    return profile.Enabled ? Clock::now() : kNotTimed;
}

// Adds the time since start to the counter and restarts the clock.
void Lap(int64_t& counter, Clock::time_point& start)
{
    if (start == kNotTimed)
        return;
    const Clock::time_point now = Clock::now();
    counter += std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
    start = now;
}

// A text of the store's properties: UTF-8 (the ANSI code page here) that keeps every unit of
// the field it was read from, a NUL and a byte that did not decode among them (the store
// stand-in writes it so; text/codepage.h WideToUtf8KeepingUnits).
std::u16string FromAnsi(const char* text)
{
    return text == nullptr ? std::u16string() : Utf8KeepingUnitsToWide(text);
}

// Whether the directory can be opened for listing.
bool CanListFolder(const std::u16string& folder)
{
    DIR* directory = ::opendir(ToNativePath(folder).c_str());
    if (directory == nullptr)
        return false;
    ::closedir(directory);
    return true;
}

// The store's message state and priority in the record's terms.
void FillFromProperties(STR_FILE_ITEM& record, const MESSAGEPROPS& props)
{
    record.From = FromAnsi(props.pszDisplayFrom);
    record.Subject = FromAnsi(props.pszNormalSubject);
    record.To = FromAnsi(props.pszDisplayTo);
    record.Size = props.cbMessage;
    record.SizeText = LongToText((static_cast<long>(props.cbMessage) + 1023) / 1024);
    record.IsRead = (props.dwState & MSG_UNREAD) != 0 ? 0 : 1;
    record.IsFlagged = (props.dwState & MSG_FLAGGED) != 0 ? 1 : 0;
    record.Priority = props.priority == IMSG_PRI_HIGH ? 2 : props.priority == IMSG_PRI_LOW ? 0 : 1;
}

} // namespace

int16_t GetOriginalScore(const STR_FILE_ITEM& item)
{
    int16_t score = 0;
    if (theApp.m_bOriginalsUnreadStatus)
        score = static_cast<int16_t>(score + item.IsRead);
    if (theApp.m_bOriginalsFlagged)
        score = static_cast<int16_t>(score - item.IsFlagged);
    if (theApp.m_bOriginalsHigherPriority)
        score = static_cast<int16_t>(score - item.Priority);
    return score;
}

bool FingerprintsEqual(const STR_FILE_ITEM& first, const STR_FILE_ITEM& second)
{
    return first.HeadersFingerprint == second.HeadersFingerprint &&
           first.AttachmentsFingerprint == second.AttachmentsFingerprint &&
           first.TextFingerprint == second.TextFingerprint && first.FolderFingerprint == second.FolderFingerprint;
}

bool FindFolderById(int32_t folderId, STR_TREE_ITEM& folder)
{
    for (const STR_TREE_ITEM& entry : theApp.m_AllFolders) {
        if (entry.FolderId == folderId) {
            folder = entry;
            return true;
        }
    }
    return false;
}

void MoveOriginalsFoldersFirst(std::vector<STR_TREE_ITEM>& scanList, const std::vector<STR_TREE_ITEM>& originals)
{
    for (const STR_TREE_ITEM& original : originals) {
        for (size_t i = 0; i < scanList.size(); ++i) {
            if (CompareNoCaseW(scanList[i].FullPath.Raw(), original.FullPath.Raw()) == 0) {
                STR_TREE_ITEM entry = std::move(scanList[i]);
                scanList.erase(scanList.begin() + static_cast<std::ptrdiff_t>(i));
                scanList.insert(scanList.begin(), std::move(entry));
                break;
            }
        }
    }
}

CScanDriver::CScanDriver(IScanHost& host, IMainThreadCalls& calls, IDuplicateActions& actions)
    : m_host(host), m_calls(calls), m_actions(actions)
{
}

bool CScanDriver::IsStopRequested()
{
    m_host.PumpMainWindowEvents();
    return theApp.m_bStop;
}

bool CScanDriver::IsPauseRequested()
{
    m_host.PumpMainWindowEvents();
    return theApp.m_bPause;
}

void CScanDriver::CheckAutoStop()
{
    const STR_AUTO_STOP_RULES rules = AutoStopRulesOf(theApp);
    // The clock and the hour count are asked only for the rules that read them.
    const COleDateTime now = rules.m_bAutoStopTime ? m_host.Now() : COleDateTime();
    const int32_t hours = rules.m_nAutoStopAfterHours == 1 ? m_host.ElapsedHours() : 0;
    if (FindAutoStopRule(rules, theApp.m_CurrentScan, now, hours, m_host.GetMemoryLoad()) == AutoStopNone)
        return;
    if (theApp.m_nAutoStop == 1) {
        theApp.m_bStop = true;
    } else {
        theApp.m_bPause = true;
        m_host.SetPauseButtonPressed(true);
    }
}

void CScanDriver::Throttle()
{
    if (static_cast<int32_t>(m_host.GetCpuUsage()) <= theApp.m_nCpuThreshold) {
        // The note goes once the scan has run a while without waiting, so that it does not
        // flicker on a load about the threshold.
        if (m_bSlowedForLoad && (m_host.Now().GetDate() - m_LastThrottleWait.GetDate()) * 86400.0 >= 3.0) {
            m_bSlowedForLoad = false;
            m_host.SetStatusText(ProgressStatusText(), ScanStatusNone);
        }
        return;
    }
    m_LastThrottleWait = m_host.Now();
    if (!m_bSlowedForLoad) {
        m_bSlowedForLoad = true;
        m_host.SetStatusText(ProgressStatusText(), ScanStatusNone);
    }
    Clock::time_point start = StartLap(m_Profile);
    m_host.PumpAllEvents();
    m_host.Sleep(static_cast<uint32_t>(theApp.m_nThrottlePause > 0 ? theApp.m_nThrottlePause : 0));
    Lap(m_Profile.ThrottleNs, start);
}

std::u16string CScanDriver::ProgressStatusText() const
{
    std::u16string text = u"Scanning folders for duplicates... " + ULongToText(m_pResults->m_Duplicates.size()) +
                          u" duplicates found so far.";
    if (m_bSlowedForLoad)
        text += u" Slowed down while the computer is busy (processor load above " +
                IntToText(theApp.m_nCpuThreshold) + u"%).";
    return text;
}

void CScanDriver::WaitWhilePaused()
{
    // The status line's count is brought up to the summary's when the pause takes hold (it
    // changes otherwise only as the percentage rises).
    if (IsPauseRequested() && !IsStopRequested()) {
        m_host.SetStatusText(ProgressStatusText(), ScanStatusNone);
        m_host.UpdateScanSummary(2);
    }
    while (IsPauseRequested() && !IsStopRequested()) {
        m_host.Sleep(50);
        m_host.PumpAllEvents();
    }
}

void CScanDriver::LogError(const std::u16string& folderName, const std::u16string& path,
                           std::vector<std::u16string> lines)
{
    lines.insert(lines.begin(), {folderName, path});
    AppendErrorLogEntry(theApp.m_strErrorsFile, lines);
}

void CScanDriver::LogFilterGaveUp(size_t index, bool unusable, const std::u16string& folderName,
                                  const std::u16string& path)
{
    if (index >= theApp.m_Filters.size() || m_FiltersLoggedGivingUp.count(index) != 0)
        return;
    m_FiltersLoggedGivingUp.insert(index);
    const STR_FILTER_ITEM& filter = theApp.m_Filters[index];
    const std::u16string described = DescribeFilter(filter);
    if (!unusable) {
        LogError(folderName, path,
                 {u"Error: The regular expression of the filter " + described +
                     u" is too complex for the text of this message.",
                  u"Undertaken Action: The filter does not match this message, nor any other message it is too "
                     u"complex for in this scan (logged once)."});
    } else if (filter.Criteria == FilterDate) {
        LogError(folderName, path,
                 {u"Error: The date of the filter " + described + u" cannot be read as a date.",
                  u"Undertaken Action: The filter neither passes nor fails any message in this scan (logged once).",
                  u"Possible Resolution: Enter the date again in the list of filters."});
    } else if (filter.TextField.empty()) {
        LogError(folderName, path,
                 {u"Error: The filter " + described + u" has no text to compare.",
                  u"Undertaken Action: The filter neither passes nor fails any message in this scan (logged once).",
                  u"Possible Resolution: Give the filter a text in the list of filters."});
    } else {
        LogError(folderName, path,
                 {u"Error: The regular expression of the filter " + described + u" cannot be read.",
                  u"Undertaken Action: The filter matches no message in this scan (logged once).",
                  u"Possible Resolution: Correct the regular expression in the list of filters."});
    }
}

void CScanDriver::StartScan()
{
    // One worker at a time: the previous scan's worker may still count into the current-scan
    // record and store it as the last history entry, so it finishes before the record is reset.
    if (m_pResults) {
        m_pResults->WaitUntilDone([this] {
            m_host.PumpAllEvents();
            if (!m_pResults->IsFinished())
                m_host.Sleep(5);
        });
    }

    m_FiltersLoggedGivingUp.clear();
    m_nLogEntriesLostBefore = ErrorLogEntriesNotWritten();
    STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    scan.TotalScanned = 0;
    scan.TotalIgnored = 0;
    scan.TotalInvalid = 0;
    scan.TotalFilteredOut = 0;
    scan.TotalDuplicates = 0;
    scan.TotalOriginals = 0;
    scan.DuplicatesHandled = 0;
    scan.DuplicatesOpened = 0;
    scan.DuplicatesMarked = 0;
    scan.DuplicatesDeleted = 0;
    scan.DuplicatesDisplayed = 0;
    scan.SpaceByDuplicates = 0.0;
    scan.SpaceByOriginals = 0.0;
    scan.PercentCompleted = 0;
    scan.ComparisonMethod = theApp.m_nMethod;
    scan.Action = m_nAction;
    scan.MailfoldersScanned = static_cast<int32_t>(m_ScanList.size());
    scan.CFC = theApp.m_bCrossFoldersComparison ? 1 : 0;
    scan.ScanStarted = m_host.Now();
    // The record may still hold the end of the run's last scan: this scan has none until it ends.
    scan.ScanEnded = COleDateTime();

    STR_WORKER_COUNTERS counters;
    counters.CurrentScan = &theApp.m_CurrentScan;
    counters.SessionDuplicates = &theApp.m_nSessionDuplicates;
    counters.SessionDuplicateBytes = &theApp.m_dSessionDuplicateBytes;
    m_pResults = std::make_shared<cwtResults>(m_calls, m_actions, counters, theApp.m_bDisplayOriginals);
    m_pResults->m_nAction = m_nAction;
    // The worker's counts are final when it ends: the status line tells them then (the scan's
    // end told those of the moment, before the worker had acted on anything).
    m_pResults->m_OnFinished = [this, worker = m_pResults.get()] {
        if (m_pResults.get() == worker && !theApp.m_bScanning)
            m_host.SetStatusText(ScanEndStatusText(theApp.m_CurrentScan, m_bLastScanStopped,
                                                   ErrorLogEntriesNotWritten() == m_nLogEntriesLostBefore),
                                 m_bLastScanStopped ? ScanStatusStopped : ScanStatusCompleted);
        if (m_OnWorkerFinished)
            m_OnWorkerFinished();
    };
    // The map holds about one entry per message: made large enough once, it is not rehashed as
    // it grows (every rehash walks all the entries kept so far).
    if (m_nTotalMessages > 0)
        m_pResults->m_DuplicateMap.reserve(static_cast<size_t>(m_nTotalMessages));

    m_KeySettings = theApp.GetKeySettings();
    // Every message that passes the filters is keyed, whatever its file's size: the reader makes
    // equal what differs in line ends, in the line lengths of Base64 and quoted-printable data and
    // in the blank after a field's colon, so copies that compare equal need not have equal sizes.
    m_SeenFiles.clear();
    try {
        m_SeenFiles.reserve(static_cast<size_t>(std::max<int32_t>(0, m_nTotalMessages)));
    } catch (const std::exception&) {
        // Room is only a hint: the set grows as needed.
    }
    m_bNothingComparedLogged = false;
    m_nLastPercent = 0;
    m_bSlowedForLoad = false;
    const bool timed = m_Profile.Enabled;
    m_Profile = STR_SCAN_PROFILE();
    m_Profile.Enabled = timed;
    m_strLastFolderWritten.clear();
    m_strLastMessage.clear();
    // A breadcrumb an earlier scan left (it never ended) reaches the settings before this scan's
    // own takes its place.
    SettleScanBreadcrumb(theApp.m_Settings, theApp.m_strBreadcrumbFile);
    if (!m_Breadcrumb.Open(theApp.m_strBreadcrumbFile) && !theApp.m_strBreadcrumbFile.empty() &&
        m_Breadcrumb.LastFailure() != CScanBreadcrumb::Failure::InUse) {
        // Another scan that holds the file keeps the breadcrumb; any other failure is told.
        AppendErrorLogEntry(theApp.m_strErrorsFile,
                            {theApp.m_strBreadcrumbFile, u"Error: The scan's breadcrumb file cannot be written.",
                             u"Undertaken Action: The scan goes on without it; should the program end in the "
                             u"middle of this scan, the next start cannot name the message it was at.",
                             u"Possible Cause: The disk of the program's data folder is full or cannot be "
                             u"written."});
    }

    m_host.SetProgress(0);
    theApp.m_ScanHistory.push_back(scan);
    m_nShownSummary = static_cast<int32_t>(theApp.m_ScanHistory.size());
    m_host.UpdateScanSummary(1);
}

void CScanDriver::ScanFolders()
{
    const Clock::time_point started = Clock::now();
    const CFreedMemoryHold freedMemoryHold;
    // The large read buffers the scan keeps from one message to the next go back at its end.
    const CKeptReadBuffers keptReadBuffers;
    StartScan();
    for (const STR_TREE_ITEM& folder : m_ScanList) {
        try {
            ScanFolder(folder);
        } catch (const std::exception&) {
            // A folder that fails in the middle is skipped like one that cannot be opened.
        }
        if (IsStopRequested())
            break;
    }
    m_Profile.TotalNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
    EndScan();
}

// The listed folder, held open while its files are opened: each file is opened by its name
// relative to the folder's descriptor, so the folders above are not looked up for every file.
// Without a descriptor (a network path, a folder that cannot be opened) files are opened by path.
struct CScanDriver::STR_LISTED_FOLDER {
    std::u16string folder; // as the listing names it, ending in "/"
    std::string native;    // the same in the file system's bytes
    int descriptor = -1;

    explicit STR_LISTED_FOLDER(const CDirList& listing)
    {
        if (listing.size() == 0)
            return;
        folder = listing[0].folder;
        native = ToNativePath(folder);
        if (IsLocalPath(folder) && !native.empty())
            descriptor = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~STR_LISTED_FOLDER()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    STR_LISTED_FOLDER(const STR_LISTED_FOLDER&) = delete;
    STR_LISTED_FOLDER& operator=(const STR_LISTED_FOLDER&) = delete;
};

void CScanDriver::ScanFolder(const STR_TREE_ITEM& folder)
{
    Clock::time_point lap = StartLap(m_Profile);
    if (m_pStore == nullptr)
        return;
    FOLDERPROPS folderProps;
    folderProps.cbSize = kFolderPropsSize;
    if (FAILED(m_pStore->GetFolderProps(static_cast<STOREFOLDERID>(folder.FolderId), 0, &folderProps)))
        return;
    folderProps.szName[CCHMAX_FOLDER_NAME - 1] = '\0';
    const std::u16string folderName = FromAnsi(folderProps.szName);
    if (!IsFolder(folder.FullPath.Raw()))
        return;
    // A directory that is there but cannot be listed would look empty: it is named in the log.
    if (!CanListFolder(folder.FullPath.Raw())) {
        LogError(folderName, folder.FullPath.Raw(),
                 {u"Error: Mailfolder cannot be read.",
                  u"Undertaken Action: This mailfolder will be excluded from comparison.",
                  u"Possible Cause: The folder's permissions do not let this program list its files."});
        return;
    }
    if (folderProps.cMessage == 0)
        return;
    IStoreFolder* storeFolder = nullptr;
    if (FAILED(m_pStore->OpenFolder(static_cast<STOREFOLDERID>(folder.FolderId), 0, &storeFolder)) ||
        storeFolder == nullptr)
        return;
    // The folder interface is released however the folder ends.
    struct CRelease {
        IStoreFolder* folder;
        ~CRelease() { folder->Release(); }
    } release{storeFolder};

    CDirList listing;
    listing.Clear(100000);
    // The names alone: the scan reads each file's status when it opens it.
    listing.ScanFileNames(folder.FullPath.Raw(), MessageFilePattern(folder.FolderKind));
    const STR_LISTED_FOLDER listed(listing);
    Lap(m_Profile.ListingNs, lap);

    bool stop = false;
    m_nFilesSeenBefore = 0;
    for (size_t i = 0; i < listing.size() && !stop; ++i)
        ScanFile(folder, folderName, *storeFolder, listing, listed, i, stop);
    if (m_nFilesSeenBefore > 0)
        LogError(folderName, folder.FullPath.Raw(),
                 {u"Error: " + IntToText(m_nFilesSeenBefore) +
                     u" message files of this mailfolder are files already scanned through another path (a linked "
                     u"folder or file).",
                  u"Undertaken Action: Each file is compared once, under the path met first."});
}

void CScanDriver::ScanFile(const STR_TREE_ITEM& folder, const std::u16string& folderName, IStoreFolder& storeFolder,
                           const CDirList& listing, const STR_LISTED_FOLDER& listed, size_t index, bool& stop)
{
    const STR_DIR_ITEM& file = listing[index];
    Clock::time_point lap = StartLap(m_Profile);
    // The breadcrumb names the message before it is keyed: a crash while keying it leaves it
    // named. Without a breadcrumb file the settings store is written directly, as it is at the end.
    if (m_Breadcrumb.IsOpen() && m_Breadcrumb.Write(folderName, file.fullPath)) {
        m_strLastFolderWritten = folderName;
    } else {
        // The folder's name is written again only when it changes: the store holds it already.
        if (index == 0 || m_strLastFolderWritten != folderName) {
            theApp.m_Settings.SetString(u"Debug", u"LastScannedFolder", folderName);
            m_strLastFolderWritten = folderName;
        }
        theApp.m_Settings.SetString(u"Debug", u"LastScannedMessage", file.fullPath);
    }
    m_strLastMessage = file.fullPath;
    Lap(m_Profile.SettingsNs, lap);

    // A file whose title carries no id is never given one: another file may carry any id it
    // could be given, and an action on that id would reach that other file.
    MESSAGEID messageId = 0;
    if (!MessageIdFromTitle(std::u16string_view(file.title), messageId)) {
        LogError(folderName, file.fullPath,
                 {u"Error: Message id cannot be read from the file name.",
                  u"Undertaken Action: This message will be excluded from comparison.",
                  u"Possible Cause: The file was put into the mailfolder by hand, not by the mail client."});
        return;
    }
    // The file is opened once, when nobody else holds it (one attempt, no wait), and its start
    // read once: the store's properties and the key read it from there. A file another program
    // holds is not held here: the store reads it on its own, and the key waits for it as ever.
    CHeldMessageFile held;
    STR_FILE_STAMP stamp;
    bool stamped = false;
    {
        struct stat info {};
        int descriptor = -1;
        bool leased = false;
        std::string native;
        if (listed.descriptor >= 0 && file.folder == listed.folder) {
            const std::string name = ToNativePath(file.name);
            // The lease that found the file alone is kept while its start is read: nobody else
            // opened it meanwhile. Closing a file read whole gives the lease back with it.
            descriptor = OpenRegularInFolderWhenUnlocked(listed.descriptor, name, info, &leased);
            native.reserve(listed.native.size() + name.size());
            native.append(listed.native).append(name);
        } else {
            descriptor = OpenRegularWhenUnlocked(file.fullPath, 0, info);
            native = ToNativePath(file.fullPath);
        }
        if (descriptor >= 0 && held.Hold(native, descriptor, info)) {
            if (leased && held.Descriptor() >= 0)
                GiveBackLease(held.Descriptor());
            stamped = FileStampOf(info, stamp);
        } else
            stamped = TakeFileStamp(file.fullPath, stamp);
    }
    // One file reached by two paths (a linked folder or message file) is scanned once.
    if (stamped && !m_SeenFiles.insert({stamp.Device, stamp.Inode}).second) {
        ++m_nFilesSeenBefore;
        return;
    }
    Lap(m_Profile.OpeningNs, lap);

    MESSAGEPROPS props;
    props.cbSize = kMessagePropsSize;
    HRESULT result = E_FAIL;
    try {
        result = storeFolder.GetMessageProps(messageId, 0, &props);
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    if (FAILED(result)) {
        LogError(folderName, file.fullPath,
                 {u"Error: Message database entry incomplete.",
                  u"Undertaken Action: This message will be excluded from comparison.",
                  u"Possible Cause: Message was imported incorrectly.",
                  u"Possible Resolution: Move this message to a brand new mailfolder by using Windows Live Mail "
                 u"interface."});
        return;
    }
    // The properties are freed however the message ends.
    struct CFree {
        IStoreFolder& folder;
        MESSAGEPROPS& props;
        ~CFree() { folder.FreeMessageProps(&props); }
    } freeProps{storeFolder, props};

    STR_FILE_ITEM record;
    record.FolderId = folder.FolderId;
    record.FolderName = folderName;
    record.FilePath = file.fullPath;
    record.OriginalFilePath = file.fullPath;
    record.MessageId = messageId;
    record.OriginalMessageId = messageId;
    record.FileStamp = stamp;
    record.OriginalFolderId = folder.FolderId;
    record.OriginalFileStamp = stamp;
    FillFromProperties(record, props);
    // A message whose dates the calendar cannot convert is left out, not its folder.
    // A message received at the time it was sent (or without a Received field) has one date.
    // A time of all zeros is no date (the message gives none the store can tell): the record's
    // date text stays empty, and the comparison key fills in the message's own Date field.
    const auto undated = [](const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; };
    const bool oneDate = props.ftReceived.dwLowDateTime == props.ftSent.dwLowDateTime &&
                         props.ftReceived.dwHighDateTime == props.ftSent.dwHighDateTime;
    // The dates the program writes from the store's times are its own text.
    const auto dated = [](const FILETIME& time, CMessageDate& date, int32_t& minutes) {
        std::u16string text;
        if (!StoreTimeToRecordDate(time, text, minutes))
            return false;
        date = CMessageDate::Own(std::move(text));
        return true;
    };
    const bool sentDated = undated(props.ftSent) || dated(props.ftSent, record.SentDate, record.SentMinutes);
    if (sentDated && (oneDate || undated(props.ftReceived))) {
        record.ReceivedDate = record.SentDate;
        record.ReceivedMinutes = record.SentMinutes;
    }
    if (!sentDated || (!oneDate && !undated(props.ftReceived) &&
                       !dated(props.ftReceived, record.ReceivedDate, record.ReceivedMinutes))) {
        LogError(folderName, file.fullPath,
                 {u"Error: Message date is out of range.",
                  u"Undertaken Action: This message will be excluded from comparison."});
        return;
    }
    STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    ++scan.TotalScanned;
    ++theApp.m_nSessionScanned;
    theApp.m_dSessionScannedBytes += record.Size;
    Lap(m_Profile.PropertiesNs, lap);

    std::vector<size_t> gaveUp;
    std::vector<size_t> unusable;
    const bool passes = ApplyFilters(record, theApp.m_Filters, theApp.m_bFiltersMatchAll, theApp.m_bFiltersSuspended,
                                     &gaveUp, &unusable);
    for (size_t filter : gaveUp)
        LogFilterGaveUp(filter, false, folderName, file.fullPath);
    for (size_t filter : unusable)
        LogFilterGaveUp(filter, true, folderName, file.fullPath);
    Lap(m_Profile.FiltersNs, lap);
    if (!passes) {
        ++scan.TotalFilteredOut;
    } else {
        const STR_KEY_RESULT keyed = BuildComparisonKey(m_KeySettings, record);
        ++m_Profile.Keyed;
        Lap(m_Profile.KeyNs, lap);
        if (keyed)
            MatchRecord(record);
        else if (keyed.Status != KeyNothingCompared)
            LogError(folderName, file.fullPath, {u"Error: " + keyed.Description});
        else if (!m_bNothingComparedLogged) {
            // Under these settings many messages may have nothing compared: one entry tells.
            m_bNothingComparedLogged = true;
            LogError(folderName, file.fullPath,
                     {u"Error: " + keyed.Description, u"Undertaken Action: This message, and every other message of this scan with nothing to "
                     u"compare, will be excluded from comparison.",
                      u"Possible Resolution: Compare more of the messages (headers, attachments or both texts)."});
        }
        Lap(m_Profile.MatchNs, lap);
    }
    stop = AfterMessage();
    Lap(m_Profile.AfterNs, lap);
}

void CScanDriver::MatchRecord(STR_FILE_ITEM& record)
{
    std::unordered_multimap<int32_t, STR_FILE_ITEM>& map = m_pResults->m_DuplicateMap;
    // Messages of other material may share the key (a 32-bit sum of hashes and checksums): the
    // record is compared with each message kept under it, and kept beside them when it is a copy
    // of none, so that its own later copies are found too.
    const auto [first, last] = map.equal_range(record.ComparisonKey);
    auto found = last;
    for (auto at = first; at != last; ++at) {
        const STR_FILE_ITEM& kept = at->second;
        // Equal fingerprints alone can join unrelated messages: the digests must be equal too.
        if (!FingerprintsEqual(kept, record) || kept.KeyDigest != record.KeyDigest)
            continue;
        // Nor is a file its own duplicate, under another path or another spelling of its path:
        // the file met again is dropped.
        if (CompareNoCaseW(kept.FilePath.Raw(), record.FilePath.Raw()) == 0 || kept.FileStamp.SameFile(record.FileStamp))
            return;
        found = at;
        break;
    }
    if (found == last) {
        record.IsDuplicate = 0;
        const int32_t key = record.ComparisonKey;
        map.emplace(key, std::move(record));
        return;
    }
    STR_FILE_ITEM& entry = found->second;

    STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    if (GetOriginalScore(record) < GetOriginalScore(entry)) {
        STR_FILE_ITEM former = std::move(entry);
        entry = std::move(record);
        entry.IsDuplicate = 0;
        entry.DuplicateCount = former.DuplicateCount;
        record = std::move(former);
        record.IsDuplicate = 1;
        record.DuplicateCount = 0;
    }
    ++entry.DuplicateCount;
    entry.OriginalMessageId = entry.MessageId;
    entry.OriginalFilePath = entry.FilePath;
    entry.OriginalFolderId = entry.FolderId;
    entry.OriginalFileStamp = entry.FileStamp;
    if (entry.DuplicateCount == 1) {
        ++scan.TotalOriginals;
        scan.SpaceByOriginals += entry.Size;
    }
    record.OriginalMessageId = entry.MessageId;
    record.OriginalFilePath = entry.FilePath;
    record.OriginalFolderId = entry.FolderId;
    record.OriginalFileStamp = entry.FileStamp;
    ++scan.TotalDuplicates;
    scan.SpaceByDuplicates += record.Size;
    record.IsDuplicate = 1;
    m_pResults->m_Duplicates.push_back(std::move(record));
}

bool CScanDriver::AfterMessage()
{
    Throttle();

    STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    // With no message expected (feed folders only) the percentage stays where it is.
    if (m_nTotalMessages > 0) {
        scan.PercentCompleted =
            static_cast<int32_t>(static_cast<int64_t>(scan.TotalScanned) * 100 / m_nTotalMessages);
        if (scan.PercentCompleted > m_nLastPercent) {
            m_nLastPercent = scan.PercentCompleted;
            m_host.SetProgress(scan.PercentCompleted);
            m_host.SetStatusText(ProgressStatusText(), ScanStatusNone);
        }
    }
    m_host.PostScanSummary(2);
    CheckAutoStop();
    WaitWhilePaused();
    return IsStopRequested();
}

std::u16string ScanEndStatusText(const STR_SCAN_ITEM& scan, bool stopped, bool reasonsLogged)
{
    std::u16string text = std::u16string(stopped ? u"Scan stopped. " : u"Scan completed. ") +
                          IntToText(scan.TotalDuplicates) + u" duplicates detected. " + u"Marked: " +
                          IntToText(scan.DuplicatesMarked) + u". Deleted: " + IntToText(scan.DuplicatesDeleted) +
                          u". Displayed: " + IntToText(scan.DuplicatesDisplayed) + u".";
    // A Mark or Delete scan acts on every duplicate it handles: those it did not mark or delete
    // were refused (the store could not keep the change, or the message was not the one
    // compared), and the line says so rather than let the counts alone pass for the whole.
    if (scan.Action == ActionMark || scan.Action == ActionDelete) {
        const int32_t refused =
            scan.DuplicatesHandled - scan.DuplicatesMarked - scan.DuplicatesDeleted - scan.DuplicatesDisplayed;
        if (refused > 0)
            text += u" Not done: " + IntToText(refused) +
                    (reasonsLogged ? u" (see the error log)." : u" (the error log cannot be written).");
    }
    return text;
}

void CScanDriver::EndScan()
{
    // The files met are needed no more: their entries, one per message, would otherwise stay
    // until the next scan, scattered over the pages the scan's own work took and holding each of
    // them in memory.
    decltype(m_SeenFiles)().swap(m_SeenFiles);
    // The scan's last message goes to the settings store once; the breadcrumb has served.
    if (m_Breadcrumb.IsOpen()) {
        if (!m_strLastMessage.empty()) {
            theApp.m_Settings.SetString(u"Debug", u"LastScannedFolder", m_strLastFolderWritten);
            theApp.m_Settings.SetString(u"Debug", u"LastScannedMessage", m_strLastMessage);
        }
        m_Breadcrumb.Clear();
    }
    m_pResults->PostJob();
    theApp.m_bScanning = false;

    STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    m_bLastScanStopped = IsStopRequested();
    if (!m_bLastScanStopped) {
        scan.PercentCompleted = 100;
        m_host.SetProgress(100);
    }
    scan.ScanEnded = m_host.Now();
    m_host.SetStatusText(ScanEndStatusText(scan, m_bLastScanStopped, ErrorLogEntriesNotWritten() == m_nLogEntriesLostBefore),
                         m_bLastScanStopped ? ScanStatusStopped : ScanStatusCompleted);
    m_host.UpdateScanSummary(3);
}
