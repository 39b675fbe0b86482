/*
 * Tests the key-value file and the line readers and writers on files written into a scratch
 * folder, including missing files and a named pipe that has no writer. Most cases run a reader
 * twice, to check both what a success produces and what a failure leaves in the output.
 */
#include "system/key_value_file.h"
#include "system/line_files.h"

#include "support/scratch_folder.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Map = std::map<std::u16string, std::u16string>;

TEST(KeyValueFile, SeparatorInsideAPairFallsBackToTabAndReadsBack)
{
    ScratchFolder folder;
    const Map pairs{ { u"a=b", u"1" },
                     { u"plain", u"v" },
                     { u"x", u"y=z" },
                     { u"\u00e9t\u00e9", u"\u00fc" },
                     { u"t", u"tab\tinside" } };
    ASSERT_TRUE(SaveKeyValueFile(folder.Text("kv.txt"), pairs, u"="));
    // The keys come out in map order, UTF-8 encoded, with CR LF line ends. A pair that contains
    // the separator is written with a tab instead: "a=b" as a key, and "y=z" as a value.
    EXPECT_EQ(folder.Read("kv.txt"),
              "a=b\t1\r\nplain=v\r\nt\ttab\tinside\r\nx\ty=z\r\n\xC3\xA9t\xC3\xA9=\xC3\xBC\r\n");
    Map read;
    LoadKeyValueFile(folder.Text("kv.txt"), read, u"=", false);
    EXPECT_EQ(read, pairs);

    // Pairs that could not be read back are refused, and the file stays as it was.
    for (const Map& bad : { Map{ { u"k\tx", u"v" } }, Map{ { u"k", u"line\r\nBreak=in" } }, Map{ { u"k\n", u"v" } },
                            Map{ { u"k", u"cr\rhere" } } }) {
        EXPECT_FALSE(SaveKeyValueFile(folder.Text("kv.txt"), bad, u"="));
        Map again;
        LoadKeyValueFile(folder.Text("kv.txt"), again, u"=", false);
        EXPECT_EQ(again, pairs);
    }
}

TEST(KeyValueFile, LoadRules)
{
    ScratchFolder folder;
    folder.Write("kv.txt", "Key=One  \r\nnoseparator\r\n\r\nKey=Two\r\nTab\tA=B\r\n=empty key\r\n");
    Map map{ { u"old", u"kept" } };
    // No line contains "==", so nothing is added. A missing file also leaves the map as it was.
    LoadKeyValueFile(folder.Text("kv.txt"), map, u"==", false);
    EXPECT_EQ(map, (Map{ { u"old", u"kept" } }));
    LoadKeyValueFile(folder.Text("missing.txt"), map, u"=", false);
    EXPECT_EQ(map, (Map{ { u"old", u"kept" } }));
    LoadKeyValueFile(folder.Text("kv.txt"), map, u"=", true);
    // With the last argument true, keys and values are lowercased and the later "Key" line
    // replaces the first. A line with a tab splits at the tab, lines without a separator are
    // skipped, and "=empty key" gives an empty key.
    EXPECT_EQ(map, (Map{ { u"old", u"kept" }, { u"key", u"two" }, { u"tab", u"a=b" }, { u"", u"empty key" } }));
    // An empty separator is refused without writing, which is why the file still starts with
    // "Key=One".
    EXPECT_FALSE(SaveKeyValueFile(folder.Text("kv.txt"), map, u""));
    EXPECT_EQ(folder.Read("kv.txt").substr(0, 7), "Key=One");
}

TEST(LineFiles, ReadLinesToByteVector)
{
    ScratchFolder folder;
    folder.Write("l.txt", "one\r\ntwo\n\nfour\r\r\n\n");
    std::vector<std::string> lines{ "stale" };
    // The old contents are replaced, not added to. Trailing CRs are stripped from "four", and the
    // final empty line after the last LF is not returned.
    ReadLinesToByteVector(folder.Text("l.txt"), lines, 2, -1);
    EXPECT_EQ(lines, (std::vector<std::string>{ "one", "two", "", "four" }));
    // The fourth argument caps the count, so 2 keeps only the first two lines. The call after this
    // one leaves the vector as it was, while a missing file clears it.
    ReadLinesToByteVector(folder.Text("l.txt"), lines, 0, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{ "one", "two" }));
    ReadLinesToByteVector(folder.Text("l.txt"), lines, 5, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{ "one", "two" }));
    ReadLinesToByteVector(folder.Text("missing"), lines, 5, -1);
    EXPECT_TRUE(lines.empty());
    // A named pipe without a writer is no file: nothing is read, at once.
    ASSERT_EQ(::mkfifo(folder.Native("pipe.txt").c_str(), 0600), 0);
    lines = { "stale" };
    ReadLinesToByteVector(folder.Text("pipe.txt"), lines, 2, -1);
    EXPECT_TRUE(lines.empty());
    std::vector<std::u16string> wide{ u"kept" };
    ReadUtf8LinesToVector(folder.Text("pipe.txt"), wide, false);
    EXPECT_EQ(wide, (std::vector<std::u16string>{ u"kept" }));
    EXPECT_EQ(FindLineWithPrefix(folder.Text("pipe.txt"), u"", true, -1), u"");
    EXPECT_EQ(CountLineEnds(folder.Text("pipe.txt")), 2);
}

