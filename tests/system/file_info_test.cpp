/*
 * Tests FillFileInformation and the record helpers built on STR_FILE_INFO. A fill from a path or
 * from a CDirList entry sets the path parts, the size and its text, existence and the last-write
 * times. Icons come from the CShellIconSource installed with SetShellIconSource. A record that is
 * already filled is left alone by a later fill. Copies of a record carry their own icons, and
 * ReleaseFileInfoIcons destroys those icons while emptying the vector. CountingIcons turns icons
 * into plain numbers and checks that each one is destroyed exactly once.
 */
#include "system/file_info.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Icons as numbers, with a record of which are alive.
class CountingIcons : public CShellIconSource {
public:
    // Small icons are numbered from 100000 up, large ones from 200000 and copies from 300000; the
    // first small icon, for example, is 100*1000+1 = 100001.
    HICON GetShellIcon(const std::u16string&, bool small) override { return Make(small ? 100 : 200); }
    HICON CopyIcon(HICON) override { return Make(300); }
    void DestroyIcon(HICON icon) override
    {
        // erase returns 1 only for an icon that is still alive, so destroying an icon twice, or
        // destroying an unknown one, fails the test.
        EXPECT_EQ(alive.erase(icon), 1u) << "destroyed twice or never made";
    }
    std::set<HICON> alive;

private:
    HICON Make(HICON kind)
    {
        // m_next grows with every icon, so no two icons share a value.
        const HICON icon = kind * 1000 + ++m_next;
        alive.insert(icon);
        return icon;
    }
    HICON m_next = 0;
};

} // namespace

TEST(FillFileInformation, ExistingMissingAndEmpty)
{
    ScratchFolder folder;
    folder.Write("part.bin", std::string(1536, 'x'));
    STR_FILE_INFO record;
    FillFileInformation(record, folder.Text("part.bin"), false, false);
    EXPECT_EQ(record.path, folder.Text("part.bin"));
    EXPECT_EQ(record.fileName, u"part.bin");
    EXPECT_EQ(record.folder, folder.Text() + u"/");
    EXPECT_EQ(record.partName, u"part.bin");
    EXPECT_EQ(record.size, 1536);
    EXPECT_EQ(record.sizeText, u"1.5 KB");
    EXPECT_EQ(record.exists, 1);
    EXPECT_EQ(record.filled, 1);
    EXPECT_FALSE(record.lastWriteText.empty());
    // Both times come from the same write time, with the seconds equal to the minutes times 60.
    EXPECT_EQ(record.lastWriteSeconds, record.lastWriteMinutes * 60);
    EXPECT_FALSE(record.smallIcon);

    // The record was already filled, so this second fill must keep the path of the first.
    FillFileInformation(record, folder.Text("other.bin"), false, false);
    EXPECT_EQ(record.path, folder.Text("part.bin"));

    // For a missing file, a part name set beforehand survives and the size and write text stay
    // empty. The first two flags are cleared while the third keeps 7.
    STR_FILE_INFO missing;
    missing.partName = u"Report.pdf";
    missing.flags[0] = missing.flags[1] = missing.flags[2] = 7;
    FillFileInformation(missing, folder.Text("gone.pdf"), true, true);
    EXPECT_EQ(missing.fileName, u"gone.pdf");
    EXPECT_EQ(missing.partName, u"Report.pdf");
    EXPECT_EQ(missing.exists, 0);
    EXPECT_TRUE(missing.lastWriteText.empty());
    EXPECT_EQ(missing.size, 0);
    EXPECT_EQ(missing.flags[0], 0);
    EXPECT_EQ(missing.flags[1], 0);
    EXPECT_EQ(missing.flags[2], 7);

    // An empty path marks the record as filled but leaves the preset exists flag and the empty
    // path as they were.
    STR_FILE_INFO empty;
    empty.exists = 1;
    FillFileInformation(empty, u"", false, false);
    EXPECT_EQ(empty.filled, 1);
    EXPECT_EQ(empty.exists, 1);
    EXPECT_TRUE(empty.path.empty());
}

TEST(FillFileInformation, FromAListingEntry)
{
    ScratchFolder folder;
    folder.Write("a.eml", "abc");
    CDirList list;
    // The listing matches only *.eml files, so a.eml is the single entry.
    list.Scan(folder.Text(), false, u"*.*", true, u"*.eml", false);
    ASSERT_EQ(list.size(), 1u);
    STR_FILE_INFO record;
    // The "%Y" format makes the write-time text a four-digit year, hence the length of 4.
    FillFileInformationFromEntry(record, list[0], false, false, u"%Y");
    EXPECT_EQ(record.path, folder.Text("a.eml"));
    EXPECT_EQ(record.exists, 1);
    EXPECT_EQ(record.size, 3);
    EXPECT_EQ(record.sizeText, u"3 Bytes");
    EXPECT_EQ(record.lastWriteText.size(), 4u);
    EXPECT_EQ(record.lastWriteMinutes, record.lastWriteSeconds / 60);
}

TEST(FileInfoRecords, FindByPathWithoutCase)
{
    std::vector<STR_FILE_INFO> records(2);
    records[0].path = u"/tmp/a.txt";
    records[1].path = u"/tmp/B.txt";
    STR_FILE_INFO found;
    // Matching ignores case. The result is the index of the record, which is copied into found,
    // and -1 when nothing matches or the vector is empty.
    EXPECT_EQ(FindFileInfoByPath(u"/TMP/b.TXT", records, found), 1);
    EXPECT_EQ(found.path, u"/tmp/B.txt");
    EXPECT_EQ(FindFileInfoByPath(u"/tmp/c.txt", records, found), -1);
    EXPECT_EQ(FindFileInfoByPath(u"/tmp/a.txt", {}, found), -1);
    std::mutex lock;
    // The locked variant holds the mutex only during the search, so the mutex can be taken again
    // afterwards.
    EXPECT_EQ(FindFileInfoByPathLocked(u"/tmp/A.txt", records, found, lock), 0);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(FileInfoRecords, CopiesOwnTheirIconsAndReleaseEmptiesTheVector)
{
    auto icons = std::make_shared<CountingIcons>();
    SetShellIconSource(icons);
    ScratchFolder folder;
    folder.Write("a.eml", "abc");
    {
        std::vector<STR_FILE_INFO> records(1);
        FillFileInformation(records[0], folder.Text("a.eml"), true, true);
        EXPECT_TRUE(records[0].smallIcon);
        EXPECT_TRUE(records[0].largeIcon);
        // The copy gets new icons through CopyIcon, so four icons are alive: two from the fill and
        // two from the copy.
        STR_FILE_INFO copy = records[0];
        EXPECT_NE(copy.smallIcon.Get(), records[0].smallIcon.Get());
        EXPECT_EQ(icons->alive.size(), 4u);
        records.push_back(copy);
        // Pushing the copy adds two more icons. Releasing destroys the four held by the vector and
        // empties it, leaving the two of the local copy, which go when the copy leaves the block.
        ReleaseFileInfoIcons(records);
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(icons->alive.size(), 2u);
    }
    EXPECT_TRUE(icons->alive.empty());
    // With no icon source installed, a fill that asks for icons leaves them empty.
    SetShellIconSource(nullptr);
    STR_FILE_INFO none;
    FillFileInformation(none, folder.Text("a.eml"), true, true);
    EXPECT_FALSE(none.smallIcon);
}
