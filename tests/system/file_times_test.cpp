/*
 * Tests the file time and size queries under a zone pinned by PinnedZone to Berlin with US English
 * formats, so the texts and local-time comparisons are stable. Touch sets both times of a file to
 * a Unix time. The tests then read the times back as texts, minutes, ages, CTime values and 64-bit
 * file times, and set them again. They also check sizes beyond 32 bits and hard link counts. A
 * missing file leaves the output arguments unchanged and makes the set calls fail.
 */
#include "system/file_times.h"

#include "support/scratch_folder.h"
#include "text/date_time.h"
#include "text/date_zone_fixture.h"

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileTimesTest : public ::testing::Test {
protected:
    // Sets the file's access and modification times to the time value.
    static void Touch(const std::string& path, int64_t time)
    {
        // In utimensat's array, index 0 is the access time and index 1 the modification time; the
        // nanoseconds stay 0.
        timespec times[2] {};
        times[0].tv_sec = static_cast<time_t>(time);
        times[1].tv_sec = static_cast<time_t>(time);
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    PinnedZone m_zone { "Europe/Berlin", "en_US" };
};

} // namespace

TEST_F(FileTimesTest, TextsMinutesAgesAndSize)
{
    ScratchFolder folder;
    folder.Write("f.txt", "12345");
    // 2021-03-04 05:06:07 UTC is 06:06:07 in Berlin.
    Touch(folder.Native("f.txt"), 1614834367);
    std::u16string created, written, accessed;
    int32_t cm = 0, wm = 0, am = 0, ca = 0, wa = 0, aa = 0, size = 0;
    GetFileTimesAndSize(folder.Text("f.txt"), created, written, accessed, cm, wm, am, ca, wa, aa, size);
    // The write text uses US order and a narrow no-break space before AM. The access text equals
    // it, since Touch set both times alike.
    EXPECT_EQ(written, u"3/4/2021 6:06:07\u202fAM");
    EXPECT_EQ(accessed, written);
    // Minutes are counted from the Unix epoch: 1614834367 / 60 = 26913906.
    EXPECT_EQ(wm, 1614834367 / 60);
    EXPECT_EQ(size, 5);
    // The age is the minutes from the write time to the current clock. A minute boundary may pass
    // between the two readings, hence the tolerance of 1.
    const int64_t expectedAge = (static_cast<int64_t>(std::time(nullptr)) - 1614834367) / 60;
    EXPECT_NEAR(wa, expectedAge, 1);
    // utimensat cannot set the creation time, so only the presence of its text is checked.
    EXPECT_FALSE(created.empty());

    // A missing file leaves every output argument as it was passed, shown by passing the same
    // variables for all of them.
    std::u16string untouched = u"keep";
    int32_t keep = 42;
    GetFileTimesAndSize(folder.Text("missing.txt"), untouched, untouched, untouched, keep, keep, keep, keep, keep,
                        keep, keep);
    EXPECT_EQ(untouched, u"keep");
    EXPECT_EQ(keep, 42);
}

