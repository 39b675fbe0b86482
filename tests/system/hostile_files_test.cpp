// The readers of files a user's desktop or a damaged data folder holds, over what can stand
// where a file is expected: a named pipe, a link to a device that never ends, a huge (sparse)
// file. Each answers at once, as for a file that is not there or not theirs, and leaves what
// stands there as it was.
#include "system/autostart.h"
#include "system/procquery.h"
#include "system/xml_document.h"

#include "support/ends_within.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class FileShape { Pipe, DeviceLink, Huge };

// Puts the shape at the path below the scratch folder (its folder made); the link leads to the
// folder's own device. False when it could not be made.
bool MakeFileShape(const ScratchFolder& scratch, const std::string& path, FileShape shape)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::filesystem::remove(path, error);
    switch (shape) {
    case FileShape::Pipe:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case FileShape::DeviceLink:
        return scratch.Link(scratch.EndlessDevice(), std::filesystem::relative(path, scratch.Path()).string());
    case FileShape::Huge:
        if (FILE* file = std::fopen(path.c_str(), "w"))
            std::fclose(file);
        return ::truncate(path.c_str(), int64_t{1} << 30) == 0;
    }
    return false;
}

// Whether the shape is still at the path as made.
bool FileShapeKept(const std::string& path, FileShape shape)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    switch (shape) {
    case FileShape::Pipe:
        return S_ISFIFO(info.st_mode);
    case FileShape::DeviceLink:
        return S_ISLNK(info.st_mode);
    case FileShape::Huge:
        return S_ISREG(info.st_mode) && info.st_size == (int64_t{1} << 30);
    }
    return false;
}

constexpr FileShape kFileShapes[] = {FileShape::Pipe, FileShape::DeviceLink, FileShape::Huge};
constexpr auto kFileShapeLimit = std::chrono::seconds(30); // generous: the machine may be loaded

} // namespace

TEST(HostileFiles, TheAutostartEntryIsNotOursAndStaysAsItIs)
{
    for (const FileShape shape : kFileShapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        ScratchFolder folder;
        ScopedVariable config("XDG_CONFIG_HOME", folder.Native("config"));
        const std::string entry = GetAutostartFilePath(u"", 0);
        ASSERT_TRUE(MakeFileShape(folder, entry, shape));
        // Turning it on refuses to write over another program's file; turning it off leaves it.
        EXPECT_TRUE(EndsWithin(kFileShapeLimit, [] { return SetRunAtStartup(true, u"/usr/bin/prvx /startup", u"", 0) != 0; }));
        EXPECT_TRUE(EndsWithin(kFileShapeLimit, [] { return SetRunAtStartup(false, u"", u"", 0) == 0; }));
        EXPECT_TRUE(FileShapeKept(entry, shape));
    }
}

TEST(HostileFiles, TheDesktopsDefaultsThatCannotBeReadGiveNoBrowser)
{
    for (const FileShape shape : kFileShapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        ScratchFolder folder;
        ScopedVariable config("XDG_CONFIG_HOME", folder.Native("config"));
        ScopedVariable data("XDG_DATA_HOME", folder.Native("data"));
        ScopedVariable dirs("XDG_DATA_DIRS", folder.Native("none"));
        ScopedVariable configDirs("XDG_CONFIG_DIRS", folder.Native("none"));
        ASSERT_TRUE(MakeFileShape(folder, folder.Native("config/mimeapps.list"), shape));
        ASSERT_TRUE(MakeFileShape(folder, folder.Native("data/applications/mimeapps.list"), shape));
        EXPECT_TRUE(EndsWithin(kFileShapeLimit, [] { return GetDefaultBrowserCommand().empty(); }));
        EXPECT_TRUE(FileShapeKept(folder.Native("config/mimeapps.list"), shape));
    }
}

TEST(HostileFiles, AnXmlFileFarLargerThanAnyListIsRefusedUnreadAndNeverWrittenOver)
{
    for (const FileShape shape : kFileShapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        ScratchFolder folder;
        const std::string path = folder.Native("Filters.xml");
        ASSERT_TRUE(MakeFileShape(folder, path, shape));
        EXPECT_TRUE(EndsWithin(kFileShapeLimit, [&] {
            CXmlDocument document;
            // A huge regular file was found (it is damaged, and is kept); a pipe or device is
            // not a file to read.
            return !document.LoadFile(folder.Text("Filters.xml")) && document.IsFileRead() == (shape == FileShape::Huge);
        }));
        EXPECT_TRUE(EndsWithin(kFileShapeLimit, [&] {
            CXmlDocument document;
            document.SetDoc("<Filters/>");
            return !document.Save(folder.Text("Filters.xml"));
        }) == (shape != FileShape::Huge));
        if (shape != FileShape::Huge) {
            EXPECT_TRUE(FileShapeKept(path, shape));
        }
    }
}

// The devices and links the tests make: their own, inside their scratch folder. A link that
// would lead out of it is refused, so nothing a test runs can write through one to a file of the
// machine.
TEST(HostileFiles, ATestLinksOnlyIntoItsOwnFolder)
{
    ScratchFolder folder, elsewhere;
    folder.Write("inside.txt", "x");
    elsewhere.Write("outside.txt", "y");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.EndlessDevice().c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat(folder.NullDevice().c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
    EXPECT_TRUE(folder.Link("inside.txt", "relative"));
    EXPECT_TRUE(folder.Link(folder.EndlessDevice(), "sub/device"));
    EXPECT_TRUE(folder.Link("made-later", "dangling"));
    ASSERT_EQ(::symlink(elsewhere.Native("outside.txt").c_str(), folder.Native("leads-out").c_str()), 0);
    for (const std::string& target : {std::string("/dev/zero"), std::string("/dev/null"), elsewhere.Native("outside.txt"),
                                      "../" + std::filesystem::path(elsewhere.Path()).filename().string(),
                                      std::string("sub/../../x"), std::string("leads-out")}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(folder.Link(target, "refused"));
        EXPECT_NE(::lstat(folder.Native("refused").c_str(), &info), 0);
    }
    EXPECT_EQ(elsewhere.Read("outside.txt"), "y");
}
