/*
 * Builds the scan summary and session information texts from plain records. Counts become UTF-16
 * digits through QString, sizes go through FormatFileSize and moments through the locale's time
 * and date texts. Sections of the summary are set apart by blank lines (two CRLFs), and the end
 * time is written only when HasScanEnded says the scan has ended.
 */
#include "app/scan_summary.h"

#include "system/size_text.h"
#include "text/date_time.h"
#include "text/shown_text.h"

#include <QString>

namespace {

std::u16string FromQString(const QString& text)
{
    // The cast works because QString's utf16() data and char16_t are both 16-bit units. The length
    // is passed from size(), so the copy does not depend on a terminating null.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

std::u16string Number(int64_t value)
{
    return FromQString(QString::number(value));
}

} // namespace

std::u16string ScanSummaryCaption(int32_t shown, size_t stored)
{
    // With 3 shown and 10 stored, this gives "Scan Summary (3/10)". The stored count is cast so
    // that both numbers go through the same int64_t overload.
    return u"Scan Summary (" + Number(shown) + u"/" + Number(static_cast<int64_t>(stored)) + u")";
}

// A moment as the summary writes it: "time [date]", each as the locale writes it and set apart, so
// that a locale that writes from right to left turns neither the two around nor the line.
static std::u16string MomentText(const COleDateTime& moment)
{
    return OwnTextInLine(TimeOfDayText(moment)) + u" [" + OwnTextInLine(LocalDateText(moment)) + u"]";
}

std::u16string ScanSummaryText(const STR_SCAN_ITEM& scan)
{
    std::u16string text = u"Time: " + MomentText(scan.ScanStarted);
    if (HasScanEnded(scan))
        text += u" - " + MomentText(scan.ScanEnded);
    text += u"\r\n\r\n";
    text += u"Completed: " + Number(scan.PercentCompleted) + u"%\r\n\r\n";
    // Only a method of 1 reads "Light"; every other value, including 0 or an unexpected one, reads
    // "Standard".
    text += u"Comparison Method: " + std::u16string(scan.ComparisonMethod == 1 ? u"Light" : u"Standard") + u"\r\n\r\n";
    text += u"Duplicates Marked / Deleted / Displayed: " + Number(scan.DuplicatesMarked) + u" / " +
            Number(scan.DuplicatesDeleted) + u" / " + Number(scan.DuplicatesDisplayed) + u"\r\n\r\n";
    text += u"Duplicates Count / Occupied Space: " + Number(scan.TotalDuplicates) + u" / " +
            FormatFileSize(scan.SpaceByDuplicates, false) + u"\r\n\r\n";
    text += u"Originals Count / Occupied Space: " + Number(scan.TotalOriginals) + u" / " +
            FormatFileSize(scan.SpaceByOriginals, false) + u"\r\n\r\n";
    text += u"Messages Scanned / Ignored / Filtered Out: " + Number(scan.TotalScanned) + u" / " +
            Number(scan.TotalIgnored) + u" / " + Number(scan.TotalFilteredOut) + u"\r\n\r\n";
    // The cross-folders flag works the same way: 1 gives "On" and anything else gives "Off".
    text += u"Mailfolders Scanned: " + Number(scan.MailfoldersScanned) + u" [Cross-Folders Comparison: " +
            std::u16string(scan.CFC == 1 ? u"On" : u"Off") + u"]";
    return text;
}

std::u16string SessionInformationText(const STR_SESSION_COUNTERS& session)
{
    // Unlike the summary, these lines are split by a single CRLF, and the session start shows its
    // time of day only, with no date.
    return u"Session started at: " + OwnTextInLine(TimeOfDayText(session.started)) + u"\r\n" +
           u"Number of scans: " + Number(session.scans) + u"\r\n" +
           u"Total number of messages scanned: " + Number(session.scanned) + u" [" +
           FormatFileSize(session.scannedBytes, false) + u"]\r\n" +
           u"Total number of duplicates found: " + Number(session.duplicates) + u" [" +
           FormatFileSize(session.duplicateBytes, false) + u"]";
}
