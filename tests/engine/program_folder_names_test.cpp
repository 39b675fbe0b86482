// The program started from a folder whose name holds bytes that are not UTF-8 (a folder named in
// a legacy encoding, copied from an old disk or unpacked from an archive): it reads its own
// version block, so its product name, settings key and data folder are its own; it reads the
// bootstrap file and a client executable beside it, and makes its private temporary folder under
// such a name too, exactly as from a plain folder.
#include "engine/app_lifecycle.h"
#include "engine/prvx_app.h"
#include "platform/fileversion.h"
#include "platform/peimage.h"
#include "platform/versionblock.h"
#include "system/file_tests.h"
#include "text/native_path.h"

#include "support/pefixture.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kFolderRunVariable[] = "PRVX_PROGRAM_FOLDER_RUN";
constexpr char kClientFileName[] = "client.exe";

// The lines the start-up in the folder prints, as a plain folder gives them.
std::string ExpectedReport(const std::string& folder)
{
    return "product: Parvex\n"
           "data folder: " + folder + "/data/Parvex/\n"
           "portable mode: 1\n"
           "temporary folder under TMPDIR: 1\n"
           "client: 32-bit, version block read\n";
}

} // namespace

// The start-up's paths, in a process of its own started from the folder by the test below.
TEST(ProgramFolderNames, OneStartFromTheFolder)
{
    if (std::getenv(kFolderRunVariable) == nullptr)
        GTEST_SKIP() << "started by ProgramFolderNames.TheProgramKeepsItsOwnNamesInAnyFolder";
    ResetAppState();
    InitApplicationPaths(theApp, true);
    const std::u16string client = theApp.m_strProgramFolder + u"client.exe";
    std::uint32_t type = 99;
    const bool typed = GetBinaryTypeW(client.c_str(), &type);
    const bool versioned = GetFileVersionInfoSizeW(client.c_str()) > 0;
    const std::u16string temporaryParent = FromNativePath(std::getenv("TMPDIR")) + u"/";
    std::printf("product: %s\n", ToNativePath(theApp.m_Settings.m_productName).c_str());
    std::printf("data folder: %s\n", ToNativePath(theApp.m_strDataFolder).c_str());
    std::printf("portable mode: %d\n", theApp.m_Settings.m_mode);
    std::printf("temporary folder under TMPDIR: %d\n",
                IsFolder(theApp.m_strTempFolder) && theApp.m_strTempFolder.starts_with(temporaryParent) ? 1 : 0);
    std::printf("client: %s, %s\n", typed ? (type == SCS_32BIT_BINARY ? "32-bit" : "64-bit") : "not read",
                versioned ? "version block read" : "no version block");
    std::fflush(stdout);
}

