// The plain records that the engine and the windows exchange: one scanned message, one scan
// summary, one mail folder, one message filter, one command of the results toolbar, and what
// happens to a duplicate. Every field starts defined, so a freshly built record can be keyed,
// compared and copied as it is.
#pragma once

#include "platform/file_stamp.h"
#include "system/shell_icons.h"
#include "text/date_types.h"
#include "text/outside_text.h"
#include "text/shown_text.h"

#include <cstdint>
#include <string>

// The strong digest of the material a message's four fingerprints were computed from
// (XXH3-128). Two messages count as duplicates only when their digests are equal too.
struct STR_KEY_DIGEST {
    uint64_t Low = 0;
    uint64_t High = 0;

    bool operator==(const STR_KEY_DIGEST&) const = default;
};

// A message's date as its record holds it: the program's own text of the moment the store gave
// (in the user's date and time format), or, where the store gave none, the message's Date field
// as written (unfolded), which is outside text and is shown as such.
class CMessageDate {
public:
    CMessageDate() = default;
    // The program's text of a moment.
    static CMessageDate Own(std::u16string text);
    // The message's own field (an empty one is no date at all).
    static CMessageDate Written(OutsideText field);

    bool empty() const { return m_text.empty(); }
    // Whether the text is the message's own field.
    bool IsWritten() const { return m_written; }
    // The text as data (the filters read a date from it). Never for a widget.
    const std::u16string& Raw() const { return m_text; }

    bool operator==(const CMessageDate&) const = default;

private:
    std::u16string m_text;
    bool m_written = false;
};

// The date as a widget shows it, alone (a list cell) or in a line of the program's words: the
// program's own text as it made it (set apart in a line), the message's field through the
// shown-text helper.
std::u16string ShownMessageDate(const CMessageDate& date, ShownTextPlace place);

// One scanned message. The texts that the message, its file and its folder bring are outside
// text; the program's own (sizes, priorities, dates it made) are its own strings.
struct STR_FILE_ITEM {
    int32_t FolderId = 0;
    OutsideText FolderName;
    OutsideText FilePath;
    uint32_t MessageId = 0;               // the store's message id
    int32_t HeadersFingerprint = 0;
    int32_t AttachmentsFingerprint = 0;
    int32_t TextFingerprint = 0;          // body texts, or the Message-Id in the Light method
    int32_t FolderFingerprint = 0;        // the folder id when folders are not compared with each other
    int32_t ComparisonKey = 0;            // the sum of the four, wrapping modulo 2^32
    OutsideText From;
    OutsideText Subject;
    OutsideText To;
    OutsideText MessageIdHeader;
    CMessageDate SentDate;
    int32_t SentMinutes = 0;
    CMessageDate ReceivedDate;
    int32_t ReceivedMinutes = 0;
    uint32_t Size = 0;                    // bytes
    std::u16string SizeText;              // kilobytes, rounded up
    int16_t Priority = 1;                 // 0 low, 1 normal, 2 high
    std::u16string PriorityText;
    int16_t IsDuplicate = 0;
    int16_t IsFlagged = 0;
    int16_t IsRead = 0;
    bool IsDeleted = false;               // results window: deleted from there
    bool IsHighlighted = false;           // results window: highlighted row
    uint32_t OriginalMessageId = 0;
    OutsideText OriginalFilePath;
    int32_t DuplicateCount = 0;           // an original's number of duplicates
    bool IsExpanded = true;               // results window: the original's group is open
    bool IsVisible = true;                // results window: the row is shown
    STR_KEY_DIGEST KeyDigest;             // digest of the key material, beside the fingerprints
    // The file at FilePath as the scan found it: before the message is deleted or marked, its
    // file must still be this one.
    STR_FILE_STAMP FileStamp;
    int32_t OriginalFolderId = 0;         // the original's store folder
    STR_FILE_STAMP OriginalFileStamp;     // the file at OriginalFilePath as the scan found it
};

// What happens to a duplicate: the action mode of a scan, and the prompt's answer.
enum DuplicateAction : int32_t {
    ActionDisplay = 0,  // keep it for the results window
    ActionPrompt = 1,   // ask about each one; as the prompt's answer: skip it
    ActionMark = 2,     // mark it as read in the store
    ActionDelete = 3,   // delete it from the store
};

