#include "system/autostart.h"

#include "support/scratch_folder.h"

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
    EXPECT_NE(SetRunAtStartup(true, u"/usr/bin/prvx /startup", u"", 0), 0);
    EXPECT_EQ(SetRunAtStartup(false, u"", u"", 0), 0);
    EXPECT_EQ(Read(path), "[Desktop Entry]\nExec=other\n");
}

TEST(AutostartExec, QuotesByDesktopEntryRules)
{
    EXPECT_EQ(BuildAutostartExecLine("/usr/bin/prvx", "/startup"), "\"/usr/bin/prvx\" /startup");
    EXPECT_EQ(BuildAutostartExecLine("/a b/$x`\"\\%", ""), "\"/a b/\\\\$x\\\\`\\\\\"\\\\\\\\%%\"");
}
