// The one way the program opens a file it only reads: regular files only, never waiting on a
// pipe, never opening another file than the one named.
#include "text/block_file_reader.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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
