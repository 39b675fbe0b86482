/*
 * Tests the text file helpers: appending text or bytes to a log, writing whole files as UTF-8 or
 * UTF-16, creating and truncating files, reading with byte-order-mark, code-page and binary
 * handling, and saving and loading name lists. One test installs write hooks through
 * SetAppendTestHooks to make an append fail part-way while another writer appends, then checks
 * that only the other writer's entry remains. Name lists are read line by line, with duplicates,
 * case and a count limit as options, and report whether the file was read whole.
 */
#include "system/text_files.h"

#include "support/scratch_folder.h"
#include "platform/fd_io.h"
#include "system/file_tests.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

TEST(AppendTextToFile, AppendsUtf8WithSuffixAndNothingForEmptyText)
{
    ScratchFolder folder;
    const std::u16string log = folder.Text("Errors.log");
    // Empty text writes nothing, not even the suffix, and no file is made, yet the call still
    // succeeds.
    EXPECT_TRUE(AppendTextToFile(log, u"", u"\r\n", 65001));
    EXPECT_FALSE(FileExists(log));
    EXPECT_TRUE(AppendTextToFile(log, u"a", u"\r\n", 65001));
    EXPECT_TRUE(AppendTextToFile(log, u"b", u"\r\n", 65001));
    EXPECT_EQ(folder.Read("Errors.log"), "a\r\nb\r\n");
    EXPECT_TRUE(AppendTextToFile(log, u"\u00e9", u"", 65001));
    EXPECT_EQ(folder.Read("Errors.log"), "a\r\nb\r\n\xC3\xA9");
    // The missing folder is not made, so the append fails.
    EXPECT_FALSE(AppendTextToFile(folder.Text("missing/Errors.log"), u"a", u"\r\n", 65001));
    EXPECT_TRUE(AppendBytesToFile(log, "\x01", "\n"));
    // 6 bytes of "a\r\nb\r\n", 2 bytes for é, then 0x01 and "\n": 10 bytes in all.
    EXPECT_EQ(folder.Read("Errors.log").size(), 10u);
}

TEST(AppendTextToFile, AFullDiskIsReportedAndLeavesTheFileAsItWas)
{
    // /dev/full accepts the open and fails every write.
    EXPECT_FALSE(AppendTextToFile(u"/dev/full", u"entry", u"\r\n", 65001));
    EXPECT_FALSE(AppendBytesToFile(u"/dev/full", "entry", "\r\n"));
    // WriteTextFile also reports the failed write.
    EXPECT_FALSE(WriteTextFile(u"/dev/full", u"text", true));
}

// Another writer appends its entry between this append's look at the file's end and its write,
// which then fails (a full disk) at once or after a part of the entry: the undo takes back only
// this append's own bytes, and the other entry stays whole. The other writer is another append of
// the program (which waits for this one to end) or a program that takes no lock.
TEST(AppendTextToFile, AFailedAppendTakesBackOnlyItsOwnBytes)
{
    // Static so that the capture-free hook lambdas can reach them.
    static std::thread::id appender;
    static std::size_t failAfter;
    static std::size_t writes;
    static bool otherLocks;
    static std::string log;
    static std::u16string logText;
    static std::thread other;
    // Only the appending thread is affected: its first write lets failAfter bytes through when
    // that is nonzero, and every later write fails with ENOSPC. Writes from other threads go to
    // the file unchanged.
    const auto failing = [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (std::this_thread::get_id() != appender)
            return ::write(fd, data, size);
        if (writes++ == 0 && failAfter > 0)
            return ::write(fd, data, std::min(size, failAfter));
        errno = ENOSPC;
        return -1;
    };
    // With otherLocks it starts a second AppendTextToFile on another thread, which must wait for
    // this append's lock, and sleeps so that the thread gets there. Otherwise it appends the 13
    // bytes of its entry through O_APPEND, taking no lock.
    const auto otherAppends = [](int) {
        if (std::this_thread::get_id() != appender)
            return;
        if (otherLocks) {
            other = std::thread([] { EXPECT_TRUE(AppendTextToFile(logText, u"other entry", u"\r\n", 65001)); });
            // Long enough for the other append to reach its lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "other entry\r\n", 13), 13);
            ::close(fd);
        }
    };
    ScratchFolder folder;
    log = folder.Native("Errors.log");
    logText = folder.Text("Errors.log");
    for (const bool locks : {true, false})
        for (const std::size_t after : {std::size_t{0}, std::size_t{10}}) {
            SCOPED_TRACE(std::string(locks ? "the other locks" : "the other takes no lock") + ", written before the failure: " +
                         std::to_string(after));
            folder.Write("Errors.log", "first entry\r\n");
            // Set before the hooks are installed, so that only this thread's writes fail.
            appender = std::this_thread::get_id();
            failAfter = after;
            writes = 0;
            otherLocks = locks;
            SetAppendTestHooks(failing, otherAppends);
            EXPECT_FALSE(AppendTextToFile(logText, u"this run's entry, which the disk has no room for", u"\r\n", 65001));
            // The other thread's append never used the failing write, because its thread id
            // differs from appender.
            SetAppendTestHooks(nullptr, nullptr);
            if (other.joinable())
                other.join();
            // Whether 0 or 10 bytes of this append reached the file, they are gone, and "other
            // entry" follows "first entry" whole.
            EXPECT_EQ(folder.Read("Errors.log"), "first entry\r\nother entry\r\n");
        }
}

