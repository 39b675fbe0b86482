/*
 * Exercises the profile functions on files in a scratch platform root: reading entries, sections
 * and name lists by the Windows rules, cutting results to the buffer, rewriting files while
 * keeping comments and layout, hex structs, UTF-16 files of either order, and two processes
 * writing at once. Writes leave a journal beside the file, so tests call the flush form with three
 * null arguments before comparing raw bytes; reads through the functions already see unflushed
 * writes.
 */
#include "platform/profile.h"
#include "support/file_text.h"
#include "support/iconv_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/journalfile.h"
#include "support/scratchroot.h"

namespace {

// Each byte becomes one UTF-16 unit of the same value, which gives the right text only for ASCII
// input.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class ProfileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return root.Path() + "/" + name; }
    std::u16string File(const std::string& name) const { return Wide(PathOf(name)); }

    // The buffer has one slot more than the size passed, but only the count returned is kept, so
    // NULs inside a list count while anything written past the count is ignored.
    std::u16string Get(const char16_t* section, const char16_t* entry, const char16_t* fallback,
                       std::uint32_t chars = 255, const std::string& name = "a.ini")
    {
        std::vector<char16_t> buffer(chars + 1, u'#');
        std::uint32_t count = GetPrivateProfileStringW(section, entry, fallback, buffer.data(), chars, File(name).c_str());
        return std::u16string(buffer.data(), count);
    }

    ScratchPlatformRoot root;
};

TEST_F(ProfileTest, ReadsValuesByTheWindowsRules)
{
    // The text mixes a line before any section, blanks around names and values, quoted values, a
    // line without '=', a comment line and a section named with blanks whose lines end in LF only.
    WriteFile(PathOf("a.ini"), "top=ignored\r\n[Settings]\r\n  Name = Value with blanks  \r\nEmpty=\r\n"
                               "Quoted=\"quoted \"\r\nSingle='x'\r\nHalf=\"open\r\n;Comment=no\r\nBare\r\n"
                               "[ other ]\nKey=LF only\n");
    // Names match case-insensitively; surrounding blanks are dropped, a matched pair of double or
    // single quotes is removed keeping what is inside, and a lone quote stays.
    struct Case {
        const char16_t* section;
        const char16_t* entry;
        const char16_t* fallback;
        std::u16string expect;
    } cases[] = {
        {u"Settings", u"Name", u"d", u"Value with blanks"},
        {u"SETTINGS", u"name", u"d", u"Value with blanks"},
        {u"Settings", u"Empty", u"d", u""},         // present but empty: not the default
        {u"Settings", u"Missing", u"d  ", u"d"},    // the default loses its trailing blanks
        {u"Settings", u"Missing", nullptr, u""},
        {u"Settings", u"Quoted", u"d", u"quoted "},
        {u"Settings", u"Single", u"d", u"x"},
        {u"Settings", u"Half", u"d", u"\"open"},
        {u"Settings", u";Comment", u"d", u"d"},
        {u"Settings", u"Bare", u"d", u""},
        {u"Settings", u"top", u"d", u"d"},           // lines before the first section belong to none
        {u"Other", u"Key", u"d", u"LF only"},
        {u"Missing", u"Key", u"d", u"d"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Get(test.section, test.entry, test.fallback), test.expect) << std::string(test.expect.begin(), test.expect.end());
    EXPECT_EQ(Get(u"Settings", u"Name", u"d", 255, "missing.ini"), u"d");
    // A named pipe in the file's place reads as the default at once, without waiting for a writer.
    ASSERT_EQ(::mkfifo(PathOf("pipe.ini").c_str(), 0600), 0);
    // A read that waited for a writer on the pipe would hang the test here instead of failing.
    EXPECT_EQ(Get(u"Settings", u"Name", u"d", 255, "pipe.ini"), u"d");
}

TEST_F(ProfileTest, CutsValuesAndListsToTheBuffer)
{
    std::u16string longValue(300, u'x');
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Long", longValue.c_str(), File("a.ini").c_str()));
    // With the size of 255 the 300-character value is cut to 254 characters, leaving one unit for
    // the NUL.
    EXPECT_EQ(Get(u"S", u"Long", u""), std::u16string(254, u'x'));
    EXPECT_EQ(Get(u"S", u"Missing", u"abcdef", 4), u"abc");

    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Two", u"2", File("a.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"Three", u"3", File("a.ini").c_str()));
    // Null section and entry list the section names, each ending in NUL: S and T give four units.
    EXPECT_EQ(Get(nullptr, nullptr, u"ignored"), std::u16string(u"S\0T\0", 4));
    EXPECT_EQ(Get(u"s", nullptr, u"ignored"), std::u16string(u"Long\0Two\0", 9));
    EXPECT_EQ(Get(u"none", nullptr, u"ignored"), u"");
    // A list that does not fit: cut, two NULs at the end, the size less two.
    char16_t buffer[7];
    // Long plus its NUL fills five units and Two does not fit, so the rest of the seven are NULs
    // and the count is 7 - 2 = 5.
    std::uint32_t count = GetPrivateProfileStringW(u"S", nullptr, nullptr, buffer, 7, File("a.ini").c_str());
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::u16string(buffer, 7), std::u16string(u"Long\0\0\0", 7));
}

