/*
 * Tests the desktop helpers that reveal a file in the file manager, open files and web addresses,
 * ask the desktop portal to pick an application, write shortcut entries and find the user's
 * special folders. Every launching test installs a RecordingLauncher through SetProcessLauncher,
 * so argument vectors, input files and waits are recorded instead of run, and its result field
 * decides what each launch reports. The folder and shortcut tests point HOME and the XDG variables
 * at a ScratchFolder, so the files written and paths returned land below it.
 */
#include "system/shell_helpers.h"

#include "platform/knownfolders.h"
#include "platform/launcher.h"
#include "support/recording_launcher.h"
#include "support/scratch_folder.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace {

class ShellHelpersTest : public ::testing::Test
{
  protected:
    // Clears the recording launcher after every test, also one stopped by a failed ASSERT, so no
    // later test records into it.
    void TearDown() override { SetProcessLauncher(nullptr); }
};

TEST_F(ShellHelpersTest, ShowInExplorerAsksFileManagerForTheFile)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    // Space and double quote are percent-encoded in the file address (%20, %22); the address is
    // the second-last argument of the dbus-send call.
    ShowInExplorer(u"/tmp/my mail/a\"b.eml");
    ASSERT_EQ(fake->calls.size(), 1u);
    const std::vector<std::string>& argv = fake->calls[0];
    EXPECT_EQ(argv[0], "dbus-send");
    EXPECT_EQ(argv[argv.size() - 2], "array:string:file:///tmp/my%20mail/a%22b.eml");
}

TEST_F(ShellHelpersTest, ShowInExplorerFallsBackToTheFolder)
{
    auto fake = std::make_shared<RecordingLauncher>();
    // With the launcher reporting failure, the dbus call is followed by a second launch that opens
    // the containing folder with xdg-open.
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
    // The name with a semicolon reaches xdg-open as one unchanged argument, since no shell parses
    // it.
    EXPECT_TRUE(ShellOpenFile(u"/tmp/a; rm -rf x.txt", true));
    EXPECT_EQ(fake->calls.at(0), (std::vector<std::string>{"xdg-open", "/tmp/a; rm -rf x.txt"}));
    // An empty name makes the call return false.
    EXPECT_FALSE(ShellOpenFile(u"", false));
}

// A relative name reaches the opener as a path below the working folder, never as an address
// or an option; web addresses stay addresses.
TEST_F(ShellHelpersTest, TheOpenerGetsAbsolutePathsOrWebAddresses)
{
    // A relative name gets the working folder and a slash in front, e.g. "--help" becomes
    // "<cwd>/--help", so it cannot pass as an option; "mailto:x@y" is treated as a name too, while
    // http and https addresses pass unchanged whatever the case of their scheme.
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        const char16_t* name;
        std::string argument;
    };
    const Case cases[] = {
        {u"--help", here + "/--help"},
        {u"mailto:x@y", here + "/mailto:x@y"},
        {u"-x.eml", here + "/-x.eml"},
        {u"sub/a.eml", here + "/sub/a.eml"},
        {u"/tmp/a.eml", "/tmp/a.eml"},
        {u"https://example.com/buy?a=1", "https://example.com/buy?a=1"},
        {u"HTTP://example.com/", "HTTP://example.com/"},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<RecordingLauncher>();
        SetProcessLauncher(fake);
        EXPECT_TRUE(ShellOpenFile(c.name, false));
        // Opening and waiting for a window must hand the opener the same argument vector as the
        // plain open.
        OpenAndWaitForWindow(c.name, u"", 0);
        ASSERT_EQ(fake->calls.size(), 2u);
        EXPECT_EQ(fake->calls[0], (std::vector<std::string>{"xdg-open", c.argument}));
        EXPECT_EQ(fake->calls[1], fake->calls[0]);
    }
}

// The desktop portal's chooser gets the file open for reading (gdbus's handle 0, its input).
TEST_F(ShellHelpersTest, OpenWithAsksThePortalToChoose)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    // The path is normalised ("my mail/.." drops out) and handed over as the input, never as a
    // command-line argument.
    EXPECT_TRUE(ShowOpenWithDialog(u"/tmp/my mail/../a'b.txt"));
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->inputs, std::vector<std::string>{"/tmp/a'b.txt"});
    const std::vector<std::string> expected = {
        "gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
        "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.OpenURI.OpenFile", "''", "@h 0",
        "{'ask': <true>}"};
    EXPECT_EQ(fake->calls[0], expected);
    EXPECT_TRUE(fake->waited);
    // A failed launch makes the call return false.
    fake->result = false;
    EXPECT_FALSE(ShowOpenWithDialog(u"/tmp/a.txt"));
    // An empty path returns false without launching, so the count stays at two.
    EXPECT_FALSE(ShowOpenWithDialog(u""));
    EXPECT_EQ(fake->calls.size(), 2u);
}

