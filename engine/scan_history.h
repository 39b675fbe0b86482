// The scan history: one summary per scan, kept across runs in "Log.xml", and the report text
// that the bug-report mail carries.
#pragma once

#include "engine/records.h"

#include <cstddef>
#include <string>
#include <vector>

// Writes a new history file (one summary per entry, oldest first) over the old one. Times are
// written as "YYYY-MM-DD hh:mm:ss", which reads back under any locale; spaces as whole byte
// counts in 64 bits. False when the file cannot be written (the old one is then kept).
bool SaveScanHistory(const std::u16string& path, const std::vector<STR_SCAN_ITEM>& history);

// Whether two summaries are one entry of the history file: alike as the file holds them (times
// to the second, spaces in whole bytes).
bool SameScanSummary(const STR_SCAN_ITEM& one, const STR_SCAN_ITEM& other);

// Appends one entry per summary of the file, in file order. A missing or damaged file adds what
// it holds of complete summaries. A time is read in the fixed form, else in the user's locale
// (as older files hold it), else as US English; a time that cannot be read becomes now. True
// when the file was read whole as a history; false for a missing or damaged file, or one that
// holds no history.
bool LoadScanHistory(const std::u16string& path, std::vector<STR_SCAN_ITEM>& history);

// What the report says besides the history; the caller gathers it.
struct STR_REPORT_FACTS {
    bool FiltersMatchAll = true;
    bool FiltersSuspended = false;
    std::u16string ClientVersion;       // the mail client's product version
    std::u16string StoreFolder;         // the store directory
    std::u16string ProductName;         // from the program's version block
    std::u16string ProgramVersion;
    std::u16string OsCaption;
    std::u16string OsVersion;
    bool Windows64 = false;             // the operating system is 64-bit
    bool Program64 = false;             // this program is a 64-bit build
    std::u16string Stats;               // Settings/Stats
    bool IsAdmin = false;
    long MemoryKB = -1;                 // the program's working set; -1 when unknown
    int MemoryLoad = 0;                 // percent
    std::u16string LastScannedFolder;   // Debug/LastScannedFolder
    std::u16string LastScannedMessage;  // Debug/LastScannedMessage
    bool ShiftDown = false;             // name the error log instead of including it
    std::u16string ErrorsFile;          // the path of "Errors.log"
};

class CAppSettings;

// The most bytes of the error log a report carries: a larger log comes with its end, after a
// line that says so and names the log.
inline constexpr std::size_t kReportErrorLogMostBytes = std::size_t{16} << 20;
// Adds the end of the error log (at most kReportErrorLogMostBytes) to the report text.
void AddErrorLogEnd(std::u16string& report, const std::u16string& errorsFile);

// Fills what the system and the settings store tell: the program's name and version, Settings/
// Stats, Debug/LastScannedFolder and LastScannedMessage, the administrator check, the working
// set and the memory load. The caller fills the rest.
void GatherReportFacts(STR_REPORT_FACTS& facts, const CAppSettings& settings);

// The history report: every summary, the filter switches, program and system information, the
// last scanned message and the error log.
void BuildScanHistoryReport(std::u16string& report, const std::vector<STR_SCAN_ITEM>& history,
                            const STR_REPORT_FACTS& facts);

inline constexpr char16_t kScanHistoryFileName[] = u"Log.xml";
