/*
 * Stores the scan history as summary records in an XML file, reads them back, tells whether two
 * summaries are the same, and builds the plain-text report of that history together with the
 * filters, program and system facts and the end of the error log. The table kSummaryFields drives
 * writing, reading and comparing alike, so each attribute has one name, one kind and one place in
 * the file order. Spaces go to the file as whole bytes and times to the second, and
 * SameScanSummary compares at that same precision. GatherReportFacts fills the settings-based part
 * of STR_REPORT_FACTS that BuildScanHistoryReport prints.
 */
#include "engine/scan_history.h"

#include "platform/programversion.h"
#include "system/app_settings.h"
#include "system/settings_keys.h"
#include "system/size_text.h"
#include "system/sysinfo.h"
#include "system/text_files.h"
#include "system/xml_document.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Save and Load both use these names, so a change here leaves older history files unreadable as
// records.
const char kHistoryRoot[] = "summaries";
const char kHistoryContainer[] = "body";
const char kSummaryElement[] = "summary";

// Whole bytes, within the 64-bit range.
int64_t SpaceToInteger(double bytes)
{
    // Negative values and NaN both fail this test and become 0.
    if (!(bytes > 0))
        return 0;
    // INT64_MAX is about 9.22e18, and casting a double at or beyond it is undefined, so larger
    // values clamp; for example, 1.5e19 is written as INT64_MAX.
    if (bytes >= 9.2e18)
        return INT64_MAX;
    return static_cast<int64_t>(bytes);
}

// Yields the exact shape ReadFixedDateTime accepts, so written times read back without locale
// rules.
std::u16string FixedDateTimeText(const COleDateTime& date)
{
    return date.Format(u"%Y-%m-%d %H:%M:%S");
}

// "YYYY-MM-DD hh:mm:ss" exactly.
bool ReadFixedDateTime(const std::u16string& text, COleDateTime& date)
{
    // Each 'd' must be a digit and every other character must match literally; sizeof minus 1
    // drops the terminating NUL, leaving 19 characters.
    static const char kShape[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != sizeof(kShape) - 1)
        return false;
    // Digits build up the current field, and each separator moves on to the next one, so five
    // separators give six fields. The digits "0" then "7" give 0*10+0 = 0, then 0*10+7 = 7.
    int fields[6] = {};
    int field = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (kShape[i] == 'd') {
            if (c < u'0' || c > u'9')
                return false;
            fields[field] = fields[field] * 10 + (c - u'0');
        } else if (c != static_cast<char16_t>(kShape[i])) {
            return false;
        } else {
            ++field;
        }
    }
    // The digits alone allow values such as month 13, and COleDateTime marks those invalid, so
    // they are rejected here.
    COleDateTime read(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    if (read.GetStatus() != COleDateTime::valid)
        return false;
    date = read;
    return true;
}

// Tries the fixed form, then the locale's form, then COleDateTime's own parsing. An attribute none
// of them can read takes the current time instead of failing the load.
COleDateTime ReadDateTime(const std::u16string& text)
{
    COleDateTime date;
    if (ReadFixedDateTime(text, date) || ParseLocaleDateTime(text, date))
        return date;
    COleDateTime english;
    if (english.ParseDateTime(text) && english.GetStatus() == COleDateTime::valid)
        return english;
    return COleDateTime::GetCurrentTime();
}

// The summary's attributes in file order: the two times, the counters and the two spaces.
struct SummaryField {
    // In each entry exactly one of the three member pointers is set, and it picks how the value is
    // written, read and compared; name is the XML attribute.
    const char* name;
    COleDateTime STR_SCAN_ITEM::*time;
    int32_t STR_SCAN_ITEM::*counter;
    double STR_SCAN_ITEM::*space;
};