// One scan summary; the members are in the order of the history file's attributes.
struct STR_SCAN_ITEM {
    COleDateTime ScanStarted;
    COleDateTime ScanEnded;
    int32_t PercentCompleted = 0;
    int32_t ComparisonMethod = 0;         // 0 Standard, 1 Light
    int32_t Action = ActionDisplay;       // a DuplicateAction
    int32_t TotalDuplicates = 0;
    int32_t DuplicatesHandled = 0;
    int32_t DuplicatesOpened = 0;
    int32_t DuplicatesMarked = 0;
    int32_t DuplicatesDeleted = 0;
    int32_t DuplicatesDisplayed = 0;
    int32_t TotalOriginals = 0;
    double SpaceByDuplicates = 0.0;       // bytes
    double SpaceByOriginals = 0.0;        // bytes
    int32_t TotalScanned = 0;
    int32_t TotalInvalid = 0;
    int32_t TotalIgnored = 0;
    int32_t TotalFilteredOut = 0;
    int32_t MailfoldersScanned = 0;
    int32_t CFC = 0;                      // folders compared with each other: 0 or 1
};

// True once the scan has its end time: until it ends, its record holds the zero date.
inline bool HasScanEnded(const STR_SCAN_ITEM& scan)
{
    return scan.ScanEnded.GetStatus() == COleDateTime::valid && scan.ScanEnded.GetDate() != 0;
}

// One mail folder.
struct STR_TREE_ITEM {
    OutsideText FullPath;                 // the folder's directory
    OutsideText Name;
    int32_t FolderId = -1;                // the store folder id; -1 when not known
    int32_t SubfolderCount = 0;
    int32_t MessageCount = 0;
    std::u16string MessageCountText;
    int32_t IsScannable = 1;              // 0 for an account or grouping node
    int32_t FolderKind = 0;               // 2: feeds folder (".rss" files)
};

// The pattern of a folder's message files: feed items in a feeds folder, messages elsewhere.
inline constexpr int32_t kFeedsFolderKind = 2;
inline const char16_t* MessageFilePattern(int32_t folderKind)
{
    return folderKind == kFeedsFolderKind ? u"*.rss" : u"*.eml";
}

// What a filter tests.
enum FilterCriteria : int32_t {
    FilterFrom = 0,
    FilterSubject = 1,
    FilterTo = 2,
    FilterDate = 3,
    FilterSize = 4,
    FilterPriority = 5,
};

// One message filter; the fields are in the order of the filter file's attributes.
struct STR_FILTER_ITEM {
    int32_t Criteria = FilterFrom;        // a FilterCriteria
    // The condition. Texts: 0 contains, 1 does not contain, 2 is, 3 is not, 4 starts with,
    // 5 ends with, 6 matches a regular expression. Date: 0 is, 1 is not, 2 is before, 3 is
    // after. Size and Priority: 0 is, 1 is not, 2 is less than, 3 is greater than.
    int32_t ConjunctionOption = 0;
    std::u16string TextField;
    int32_t MatchCase = 0;                // 1: texts compared with case
    int32_t NumericField = 0;             // size in kilobytes
    std::u16string Date;                  // date text in the user's format
    int32_t NumericValue = 0;             // priority: 0 low, 1 normal, 2 high
};

// One command of the results toolbar.
struct STR_TOOLBAR_BUTTON {
    int32_t CommandId = -1;               // -1: separator
    std::u16string ToolTip;
    std::u16string Caption;
    HICON Icon = 0;                       // the picture's resource number (0 none); drawn by its user
    int32_t IconWidth = 32;
    int32_t IconHeight = 32;
    int32_t IsToggle = 0;
    int32_t ShowText = 0;
};

// The moment, taken as local time, in minutes since 1970-01-01 00:00 UTC (seconds divided by 60,
// truncated toward zero); kSecondsError when it has no time value.
int32_t DateToMinutes(const COleDateTime& date);

// The stamp of the regular file at the path (a link is followed to its file); false, and an
// empty stamp, when there is none.
bool TakeFileStamp(const std::u16string& path, STR_FILE_STAMP& stamp);