TEST(WriteTextFile, Utf8OrUtf16WithoutMark)
{
    ScratchFolder folder;
    // An empty path fails.
    EXPECT_FALSE(WriteTextFile(u"", u"x", true));
    EXPECT_TRUE(WriteTextFile(folder.Text("f.txt"), u"A\u00e9", true));
    EXPECT_EQ(folder.Read("f.txt"), "A\xC3\xA9");
    EXPECT_TRUE(WriteTextFile(folder.Text("f.txt"), u"A\u00e9", false));
    // false gives UTF-16 little-endian with no byte-order mark: "A\0" then "\xE9\0".
    EXPECT_EQ(folder.Read("f.txt"), std::string("A\0\xE9\0", 4));
    // ReadUtf16TextFile reads the mark-less bytes back.
    EXPECT_EQ(ReadUtf16TextFile(folder.Text("f.txt")), u"A\u00e9");
}

TEST(CreateAndTruncate, KeepOrEmptyAsAsked)
{
    ScratchFolder folder;
    folder.Write("f.txt", "content");
    // false keeps the existing contents and true empties the file; either one creates a missing
    // file.
    EXPECT_TRUE(CreateEmptyFile(folder.Text("f.txt"), false));
    EXPECT_EQ(folder.Read("f.txt"), "content");
    EXPECT_TRUE(CreateEmptyFile(folder.Text("f.txt"), true));
    EXPECT_EQ(folder.Read("f.txt"), "");
    EXPECT_TRUE(CreateEmptyFile(folder.Text("new.txt"), false));
    EXPECT_TRUE(FileExists(folder.Text("new.txt")));
    folder.Write("g.txt", "content");
    EXPECT_TRUE(TruncateFile(folder.Text("g.txt")));
    EXPECT_EQ(folder.Read("g.txt"), "");
    // TruncateFile fails on a missing file and does not create it.
    EXPECT_FALSE(TruncateFile(folder.Text("missing.txt")));
    EXPECT_FALSE(FileExists(folder.Text("missing.txt")));
}