// The order here is the attribute order in the file. A member added here is written, read and
// compared with no further change.
const SummaryField kSummaryFields[] = {
    {"ScanStarted", &STR_SCAN_ITEM::ScanStarted, nullptr, nullptr},
    {"ScanEnded", &STR_SCAN_ITEM::ScanEnded, nullptr, nullptr},
    {"PercentCompleted", nullptr, &STR_SCAN_ITEM::PercentCompleted, nullptr},
    {"ComparisonMethod", nullptr, &STR_SCAN_ITEM::ComparisonMethod, nullptr},
    {"Action", nullptr, &STR_SCAN_ITEM::Action, nullptr},
    {"TotalDuplicates", nullptr, &STR_SCAN_ITEM::TotalDuplicates, nullptr},
    {"DuplicatesHandled", nullptr, &STR_SCAN_ITEM::DuplicatesHandled, nullptr},
    {"DuplicatesOpened", nullptr, &STR_SCAN_ITEM::DuplicatesOpened, nullptr},
    {"DuplicatesMarked", nullptr, &STR_SCAN_ITEM::DuplicatesMarked, nullptr},
    {"DuplicatesDeleted", nullptr, &STR_SCAN_ITEM::DuplicatesDeleted, nullptr},
    {"DuplicatesDisplayed", nullptr, &STR_SCAN_ITEM::DuplicatesDisplayed, nullptr},
    {"TotalOriginals", nullptr, &STR_SCAN_ITEM::TotalOriginals, nullptr},
    {"SpaceByDuplicates", nullptr, nullptr, &STR_SCAN_ITEM::SpaceByDuplicates},
    {"SpaceByOriginals", nullptr, nullptr, &STR_SCAN_ITEM::SpaceByOriginals},
    {"TotalScanned", nullptr, &STR_SCAN_ITEM::TotalScanned, nullptr},
    {"TotalInvalid", nullptr, &STR_SCAN_ITEM::TotalInvalid, nullptr},
    {"TotalIgnored", nullptr, &STR_SCAN_ITEM::TotalIgnored, nullptr},
    {"TotalFilteredOut", nullptr, &STR_SCAN_ITEM::TotalFilteredOut, nullptr},
    {"MailfoldersScanned", nullptr, &STR_SCAN_ITEM::MailfoldersScanned, nullptr},
    {"CFC", nullptr, &STR_SCAN_ITEM::CFC, nullptr},
};

void WriteSummary(CXmlElement container, const STR_SCAN_ITEM& scan)
{
    // One summary element per scan, appended after those already in the container.
    CXmlElement element = container.AddChild(kSummaryElement);
    for (const SummaryField& field : kSummaryFields) {
        if (field.time)
            element.SetAttrib(field.name, FixedDateTimeText(scan.*field.time));
        else if (field.counter)
            element.SetAttrib(field.name, scan.*field.counter);
        else
            element.SetAttrib(field.name, SpaceToInteger(scan.*field.space));
    }
}

STR_SCAN_ITEM ReadSummary(const CXmlElement& element)
{
    // Members of STR_SCAN_ITEM not in the table keep their default values.
    STR_SCAN_ITEM scan;
    for (const SummaryField& field : kSummaryFields) {
        const std::u16string value = element.GetAttrib(field.name);
        if (field.time)
            scan.*field.time = ReadDateTime(value);
        else if (field.counter)
            scan.*field.counter = TextToInt(value);
        else
            scan.*field.space = static_cast<double>(TextToLong(value));
    }
    return scan;
}

std::u16string YesNo(bool value)
{
    return value ? u"Yes" : u"No";
}

void AddLine(std::u16string& report, const std::u16string& line)
{
    report += line;
    report += u"\r\n";
}

std::u16string TimeAndDate(const COleDateTime& date)
{
    std::u16string time;
    std::u16string day;
    OleDateTimeToTimeText(date, time, true);
    OleDateTimeToDateText(date, day, false);
    return time + u" [" + day + u"]";
}

} // namespace

// Spaces are compared as whole bytes and times as their written text, so a summary equals its own
// copy read back from the file even though fractions were lost on writing.
bool SameScanSummary(const STR_SCAN_ITEM& one, const STR_SCAN_ITEM& other)
{
    // The numbers first: they tell most summaries apart at once.
    for (const SummaryField& field : kSummaryFields) {
        if (field.counter && one.*field.counter != other.*field.counter)
            return false;
        if (field.space && SpaceToInteger(one.*field.space) != SpaceToInteger(other.*field.space))
            return false;
    }
    // The times as written: to the second.
    for (const SummaryField& field : kSummaryFields)
        if (field.time && FixedDateTimeText(one.*field.time) != FixedDateTimeText(other.*field.time))
            return false;
    return true;
}

