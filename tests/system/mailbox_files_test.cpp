/*
 * Checks the mailbox helpers by writing inputs into a fresh ScratchFolder, calling one helper and
 * reading the bytes back. NormalizeMailboxFile and RemoveNulBytesFromFile rewrite a file in place.
 * The tests check that they leave no second file behind, and that a failed rewrite leaves the
 * source as it was. The remaining tests check AppendFileToStream, LastLineLength and
 * CopyTextFileWrapped at 64 KiB block edges and with empty or missing files. MakeFileLink is
 * checked with HTML-escaped names.
 */
#include "system/mailbox_files.h"

#include "support/file_permissions.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Counts every entry in the folder. A count of one after a rewrite shows that no work file was
// left beside the mailbox.
size_t EntriesIn(const ScratchFolder& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(MailboxFiles, NormalizeMailboxFile)
{
    // Only the well-formed time splits a line. With 99 as the hour, or with text after the year,
    // the From stays inline.
    const std::string date = "Mon Jan 02 15:04:05 2006";
    struct Case {
        std::string content;
        bool split;
        std::string expected;
        int added;
    } cases[] = {
        { "\n\nFrom - " + date + "\nSubject: a\n\nbody\n", false,
          "From - " + date + "\r\nSubject: a\r\n\r\nbody\r\n", 0 },
        { "\r\n\r\nFrom - " + date + "\r\nbo\rdy", true, "From - " + date + "\r\nbody\r\n", 1 },
        { "text From - " + date + "\n", true, "text \r\nFrom - " + date + "\r\n", 1 },
        { "text From - Mon Jan 02 99:04:05 2006\n", true, "text From - Mon Jan 02 99:04:05 2006\r\n", 1 },
        { "text From - " + date + " tail\n", true, "text From - " + date + " tail\r\n", 1 },
        { "text From - " + date + "\n", false, "text From - " + date + "\r\n", 0 },
        { "", true, "", 0 },
    };
    // In the split cases with text, count rises by exactly one, whether or not a line was split.
    // Leading blank lines are dropped, LF becomes CRLF, a lone CR is removed and a final CRLF is
    // added.
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.Write("box.mbx", c.content);
        // Starting at 5 rather than 0 shows that the function adds to the caller's count instead
        // of resetting it.
        int count = 5;
        EXPECT_TRUE(NormalizeMailboxFile(folder.Text("box.mbx"), count, c.split)) << c.content;
        EXPECT_EQ(folder.Read("box.mbx"), c.expected) << c.content;
        EXPECT_EQ(count, 5 + c.added) << c.content;
        EXPECT_EQ(EntriesIn(folder), 1u);
    }
    ScratchFolder folder;
    // A line of 120000 characters comes back as lines of 50000, 50000 and 20000, each ending in
    // CRLF.
    folder.Write("long.mbx", std::string(120000, 'x') + "\n");
    int count = 0;
    ASSERT_TRUE(NormalizeMailboxFile(folder.Text("long.mbx"), count, false));
    EXPECT_EQ(folder.Read("long.mbx"),
              std::string(50000, 'x') + "\r\n" + std::string(50000, 'x') + "\r\n" + std::string(20000, 'x') + "\r\n");
    // A missing mailbox fails, and the failed call must not create the file.
    EXPECT_FALSE(NormalizeMailboxFile(folder.Text("missing.mbx"), count, true));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("missing.mbx")));
}