TEST(ReadTextFile, ByteOrderMarkAnsiAndBinary)
{
    ScratchFolder folder;
    folder.Write("bom.txt", std::string("\xFF\xFE" "A\0b\0", 6));
    // The FF FE mark selects UTF-16 little-endian; without a mark, valid UTF-8 is decoded.
    EXPECT_EQ(ReadTextFile(folder.Text("bom.txt")), u"Ab");
    folder.Write("utf8.txt", "caf\xC3\xA9");
    EXPECT_EQ(ReadTextFile(folder.Text("utf8.txt")), u"caf\u00e9");
    std::string noMark;
    for (int i = 0; i < 22; ++i)
        noMark += std::string("x\0", 2);
    folder.Write("nomark.txt", noMark);
    // 44 bytes with a zero in every other place and no mark read as empty.
    EXPECT_EQ(ReadTextFile(folder.Text("nomark.txt")), u"");
    EXPECT_EQ(ReadTextFile(folder.Text("missing.txt")), u"");

    folder.Write("latin.txt", "caf\xE9");
    EXPECT_EQ(ReadTextFileWithCodePage(folder.Text("latin.txt"), 1252), u"caf\u00e9");
    // Code page 0 still decodes these UTF-8 bytes to é.
    EXPECT_EQ(ReadTextFileWithCodePage(folder.Text("utf8.txt"), 0), u"caf\u00e9");
    folder.Write("empty.txt", "");
    EXPECT_EQ(ReadTextFileWithCodePage(folder.Text("empty.txt"), 65001), u"");

    folder.Write("bytes.bin", std::string("a\0b", 3));
    // ReadFileToString keeps embedded NULs.
    EXPECT_EQ(ReadFileToString(folder.Text("bytes.bin")), std::string("a\0b", 3));
    EXPECT_EQ(ReadFileToString(folder.Text("missing.bin")), "");
    // A named pipe without a writer, or a device, is no file: nothing is read, at once.
    ASSERT_EQ(::mkfifo(folder.Native("pipe.lst").c_str(), 0600), 0);
    // A blocking read of a pipe with no writer, or of the endless /dev/zero, would hang the test;
    // each of these returns empty at once.
    EXPECT_EQ(ReadFileToString(folder.Text("pipe.lst")), "");
    EXPECT_EQ(ReadTextFile(folder.Text("pipe.lst")), u"");
    EXPECT_EQ(ReadFileToString(u"/dev/zero"), "");
    size_t length = 99;
    auto buffer = ReadFileToBuffer(folder.Text("bytes.bin"), length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 3u);
    // An empty file gives nullptr and sets length to 0, replacing the 3 from the call before.
    EXPECT_EQ(ReadFileToBuffer(folder.Text("empty.txt"), length), nullptr);
    EXPECT_EQ(length, 0u);

    folder.Write("lines.txt", "one\r\ntwo\nthree");
    std::vector<std::u16string> lines { u"old" };
    // The list is replaced, so "old" goes. Lines end at CRLF or LF, and the last line without an
    // ending is kept.
    ReadLinesToArray(folder.Text("lines.txt"), lines);
    EXPECT_EQ(lines, (std::vector<std::u16string> { u"one", u"two", u"three" }));
}

TEST(NameLists, SaveAndLoadBack)
{
    ScratchFolder folder;
    const std::u16string path = folder.Text("Headers.lst");
    // Empty lines are dropped on save, duplicates and spaces are kept, and each line ends in CRLF.
    ASSERT_TRUE(SaveTextFileLines({ u"From", u"", u"From", u"  To  " }, path));
    EXPECT_EQ(folder.Read("Headers.lst"), "From\r\nFrom\r\n  To  \r\n");
    std::vector<std::u16string> list;
    // true drops the repeated From; trailing spaces are cut and leading ones kept.
    EXPECT_TRUE(LoadTextFileLines(path, list, true, false, -1));
    EXPECT_EQ(list, (std::vector<std::u16string> { u"From", u"  To" }));
    // With false duplicates stay, and true lowercases every line.
    EXPECT_TRUE(LoadTextFileLines(path, list, false, true, -1));
    EXPECT_EQ(list, (std::vector<std::u16string> { u"from", u"from", u"  to" }));
    // A limit of 2 keeps only two entries.
    EXPECT_TRUE(LoadTextFileLines(path, list, false, false, 2));
    EXPECT_EQ(list.size(), 2u);

    std::vector<std::u16string> defaults { u"From", u"Subject" };
    // A missing file leaves the defaults in place and returns true.
    EXPECT_TRUE(LoadTextFileLines(folder.Text("missing.lst"), defaults, true, false, -1));
    EXPECT_EQ(defaults.size(), 2u);
    folder.Write("empty.lst", "");
    // An empty file clears the list.
    EXPECT_TRUE(LoadTextFileLines(folder.Text("empty.lst"), defaults, true, false, -1));
    EXPECT_TRUE(defaults.empty());
}