TEST_F(ShellHelpersTest, ServerRegistrationIsNotDone)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    std::u16string failure;
    // Both calls fail with the text "Level 1" and launch nothing.
    EXPECT_FALSE(RegisterServerDll(u"/tmp/x.dll", failure, true));
    EXPECT_EQ(failure, u"Level 1");
    failure.clear();
    EXPECT_FALSE(UnregisterServerDll(u"/tmp/x.dll", failure, true));
    EXPECT_EQ(failure, u"Level 1");
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(ShellHelpersTest, ImageFileFilters)
{
    // Format names and extensions match in any case, JPEG and jpg alike; an unsupported format
    // such as tif gives the empty string.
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
    // HOME is saved by hand and put back only when it was set before the test.
    const std::string saved = old != nullptr ? old : "";
    setenv("HOME", scratch.Path().c_str(), 1);
    std::u16string saved_path;
    // The non-ASCII name is kept in the file name with .desktop added, and the target is written
    // as a file address.
    CreateShortcut(CSIDL_PERSONAL, u"Prüfung Ωmega", u"/opt/prvx/prvx", saved_path, u"", false);
    if (old != nullptr)
        setenv("HOME", saved.c_str(), 1);
    ASSERT_FALSE(saved_path.empty());
    EXPECT_EQ(saved_path.substr(saved_path.rfind(u'/') + 1), u"Prüfung Ωmega.desktop");
    const std::string text = scratch.Read("Prüfung Ωmega.desktop");
    EXPECT_NE(text.find("URL=file:///opt/prvx/prvx\n"), std::string::npos) << text;

    std::u16string untouched = u"same";
    // An empty name writes nothing and leaves the saved-path argument untouched.
    CreateShortcut(CSIDL_PERSONAL, u"", u"/x", untouched, u"", false);
    EXPECT_EQ(untouched, u"same");
}

TEST_F(ShellHelpersTest, DesktopStartMenuAndStartupFoldersAreTheUsers)
{
    ScratchFolder scratch;
    ScopedVariable home("HOME", scratch.Path());
    ScopedVariable data("XDG_DATA_HOME", scratch.Native("data"));
    ScopedVariable config("XDG_CONFIG_HOME", scratch.Native("config"));
    const std::u16string applications = scratch.Text("data/applications");
    // Start menu and programs both map to XDG_DATA_HOME/applications, startup to
    // XDG_CONFIG_HOME/autostart, and without user-dirs.dirs the desktop is HOME/Desktop.
    EXPECT_EQ(GetSpecialFolder(CSIDL_STARTMENU, false), applications);
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROGRAMS, false), applications);
    EXPECT_EQ(GetSpecialFolder(CSIDL_STARTUP, false), scratch.Text("config/autostart"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOP, false), scratch.Text("Desktop"));
    // The comment line is skipped and $HOME is expanded; in the next case the trailing slash of
    // the absolute path is dropped.
    scratch.Write("config/user-dirs.dirs", "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOPDIRECTORY, false), scratch.Text("Schreibtisch"));
    scratch.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOP, false), u"/srv/desk");
}

// The Start-menu shortcut of the program starts it; a name cannot add lines to the entry or
// put the file outside its folder.
TEST_F(ShellHelpersTest, ShortcutsStartProgramsAndKeepTheirNameInside)
{
    ScratchFolder scratch;
    ScopedVariable home("HOME", scratch.Path());
    ScopedVariable data("XDG_DATA_HOME", scratch.Native("data"));
    scratch.Write("opt/my prvx/prvx", "#!/bin/sh\n");
    // The program is made executable so its shortcut becomes an Application entry; notes.txt stays
    // a plain file and gets a Link entry.
    ASSERT_EQ(chmod(scratch.Native("opt/my prvx/prvx").c_str(), 0755), 0);
    const std::u16string program = scratch.Text("opt/my prvx/prvx");
    scratch.Write("notes.txt", "a document, not a program");

    std::u16string saved;
    // The last argument names a subfolder below the applications folder, here Parvex.
    CreateShortcut(CSIDL_STARTMENU, u"Parvex", program, saved, u"Parvex", false);
    EXPECT_EQ(saved, scratch.Text("data/applications/Parvex/Parvex.desktop"));
    const std::string entry = scratch.Read("data/applications/Parvex/Parvex.desktop");
    EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=Parvex\nExec=\"" + scratch.Native("opt/my prvx/prvx") +
                         "\"\n");

    struct Case {
        const char16_t* name;
        const char* file;
        const char* nameLine;
    } cases[] = {
        {u"x\nType=Application\nExec=sh -c id", "x_Type=Application_Exec=sh -c id.desktop",
         "Name=x\\nType=Application\\nExec=sh -c id\n"},
        {u"../outside", ".._outside.desktop", "Name=../outside\n"},
        {u"..", "__.desktop", "Name=..\n"},
        {u" a\\b\r", " a\\b_.desktop", "Name=\\sa\\\\b\\r\n"},
    };
    for (const Case& test : cases) {
        saved.clear();
        // For the desktop the subfolder "../ignored" is not used, as the last check proves.
        CreateShortcut(CSIDL_DESKTOP, test.name, scratch.Text("notes.txt"), saved, u"../ignored", false);
        // In file names, CR, LF and '/' become '_' and ".." becomes "__"; in the Name line, LF and
        // CR are escaped as \n and \r, a leading space as \s and a backslash is doubled.
        EXPECT_EQ(saved, scratch.Text(std::string("Desktop/") + test.file)) << test.file;
        const std::string text = scratch.Read(std::string("Desktop/") + test.file);
        EXPECT_NE(text.find(test.nameLine), std::string::npos) << text;
        // A Link entry has no Exec line and exactly one Type line, Type=Link, so no name can
        // inject another.
        EXPECT_EQ(text.find("\nExec="), std::string::npos) << text;
        EXPECT_EQ(text.find("\nType="), text.rfind("\nType=")) << text;
        EXPECT_NE(text.find("\nType=Link\n"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Native("outside.desktop")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Native("ignored")));
}

TEST_F(ShellHelpersTest, SpecialFolderUnknownIsEmpty)
{
    // An unknown folder id gives the empty string.
    EXPECT_EQ(GetSpecialFolder(9999, false), u"");
}

} // namespace
