/*
 * Tests the file-type helpers. They cover the extension checks, the classes-root default read from
 * a scratch registry, and association lookup through a scratch desktop database of mime.types,
 * mimeapps.list, .desktop entries and mimeinfo.cache. They also cover the file-properties request
 * sent through a recording process launcher, shell icon lookup through a fake icon source, slash
 * collapsing, and conversion between "|"-separated file lists and URI lists. Process-wide hooks
 * such as the launcher, the icon source, XDG variables and the mime-types file are installed for
 * one test and reset before it ends, so later tests see the defaults.
 */
#include "system/file_list_text.h"
#include "system/file_types.h"
#include "support/recording_launcher.h"
#include "support/scoped_variable.h"

#include "platform/launcher.h"
#include "platform/mime_types.h"
#include "platform/registry.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Fake icon source that records the last path it was asked about and whether that path existed
// during the call. It answers 7 for a small icon and 8 for a large one, so a test can tell which
// size the code under test requested.
class IconSource : public CShellIconSource {
public:
    HICON GetShellIcon(const std::u16string& path, bool small) override
    {
        asked = path;
        // Each char16_t is narrowed to a char, so this check only sees the real name for ASCII
        // paths such as the scratch ones used here.
        existed = std::filesystem::exists(std::string(path.begin(), path.end()));
        return small ? 7 : 8;
    }
    // Copying hands back the same handle and destroying does nothing, so the value the code under
    // test returns can be compared straight with 7 or 8.
    HICON CopyIcon(HICON icon) override { return icon; }
    void DestroyIcon(HICON) override {}
    std::u16string asked;
    bool existed = false;
};

// The desktop's program database of a scratch folder ("mime.types", the configuration and data
// folders "config" and "data") in place of the user's while the object lives.
class ScratchDesktopDatabase {
public:
    // The system-wide XDG_CONFIG_DIRS and XDG_DATA_DIRS point at a "none" folder that no test
    // writes. Only the scratch "config" and "data" folders can then answer a lookup.
    explicit ScratchDesktopDatabase(const ScratchFolder& folder)
        : m_config("XDG_CONFIG_HOME", folder.Native("config")), m_configDirs("XDG_CONFIG_DIRS", folder.Native("none")),
          m_data("XDG_DATA_HOME", folder.Native("data")), m_dataDirs("XDG_DATA_DIRS", folder.Native("none"))
    {
        SetMimeTypesFile(folder.Native("mime.types"));
    }
    ~ScratchDesktopDatabase() { SetMimeTypesFile(""); }

private:
    ScopedVariable m_config;
    ScopedVariable m_configDirs;
    ScopedVariable m_data;
    ScopedVariable m_dataDirs;
};

// A program file the desktop can start, in the scratch folder.
void WriteProgram(const ScratchFolder& folder, const std::string& relative)
{
    // A shell header plus owner read, write and execute make the path a runnable program, as a
    // real installed viewer would be.
    folder.Write(relative, "#!/bin/sh\n");
    std::filesystem::permissions(folder.Native(relative), std::filesystem::perms::owner_all);
}

} // namespace

// Extensions match without regard to case ("DOC", "JPE", "Tiff"). "jpeg2" is not a JPEG, "jfif"
// counts as JPEG and image, and "winmail.DAT" is mail by its whole name. An ".eml" in a folder
// name does not make the file mail.
TEST(FileTypes, ExtensionTests)
{
    struct Case {
        const char16_t* path;
        bool office, jpeg, image, mail;
    } cases[] = {
        { u"/a/b.DOC", true, false, false, false },  { u"/a/b.adb", true, false, false, false },
        { u"/a/photo.JPE", false, true, true, false }, { u"/a/photo.jpeg2", false, false, false, false },
        { u"/a/p.jfif", false, true, true, false },  { u"/a/p.Tiff", false, false, true, false },
        { u"/a/m.eml", false, false, false, true },  { u"/a/winmail.DAT", false, false, false, true },
        { u"/a/noextension", false, false, false, false }, { u"/a.eml/file", false, false, false, false },
    };
    // Each path goes through all four checks, so every case also proves the other three answer
    // false.
    for (const Case& c : cases) {
        EXPECT_EQ(IsOfficeFile(c.path), c.office);
        EXPECT_EQ(IsJpegFile(c.path), c.jpeg);
        EXPECT_EQ(IsImageFile(c.path), c.image);
        EXPECT_EQ(IsMailFile(c.path), c.mail);
    }
}

