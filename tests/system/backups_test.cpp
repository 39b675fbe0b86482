/*
 * Tests rotation of numbered backups named by BackupFileName, which is the path plus a three-digit
 * number. It also tests the creation of temporary files by MakeTempFileName in GetTempFolder.
 */
#include "system/backups.h"

#include "system/procquery.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Which backups exist (1 to 9) and what each holds.
std::string Backups(const ScratchFolder& folder)
{
    std::string state;
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "a.log.00" + std::to_string(n);
        if (std::filesystem::exists(folder.Native(name)))
            state += std::to_string(n) + "=" + folder.Read(name) + " ";
    }
    return state;
}

} // namespace

TEST(Backups, Rotation)
{
    // In each case the current file becomes .001 and older backups move up one, stopping at the
    // first gap. With 1 and 3 present and keep 5, only 1 moves to 2 and 3 keeps b3; backups past
    // keep are gone.
    struct Case {
        std::vector<int> existing;
        int keep;
        const char* expected;
    } cases[] = {
        { { 1, 2, 3, 4, 5 }, 3, "1=now 2=b1 3=b2 " },
        { { 1, 2 }, 1, "1=now " },
        { { 1, 2, 3 }, 0, "" },
        { { 1, 3 }, 5, "1=now 2=b1 3=b3 " },
        { {}, 2, "1=now " },
        { { 1, 2 }, 4, "1=now 2=b1 3=b2 " },
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.Write("a.log", "now");
        for (int n : c.existing)
            folder.Write("a.log.00" + std::to_string(n), "b" + std::to_string(n));
        EXPECT_EQ(RotateBackups(folder.Text("a.log"), c.keep), 0u);
        EXPECT_EQ(Backups(folder), c.expected) << c.keep;
    }
    ScratchFolder folder;
    folder.Write("a.log.001", "b1");
    // With no current file the result is non-zero, yet the existing .001 has still moved to .002.
    EXPECT_EQ(RotateBackups(folder.Text("a.log"), 2), 2u);
    EXPECT_EQ(Backups(folder), "2=b1 ");
    EXPECT_EQ(BackupFileName(u"/x/a.log", 12), u"/x/a.log.012");
}

TEST(Backups, TempFileNamesAreNewAndPrivate)
{
    const std::u16string first = MakeTempFileName(u"abcdef");
    const std::u16string second = MakeTempFileName(u"../x");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    const std::u16string folder = GetTempFolder() + u"/";
    for (const std::u16string& path : { first, second }) {
        // Each name sits directly in the temp folder, so a prefix like ../x cannot reach another
        // folder, and the file already exists, empty.
        EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
        EXPECT_EQ(path.find(u'/', folder.size()), std::u16string::npos);
        EXPECT_EQ(path.substr(path.size() - 4), u".tmp");
        EXPECT_EQ(std::filesystem::file_size(std::string(path.begin(), path.end())), 0u);
        std::filesystem::remove(std::string(path.begin(), path.end()));
    }
    EXPECT_EQ(first.substr(folder.size(), 3), u"abc");
    EXPECT_EQ(second.substr(folder.size(), 2), u"..");
}