TEST(ProgramFolderNames, TheProgramKeepsItsOwnNamesInAnyFolder)
{
    if (std::getenv(kFolderRunVariable) != nullptr)
        GTEST_SKIP();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const struct {
        const char* what;
        std::string name;
    } rows[] = {
        {"plain", "plain"},
        {"valid UTF-8, for contrast", "caf\xC3\xA9 \xE4\xB8\xAD"},
        {"a Latin-1 letter", "T\xE9l\xE9" "chargements"},
        {"the first continuation byte alone", "a\x80z"},
        {"the last continuation byte alone", "a\xBFz"},
        {"a lead byte never used", "a\xC0z"},
        {"a lead byte past the last code point", "a\xF5z"},
        {"the byte 0xFF", "inst\xFF" "dir"},
        {"a cut sequence", "a\xE2\x82"},
        {"an overlong slash", "a\xC0\xAFz"},
        {"an encoded surrogate", "a\xED\xA0\x80z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchFolder scratch;
        const std::string folder = scratch.Native(row.name);
        fs::create_directories(folder + "/tmp");
        // The same program file under the folder's name: a hard link where the file system allows
        // one (the test executable is large), else a copy.
        const std::string program = folder + "/prvx";
        if (::link(self.c_str(), program.c_str()) != 0)
            fs::copy_file(self, program);
        scratch.Write(row.name + "/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\n");
        WritePeImage(folder + "/" + kClientFileName, BuildVersionBlock(VersionBlockInfo{}));

        ScopedVariable run(kFolderRunVariable, "1");
        ScopedVariable data("XDG_DATA_HOME", folder + "/data");
        ScopedVariable home("HOME", folder);
        ScopedVariable temporary("TMPDIR", folder + "/tmp");
        ScopedVariable root("PRVX_PLATFORM_ROOT", folder + "/root");
        std::string output;
        ASSERT_EQ(RunProgram(program, {"--gtest_filter=ProgramFolderNames.OneStartFromTheFolder"}, output), 0) << output;
        const std::size_t report = output.find("product: ");
        ASSERT_NE(report, std::string::npos) << output;
        EXPECT_EQ(output.substr(report, ExpectedReport(folder).size()), ExpectedReport(folder));
    }
}

namespace {

constexpr char kDeepRunVariable[] = "PRVX_DEEP_FOLDER_RUN";

// Removes the folder (by its descriptor's parent and name) with all below it, however deep: each
// level is reached from the one above, never by a whole path.
void RemoveTreeAt(int parent, const char* name)
{
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        if (DIR* listing = ::fdopendir(::dup(folder))) {
            std::vector<std::string> entries;
            while (const dirent* entry = ::readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    entries.emplace_back(entry->d_name);
            ::closedir(listing);
            for (const std::string& entry : entries)
                if (::unlinkat(folder, entry.c_str(), 0) != 0)
                    RemoveTreeAt(folder, entry.c_str());
        }
        ::close(folder);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

// The start-up's names, in a process of its own started from a folder deeper than the path limit.
TEST(ProgramFolderNames, OneStartFromADeepFolder)
{
    if (std::getenv(kDeepRunVariable) == nullptr)
        GTEST_SKIP() << "started by ProgramFolderNames.AFolderDeeperThanThePathLimitKeepsTheProgramsNames";
    ResetAppState();
    const bool started = InitApplicationPaths(theApp, true);
    std::printf("product: %s\n", ToNativePath(theApp.m_Settings.m_productName).c_str());
    std::printf("data folder: %s\n", ToNativePath(theApp.m_strDataFolder).c_str());
    std::printf("started: %d\n", started ? 1 : 0);
    std::fflush(stdout);
}

// The system gives no path of the program when it is longer than its limit; the program still
// knows its own name, so its settings key and its data folder are its own, not another key and
// not the user's data folder itself.
TEST(ProgramFolderNames, AFolderDeeperThanThePathLimitKeepsTheProgramsNames)
{
    if (std::getenv(kDeepRunVariable) != nullptr)
        GTEST_SKIP();
    ScratchFolder scratch;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int folder = ::open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string level(250, 'd');
    std::size_t depth = scratch.Path().size();
    while (depth <= PATH_MAX) {
        ASSERT_EQ(::mkdirat(folder, level.c_str(), 0700), 0);
        const int deeper = ::openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(deeper, 0);
        folder = deeper;
        depth += level.size() + 1;
    }
    // The program file there: a copy made through descriptors.
    const int source = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    const int copy = ::openat(folder, "prvx", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    ASSERT_GE(source, 0);
    ASSERT_GE(copy, 0);
    struct stat sourceInfo {};
    ASSERT_EQ(::fstat(source, &sourceInfo), 0);
    for (off_t done = 0; done < sourceInfo.st_size;) {
        const ssize_t copied = ::copy_file_range(source, nullptr, copy, nullptr, static_cast<size_t>(sourceInfo.st_size - done), 0);
        ASSERT_GT(copied, 0);
        done += copied;
    }
    ::close(source);
    ASSERT_EQ(::close(copy), 0);

    const ScopedVariable run(kDeepRunVariable, "1");
    const ScopedVariable data("XDG_DATA_HOME", scratch.Native("data"));
    const ScopedVariable home("HOME", scratch.Path());
    const ScopedVariable root("PRVX_PLATFORM_ROOT", scratch.Native("root"));
    // Started from the folder by its descriptor (no path of it fits the system's calls); the
    // test's own framework needs a current folder it can name, so that stays the scratch folder.
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        if (::chdir(scratch.Path().c_str()) != 0)
            ::_exit(126);
        const char* const arguments[] = {"prvx", "--gtest_filter=ProgramFolderNames.OneStartFromADeepFolder", nullptr};
        ::execveat(folder, "prvx", const_cast<char* const*>(arguments), environ, 0);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<size_t>(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(folder);
    RemoveTreeAt(AT_FDCWD, scratch.Native(level).c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    const std::size_t report = printed.find("product: ");
    ASSERT_NE(report, std::string::npos) << printed;
    const std::string expected = "product: Parvex\ndata folder: " + scratch.Native("data/Parvex/") + "\nstarted: 1\n";
    EXPECT_EQ(printed.substr(report, expected.size()), expected);
}
