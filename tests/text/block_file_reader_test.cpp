// The one way the program opens a file it only reads: regular files only, never waiting on a
// pipe, never opening another file than the one named.
#include "text/block_file_reader.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(RegularFiles, OnlyARegularFileNamedWhollyIsOpenedAndRead)
{
    ScratchFolder folder;
    folder.Write("m.eml", "ab\r\ncd");
    folder.Write("empty", "");
    ASSERT_EQ(::mkfifo(folder.Native("pipe").c_str(), 0600), 0);
    struct Row {
        std::string path;
        bool read;
        std::string bytes;
        int error; // errno of a refused open
    };
    const Row rows[] = {
        {folder.Native("m.eml"), true, "ab\r\ncd", 0},
        {folder.Native("empty"), true, "", 0},
        {folder.Native("missing"), false, "", ENOENT},
        {folder.Path(), false, "", EACCES},                                 // a folder
        {folder.Native("pipe"), false, "", EACCES},                         // no writer: refused at once
        {"/dev/zero", false, "", EACCES},                                   // never ends
        {folder.Native("m.eml") + std::string(1, '\0') + "x", false, "", ENOENT}, // not m.eml
        {"", false, "", ENOENT},
    };
    for (const Row& row : rows) {
        std::string bytes = "stale";
        EXPECT_EQ(ReadRegularFile(row.path, bytes), row.read) << row.path;
        if (row.read) {
            EXPECT_EQ(bytes, row.bytes) << row.path;
        }
        int64_t size = -1;
        const int fd = OpenRegularFileForReading(row.path, &size);
        if (row.read) {
            ASSERT_GE(fd, 0) << row.path;
            EXPECT_EQ(size, static_cast<int64_t>(row.bytes.size()));
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << row.path;
            EXPECT_EQ(errno, row.error) << row.path;
        }
    }
}

// Every opener of the helpers, over what can stand where a file is expected: none waits, none
// takes what is not a regular file, and the bounded readers refuse a huge (sparse) file before
// reading any of it.
TEST(RegularFiles, NoOpenerWaitsOrTakesWhatIsNotARegularFile)
{
    ScratchFolder folder;
    folder.Write("small", "first line\r\nsecond\n");
    ASSERT_EQ(::mkfifo(folder.Native("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(folder.Link(folder.EndlessDevice(), "zero"));
    ASSERT_EQ(::symlink(folder.Native("pipe").c_str(), folder.Native("to-pipe").c_str()), 0);
    const std::string huge = folder.Write("huge", "");
    ASSERT_EQ(::truncate(huge.c_str(), int64_t{1} << 30), 0); // sparse: no disk taken
    struct Row {
        std::string name;
        bool regular;
        bool small;
    };
    const Row rows[] = {
        {"small", true, true},   {"pipe", false, false}, {"zero", false, false},
        {"to-pipe", false, false}, {"huge", true, false}, {"", false, false}, // the folder itself
    };
    for (const Row& row : rows) {
        const std::string path = row.name.empty() ? folder.Path() : folder.Native(row.name);
        SCOPED_TRACE(path);
        std::string bytes = "stale";
        errno = 0;
        EXPECT_EQ(ReadRegularFile(path, bytes, kSmallFileMostBytes), row.small);
        if (row.regular && !row.small) {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_EQ(bytes, "stale");
        }
        std::ifstream stream;
        EXPECT_EQ(OpenRegularFileStream(stream, path, kSmallFileMostBytes), row.small);
        EXPECT_EQ(static_cast<bool>(stream), row.small); // a refused stream reads nothing
        std::ifstream any;
        EXPECT_EQ(OpenRegularFileStream(any, path, kAnyFileSize), row.regular);
        std::string line;
        EXPECT_EQ(ReadFirstLine(path, line, 64), row.name == "small"); // huge: no line end in 64 bytes
        if (row.name == "small") {
            EXPECT_EQ(line, "first line");
        }
        for (const int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND, O_RDWR | O_CREAT}) {
            const int fd = OpenRegularFile(path, flags);
            EXPECT_EQ(fd >= 0, row.regular) << flags;
            if (fd >= 0)
                ::close(fd);
            else
                EXPECT_NE(errno, 0);
        }
        std::FILE* stdio = OpenRegularFileStdio(path);
        EXPECT_EQ(stdio != nullptr, row.regular);
        if (stdio != nullptr)
            std::fclose(stdio);
    }
    // O_TRUNC cuts a regular file only: what a link names is left whole when it is not one.
    EXPECT_EQ(OpenRegularFileForWriting(folder.Native("zero"), O_WRONLY | O_TRUNC), -1);
    const int cut = OpenRegularFileForWriting(folder.Native("small"), O_WRONLY | O_TRUNC);
    ASSERT_GE(cut, 0);
    ::close(cut);
    EXPECT_EQ(folder.Read("small"), "");
    // A file whose first 64 bytes hold no line end, but which ends there, is one line.
    folder.Write("one", std::string(64, 'x'));
    std::string line;
    EXPECT_TRUE(ReadFirstLine(folder.Native("one"), line, 64));
    EXPECT_EQ(line, std::string(64, 'x'));
    EXPECT_TRUE(ReadFirstLine(folder.Native("one"), line, 65));
    EXPECT_FALSE(ReadFirstLine(folder.Native("one"), line, 63));
    // Names only: a pipe or device is looked at, never opened.
    for (const std::string name : {"pipe", "zero", "small"}) {
        const int fd = OpenToLookAt(folder.Native(name));
        EXPECT_GE(fd, 0) << name;
        struct stat info {};
        EXPECT_EQ(::fstat(fd, &info), 0);
        ::close(fd);
    }
}