TEST(LineFiles, ReadUniqueLines)
{
    ScratchFolder folder;
    folder.Write("u.txt", "\xEF\xBB\xBFHello\r\nhello\r\nWorld\r\n\xC3\x84rger\r\n");
    std::vector<std::u16string> wide{ u"WORLD" };
    // The BOM is dropped and lines are added only when no line equal without case is already
    // there. "hello" repeats "Hello", and "World" repeats the existing "WORLD". Passing true keeps
    // all four lines.
    ReadUtf8LinesToVector(folder.Text("u.txt"), wide, false);
    EXPECT_EQ(wide, (std::vector<std::u16string>{ u"WORLD", u"Hello", u"\u00c4rger" }));
    std::vector<std::u16string> all;
    ReadUtf8LinesToVector(folder.Text("u.txt"), all, true);
    EXPECT_EQ(all.size(), 4u);
    ReadUtf8LinesToVector(folder.Text("missing"), all, true);
    EXPECT_EQ(all.size(), 4u);

    std::vector<std::string> bytes;
    ReadLinesToByteVectorUnique(folder.Text("u.txt"), bytes, false);
    // The byte reader keeps the BOM, and all four lines differ as bytes, so none is dropped.
    EXPECT_EQ(bytes, (std::vector<std::string>{ "\xEF\xBB\xBFHello", "hello", "World", "\xC3\x84rger" }));
}

TEST(LineFiles, WritersReplaceOrAppend)
{
    ScratchFolder folder;
    folder.Write("w.txt", "old\r\n");
    // True appends and false replaces; an empty string is written as an empty CR LF line. Writing
    // into a folder that does not exist fails.
    ASSERT_TRUE(WriteByteLines(folder.Text("w.txt"), { "a", "" }, true));
    EXPECT_EQ(folder.Read("w.txt"), "old\r\na\r\n\r\n");
    ASSERT_TRUE(WriteWideLinesUtf8(folder.Text("w.txt"), { u"\u00e4" }, false));
    EXPECT_EQ(folder.Read("w.txt"), "\xC3\xA4\r\n");
    ASSERT_TRUE(WriteWideLinesUtf8File(folder.Text("w.txt"), { u"b" }, true));
    EXPECT_EQ(folder.Read("w.txt"), "\xC3\xA4\r\nb\r\n");
    EXPECT_FALSE(WriteByteLines(folder.Text("no/such/folder/w.txt"), { "a" }, false));
}

TEST(LineFiles, FindLineWithPrefix)
{
    ScratchFolder folder;
    folder.Write("p.txt", "\xEF\xBB\xBFSubject: one\r\nFROM: me\r\nFrom: you\r\nFr\r\n");
    struct Case {
        const char16_t* prefix;
        bool keep;
        int maximum;
        const char16_t* expected;
    } cases[] = {
        { u"from: ", false, -1, u"me" },  { u"From: ", true, -1, u"FROM: me" }, { u"subject:", false, -1, u" one" },
        { u"from:", false, 1, u"" },      { u"from:", false, 2, u" me" },      { u"x", false, -1, u"" },
        { u"Subject", false, 0, u"" },    { u"", true, -1, u"Subject: one" }, { u"Fr\r", false, -1, u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLineWithPrefix(folder.Text("p.txt"), c.prefix, c.keep, c.maximum), c.expected);
    EXPECT_EQ(FindLineWithPrefix(folder.Text("missing"), u"", true, -1), u"");
}

TEST(LineFiles, ReadLineNulToTabStaysInTheBuffer)
{
    ScratchFolder folder;
    // The 18 bytes are "a\0b\n", then "longer line\n", then two NULs.
    folder.Write("n.bin", std::string("a\0b\nlonger line\n\0\0", 18));
    std::FILE* file = std::fopen(folder.Native("n.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // With an 8-byte buffer, at most 6 characters are read per call, with each NUL turned into a
    // tab, so "longer line\n" comes back as "longer" and then " line\n".
    ASSERT_NE(ReadLineNulToTab(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "a\tb\n");
    ASSERT_NE(ReadLineNulToTab(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "longer");
    ASSERT_NE(ReadLineNulToTab(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, " line\n");
    ASSERT_NE(ReadLineNulToTab(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "\t\t");
    // Only the bytes up to the terminator are written. After " line\n" comes "\t\t\0", so "ne\n\0"
    // stays from the earlier read, and the last byte is never touched, leaving it 'Z'.
    EXPECT_EQ(std::string(buffer, 8), std::string("\t\t\0ne\n\0Z", 8));
    EXPECT_EQ(ReadLineNulToTab(buffer, sizeof buffer, file), nullptr);
    // A 2-byte buffer also gives null here, once the file is at its end.
    EXPECT_EQ(ReadLineNulToTab(buffer, 2, file), nullptr);
    std::fclose(file);
}

TEST(LineFiles, CountLineEnds)
{
    ScratchFolder folder;
    struct Case {
        std::string content;
        int expected;
    } cases[] = {
        { "", 2 },
        { "a\r\nb\r\n", 1 },
        { "a\nb\n", 1 },
        { "a\rb\r", 0 },
        { "a\r\nb\nc\r", 2 },
        { "no line end", 2 },
        { "a\n\rb", 1 },
    };
    for (const Case& c : cases) {
        folder.Write("c.txt", c.content);
        EXPECT_EQ(CountLineEnds(folder.Text("c.txt")), c.expected) << c.content;
    }
    EXPECT_EQ(CountLineEnds(folder.Text("missing")), 2);
}