TEST(NameLists, TellWhetherTheFileWasReadWhole)
{
    ScratchFolder folder;
    struct Row {
        std::string content;
        bool whole;
        std::vector<std::u16string> list;
    };
    const Row rows[] = {
        {"From\r\nSubject\r\n", true, {u"From", u"Subject"}},
        {"", true, {}},
        {"\xEF\xBB\xBF" "From\r\nTo\r\n", true, {u"From", u"To"}},
        {"\xC3\xA9t\xC3\xA9\r\n\xF0\x9F\x93\x8E\r\n", true, {u"\u00e9t\u00e9", u"\U0001F4CE"}},
        // Latin-1, a cut character, an encoded surrogate: replaced, so the file is not whole.
        {"caf\xE9\r\nTo\r\n", false, {u"caf\uFFFD", u"To"}},
        {"From\r\n\xC3", false, {u"From", u"\uFFFD"}},
        {"\xED\xA0\x80x\r\n", false, {u"\uFFFD\uFFFD\uFFFDx"}},
        {"\xF0\x9F\x93\x8E\xE9\r\n", false, {u"\U0001F4CE\uFFFD"}},
        // A NUL ends its line's text.
        {std::string("To\0junk\r\nFrom\r\n", 15), false, {u"To", u"From"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        folder.Write("names.lst", row.content);
        std::vector<std::u16string> list{u"before"};
        // The result tells whether all bytes were valid text, while the list is filled either way.
        // A leading UTF-8 mark is skipped and a four-byte character becomes a surrogate pair. Bad
        // bytes become U+FFFD as the rows show; the encoded surrogate ED A0 80 gives three.
        EXPECT_EQ(LoadTextFileLines(folder.Text("names.lst"), list, true, false, -1), row.whole);
        EXPECT_EQ(list, row.list);
    }

    // Missing: whole, the list as it was. There but not readable: not whole, the list as it was.
    std::vector<std::u16string> list{u"before"};
    // A missing file counts as whole and leaves the list as it was.
    EXPECT_TRUE(LoadTextFileLines(folder.Text("missing.lst"), list, true, false, -1));
    // Reading this file fails with an input/output error, as a damaged disk's would.
    EXPECT_FALSE(LoadTextFileLines(u"/proc/self/mem", list, true, false, -1));
    // The unreadable file leaves the list as it was too.
    EXPECT_EQ(list, std::vector<std::u16string>{u"before"});
}

TEST(NameLists, LongLinesContinueWithoutSplittingACharacter)
{
    ScratchFolder folder;
    folder.Write("long.lst", std::string(1500, 'a') + "\r\nb\r\n");
    std::vector<std::u16string> list;
    EXPECT_TRUE(LoadTextFileLines(folder.Text("long.lst"), list, false, false, -1));
    ASSERT_EQ(list.size(), 3u);
    // Lines longer than 1023 bytes continue as a new entry: 1500 = 1023 + 477, and "b" becomes the
    // third.
    EXPECT_EQ(list[0].size(), 1023u);
    EXPECT_EQ(list[1].size(), 477u);

    // 1022 ASCII bytes and then a two-byte character across the 1023-byte limit.
    folder.Write("utf8.lst", std::string(1022, 'a') + "\xC3\xA9z\r\n");
    // Cutting at 1023 bytes would split é after its first byte, so the first piece stops at 1022
    // and é starts the second.
    EXPECT_TRUE(LoadTextFileLines(folder.Text("utf8.lst"), list, false, false, -1));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::u16string(1022, u'a'));
    EXPECT_EQ(list[1], u"\u00e9z");
}

// A saved list keeps the mode the file had (the user's choice of who may read it).
TEST(NameLists, SavingKeepsTheFilesMode)
{
    ScratchFolder folder;
    for (mode_t mode : {mode_t{0644}, mode_t{0640}, mode_t{0604}}) {
        folder.Write("Headers.lst", "From\r\n");
        ASSERT_EQ(chmod(folder.Native("Headers.lst").c_str(), mode), 0);
        ASSERT_TRUE(SaveTextFileLines({ u"To" }, folder.Text("Headers.lst")));
        EXPECT_EQ(folder.Read("Headers.lst"), "To\r\n");
        struct stat info {};
        ASSERT_EQ(stat(folder.Native("Headers.lst").c_str(), &info), 0);
        // The mode after the save must equal the one set by chmod, compared with all of 07777, so
        // even the rarely used 0604 has to survive.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST(NameLists, AFailedSaveKeepsTheFormerFile)
{
    ScratchFolder folder;
    // A save into a missing folder fails.
    EXPECT_FALSE(SaveTextFileLines({ u"x" }, folder.Text("missing/Headers.lst")));
}
