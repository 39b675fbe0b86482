/*
 * Checks the defaults of the engine's record types, that copying a file record keeps its results,
 * marks and original, and how DateToMinutes turns a date into whole minutes under a pinned time
 * zone.
 */
#include "engine/records.h"

#include "text/date_zone_fixture.h"

#include <gtest/gtest.h>

TEST(RecordsTest, FreshRecordsAreDefined)
{
    const STR_FILE_ITEM file;
    EXPECT_TRUE(file.IsExpanded);
    EXPECT_TRUE(file.IsVisible);
    EXPECT_FALSE(file.IsDeleted);
    EXPECT_FALSE(file.IsHighlighted);
    EXPECT_EQ(file.DuplicateCount, 0);
    EXPECT_EQ(file.ComparisonKey, 0);
    EXPECT_EQ(file.HeadersFingerprint + file.AttachmentsFingerprint + file.TextFingerprint + file.FolderFingerprint, 0);
    // The digest is compared with a value-initialized digest, so both halves must be zero.
    EXPECT_EQ(file.KeyDigest, STR_KEY_DIGEST{});
    EXPECT_TRUE(file.FilePath.empty());

    const STR_SCAN_ITEM scan;
    // A default date is valid and sits at 0.0, not invalid.
    EXPECT_EQ(scan.ScanStarted.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(scan.ScanStarted.GetDate(), 0.0);
    EXPECT_EQ(scan.TotalDuplicates, 0);
    EXPECT_EQ(scan.SpaceByOriginals, 0.0);

    const STR_TREE_ITEM tree;
    EXPECT_EQ(tree.IsScannable, 1);
    EXPECT_EQ(tree.FolderKind, 0);
    EXPECT_EQ(tree.MessageCount, 0);

    const STR_TOOLBAR_BUTTON button;
    EXPECT_EQ(button.IconWidth, 32);
    EXPECT_EQ(button.Icon, 0u);
}

TEST(RecordsTest, CopyKeepsResultsMarksAndOriginal)
{
    STR_FILE_ITEM duplicate;
    duplicate.IsDuplicate = 1;
    duplicate.IsDeleted = true;
    duplicate.IsHighlighted = true;
    duplicate.OriginalMessageId = 0x1234;
    duplicate.OriginalFilePath = u"/store/Inbox/1234.eml";
    duplicate.KeyDigest = {7, 9};

    STR_FILE_ITEM copy(duplicate);
    STR_FILE_ITEM assigned;
    assigned = duplicate;
    // Copy construction and copy assignment are checked by the same loop.
    for (const STR_FILE_ITEM* item : {&copy, &assigned}) {
        EXPECT_TRUE(item->IsDeleted);
        EXPECT_TRUE(item->IsHighlighted);
        EXPECT_EQ(item->OriginalMessageId, 0x1234u);
        EXPECT_EQ(item->OriginalFilePath, u"/store/Inbox/1234.eml");
        EXPECT_EQ(item->KeyDigest, (STR_KEY_DIGEST{7, 9}));
    }
}

TEST(RecordsTest, DateToMinutesTruncates)
{
    // PinnedZone fixes the time zone and locale for this test's scope.
    PinnedZone zone("UTC", "en_US");
    // 90 seconds past the epoch gives 1 minute, and one day plus 59 seconds gives 1440, so
    // leftover seconds are dropped, not rounded.
    EXPECT_EQ(DateToMinutes(COleDateTime(1970, 1, 1, 0, 1, 30)), 1);
    EXPECT_EQ(DateToMinutes(COleDateTime(1970, 1, 2, 0, 0, 59)), 1440);

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date gives kSecondsError instead of a minute count.
    EXPECT_EQ(DateToMinutes(invalid), kSecondsError);
}

TEST(RecordsTest, DateToMinutesIsLocalTime)
{
    PinnedZone zone("Europe/Berlin", "de_DE");
    // 01:01:30 in Berlin in winter is 00:01:30 UTC.
    EXPECT_EQ(DateToMinutes(COleDateTime(1970, 1, 1, 1, 1, 30)), 1);
}