// With the folder made read-only, no work file can be created beside the mailbox. Both rewriting
// helpers must fail and leave the NUL-bearing source byte for byte.
TEST(MailboxFiles, RewritingKeepsTheSourceWhenTheWorkFileCannotBeMade)
{
    ScratchFolder folder;
    const PermissionsHold permissions;
    // The test is skipped, with the holder's reason, when PermissionsHold reports that the
    // permission change cannot take effect.
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    folder.Write("ro/box.mbx", std::string("a\0b\n", 4));
    std::filesystem::permissions(folder.Native("ro"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    int count = 0;
    EXPECT_FALSE(NormalizeMailboxFile(folder.Text("ro/box.mbx"), count, true));
    EXPECT_FALSE(RemoveNulBytesFromFile(folder.Text("ro/box.mbx")));
    EXPECT_EQ(folder.Read("ro/box.mbx"), std::string("a\0b\n", 4));
    // Restores write access so that ScratchFolder can delete the folder afterwards.
    std::filesystem::permissions(folder.Native("ro"), std::filesystem::perms::owner_all);
}

TEST(MailboxFiles, ZeroBytes)
{
    ScratchFolder folder;
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        { "plain\r\ntext", "plain\r\ntext" },
        { std::string("a\0b\0\0\nc\0", 8), "ab\nc" },
        { std::string("\0\0", 2), "" },
        { "", "" },
        { std::string(1 << 20, '\0') + "end\n" + std::string(1 << 20, '\0'), "end\n" },
    };
    // The same file is rewritten for each case. The 2 MiB of zeros around "end\n" span many read
    // blocks.
    for (const Case& c : cases) {
        folder.Write("z.bin", c.content);
        EXPECT_TRUE(RemoveNulBytesFromFile(folder.Text("z.bin")));
        EXPECT_EQ(folder.Read("z.bin"), c.expected);
    }

    folder.Write("src.bin", std::string("x\0y\nz", 5));
    std::FILE* stream = std::fopen(folder.Native("out.bin").c_str(), "wb+");
    ASSERT_NE(stream, nullptr);
    std::fputs("head", stream);
    // The stream is rewound after "head" is written, yet the result is "headxy\nz". The appended
    // text therefore goes to the stream's end, not to its current position.
    std::rewind(stream);
    // The return is the count of bytes written without NULs: "x\0y\nz" is 5 bytes, one of them
    // NUL, so 4.
    EXPECT_EQ(AppendFileToStream(folder.Text("src.bin"), stream), 4u);
    EXPECT_EQ(AppendFileToStream(folder.Text("missing.bin"), stream), 0u);
    std::fclose(stream);
    EXPECT_EQ(folder.Read("out.bin"), "headxy\nz");
    EXPECT_EQ(AppendFileToStream(folder.Text("src.bin"), nullptr), 0u);

    // Zero bytes on both sides of a block's end.
    folder.Write("big.bin", std::string(65535, 'x') + std::string("\0\0", 2) + "yz");
    stream = std::fopen(folder.Native("big.out").c_str(), "wb+");
    ASSERT_NE(stream, nullptr);
    // The input is 65535 x, then two NULs at offsets 65535 and 65536, one on each side of the
    // 65536 boundary, then "yz". That gives 65535 + 2 = 65537 bytes written.
    EXPECT_EQ(AppendFileToStream(folder.Text("big.bin"), stream), 65537u);
    std::fclose(stream);
    EXPECT_EQ(folder.Read("big.out"), std::string(65535, 'x') + "yz");
}

TEST(MailboxFiles, LastLineLength)
{
    ScratchFolder folder;
    struct Case {
        std::string content;
        size_t expected;
    } cases[] = {
        { "", 0 }, { "abc\n", 0 }, { "abc\r\n", 0 }, { "abc\ndefg", 4 }, { "ab\r\nc\rd", 2 }, { "single", 6 },
        // Files are read in blocks of 64 KiB: lines that cross a block's end or fill blocks.
        { std::string(65535, 'a') + "\nxy", 2 }, { std::string(65536, 'a') + "\n", 0 },
        { "a\n" + std::string(140000, 'b'), 140000 },
    };
    for (const Case& c : cases) {
        folder.Write("l.txt", c.content);
        // Returns the length after the last LF. For "ab\r\nc\rd" the tail "c\rd" is three bytes,
        // yet the result is 2: a lone CR neither ends the line nor counts.
        EXPECT_EQ(LastLineLength(folder.Text("l.txt")), c.expected) << c.content;
    }
    EXPECT_EQ(LastLineLength(folder.Text("missing")), 0u);
}

TEST(MailboxFiles, CopyTextFileWrapped)
{
    ScratchFolder folder;
    folder.Write("s.txt", "one\r\ntwo");
    // The head and tail are written verbatim. The content keeps its CRLF and gains one "\n"
    // because it does not end in a line break.
    ASSERT_TRUE(CopyTextFileWrapped(folder.Text("s.txt"), folder.Text("t.txt"), "<pre>\n", "</pre>"));
    EXPECT_EQ(folder.Read("t.txt"), "<pre>\none\r\ntwo\n</pre>");
    ASSERT_TRUE(CopyTextFileWrapped(folder.Text("s.txt"), folder.Text("t.txt"), "", ""));
    EXPECT_EQ(folder.Read("t.txt"), "one\r\ntwo\n");
    folder.Write("e.txt", "");
    // An empty source adds no newline, so the result is just head plus tail.
    ASSERT_TRUE(CopyTextFileWrapped(folder.Text("e.txt"), folder.Text("t.txt"), "H", "T"));
    EXPECT_EQ(folder.Read("t.txt"), "HT");
    // A missing source fails and leaves the earlier target text untouched.
    EXPECT_FALSE(CopyTextFileWrapped(folder.Text("missing.txt"), folder.Text("t.txt"), "H", "T"));
    EXPECT_EQ(folder.Read("t.txt"), "HT");
}

TEST(MailboxFiles, MakeFileLink)
{
    // The link text drops only the last extension, and quote and angle-bracket characters are
    // escaped in both the href and the text.
    EXPECT_EQ(MakeFileLink(u"/home/me/report.final.pdf"),
              u"<a href=\"file:///home/me/report.final.pdf\">report.final</a>");
    EXPECT_EQ(MakeFileLink(u"/tmp/a\"b<c>.txt"),
              u"<a href=\"file:///tmp/a&quot;b&lt;c&gt;.txt\">a&quot;b&lt;c&gt;</a>");
}