TEST_F(ProfileTest, WritesCreateReplaceAndDelete)
{
    std::u16string file = File("new.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Settings", u"PortableMode", u"0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str())); // flush
    EXPECT_EQ(ReadFile(PathOf("new.ini")), "[Settings]\r\nPortableMode=0\r\n");

    WriteFile(PathOf("b.ini"), "; kept\r\n[One]\r\nA=1\r\n; note\r\nB = 2\r\n\r\n[Two]\r\nC=3\r\n");
    file = File("b.ini");
    // Names match case-insensitively and the file's own spelling, One and B, is kept; the replaced
    // line loses the blanks around '='.
    ASSERT_TRUE(WritePrivateProfileStringW(u"one", u"b", u"changed", file.c_str()));
    // A new entry goes after the section's last entry, ahead of the blank line that follows it.
    ASSERT_TRUE(WritePrivateProfileStringW(u"One", u"New", u"n", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Three", u"D", u"4", file.c_str()));
    // A null value deletes the entry but leaves the section header; deleting an entry that is not
    // there still succeeds.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Two", u"C", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Two", u"Missing", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadFile(PathOf("b.ini")),
              "; kept\r\n[One]\r\nA=1\r\n; note\r\nB=changed\r\nNew=n\r\n\r\n[Two]\r\n[Three]\r\nD=4\r\n");
    // A null entry deletes the whole section, matched case-insensitively.
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWO", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Get(nullptr, nullptr, nullptr, 255, "b.ini"), std::u16string(u"One\0Three\0", 10));

    // Writes fail in a folder that does not exist, and for text that would break the file.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v", File("nowhere/c.ini").c_str()));
    // The failed write must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(PathOf("nowhere")));
    // Refused here: a value with line breaks, ']' in a section name, '=' in a key, an empty key
    // and a key with a null section.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v\r\n[Settings]\r\nPortableMode=1", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S]", u"K", u"v", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K=1", u"v", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"", u"v", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"K", u"v", file.c_str()));
    EXPECT_EQ(Get(u"S", u"K", u"none", 255, "b.ini"), u"none");
}

TEST_F(ProfileTest, SectionsAreReadAndReplacedWhole)
{
    std::u16string file = File("s.ini");
    // Lines are NUL-separated; the literal's own terminator adds the second NUL that ends the
    // list.
    const char16_t lines[] = u"a=1\0b = 2\0plain\0";
    ASSERT_TRUE(WritePrivateProfileSectionW(u"List", lines, file.c_str()));
    char16_t buffer[64];
    std::uint32_t count = GetPrivateProfileSectionW(u"LIST", buffer, 64, file.c_str());
    // Blanks around '=' are dropped and a line without '=' is kept; the count leaves out the final
    // NUL, so count + 1 = 15 units include it.
    EXPECT_EQ(std::u16string(buffer, count + 1), std::u16string(u"a=1\0b=2\0plain\0\0", 15));
    const char16_t replaced[] = u"c=3\0";
    ASSERT_TRUE(WritePrivateProfileSectionW(u"list", replaced, file.c_str()));
    count = GetPrivateProfileSectionW(u"List", buffer, 64, file.c_str());
    EXPECT_EQ(std::u16string(buffer, count), std::u16string(u"c=3\0", 4));
    // c=3 with its two NULs needs five units; with four the count is 4 - 2 = 2, the same rule as a
    // cut name list.
    count = GetPrivateProfileSectionW(u"List", buffer, 4, file.c_str());
    EXPECT_EQ(count, 2u);
    // A missing section returns zero and still leaves an empty list in the buffer.
    EXPECT_EQ(GetPrivateProfileSectionW(u"Missing", buffer, 64, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(ProfileTest, StructsAreHexadecimalWithAChecksum)
{
    const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
    // Each byte becomes two upper-case hex digits, followed by the low byte of their sum as a
    // checksum.
    ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"Blob", bytes, 3, File("a.ini").c_str()));
    EXPECT_EQ(Get(u"S", u"Blob", u""), u"01ABFFAB"); // 0x01 + 0xAB + 0xFF = 0x1AB
    ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"Blob", nullptr, 0, File("a.ini").c_str()));
    EXPECT_EQ(Get(u"S", u"Blob", u"gone"), u"gone");
}

TEST_F(ProfileTest, Utf16FilesStayUtf16AndRemovingTakesTheJournalAlong)
{
    std::u16string text = u"\uFEFF[S]\r\nName=W\u00e9rt\r\n";
    std::string bytes;
    // The text is written by hand as little-endian UTF-16 with its byte order mark, low byte
    // before high.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    WriteFile(PathOf("w.ini"), bytes);
    EXPECT_EQ(Get(u"s", u"NAME", u"", 255, "w.ini"), u"W\u00e9rt");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"More", u"\u00fc", File("w.ini").c_str()));
    EXPECT_TRUE(std::filesystem::exists(PathOf("w.ini.journal")));
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, File("w.ini").c_str()));
    std::string saved = ReadFile(PathOf("w.ini"));
    // After the flush the file is still UTF-16 with the little-endian mark, and the new value is
    // stored as the bytes FC 00.
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(saved.find(std::string("\xFC\0", 2)), std::string::npos);

    // This write is left unflushed, so removing must drop the journal as well as the file; the
    // default afterwards shows the pending value is gone.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Pending", u"1", File("w.ini").c_str()));
    EXPECT_TRUE(RemoveProfileFile(File("w.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(PathOf("w.ini")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("w.ini.journal")));
    EXPECT_EQ(Get(u"S", u"Pending", u"default", 255, "w.ini"), u"default");
}

// A profile file saved as UTF-16 in either byte order, with or without its mark, is read as
// written and stays UTF-16; one that is not whole UTF-16 is kept as it was before it is written.
TEST_F(ProfileTest, Utf16FilesOfEitherOrderAreReadAsWritten)
{
    const std::string text = IconvBytes("[S]\r\nName=W\xC3\xA9rt\r\nOther=1\r\n", "UTF-16BE");
    const std::string little = IconvBytes("[S]\r\nName=W\xC3\xA9rt\r\nOther=1\r\n", "UTF-16LE");
    // IconvBytes converts the UTF-8 text to the named encoding; the loop tries big-endian with its
    // mark, big-endian without and little-endian without.
    for (const std::string& bytes : {"\xFE\xFF" + text, text, little}) {
        WriteFile(PathOf("w.ini"), bytes);
        EXPECT_EQ(Get(u"s", u"NAME", u"", 255, "w.ini"), u"W\u00e9rt");
        EXPECT_EQ(Get(u"S", u"Other", u"", 255, "w.ini"), u"1");
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"More", u"\u00fc", File("w.ini").c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, File("w.ini").c_str()));
        const std::string saved = ReadFile(PathOf("w.ini"));
        EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(Get(u"s", u"NAME", u"", 255, "w.ini"), u"W\u00e9rt");
        // A file read whole as UTF-16 gets no .001 copy.
        EXPECT_FALSE(std::filesystem::exists(PathOf("w.ini.001")));
    }
    // A lone surrogate in a line: the file is kept as it was before the write.
    const std::string broken = "\xFF\xFE" + little.substr(0, 12) + std::string("\x00\xD8", 2) + little.substr(12);
    WriteFile(PathOf("w.ini"), broken);
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"More", u"2", File("w.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, File("w.ini").c_str()));
    // The write still succeeds, and the bytes as they were before it are kept in the .001 copy.
    EXPECT_EQ(ReadFile(PathOf("w.ini.001")), broken);
}

TEST_F(ProfileTest, HandEditsAreSeenAtTheNextCall)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"A", u"1", File("a.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, File("a.ini").c_str()));
    WriteFile(PathOf("a.ini"), "[S]\r\nA=edited by hand\r\n");
    EXPECT_EQ(Get(u"S", u"A", u""), u"edited by hand");
}

TEST_F(ProfileTest, TwoProcessesWritingOneFileLoseNothing)
{
    // Set in the parent before fork, so both children inherit the low threshold; it is restored
    // once they are done.
    SetJournalCompactThreshold(2048);
    std::u16string file = File("race.ini");
    constexpr int kEntries = 200;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        // Each child writes 200 entries with its own prefix, A or B, into one file and section;
        // _exit skips the atexit handlers and stdio flushes inherited from the test process.
        pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; ok && i < kEntries; ++i) {
                std::u16string name = Wide((writer == 0 ? "A" : "B") + std::to_string(i));
                ok = WritePrivateProfileStringW(u"Debug", name.c_str(), u"value", file.c_str());
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SetJournalCompactThreshold(1u << 20);
    std::vector<char16_t> buffer(10000);
    std::uint32_t count = GetPrivateProfileSectionW(u"Debug", buffer.data(), 10000, file.c_str());
    std::u16string list(buffer.data(), count);
    // Every listed line ends in NUL and the count leaves out the list's final NUL, so 400 NULs
    // mean no entry of either child was lost.
    EXPECT_EQ(std::count(list.begin(), list.end(), u'\0'), 2 * kEntries);
}

} // namespace
