/*
 * Tests the scan history file, the history report and the facts the report is built from.
 * SaveScanHistory writes scans as XML whose text is checked exactly, and LoadScanHistory reads
 * them back under several locales, appending to what the vector already holds. Hand-written files
 * test how loading copes with times in locale order, values it cannot read, a missing file and a
 * file without head and body. BuildScanHistoryReport is compared with a golden text,
 * AddErrorLogEnd is run on error logs larger than kReportErrorLogMostBytes, and GatherReportFacts
 * reads settings kept under a scratch platform root.
 */
#include "engine/scan_history.h"

#include "engine_temp_folder.h"
#include "support/scratchroot.h"
#include "system/app_settings.h"
#include "system/text_files.h"
#include "text/codepage.h"
#include "text/date_zone_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Builds a scan whose times and counters move with seed, so that two entries differ. For example,
// Scan(1) starts at 10:20:31, ends at 11:05:01, has TotalDuplicates 11, and has ComparisonMethod
// and CFC 1. SpaceByDuplicates has a fraction, 123456.75, so a round trip shows what the file does
// with it.
STR_SCAN_ITEM Scan(int seed)
{
    STR_SCAN_ITEM scan;
    scan.ScanStarted = COleDateTime(2009, 1, 4, 10, 20, 30 + seed);
    scan.ScanEnded = COleDateTime(2009, 1, 4, 11, 5, seed);
    scan.PercentCompleted = 100 - seed;
    scan.ComparisonMethod = seed % 2;
    scan.Action = ActionDelete;
    scan.TotalDuplicates = 10 + seed;
    scan.DuplicatesHandled = 9 + seed;
    scan.DuplicatesOpened = 0;
    scan.DuplicatesMarked = 2;
    scan.DuplicatesDeleted = 5 + seed;
    scan.DuplicatesDisplayed = 1;
    scan.TotalOriginals = 4;
    scan.SpaceByDuplicates = 123456.75;
    scan.SpaceByOriginals = 3000000000.0;
    scan.TotalScanned = 1000 + seed;
    scan.TotalInvalid = 0;
    scan.TotalIgnored = 0;
    scan.TotalFilteredOut = 7;
    scan.MailfoldersScanned = 3;
    scan.CFC = seed % 2;
    return scan;
}

// Compares the fields expected to come back unchanged from a save and load, the times through
// GetDate. The two space fields are left out because the file drops their fraction; the test
// checks them on their own.
void ExpectSameCounters(const STR_SCAN_ITEM& read, const STR_SCAN_ITEM& written)
{
    EXPECT_EQ(read.PercentCompleted, written.PercentCompleted);
    EXPECT_EQ(read.ComparisonMethod, written.ComparisonMethod);
    EXPECT_EQ(read.Action, written.Action);
    EXPECT_EQ(read.TotalDuplicates, written.TotalDuplicates);
    EXPECT_EQ(read.DuplicatesHandled, written.DuplicatesHandled);
    EXPECT_EQ(read.DuplicatesMarked, written.DuplicatesMarked);
    EXPECT_EQ(read.DuplicatesDeleted, written.DuplicatesDeleted);
    EXPECT_EQ(read.DuplicatesDisplayed, written.DuplicatesDisplayed);
    EXPECT_EQ(read.TotalOriginals, written.TotalOriginals);
    EXPECT_EQ(read.TotalScanned, written.TotalScanned);
    EXPECT_EQ(read.TotalFilteredOut, written.TotalFilteredOut);
    EXPECT_EQ(read.MailfoldersScanned, written.MailfoldersScanned);
    EXPECT_EQ(read.CFC, written.CFC);
    EXPECT_EQ(read.ScanStarted.GetDate(), written.ScanStarted.GetDate());
    EXPECT_EQ(read.ScanEnded.GetDate(), written.ScanEnded.GetDate());
}

using ScanHistoryFileTest = EngineTempFolder;

} // namespace

