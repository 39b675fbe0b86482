#include "system/shell_helpers.h"

#include "platform/knownfolders.h"
#include "platform/launcher.h"
#include "support/recording_launcher.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class ShellHelpersTest : public ::testing::Test
{
  protected:
    void TearDown() override { SetProcessLauncher(nullptr); }
};

TEST_F(ShellHelpersTest, ShowInExplorerAsksFileManagerForTheFile)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    ShowInExplorer(u"/tmp/my mail/a\"b.eml");
    ASSERT_EQ(fake->calls.size(), 1u);
    const std::vector<std::string>& argv = fake->calls[0];
    EXPECT_EQ(argv[0], "dbus-send");
    EXPECT_EQ(argv[argv.size() - 2], "array:string:file:///tmp/my%20mail/a%22b.eml");
}

TEST_F(ShellHelpersTest, ShowInExplorerFallsBackToTheFolder)
{
    auto fake = std::make_shared<RecordingLauncher>();
    fake->result = false;
    SetProcessLauncher(fake);
    ShowInExplorer(u"/tmp/my mail/a.eml");
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1], (std::vector<std::string>{"xdg-open", "/tmp/my mail"}));
}

TEST_F(ShellHelpersTest, OpenFileStartsOpenerWithoutShell)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    EXPECT_TRUE(ShellOpenFile(u"/tmp/a; rm -rf x.txt", true));
    EXPECT_EQ(fake->calls.at(0), (std::vector<std::string>{"xdg-open", "/tmp/a; rm -rf x.txt"}));
    EXPECT_FALSE(ShellOpenFile(u"", false));
    EXPECT_FALSE(ShowOpenWithDialog(u"/tmp/a.txt"));
}

TEST_F(ShellHelpersTest, ServerRegistrationIsNotDone)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    std::u16string failure;
    EXPECT_FALSE(RegisterServerDll(u"/tmp/x.dll", failure, true));
    EXPECT_EQ(failure, u"Level 1");
    failure.clear();
    EXPECT_FALSE(UnregisterServerDll(u"/tmp/x.dll", failure, true));
    EXPECT_EQ(failure, u"Level 1");
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(ShellHelpersTest, ImageFileFilters)
{
    EXPECT_EQ(GetImageFileFilter(u"JPEG"), u"JPEG Image File (*.jpg)|*.jpg|");
    EXPECT_EQ(GetImageFileFilter(u"jpg"), u"JPEG Image File (*.jpg)|*.jpg|");
    EXPECT_EQ(GetImageFileFilter(u"Gif"), u"GIF Image File (*.gif)|*.gif|");
    EXPECT_EQ(GetImageFileFilter(u"bmp"), u"BMP Image File (*.bmp)|*.bmp|");
    EXPECT_EQ(GetImageFileFilter(u"png"), u"PNG Image File (*.png)|*.png|");
    EXPECT_EQ(GetImageFileFilter(u"tif"), u"");
}

TEST_F(ShellHelpersTest, ShortcutKeepsNonAsciiName)
{
    ScratchFolder scratch;
    const char* old = std::getenv("HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("HOME", scratch.Path().c_str(), 1);
    std::u16string saved_path;
    CreateShortcut(CSIDL_PERSONAL, u"Prüfung Ωmega", u"/opt/prvx/prvx", saved_path, u"", false);
    if (old != nullptr)
        setenv("HOME", saved.c_str(), 1);
    ASSERT_FALSE(saved_path.empty());
    EXPECT_EQ(saved_path.substr(saved_path.rfind(u'/') + 1), u"Prüfung Ωmega.desktop");
    const std::string text = scratch.Read("Prüfung Ωmega.desktop");
    EXPECT_NE(text.find("URL=file:///opt/prvx/prvx\n"), std::string::npos) << text;

    std::u16string untouched = u"same";
    CreateShortcut(CSIDL_PERSONAL, u"", u"/x", untouched, u"", false);
    EXPECT_EQ(untouched, u"same");
}

TEST_F(ShellHelpersTest, SpecialFolderUnknownIsEmpty)
{
    EXPECT_EQ(GetSpecialFolder(9999, false), u"");
}

} // namespace
