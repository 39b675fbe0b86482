/*
 * Checks how WriteChecksumToList adds or replaces one file's line in a checksum list, and how
 * FindExpectedChecksum reads a line back, using real files in a ScratchFolder. The kind number
 * picks the line format. Kind 0 writes the name and then the checksum, as in SFV. Kind 2 writes
 * the checksum, a blank, an asterisk and the name. An empty list argument is filled with the
 * default list path, while a given list path is used as it is.
 */
#include "system/checksum_list.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

TEST(ChecksumList, WritingTwiceLeavesOneLine)
{
    ScratchFolder folder;
    folder.Write("data.bin", "x");
    std::u16string list;
    // The list starts empty, so the call fills it with the file's path plus ".md5" (the next line
    // checks this) and creates that file.
    ASSERT_TRUE(WriteChecksumToList(folder.Text("data.bin"), u"aaaa", 2, list));
    EXPECT_EQ(list, folder.Text("data.bin.md5"));
    ASSERT_TRUE(WriteChecksumToList(folder.Text("data.bin"), u"bbbb", 2, list));
    // The second write replaces the first line rather than adding one, so the file still holds a
    // single CRLF-ended line.
    EXPECT_EQ(folder.Read("data.bin.md5"), "bbbb *data.bin\r\n");
    std::u16string sfv;
    // Kind 0 gives the default extension ".sfv" and puts the name before the checksum.
    ASSERT_TRUE(WriteChecksumToList(folder.Text("data.bin"), u"1234ABCD", 0, sfv));
    EXPECT_EQ(folder.Read("data.bin.sfv"), "data.bin 1234ABCD\r\n");
}

TEST(ChecksumList, WriterKeepsOtherLines)
{
    ScratchFolder folder;
    folder.Write("data.bin", "x");
    folder.Write("all.sha1", "1111 *other.bin\r\n2222  data.bin\r\n3333 *mydata.bin\r\n4444 *DATA.BIN\r\nnoblank\r\n");
    std::u16string list = folder.Text("all.sha1");
    // Besides the cases in the comment below, "4444 *DATA.BIN" counts as the same file, because
    // names are compared without case, and is dropped. The line with no blank is dropped too, and
    // the new line goes at the end.
    ASSERT_TRUE(WriteChecksumToList(folder.Text("data.bin"), u"5555", 3, list));
    // A text-mode line (two blanks) is not recognised; another file that merely ends in the
    // same name keeps its line.
    EXPECT_EQ(folder.Read("all.sha1"), "1111 *other.bin\r\n2222  data.bin\r\n3333 *mydata.bin\r\n5555 *data.bin\r\n");

    folder.Write("sub/f.txt", "y");
    // A list in the parent folder names the file by a relative path with a backslash and different
    // case.
    folder.Write("top.md5", "9999 *sub\\F.TXT\r\n");
    list = folder.Text("top.md5");
    ASSERT_TRUE(WriteChecksumToList(folder.Text("sub/f.txt"), u"8888", 2, list));
    // That line is still recognised and replaced where it stood, keeping the list's own spelling
    // of the name.
    EXPECT_EQ(folder.Read("top.md5"), "8888 *sub\\F.TXT\r\n");

    std::u16string missing;
    // A missing file makes the call fail before any default list path is filled in.
    EXPECT_FALSE(WriteChecksumToList(folder.Text("nofile.bin"), u"1", 2, missing));
    EXPECT_TRUE(missing.empty());
}

TEST(ChecksumList, WriterKeepsLinesItCannotReadByteForByte)
{
    ScratchFolder folder;
    folder.Write("data.bin", "x");
    // A zero byte or bytes that are no UTF-8 in another line cut nothing after them.
    static const char kOthers[] = "1111 *a.bin\r\n2222 *b\0junk\r\n3333 *caf\xE9.bin\r\n4444 *d.bin";
    const std::string others(kOthers, sizeof kOthers - 1);
    // The target's old line comes last, after the unreadable ones.
    folder.Write("data.bin.md5", others + "\r\n0000 *data.bin\r\n");
    std::u16string list;
    ASSERT_TRUE(WriteChecksumToList(folder.Text("data.bin"), u"5555", 2, list));
    EXPECT_EQ(folder.Read("data.bin.md5"), others + "\r\n5555 *data.bin\r\n");
}

TEST(ChecksumList, SfvCommentLines)
{
    ScratchFolder folder;
    folder.Write("a.bin", "x");
    // "; made by hand" is kept as a comment, but ";nocomment", with no blank after the semicolon,
    // is dropped. The a.bin line is replaced where it stood.
    folder.Write("list.sfv", "; made by hand\r\n;nocomment\r\nb.bin 00000001\r\na.bin 00000002\r\n");
    std::u16string list = folder.Text("list.sfv");
    ASSERT_TRUE(WriteChecksumToList(folder.Text("a.bin"), u"00000003", 0, list));
    EXPECT_EQ(folder.Read("list.sfv"), "; made by hand\r\nb.bin 00000001\r\na.bin 00000003\r\n");
}

TEST(ChecksumList, FindExpectedChecksum)
{
    ScratchFolder folder;
    folder.Write("a.bin", "x");
    folder.Write("a.bin.md5", "1111 *other.bin\r\n2222  A.BIN\r\n3333 *a.bin\r\n");
    folder.Write("a.bin.sfv", "; c\r\nsub/a.bin   CAFE\r\nxa.bin BEEF\r\n");
    folder.Write("list.sha256", "4444 *xa.bin\r\n");
    struct Case {
        int kind;
        std::string list;
        const char16_t* expected;
    } cases[] = {
        { 2, "", u"2222" },
        { 0, "", u"CAFE" },
        { 4, "list.sha256", u"" },
        { 5, "", u"" },
    };
    for (const Case& c : cases) {
        std::u16string list = c.list.empty() ? std::u16string() : folder.Text(c.list);
        std::u16string checksum;
        // The call returns true exactly when a checksum is expected.
        EXPECT_EQ(FindExpectedChecksum(folder.Text("a.bin"), checksum, c.kind, list), c.expected[0] != 0) << c.kind;
        EXPECT_EQ(checksum, c.expected) << c.kind;
        if (c.list.empty()) {
            // With no list given, the list is set to the file's path plus
            // ChecksumListExtension(kind), whether or not a line was found.
            EXPECT_EQ(list, folder.Text("a.bin") + ChecksumListExtension(c.kind));
        }
    }
}