// Saves under Berlin time and a German locale, then loads under New York time and three locales.
// Equal values each time show that neither the file's times nor its numbers depend on the zone or
// locale in use.
TEST_F(ScanHistoryFileTest, RoundTripUnderAnyLocale)
{
    const std::u16string path = PathOf("Log.xml");
    const std::vector<STR_SCAN_ITEM> history = {Scan(0), Scan(1)};
    {
        PinnedZone zone("Europe/Berlin", "de_DE");
        ASSERT_TRUE(SaveScanHistory(path, history));
    }
    const std::string text = ReadFileToString(path);
    // Compares with rfind at position 0, which is a starts-with test: the file must open with this
    // header, with CRLF line ends and tab indents.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<summaries>\r\n\t<head>\r\n"
                         "\t\t<title>Scanning History</title>\r\n\t</head>\r\n\t<body>\r\n",
                         0),
              0u);
    // Shows the first scan written out: its times are written as year-month-day and 24-hour time.
    // SpaceByDuplicates 123456.75 appears as 123456, not 123457, so the fraction is dropped rather
    // than rounded.
    EXPECT_NE(text.find("\t\t<summary ScanStarted=\"2009-01-04 10:20:30\" ScanEnded=\"2009-01-04 11:05:00\" "
                        "PercentCompleted=\"100\" ComparisonMethod=\"0\" Action=\"3\" TotalDuplicates=\"10\" "
                        "DuplicatesHandled=\"9\" DuplicatesOpened=\"0\" DuplicatesMarked=\"2\" DuplicatesDeleted=\"5\" "
                        "DuplicatesDisplayed=\"1\" TotalOriginals=\"4\" SpaceByDuplicates=\"123456\" "
                        "SpaceByOriginals=\"3000000000\" TotalScanned=\"1000\" TotalInvalid=\"0\" TotalIgnored=\"0\" "
                        "TotalFilteredOut=\"7\" MailfoldersScanned=\"3\" CFC=\"0\" />\r\n"),
              std::string::npos);

    for (const char* locale : {"en_US", "ja_JP", "de_DE"}) {
        SCOPED_TRACE(locale);
        PinnedZone zone("America/New_York", locale);
        // Puts one entry in the vector before loading, to show that loading appends. That is why
        // three entries come back and the saved scans sit at indices 1 and 2.
        std::vector<STR_SCAN_ITEM> loaded = {Scan(5)};
        LoadScanHistory(path, loaded);
        ASSERT_EQ(loaded.size(), 3u);
        ExpectSameCounters(loaded[1], history[0]);
        ExpectSameCounters(loaded[2], history[1]);
        EXPECT_EQ(loaded[1].SpaceByDuplicates, 123456.0);
        EXPECT_EQ(loaded[1].SpaceByOriginals, 3000000000.0);
    }
}