bool SaveScanHistory(const std::u16string& path, const std::vector<STR_SCAN_ITEM>& history)
{
    CXmlDocument document;
    // Every entry of history is written in order; Save's result is the function's result.
    CXmlElement container = document.NewRecordFile(kHistoryRoot, u"Scanning History", kHistoryContainer);
    for (const STR_SCAN_ITEM& scan : history)
        WriteSummary(container, scan);
    return document.Save(path);
}

bool LoadScanHistory(const std::u16string& path, std::vector<STR_SCAN_ITEM>& history)
{
    CXmlDocument document;
    // A file that is not well formed is still searched, and any summaries found are appended.
    // History is not cleared first, so the entries are added to what it already holds, and a false
    // return can still leave some entries appended.
    const bool wellFormed = document.LoadFile(path);
    const CXmlElement container = document.FindRecordContainer(kHistoryRoot, kHistoryContainer);
    for (const CXmlElement& element : container.FindChildren(kSummaryElement))
        history.push_back(ReadSummary(element));
    return wellFormed && container;
}

void BuildScanHistoryReport(std::u16string& report, const std::vector<STR_SCAN_ITEM>& history,
                            const STR_REPORT_FACTS& facts)
{
    report.clear();
    AddLine(report, u"Scanning History ================");
    // Computed once to give the "(i/n)" numbering, e.g. "(2/5)".
    const std::u16string count = IntToText(static_cast<int>(history.size()));
    for (size_t i = 0; i < history.size(); ++i) {
        const STR_SCAN_ITEM& scan = history[i];
        AddLine(report, u"Scan Summary (" + IntToText(static_cast<int>(i + 1)) + u"/" + count + u")");
        // The end time is printed only when HasScanEnded says the scan has one.
        AddLine(report, u"Time: " + TimeAndDate(scan.ScanStarted) +
                            (HasScanEnded(scan) ? u" - " + TimeAndDate(scan.ScanEnded) : std::u16string()));
        AddLine(report, u"Completed: " + IntToText(scan.PercentCompleted) + u"%");
        // Only 1 is Light; any other value reads Standard. CFC likewise prints On only for 1.
        AddLine(report, std::u16string(u"Comparison Method: ") + (scan.ComparisonMethod == 1 ? u"Light" : u"Standard"));
        AddLine(report, u"Duplicates Marked / Opened / Deleted / Displayed: " + IntToText(scan.DuplicatesMarked) +
                            u" / " + IntToText(scan.DuplicatesOpened) + u" / " + IntToText(scan.DuplicatesDeleted) +
                            u" / " + IntToText(scan.DuplicatesDisplayed));
        AddLine(report, u"Duplicates Count / Occupied Space: " + IntToText(scan.TotalDuplicates) + u" / " +
                            FormatFileSize(scan.SpaceByDuplicates, false));
        AddLine(report, u"Originals Count / Occupied Space: " + IntToText(scan.TotalOriginals) + u" / " +
                            FormatFileSize(scan.SpaceByOriginals, false));
        AddLine(report, u"Messages Scanned / Ignored / Filtered Out: " + IntToText(scan.TotalScanned) + u" / " +
                            IntToText(scan.TotalIgnored) + u" / " + IntToText(scan.TotalFilteredOut));
        AddLine(report, u"Mailfolders Scanned: " + IntToText(scan.MailfoldersScanned) +
                            u" [Cross-Folders Comparison: " + (scan.CFC == 1 ? u"On" : u"Off") + u"]");
        AddLine(report, u"---------------------------------");
    }
    AddLine(report, u"");
    AddLine(report, u"Filters =========================");
    AddLine(report, u"Match All: " + YesNo(facts.FiltersMatchAll));
    AddLine(report, u"Suspended: " + YesNo(facts.FiltersSuspended));
    AddLine(report, u"");
    AddLine(report, u"Programs Info ===================");
    AddLine(report, u"Windows Live Mail: " + facts.ClientVersion);
    AddLine(report, u"WLM Main Data Folder: " + facts.StoreFolder);
    AddLine(report, facts.ProductName + u": " + facts.ProgramVersion + u" - " +
                        (facts.Program64 ? u"64-bit Edition" : u"32-bit Edition"));
    AddLine(report, u"Windows: " + facts.OsCaption + u" " + facts.OsVersion + u" - " +
                        (facts.Windows64 ? u"64-bit Edition" : u"32-bit Edition"));
    AddLine(report, u"Stats: " + facts.Stats);
    AddLine(report, u"Administrative privileges for the account: " + YesNo(facts.IsAdmin));
    AddLine(report, u"Memory (KB): " + LongToText(facts.MemoryKB));
    AddLine(report, u"RAM (%): " + IntToText(facts.MemoryLoad));
    AddLine(report, u"");
    AddLine(report, u"Errors ==========================");
    // The debug settings' last folder and message are printed when either one is non-empty, as the
    // message that was in hand when the program last ran.
    if (!facts.LastScannedFolder.empty() || !facts.LastScannedMessage.empty()) {
        AddLine(report, facts.LastScannedFolder);
        AddLine(report, facts.LastScannedMessage);
        AddLine(report, u"Error: Last scanned message.");
        AddLine(report, std::u16string(30, u'-'));
    }
    // With ShiftDown the report names the log file instead of carrying its contents.
    if (facts.ShiftDown)
        report += u"Attach Files: " + facts.ErrorsFile;
    else if (!facts.ErrorsFile.empty())
        AddErrorLogEnd(report, facts.ErrorsFile);
    report += u"\r\n\r\n";
}