TEST(FileTypes, ClassesRootDefault)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".eml", &key), 0);
    const std::u16string value = u"Message.File";
    // The byte count includes the terminating null at two bytes per char16_t: "Message.File" has
    // 12 characters, so (12 + 1) * 2 = 26.
    RegSetValueExW(key, nullptr, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                   static_cast<uint32_t>((value.size() + 1) * 2));
    RegCloseKey(key);
    EXPECT_EQ(ReadClassesRootDefault(u".eml"), u"Message.File");
    // The key is found regardless of case, and a missing key yields an empty string rather than
    // failing.
    EXPECT_EQ(ReadClassesRootDefault(u".EML"), u"Message.File");
    EXPECT_EQ(ReadClassesRootDefault(u".none"), u"");
}

// mimeapps.list names missing.desktop first, which has no file, so the lookup must fall through to
// viewer.desktop. png has no default entry and is answered from mimeinfo.cache. The Exec path is
// quoted because it holds a space, and it ends in a "%f" field code.
TEST(FileTypes, AssociatedProgramFromTheDesktopDatabase)
{
    ScratchFolder folder;
    folder.Write("mime.types", "text/plain txt text\nimage/png png\n");
    folder.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;viewer.desktop;\n");
    folder.Write("data/applications/viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=\"" + folder.Native("bin/my viewer") +
                     "\" %f\n");
    folder.Write("data/applications/mimeinfo.cache", "[MIME Cache]\nimage/png=viewer.desktop;\n");
    WriteProgram(folder, "bin/my viewer");
    const ScratchDesktopDatabase database(folder);

    struct Case {
        const char16_t* extension;
        const char16_t* verb;
        bool found;
    } cases[] = {
        { u"..txt", u"", true }, { u"TXT", u"open", true }, { u".png", u"Open", true },
        { u"txt", u"print", false }, { u".xyz", u"", false }, { u"...", u"", false },
    };
    for (const Case& c : cases) {
        // Both outputs start as "before", so a failed lookup is checked to leave them untouched.
        std::u16string name = u"before", executable = u"before";
        EXPECT_EQ(GetAssociatedProgram(c.extension, name, executable, c.verb), c.found) << (void*)c.extension;
        EXPECT_EQ(name, c.found ? u"Text Viewer" : u"before");
        EXPECT_EQ(executable, c.found ? folder.Text("bin/my viewer") : u"before");
    }
}

// A program installed in a folder whose name holds "%": its entry writes the "%" as "%%", which
// the program's path has as a single "%".
TEST(FileTypes, AssociatedProgramInAFolderNamedWithPercent)
{
    ScratchFolder folder;
    folder.Write("mime.types", "text/plain txt text\n");
    folder.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop;\n");
    std::string exec = folder.Native("bin/100% sure/viewer");
    // Only the first "%" is doubled, matching the single "%" in this path.
    exec.replace(exec.find('%'), 1, "%%");
    folder.Write("data/applications/viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=\"" + exec + "\" %f\n");
    WriteProgram(folder, "bin/100% sure/viewer");
    const ScratchDesktopDatabase database(folder);
    std::u16string name, executable;
    EXPECT_TRUE(GetAssociatedProgram(u"txt", name, executable, u""));
    // The expected path has no quotes, no "%f" and a single "%". The lookup must unquote the Exec
    // value and undo the "%%" escape.
    EXPECT_EQ(executable, folder.Text("bin/100% sure/viewer"));
}

TEST(FileTypes, PropertiesGoToTheFileManager)
{
    // The recording launcher captures each command line instead of starting a process.
    auto launcher = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(launcher);
    // Space and comma in the name must reach the file URI escaped as "%20" and "%2C". An empty
    // path is refused without launching anything, which is why exactly one call is expected.
    EXPECT_TRUE(ShowFileProperties(u"/home/me/a b,c.txt"));
    EXPECT_FALSE(ShowFileProperties(u""));
    // The launcher is reset before the ASSERT, so a failing assertion cannot leave the recorder
    // installed for later tests.
    SetProcessLauncher(nullptr);
    ASSERT_EQ(launcher->calls.size(), 1u);
    const std::vector<std::string>& argv = launcher->calls[0];
    EXPECT_EQ(argv[0], "dbus-send");
    EXPECT_EQ(argv[argv.size() - 2], "array:string:file:///home/me/a%20b%2Cc.txt");
    // The call is expected to wait for the command to finish rather than leave it running.
    EXPECT_TRUE(launcher->waited);
}

