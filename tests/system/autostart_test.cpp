/*
 * Checks run-at-startup entries kept as desktop entry files. GetAutostartFilePath picks the file,
 * SetRunAtStartup writes or removes it, and BuildAutostartExecLine quotes its Exec line. The
 * desktop's own launcher must then start the program from the written entry. The fixture points
 * XDG_CONFIG_HOME and XDG_CONFIG_DIRS into a scratch folder before each test and unsets them
 * after, so scope 0 lands under home/autostart and scope 1 under etc/autostart of that folder.
 */
#include "system/autostart.h"

#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class AutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = m_scratch.Path();
        // The 1 overwrites any value already in the environment, so the entries these tests write
        // land in the scratch folder.
        setenv("XDG_CONFIG_HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, since nothing is copied into the
        // stream.
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    ScratchFolder m_scratch;
    std::filesystem::path dir;
};

} // namespace

TEST_F(AutostartTest, EntryAppearsAndDisappears)
{
    std::string user = GetAutostartFilePath(u"", 0);
    EXPECT_EQ(user, (dir / "home/autostart/parvex.desktop").string());
    // The expected Exec line quotes the program path, which holds a blank, and leaves /startup
    // outside the quotes.
    EXPECT_EQ(SetRunAtStartup(true, u"/opt/My Programs/prvx /startup", u"", 0), 0);
    ASSERT_TRUE(std::filesystem::exists(user));
    std::string text = Read(user);
    EXPECT_NE(text.find("Exec=\"/opt/My Programs/prvx\" /startup\n"), std::string::npos) << text;

    // Written again at the next start: still one entry.
    EXPECT_EQ(SetRunAtStartup(true, u"/opt/My Programs/prvx /startup", u"", 0), 0);
    EXPECT_EQ(SetRunAtStartup(false, u"", u"", 0), 0);
    EXPECT_FALSE(std::filesystem::exists(user));
    // Off when there is no entry changes nothing.
    EXPECT_EQ(SetRunAtStartup(false, u"", u"", 0), 0);

    std::string system = GetAutostartFilePath(u"", 1);
    EXPECT_EQ(system, (dir / "etc/autostart/parvex.desktop").string());
    EXPECT_EQ(SetRunAtStartup(true, u"/usr/bin/prvx /startup", u"", 1), 0);
    EXPECT_TRUE(std::filesystem::exists(system));
    EXPECT_EQ(SetRunAtStartup(false, u"", u"", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(system));
}

TEST_F(AutostartTest, NeverTouchesAnotherProgramsEntry)
{
    std::string path = GetAutostartFilePath(u"", 0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "[Desktop Entry]\nExec=other\n";
    // A file at our path that is not ours makes switching on fail with a non-zero result and
    // switching off succeed; in both cases its text stays byte for byte.
    EXPECT_NE(SetRunAtStartup(true, u"/usr/bin/prvx /startup", u"", 0), 0);
    EXPECT_EQ(SetRunAtStartup(false, u"", u"", 0), 0);
    EXPECT_EQ(Read(path), "[Desktop Entry]\nExec=other\n");
}

TEST(AutostartExec, QuotesByDesktopEntryRules)
{
    EXPECT_EQ(BuildAutostartExecLine("/usr/bin/prvx", "/startup"), "\"/usr/bin/prvx\" /startup");
    EXPECT_EQ(BuildAutostartExecLine("/a b/$x`\"\\", ""), "\"/a b/\\\\$x\\\\`\\\\\"\\\\\\\\\"");
}

// The entry as the desktop reads it: GLib's launcher (gio launch, the reader of GNOME and other
// desktops) starts the program with " /startup" from a folder of any name, its "%" (the field
// codes' sign), quotes, "$" and backslashes as they are, and bytes that an entry cannot hold
// (not UTF-8, line breaks and other control characters) as they are too.
TEST_F(AutostartTest, TheDesktopsLauncherStartsTheProgramFromAFolderOfAnyName)
{
    const std::string gio = "/usr/bin/gio";
    ASSERT_TRUE(std::filesystem::exists(gio)) << "gio (libglib2.0-bin) reads desktop entries";
    const std::string launched = (dir / "launched.txt").string();
    const ScopedVariable told("PRVX_LAUNCHED", launched);
    const std::string folders[] = {"My Programs", "100% sure", "%u %f %% %", "a\"b`c$d\\e'f g", "x=y %z",
                                   "caf\xE9", "new\nline", "cr\rx", "tab\there", "bell\x07", "del\x7F",
                                   "ends with a break\n", "\xFF\xFE 100% \\n \"$(id)\" \xC3", "\xC3\xA9t\xE9"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const std::filesystem::path program = dir / "opt" / folder / "prvx";
        std::filesystem::create_directories(program.parent_path());
        // The script writes its own path and arguments to a .part file and then renames it, so the
        // waiting loop below never reads a half-written result.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$PRVX_LAUNCHED.part\"\n"
                                  "mv \"$PRVX_LAUNCHED.part\" \"$PRVX_LAUNCHED\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ASSERT_EQ(SetRunAtStartup(true, FromNativePath(program.string() + " /startup"), u"", 0), 0);
        // Removing the previous folder's result keeps the wait from ending on an old file.
        std::filesystem::remove(launched);
        std::string output;
        ASSERT_EQ(RunProgram(gio, {"launch", GetAutostartFilePath(u"", 0)}, output, true), 0)
            << output << Read(GetAutostartFilePath(u"", 0));
        // The test does not rely on gio waiting for the program, so it polls up to 2000 × 10 ms,
        // 20 seconds, for the result.
        for (int wait = 0; wait < 2000 && !std::filesystem::exists(launched); ++wait)
            ::usleep(10000);
        EXPECT_EQ(Read(launched), program.string() + "\n/startup\n") << Read(GetAutostartFilePath(u"", 0));
    }
}