TEST_F(FileTimesTest, ReadAndSetTimes)
{
    ScratchFolder folder;
    folder.Write("f.txt", "x");
    Touch(folder.Native("f.txt"), 1000000000);
    // The CTime starts at 7, so a failed read for a missing file can be seen to leave it
    // unchanged.
    CTime time(7);
    GetFileModifiedTime(folder.Text("f.txt"), time);
    EXPECT_EQ(time.GetTime(), 1000000000);
    time = CTime(7);
    GetFileModifiedTime(folder.Text("missing.txt"), time);
    EXPECT_EQ(time.GetTime(), 7);
    // GetFileLastWriteTimeByFind accepts a pattern and gives 0 when nothing matches.
    EXPECT_EQ(GetFileLastWriteTimeByFind(folder.Text("*.txt")).GetTime(), 1000000000);
    EXPECT_EQ(GetFileLastWriteTimeByFind(folder.Text("*.eml")).GetTime(), 0);
    // 1000000000 is 2001-09-09 01:46:40 UTC, 03:46:40 in Berlin (summer time).
    EXPECT_TRUE(IsFileNewerThan(folder.Text("f.txt"), COleDateTime(2001, 9, 9, 3, 46, 39)));
    EXPECT_FALSE(IsFileNewerThan(folder.Text("f.txt"), COleDateTime(2001, 9, 9, 3, 46, 40)));
    EXPECT_FALSE(IsFileNewerThan(folder.Text("missing.txt"), COleDateTime(1990, 1, 1, 0, 0, 0)));

    const uint64_t written = GetFileLastWriteFileTime(folder.Text("f.txt"));
    // The expected value scales the Unix seconds by 10000000, that is to 100-nanosecond units, and
    // adds a fixed offset.
    EXPECT_EQ(written, 116444736000000000ull + 1000000000ull * 10000000ull);
    const uint64_t now = FileTimeToCount(GetSystemTimeAsFileTime());
    // For a missing file the current time comes back, so it lies less than one second (10000000
    // units) after the time taken just before.
    const uint64_t missing = GetFileLastWriteFileTime(folder.Text("missing.txt"));
    EXPECT_LE(now, missing);
    EXPECT_LT(missing - now, 10000000ull);
    // A folder also yields a nonzero write time.
    EXPECT_NE(GetFileLastWriteFileTime(folder.Text()), 0u);

    // A value that is set and then read back gives the same count through FileTimeToCount.
    EXPECT_TRUE(SetFileLastWriteFileTime(folder.Text("f.txt"), UnixToFileTime(1234567890, 500)));
    EXPECT_EQ(GetFileLastWriteFileTime(folder.Text("f.txt")), FileTimeToCount(UnixToFileTime(1234567890, 500)));
    EXPECT_FALSE(SetFileLastWriteFileTime(folder.Text("missing.txt"), UnixToFileTime(0, 0)));
    // Setting the creation time fails even for an existing file, in both the file-time form and
    // the date form.
    EXPECT_FALSE(SetFileCreationFileTime(folder.Text("f.txt"), UnixToFileTime(0, 0)));
    // The Berlin local time 03:46:40 on 9 September 2001 maps back to Unix time 1000000000, the
    // instant set earlier.
    EXPECT_TRUE(SetFileLastWriteTime(folder.Text("f.txt"), COleDateTime(2001, 9, 9, 3, 46, 40)));
    EXPECT_EQ(GetFileLastWriteTimeByFind(folder.Text("f.txt")).GetTime(), 1000000000);
    EXPECT_FALSE(SetFileLastWriteTime(folder.Text("missing.txt"), COleDateTime(2001, 9, 9, 3, 46, 40)));
    EXPECT_FALSE(SetFileCreationTime(folder.Text("f.txt"), COleDateTime(2001, 9, 9, 3, 46, 40)));
}

TEST_F(FileTimesTest, SizesAndLinks)
{
    ScratchFolder folder;
    folder.Write("a.txt", "abc");
    EXPECT_EQ(GetFileSizeLow(folder.Text("a.txt")), 3u);
    // GetFileSizeLow also accepts a pattern, giving the matching file's size, or 0 when nothing
    // matches.
    EXPECT_EQ(GetFileSizeLow(folder.Text("*.txt")), 3u);
    EXPECT_EQ(GetFileSizeLow(folder.Text("*.eml")), 0u);
    EXPECT_EQ(GetFileSizeViaFile(folder.Text("a.txt")), 3);
    EXPECT_EQ(GetFileSizeViaFile(folder.Text("missing.txt")), -1);

    // A sparse file of 4 GiB and 10 bytes reports the low 32 bits.
    const int fd = open(folder.Native("big.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The size is 4294967296 + 10, so its low 32 bits are 10. ftruncate makes the file sparse
    // without writing any data.
    ASSERT_EQ(ftruncate(fd, 4294967296ll + 10), 0);
    close(fd);
    EXPECT_EQ(GetFileSizeLow(folder.Text("big.bin")), 10u);
    // GetFileSizeViaFile also gives 10 rather than the full size, as does the size from
    // GetFileTimesAndSize.
    EXPECT_EQ(GetFileSizeViaFile(folder.Text("big.bin")), 10);
    std::u16string text;
    int32_t value = 0, size = 0;
    GetFileTimesAndSize(folder.Text("big.bin"), text, text, text, value, value, value, value, value, value, size);
    EXPECT_EQ(size, 10);

    uint32_t links = 0;
    // A hard link to a.txt raises its link count to 2.
    ASSERT_EQ(link(folder.Native("a.txt").c_str(), folder.Native("b.txt").c_str()), 0);
    EXPECT_TRUE(GetFileLinkCount(folder.Text("a.txt"), links));
    EXPECT_EQ(links, 2u);
    // links is preset to 9, showing that a failed query leaves it unchanged.
    links = 9;
    EXPECT_FALSE(GetFileLinkCount(folder.Text("missing.txt"), links));
    EXPECT_EQ(links, 9u);
}
