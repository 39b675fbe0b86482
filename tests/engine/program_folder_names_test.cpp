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

#include <unistd.h>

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