void AddErrorLogEnd(std::u16string& report, const std::u16string& errorsFile)
{
    std::string bytes;
    std::uint64_t size = 0;
    // Reads at most kReportErrorLogMostBytes from the end and gives the file's full size in size.
    // If the read fails, nothing about the log is added.
    if (!ReadFileTail(errorsFile, kReportErrorLogMostBytes, bytes, size))
        return;
    // A log that has grown large comes with its end, the newest entries, and says so.
    if (size > bytes.size())
        AddLine(report, u"(The error log holds " + ULongToText(static_cast<unsigned long>(size)) +
                            u" bytes: only its last " + ULongToText(static_cast<unsigned long>(bytes.size())) +
                            u" bytes follow. The whole log: " + errorsFile + u")");
    // Carried whole: a NUL (a log end zero-filled by a crash) is written by its code, as the
    // log's entries write other control characters, where the conversion would end the text.
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t nul = std::min(bytes.find('\0', start), bytes.size());
        report += NarrowToWide(std::string_view(bytes).substr(start, nul - start), kCodePageUtf8, kCodePageUtf8);
        if (nul == bytes.size())
            break;
        report += u"\\u0000";
        start = nul + 1;
    }
}

void GatherReportFacts(STR_REPORT_FACTS& facts, const CAppSettings& settings)
{
    // Empty settings fall back to the program's built-in product name and version.
    facts.ProductName = settings.m_productName.empty() ? kProgramProductName : settings.m_productName;
    facts.ProgramVersion = settings.m_productVersion.empty() ? kProgramVersionText : settings.m_productVersion;
    facts.Stats = ReadSettingText(settings, kSectionSettings, u"Stats");
    facts.LastScannedFolder = ReadSettingText(settings, kSectionDebug, u"LastScannedFolder");
    facts.LastScannedMessage = ReadSettingText(settings, kSectionDebug, u"LastScannedMessage");
    // An 8-byte pointer means the program itself is a 64-bit build, whatever the Windows edition
    // is.
    facts.Program64 = sizeof(void*) == 8;
    facts.IsAdmin = IsUserAdmin() != 0;
    facts.MemoryKB = GetProcessMemoryKB(0);
    facts.MemoryLoad = GetMemoryLoad();
}