// Writes a file by hand. The first summary has a start in day.month.year order and an end in
// month/day/year order with AM; both must read as the same times under de_DE. TotalDuplicates "x"
// reads as 0, and SpaceByDuplicates -5 stays negative. The second summary has a start that is not
// a time and no end.
TEST_F(ScanHistoryFileTest, ReadsLocaleTimesAndReplacesUnreadableOnes)
{
    PinnedZone zone("UTC", "de_DE");
    const std::u16string path = PathOf("Log.xml");
    std::ofstream(m_folder / "Log.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<summaries><head><title>Scanning History</title></head>"
           "<body><summary ScanStarted=\"04.01.2009 10:20:30\" ScanEnded=\"1/4/2009 11:05:00 AM\" TotalDuplicates=\"x\" "
           "SpaceByDuplicates=\"-5\"/>"
           "<summary ScanStarted=\"Sonntag\" TotalDuplicates=\"12\"/></body></summaries>";
    std::vector<STR_SCAN_ITEM> loaded;
    // Takes this time before the load so that any time the load replaces with the current time is
    // no earlier than it. The last two checks below rely on this.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    LoadScanHistory(path, loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].ScanStarted.GetDate(), COleDateTime(2009, 1, 4, 10, 20, 30).GetDate());
    EXPECT_EQ(loaded[0].ScanEnded.GetDate(), COleDateTime(2009, 1, 4, 11, 5, 0).GetDate());
    EXPECT_EQ(loaded[0].TotalDuplicates, 0);
    EXPECT_EQ(loaded[0].SpaceByDuplicates, -5.0);
    EXPECT_EQ(loaded[1].TotalDuplicates, 12);
    EXPECT_GE(loaded[1].ScanStarted.GetDate(), before.GetDate());
    EXPECT_GE(loaded[1].ScanEnded.GetDate(), before.GetDate());

    // Missing file or missing container: nothing is added.
    LoadScanHistory(PathOf("none.xml"), loaded);
    // Truncates the same path and rewrites it with summaries lacking a head and body, so its one
    // summary must not be added.
    std::ofstream(m_folder / "Log.xml", std::ios::binary | std::ios::trunc) << "<summaries><summary/></summaries>";
    LoadScanHistory(path, loaded);
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(ScanHistoryFileTest, ReportMatchesGoldenText)
{
    // Pins the zone and locale because the report shows times, and the golden text holds them as
    // formatted under UTC and de_DE.
    PinnedZone zone("UTC", "de_DE");
    const std::u16string errors = PathOf("Errors.log");
    ASSERT_TRUE(WriteTextFile(errors, u"Inbox\r\n/store/Inbox/1.eml\r\nError: Broken message.\r\n"
                                      u"------------------------------\r\n", true));
    STR_REPORT_FACTS facts;
    facts.FiltersMatchAll = false;
    facts.FiltersSuspended = true;
    facts.ClientVersion = u"16.4.3528.331";
    facts.StoreFolder = u"/home/ann/Mail/";
    facts.ProductName = u"Parvex";
    facts.ProgramVersion = u"1.0.0.0";
    facts.OsCaption = u"Debian GNU/Linux 12";
    facts.OsVersion = u"6.1.0";
    facts.Windows64 = true;
    facts.Program64 = true;
    facts.Stats = u"";
    facts.IsAdmin = false;
    facts.MemoryKB = 20480;
    facts.MemoryLoad = 42;
    facts.LastScannedFolder = u"Inbox";
    facts.LastScannedMessage = u"/home/ann/Mail/Inbox/2A.eml";
    facts.ErrorsFile = errors;

    std::vector<STR_SCAN_ITEM> history = {Scan(0), Scan(1)};
    history[1].SpaceByDuplicates = 0;
    std::u16string report;
    BuildScanHistoryReport(report, history, facts);
    const std::string golden = ReadFileToString(PRVX_TEST_DATA_DIR u"/engine/history_report.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(std::string(report.begin(), report.end()), golden);

    // A scan without its end time shows only its start.
    std::vector<STR_SCAN_ITEM> unfinished = {Scan(0)};
    unfinished[0].ScanEnded = COleDateTime();
    std::u16string unfinishedReport;
    BuildScanHistoryReport(unfinishedReport, unfinished, facts);
    // Takes the first "Time: " line up to its CRLF.
    const size_t time = unfinishedReport.find(u"Time: ");
    ASSERT_NE(time, std::u16string::npos);
    const std::u16string line = unfinishedReport.substr(time, unfinishedReport.find(u"\r\n", time) - time);
    EXPECT_EQ(line.find(u" - "), std::u16string::npos) << std::string(line.begin(), line.end());
    // The unfinished scan's start must read exactly like the finished scan's start. The finished
    // report's first Time line must therefore begin with this same text followed by " - ".
    EXPECT_EQ(report.find(line + u" - "), report.find(u"Time: ")) << "the same start as the ended scan's";

    // An empty history goes straight to the filter section; with Shift the log is only named.
    facts.ShiftDown = true;
    facts.LastScannedFolder.clear();
    facts.LastScannedMessage.clear();
    // The report still holds the earlier text here. The starts-with check below would fail if
    // BuildScanHistoryReport appended to the string instead of replacing what it holds.
    BuildScanHistoryReport(report, {}, facts);
    EXPECT_EQ(report.rfind(u"Scanning History ================\r\n\r\nFilters =========================\r\n", 0), 0u);
    EXPECT_NE(report.find(u"Errors ==========================\r\nAttach Files: " + errors + u"\r\n\r\n"),
              std::u16string::npos);
}

// An error log that has grown large (here 700 MB, sparse) comes with its end only, the newest
// entries, after a line that gives its size and names it; no line is cut at the start.
TEST_F(ScanHistoryFileTest, AHugeErrorLogComesWithItsEndAndALineThatSaysSo)
{
    const std::u16string errors = PathOf("Errors.log");
    // Narrows the path one UTF-16 unit at a time, which gives the right path only when the path is
    // ASCII.
    const std::string native(errors.begin(), errors.end());
    ASSERT_TRUE(WriteTextFile(errors, u"First entry\r\n", true));
    // Extends the log to 700 << 20 = 734003200 bytes, with the added part zero-filled. The first
    // entry then lies far before any carried end.
    std::filesystem::resize_file(native, std::uintmax_t{700} << 20);
    const std::string last = "Inbox\r\n/store/Inbox/9.eml\r\nError: Message deletion failed.\r\n";
    {
        std::ofstream out(native, std::ios::binary | std::ios::app);
        // The CRLF closes the zero-filled stretch, so the last entry starts on a line of its own.
        out << "\r\n" << last;
    }
    const std::uintmax_t size = std::filesystem::file_size(native);
    std::u16string report;
    AddErrorLogEnd(report, errors);
    const std::string expectedNote = "(The error log holds " + std::to_string(size) + " bytes: only its last ";
    const std::string text(report.begin(), report.end());
    ASSERT_EQ(text.rfind(expectedNote, 0), 0u) << text.substr(0, 200);
    // The note's closing line must be followed directly by the last entry. None of the zero-filled
    // stretch before it is carried.
    EXPECT_TRUE(text.ends_with("The whole log: " + native + ")\r\n" + last)) << text.substr(0, 300);
    // The carried end stays within the bound, with up to 300 units allowed for the note.
    EXPECT_LE(report.size(), kReportErrorLogMostBytes + 300);

    // A log within the bound comes whole, without the line.
    ASSERT_TRUE(WriteTextFile(errors, u"Inbox\r\nError: Broken message.\r\n", true));
    report.clear();
    AddErrorLogEnd(report, errors);
    EXPECT_EQ(report, u"Inbox\r\nError: Broken message.\r\n");
}

// Error logs larger than the report carries, their ends as crashes and other writers leave them:
// plain, a NUL in the middle (a zero-filled stretch), a byte that is not UTF-8, lines ended by CR
// alone, and one line longer than the bound. The report's log part ends with the log's last entry
// and holds every entry that starts within the bound; the note tells how much follows.
TEST_F(ScanHistoryFileTest, TheReportCarriesTheLogsEndWholeWhateverItHolds)
{
    enum class Tail { Plain, Nul, NotUtf8, CrOnly, OneLongLine };
    for (const Tail tail : {Tail::Plain, Tail::Nul, Tail::NotUtf8, Tail::CrOnly, Tail::OneLongLine}) {
        SCOPED_TRACE("tail " + std::to_string(static_cast<int>(tail)));
        const std::u16string errors = PathOf("Errors.log");
        const std::string native(errors.begin(), errors.end());
        // CrOnly ends lines with a lone CR, so the cut cannot rely on finding LF.
        const std::string end = tail == Tail::CrOnly ? "\r" : "\r\n";
        std::string log;
        std::vector<std::size_t> starts; // where each entry starts
        if (tail == Tail::OneLongLine) {
            log = "Entry 0 " + std::string(kReportErrorLogMostBytes + 1000, 'x') + " last";
            starts.push_back(0);
        } else {
            // Adds entries until the log is 1 MiB past the bound, so the earliest entries fall
            // before the cut. The starts vector records each entry's offset for the check below.
            for (int n = 0; log.size() < kReportErrorLogMostBytes + (1u << 20); ++n) {
                starts.push_back(log.size());
                log += "Entry " + std::to_string(n) + end + std::string(30, '-') + end;
            }
        }
        const std::size_t damageAt = log.size() - (200u << 10);
        if (tail == Tail::Nul)
            log[log.find('-', damageAt)] = '\0';
        if (tail == Tail::NotUtf8)
            log[log.find('-', damageAt)] = '\xFF';
        {
            std::ofstream out(native, std::ios::binary | std::ios::trunc);
            out << log;
        }
        std::u16string report;
        AddErrorLogEnd(report, errors);
        // Converts the report to UTF-8. The 0xFF byte must reach the report as something that
        // survives this conversion.
        const std::string text = WideToNarrow(report, kCodePageUtf8, kCodePageUtf8);
        ASSERT_EQ(text.rfind("(The error log holds " + std::to_string(log.size()) + " bytes: only its last ", 0), 0u)
            << text.substr(0, 200);
        // Even in the single-long-line case, the note must never say that no bytes follow.
        EXPECT_EQ(text.find(" only its last 0 bytes"), std::string::npos);
        if (tail == Tail::OneLongLine) {
            // With a line longer than the bound, only the line's end can come; the check asks just
            // for the log's last characters.
            EXPECT_TRUE(text.ends_with("xxxx last")) << text.substr(text.size() - 100);
            continue;
        }
        EXPECT_TRUE(text.ends_with("Entry " + std::to_string(starts.size() - 1) + end + std::string(30, '-') + end))
            << text.substr(text.size() - 100);
        // Every entry that starts within the bound is there, in order.
        std::size_t at = 0;
        int missing = 0;
        for (std::size_t n = 0; n < starts.size(); ++n) {
            // Skips entries that start before log.size() minus the bound. Each later entry is
            // searched for from where the last one was found, so a found sequence is in order; an
            // entry that is missing leaves the position where it was.
            if (starts[n] < log.size() - kReportErrorLogMostBytes)
                continue;
            const std::size_t found = text.find("Entry " + std::to_string(n) + end, at);
            missing += found == std::string::npos ? 1 : 0;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(missing, 0);
        if (tail == Tail::Nul) {
            EXPECT_NE(text.find("\\u0000"), std::string::npos);
        }
    }
}

TEST(ReportFactsTest, GathersFromSettingsAndSystem)
{
    // The scratch root keeps the settings this test writes away from real ones, and DeleteAll
    // removes them at the end.
    ScratchPlatformRoot root;
    CAppSettings settings;
    settings.m_productName = u"ParvexReportTest";
    settings.SetString(u"Debug", u"LastScannedFolder", u"Inbox");
    settings.SetString(u"Debug", u"LastScannedMessage", u"/mail/Inbox/1.eml");
    STR_REPORT_FACTS facts;
    GatherReportFacts(facts, settings);
    EXPECT_EQ(facts.ProductName, u"ParvexReportTest");
    EXPECT_FALSE(facts.ProgramVersion.empty());
    EXPECT_EQ(facts.LastScannedFolder, u"Inbox");
    EXPECT_EQ(facts.LastScannedMessage, u"/mail/Inbox/1.eml");
    EXPECT_EQ(facts.Stats, u"");
    // MemoryKB and MemoryLoad come from the running system, so only their ranges are checked.
    EXPECT_GT(facts.MemoryKB, 0);
    EXPECT_GE(facts.MemoryLoad, 0);
    // Program64 must follow the pointer size of the build that runs the test.
    EXPECT_EQ(facts.Program64, sizeof(void*) == 8) << "the report names the build as what it is";
    EXPECT_TRUE(settings.DeleteAll());
}