// The icon lookup must give the source a file of its own inside the given folder. That file exists
// during the call but is neither the user's "temporary.txt" nor left behind afterwards, and the
// user's file keeps its content.
TEST(FileTypes, IconForExtensionNeverTouchesAUsersFile)
{
    ScratchFolder folder;
    folder.Write("icons/temporary.txt", "user data");
    auto source = std::make_shared<IconSource>();
    SetShellIconSource(source);
    CIconHandle icon = GetShellIconForExtension(u"txt", folder.Text("icons"), true);
    EXPECT_EQ(icon.Get(), 7u);
    EXPECT_TRUE(source->existed);
    EXPECT_NE(source->asked, folder.Text("icons/temporary.txt"));
    EXPECT_EQ(folder.Read("icons/temporary.txt"), "user data");
    EXPECT_FALSE(std::filesystem::exists(std::string(source->asked.begin(), source->asked.end())));
    // A missing folder is made.
    EXPECT_EQ(GetShellIconForExtension(u"png", folder.Text("new/sub"), false).Get(), 8u);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Native("new/sub")));
    icon.Reset();
    SetShellIconSource(nullptr);
}

// "//" becomes "/" once per pair, scanning left to right: "///" keeps one pair as "//", and "////"
// collapses to "//". Doubled backslashes are left alone and an empty path stays empty.
TEST(FileTypes, DoubleSeparators)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"/a//b", u"/a/b" }, { u"/a///b", u"/a//b" }, { u"/a////b", u"/a//b" }, { u"a\\\\b", u"a\\\\b" }, { u"", u"" },
    };
    for (const Case& c : cases) {
        std::u16string path = c.in;
        ReplaceDoubleBackslashes(path);
        EXPECT_EQ(path, c.out);
    }
}

TEST(FileListText, BothWays)
{
    // "|" separates paths, and empty or trailing entries are skipped. Each URI ends in CRLF, and
    // non-ASCII text is percent-encoded as UTF-8 ("ä" as "%C3%A4").
    EXPECT_EQ(FileListToUriList(u"/a.txt|/b c.txt|"), "file:///a.txt\r\nfile:///b%20c.txt\r\n");
    EXPECT_EQ(FileListToUriList(u"/a.txt|/b c.txt"), "file:///a.txt\r\nfile:///b%20c.txt\r\n");
    EXPECT_EQ(FileListToUriList(u"||/\u00e4|"), "file:///%C3%A4\r\n");
    // Only letters, digits and "-._~/" stay as they are; "%" and "+" are escaped too.
    EXPECT_EQ(FileListToUriList(u"/a~b_c-d+e%f#g?.txt"), "file:///a~b_c-d%2Be%25f%23g%3F.txt\r\n");
    std::list<std::u16string> back;
    // The round trip returns the count of paths added (2) and restores the exact originals, "%"
    // and "+" included.
    EXPECT_EQ(UriListToFileList(FileListToUriList(u"/a~b_c-d+e%f#g?.txt|/\u00e4 b|"), back), 2);
    EXPECT_EQ(back, (std::list<std::u16string>{ u"/a~b_c-d+e%f#g?.txt", u"/\u00e4 b" }));
    EXPECT_EQ(FileListToUriList(u""), "");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative path is made absolute against the working directory.
    EXPECT_EQ(FileListToUriList(u"rel.txt"), "file://" + std::string(cwd) + "/rel.txt\r\n");

    std::list<std::u16string> paths{ u"kept" };
    const std::string list = "# comment\r\nfile:///a%20b.txt\r\nhttp://host/x\r\nfile://otherhost/y\r\n"
                             "FILE://localhost/c//d\nfile:///bad%4\r\nfile:///zero%00\r\nfile:///%C3%A4\n";
    // The return value counts only the three paths added; "kept" shows that results are appended
    // to the list rather than replacing it.
    EXPECT_EQ(UriListToFileList(list, paths), 3);
    EXPECT_EQ(paths, (std::list<std::u16string>{ u"kept", u"/a b.txt", u"/c/d", u"/\u00e4" }));
    std::list<std::u16string> none;
    EXPECT_EQ(UriListToFileList("", none), 0);
    EXPECT_TRUE(none.empty());
}
