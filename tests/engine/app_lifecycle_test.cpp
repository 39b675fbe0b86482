// Start-up's checks of the mail client, the lists it loads and writes, and the reset.
#include "engine/app_lifecycle.h"
#include "engine/filters.h"
#include "engine/toolbars.h"
#include "store/mailstore_fakes.h"
#include "support/file_permissions.h"
#include "support/info_box_recorder.h"
#include "support/lists_app_fixture.h"
#include "support/pefixture.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "support/file_text.h"
#include "support/scratchroot.h"
#include "support/own_mounts.h"
#include "platform/utf8names.h"
#include "text/native_path.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class ClientCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        m_services.folders[CSIDL_PROGRAM_FILES] = m_scratch.Text("pf");
        m_services.storeRoot = m_scratch.Text("store");
        m_clientPath = m_scratch.Text("pf/Windows Live/Mail/wlmail.exe");
        // A database that the fake store reads no folder from: the client left it unfinished.
        m_scratch.Write("store/Mail.MSMessageStore", "");
    }

    // The client executable, 64-bit or not, present for the store object and on disk.
    void InstallClient(bool sixtyFourBit)
    {
        std::filesystem::create_directories(m_scratch.Native("pf/Windows Live/Mail"));
        WritePeImage(m_scratch.Native("pf/Windows Live/Mail/wlmail.exe"), "", sixtyFourBit);
        m_services.files.insert(m_clientPath);
    }

    bool Check()
    {
        return CheckMailClient(theApp, m_store, [this] { ++m_waits; });
    }

    ScratchFolder m_scratch;
    FakeServices m_services;
    CMailStore m_store{&m_services};
    std::u16string m_clientPath;
    InfoBoxRecorder m_boxes;
    int m_waits = 0;
};

TEST_F(ClientCheckTest, MissingClientShowsItsBoxAndEnds)
{
    EXPECT_FALSE(Check());
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].Text, kClientMissingText);
    EXPECT_EQ(m_boxes.boxes[0].Caption, u"Parvex");
    EXPECT_EQ(m_boxes.boxes[0].Kind, 0);
    EXPECT_EQ(m_boxes.boxes[0].Icon1, kProgramIconId);
    EXPECT_TRUE(m_boxes.boxes[0].Details.empty());
}

TEST_F(ClientCheckTest, BitnessOfTheClientDecidesOnThe32BitCheck)
{
    struct Case {
        bool wow64;
        bool client64;
        bool editionsBox;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wow64 " << c.wow64 << " client64 " << c.client64);
        FakeServices services = m_services;
        services.wow64 = c.wow64;
        CMailStore store(&services);
        InstallClient(c.client64);
        services.files.insert(m_clientPath);
        m_boxes.boxes.clear();
        EXPECT_FALSE(CheckMailClient(theApp, store, {}));
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        if (c.editionsBox) {
            EXPECT_EQ(m_boxes.boxes[0].Text, kEditionsText);
            EXPECT_EQ(m_boxes.boxes[0].Details, kEditionsDetails);
        } else {
            // Past the bitness, the store without a database ends the checks.
            EXPECT_EQ(m_boxes.boxes[0].Text, kNotShutDownText);
        }
    }
}

// A registry file that cannot be read hides where the store is: the box names that file, not a
// client that was not shut down properly.
TEST_F(ClientCheckTest, AnUnreadableRegistryFileIsNamedRatherThanAStoreNotShutDown)
{
    const ScopedVariable root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    std::filesystem::create_directories(m_scratch.Native("root/registry/HKEY_CURRENT_USER.reg"));
    InstallClient(false);
    EXPECT_FALSE(Check());
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].Text, kRegistryUnreadableText + m_scratch.Text("root/registry/HKEY_CURRENT_USER.reg"));
}

// A store whose database is not where the client's settings put it is told as not found, with
// the folder it was looked for in, rather than blamed on the client.
TEST_F(ClientCheckTest, AStoreWithoutItsDatabaseIsToldAsNotFound)
{
    InstallClient(false);
    std::filesystem::remove(m_scratch.Native("store/Mail.MSMessageStore"));
    EXPECT_FALSE(Check());
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].Text, kStoreNotFoundText + m_scratch.Text("store/"));

    // The settings name no store at all.
    m_services.storeRoot.reset();
    CMailStore store(&m_services);
    m_boxes.boxes.clear();
    EXPECT_FALSE(CheckMailClient(theApp, store, {}));
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].Text, std::u16string(kStoreNotFoundText) + kStoreRootMissing);
}

TEST_F(ClientCheckTest, RunningClientIsAskedAboutUntilItEnds)
{
    InstallClient(false);
    m_services.runningChecksLeft = 3;
    EXPECT_FALSE(Check()); // no folder table in the end
    ASSERT_EQ(m_boxes.boxes.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const STR_INFO_BOX& box = m_boxes.boxes[i];
        EXPECT_EQ(box.Text, kClientRunningText);
        EXPECT_EQ(box.Button1, kTryAgainButton);
        EXPECT_EQ(box.Countdown, 15);
        EXPECT_NE(box.Details.find(u"\r\n4. Hit Try Again."), std::u16string::npos);
    }
    EXPECT_EQ(m_waits, 3);
    EXPECT_EQ(m_boxes.boxes[3].Text, kNotShutDownText);
    EXPECT_EQ(m_boxes.boxes[3].Text,
              u"Windows Live Mail was not shut down properly.\r\n\r\nPlease restart Windows Live Mail and try again.");
}

TEST_F(ClientCheckTest, ClosingTheRunningClientBoxKeepsWaitingForTheClient)
{
    InstallClient(false);
    m_services.runningChecksLeft = 3;
    m_boxes.answers = {0, 2, 1}; // closed, the second button, "Try Again"
    EXPECT_FALSE(Check());       // no folder table in the end
    ASSERT_EQ(m_boxes.boxes.size(), 4u);
    EXPECT_EQ(m_waits, 3);
    EXPECT_EQ(m_boxes.boxes[2].Text, kClientRunningText);
    EXPECT_EQ(m_boxes.boxes[3].Text, kNotShutDownText);
}

TEST(InfoBoxOfTheApplication, KindAndDefaults)
{
    InfoBoxRecorder boxes(1);
    EXPECT_EQ(theApp.ShowInfoBox(u"t", u"", u"", u"", u"", 0, 0, u"", u"", 0, -1, 0), -1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(theApp.ShowInfoBox(u"t", u"d", u"c", u"", u"", 0, 218, u"", u"", 0, 1, -4), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Icon1, kProgramIconId);
    EXPECT_EQ(boxes.boxes[0].Icon2, 218u);
    EXPECT_EQ(boxes.boxes[0].Countdown, 0);
    EXPECT_EQ(boxes.boxes[0].Kind, 1);
}

class ListsTest : public ListsAppFixture {};

STR_FILTER_ITEM SubjectFilter(const std::u16string& text)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = FilterSubject;
    filter.TextField = text;
    return filter;
}

TEST_F(ListsTest, FiltersFileIsReplacedWholeOrKept)
{
    const std::u16string path = m_scratch.Text("Filters.xml");
    ASSERT_TRUE(ReplaceFiltersFile(path, {SubjectFilter(u"old")}));
    ASSERT_TRUE(ReplaceFiltersFile(path, {SubjectFilter(u"new")}));
    std::vector<STR_FILTER_ITEM> read;
    LoadFilters(path, read, false);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].TextField, u"new");

    // The new file cannot be made: the old one stays as it was.
    const std::string before = m_scratch.Read("Filters.xml");
    std::filesystem::create_directories(m_scratch.Native("Filters.xml.new/x"));
    EXPECT_FALSE(ReplaceFiltersFile(path, {SubjectFilter(u"lost")}));
    EXPECT_EQ(m_scratch.Read("Filters.xml"), before);
}

TEST_F(ListsTest, MissingHeaderNamesGetTheDefaultsAndAreWrittenAtTheEnd)
{
    theApp.InitDataPaths();
    LoadSettingsAndLists(theApp);
    EXPECT_EQ(theApp.m_HeaderNames,
              (std::vector<std::u16string>{u"From", u"Subject", u"To", u"Date", u"Message-Id"}));
    EXPECT_TRUE(theApp.m_AttachmentNames.empty());
    SaveListsAtExit(theApp);
    EXPECT_EQ(m_scratch.Read("userdata/Parvex/Headers.lst"), "From\r\nSubject\r\nTo\r\nDate\r\nMessage-Id\r\n");
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("userdata/Parvex/Filters.xml")));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("userdata/Parvex/Filters.xml.new")));
}

// The end writes its lists into a data folder removed while the program ran (made again), and
// says which ones it could not write into one that cannot be written; those keep their bytes.
TEST_F(ListsTest, TheEndMakesTheDataFolderAgainAndNamesWhatItCouldNotSave)
{
    InfoBoxRecorder boxes;
    theApp.InitDataPaths();
    LoadSettingsAndLists(theApp);
    theApp.m_Filters = {SubjectFilter(u"kept")};
    std::filesystem::remove_all(m_scratch.Native("userdata/Parvex"));
    EXPECT_TRUE(SaveListsAtExit(theApp));
    EXPECT_TRUE(boxes.boxes.empty());
    std::vector<STR_FILTER_ITEM> read;
    EXPECT_TRUE(LoadFilters(theApp.m_strFiltersFile, read, false));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("userdata/Parvex/Log.xml")));

    // Each file of the lists stands where nothing can be written over it (a folder that is not
    // empty at its new file's place, as for a full disk), and "Checked.lst" failed before.
    const std::string before = m_scratch.Read("userdata/Parvex/Filters.xml");
    for (const char* name : {"Filters.xml.new", "Log.xml", "Headers.lst", "Attachments.lst", "Folders.xml"}) {
        std::filesystem::remove_all(m_scratch.Native(std::string("userdata/Parvex/") + name));
        std::filesystem::create_directories(m_scratch.Native(std::string("userdata/Parvex/") + name + "/x"));
    }
    theApp.m_UnsavedAtEnd = {UnsavedAtEndLine(u"/data/Checked.lst", WinErrorFromErrno(EIO))};
    theApp.m_Filters.clear();
    EXPECT_FALSE(SaveListsAtExit(theApp));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // Each named with its own error: a folder where a file is replaced is refused as Windows
    // refuses a write over a folder.
    const std::u16string denied = u": " + SystemErrorMessage(ERROR_ACCESS_DENIED);
    EXPECT_EQ(boxes.boxes[0].Text,
              std::u16string(kUnsavedAtEndText) + u"\r\nChecked.lst: " + SystemErrorMessage(WinErrorFromErrno(EIO)) +
                  u"\r\nFilters.xml" + denied + u"\r\nLog.xml" + denied + u"\r\nHeaders.lst" + denied +
                  u"\r\nAttachments.lst" + denied + u"\r\nFolders.xml" + denied);
    EXPECT_EQ(boxes.boxes[0].Details, std::u16string(kUnsavedAtEndDetails) + theApp.m_strDataFolder);
    EXPECT_EQ(m_scratch.Read("userdata/Parvex/Filters.xml"), before);
    EXPECT_TRUE(theApp.m_UnsavedAtEnd.empty());
}

// The end's writes refused by the disk, for real: a full disk, a read-only data folder, and one
// list alone refused (a folder at its place) while the others are written. The box names each
// file that could not be written with the system's own error, never a guess, and names no file
// that was written.
TEST_F(ListsTest, TheEndNamesEachUnwrittenFileWithItsOwnError)
{
    const struct {
        const char* name;
        int error; // 0: only Headers.lst is refused, as a folder stands at its place
    } rows[] = {{"the disk is full", ENOSPC}, {"the data folder is read-only", EROFS}, {"one file refused", 0}};
    theApp.InitDataPaths();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string report = m_scratch.Native("report");
        const int result = RunWithOwnMounts([&] {
            InfoBoxRecorder boxes;
            theApp.InitDataPaths();
            const std::string data = m_scratch.Native("userdata/Parvex");
            std::filesystem::remove_all(data);
            std::filesystem::create_directories(data);
            if (row.error == ENOSPC) {
                if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0)
                    return kNoOwnMounts;
                WriteFile(data + "/fill", std::string(64 * 1024, 'x'));
            } else if (row.error == EROFS) {
                if (::mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                    ::mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                    return kNoOwnMounts;
            } else {
                std::filesystem::create_directories(data + "/Headers.lst/x");
            }
            LoadSettingsAndLists(theApp);
            theApp.m_Filters = {SubjectFilter(u"lost")};
            theApp.m_HeaderNames = {u"From", u"X-Mine"};
            const bool saved = SaveListsAtExit(theApp);
            std::string text = saved ? "saved" : "unsaved";
            for (const auto& box : boxes.boxes)
                if (box.Text.rfind(kUnsavedAtEndText, 0) == 0)
                    text += "|" + NameToUtf8(box.Text.substr(std::u16string(kUnsavedAtEndText).size())) + "|" +
                            NameToUtf8(box.Details);
            WriteFile(report, text);
            return 0;
        });
        if (result == kNoOwnMounts)
            GTEST_SKIP() << "no file systems of a test's own can be mounted here";
        ASSERT_EQ(result, 0);
        const std::string told = ReadFile(report);
        const std::string data = NameToUtf8(theApp.m_strDataFolder);
        if (row.error == 0) {
            EXPECT_EQ(told, "unsaved|\r\nHeaders.lst: " + NameToUtf8(SystemErrorMessage(ERROR_ACCESS_DENIED)) + "|" +
                                NameToUtf8(kUnsavedAtEndDetails) + data);
            continue;
        }
        // Every file that holds something to write is refused (an empty one may still be made
        // on a full disk), each named with the disk's error.
        const std::string error = ": " + NameToUtf8(SystemErrorMessage(WinErrorFromErrno(row.error)));
        const std::string details = "|" + NameToUtf8(kUnsavedAtEndDetails) + data;
        ASSERT_EQ(told.rfind("unsaved|", 0), 0u) << told;
        ASSERT_GE(told.size(), details.size());
        EXPECT_EQ(told.substr(told.size() - details.size()), details);
        const std::string lines = told.substr(8, told.size() - 8 - details.size());
        for (const char* name : {"Filters.xml", "Headers.lst", "Folders.xml"})
            EXPECT_NE(lines.find(std::string("\r\n") + name + error), std::string::npos) << name << ": " << told;
        for (std::size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2) {
            const std::size_t end = lines.find("\r\n", at + 2);
            const std::string line = lines.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            EXPECT_EQ(line.substr(line.find(':')), error) << line;
        }
    }
}

// A list file read only in part (damaged, cut short, another document) would be written over at
// the end with what was read of it: start-up keeps it as it was, says so, and the end leaves the
// kept copy alone. Files read whole, missing or empty need no copy and no box.
TEST_F(ListsTest, ListsReadOnlyInPartAreKeptAsTheyWereAndNamed)
{
    theApp.InitDataPaths();
    std::filesystem::create_directories(m_scratch.Native("userdata/Parvex"));
    theApp.m_Filters = {SubjectFilter(u"one"), SubjectFilter(u"two"), SubjectFilter(u"three")};
    theApp.m_ScanHistory.resize(3);
    theApp.m_ScanHistory[2].TotalScanned = 7;
    theApp.m_OriginalsFolders.resize(2);
    theApp.m_OriginalsFolders[0].FullPath = u"/a/";
    theApp.m_OriginalsFolders[1].FullPath = u"/b/";
    ASSERT_TRUE(SaveListsAtExit(theApp));
    const std::string filters = m_scratch.Read("userdata/Parvex/Filters.xml");
    const std::string history = m_scratch.Read("userdata/Parvex/Log.xml");
    const std::string folders = m_scratch.Read("userdata/Parvex/Folders.xml");
    const auto cutAt = [](const std::string& text, const std::string& at) { return text.substr(0, text.find(at)); };

    const std::string toolbars = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<toolbars><head><title>Toolbars</title>"
                                 "</head><Results><command CommandId=\"32875\" ShowText=\"1\"/><command "
                                 "CommandId=\"32829\" ShowText=\"1\"/></Results></toolbars>\r\n";
    const auto writeWholeLists = [&] {
        m_scratch.Write("userdata/Parvex/Filters.xml", filters);
        m_scratch.Write("userdata/Parvex/Log.xml", history);
        m_scratch.Write("userdata/Parvex/Folders.xml", folders);
        m_scratch.Write("userdata/Parvex/Headers.lst", "From\r\nSubject\r\n");
        m_scratch.Write("userdata/Parvex/Attachments.lst", "a.pdf\r\n");
        m_scratch.Write("userdata/Parvex/Checked.lst", "/s/a/\r\n");
        m_scratch.Write("userdata/Parvex/Toolbars.xml", toolbars);
    };

    struct Row {
        const char* name;
        std::string content;
        size_t filters, scans, folders; // what the session holds after start-up
        size_t headers = 2, attachments = 1, buttons = 2;
    };
    const Row rows[] = {
        {"Filters.xml", cutAt(filters, "\"three\"") + "\"thr", 2, 3, 2},
        {"Filters.xml", cutAt(filters, "\"two\"") + "\"two" + filters.substr(filters.find("\"two\"") + 5), 1, 3, 2},
        {"Filters.xml", "<filters><filter Criteria=\"1\" TextField=\"x\"/></filters>", 0, 3, 2},
        {"Log.xml", cutAt(history, "<summary") + "<summary Total", 3, 0, 2},
        {"Log.xml", "<?xml version=\"1.0\"?>\r\n<summaries><head/></summaries>", 3, 0, 2},
        {"Folders.xml", cutAt(folders, "/b/"), 3, 3, 1},
        {"Folders.xml", std::string("\xFF\xFE<\0f\0", 6), 3, 3, 0},
        // Name lists and checked folders whose bytes would come back changed: not UTF-8, or a
        // NUL that cuts its line. The name lists choose what is compared: their defaults then,
        // never a part (the five header names, no attachment name).
        {"Headers.lst", "From\r\nSubj\xE9" "ct\r\nTo\r\n", 3, 3, 2, 5},
        {"Headers.lst", std::string("From\r\nTo\0junk\r\n", 15), 3, 3, 2, 5},
        {"Attachments.lst", "caf\xE9.pdf\r\nb.zip\r\n", 3, 3, 2, 2, 0},
        {"Checked.lst", "/s/\xE9t\xE9/\r\n/s/a/\r\n", 3, 3, 2},
        // A toolbar file cut after its first button, one that is not XML, one of something else:
        // what was read, else the defaults.
        {"Toolbars.xml", cutAt(toolbars, "<command CommandId=\"32829\"") + "<command Comm", 3, 3, 2, 2, 1, 1},
        {"Toolbars.xml", "Delete Mark", 3, 3, 2, 2, 1, 9},
        {"Toolbars.xml", "<?xml version=\"1.0\"?><menus><Results/></menus>", 3, 3, 2, 2, 1, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        const std::string path = std::string("userdata/Parvex/") + row.name;
        writeWholeLists();
        m_scratch.Write(path, row.content);
        std::filesystem::remove(m_scratch.Native(path + ".001"));
        InfoBoxRecorder boxes;
        LoadSettingsAndLists(theApp);
        EXPECT_EQ(theApp.m_Filters.size(), row.filters);
        EXPECT_EQ(theApp.m_ScanHistory.size(), row.scans);
        EXPECT_EQ(theApp.m_OriginalsFolders.size(), row.folders);
        EXPECT_EQ(theApp.m_HeaderNames.size(), row.headers);
        EXPECT_EQ(theApp.m_AttachmentNames.size(), row.attachments);
        EXPECT_EQ(theApp.m_ToolbarButtons.size(), row.buttons);
        // The toolbar file holds the session's buttons and can be written again by the settings page.
        std::vector<STR_TOOLBAR_BUTTON> stored;
        EXPECT_TRUE(LoadToolbarsXml(theApp.m_strToolbarsFile, theApp.m_ToolbarCommands, stored));
        EXPECT_EQ(stored.size(), row.buttons);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].Text, std::u16string(kUnreadListsText) + u"\r\n" +
                                           std::u16string(row.name, row.name + std::strlen(row.name)) +
                                           kUnreadListKeptAs + std::u16string(row.name, row.name + std::strlen(row.name)) +
                                           u".001");
        EXPECT_EQ(boxes.boxes[0].Details, std::u16string(kUnreadListsDetails) + theApp.m_strDataFolder);
        EXPECT_EQ(m_scratch.Read(path + ".001"), row.content);
        EXPECT_TRUE(SaveListsAtExit(theApp));
        EXPECT_EQ(m_scratch.Read(path + ".001"), row.content);
    }

    // Read whole, missing, or empty: nothing to keep.
    for (const char* content : {"whole", "missing", ""}) {
        writeWholeLists();
        if (std::string(content) == "missing")
            std::filesystem::remove(m_scratch.Native("userdata/Parvex/Folders.xml"));
        else
            m_scratch.Write("userdata/Parvex/Folders.xml", std::string(content) == "whole" ? folders : content);
        std::filesystem::remove(m_scratch.Native("userdata/Parvex/Folders.xml.001"));
        InfoBoxRecorder boxes;
        LoadSettingsAndLists(theApp);
        EXPECT_TRUE(boxes.boxes.empty()) << content;
        EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("userdata/Parvex/Folders.xml.001"))) << content;
    }
}

// Each start with a damaged list file keeps it under the next number after the highest one there;
// no earlier copy is renamed or deleted, so the name an earlier box gave still names its file.
TEST_F(ListsTest, KeptCopiesKeepTheNamesTheBoxesGave)
{
    theApp.InitDataPaths();
    const std::string folder = "userdata/Parvex/";
    std::filesystem::create_directories(m_scratch.Native(folder));
    const auto startWithDamaged = [&](const std::string& content) {
        m_scratch.Write(folder + "Folders.xml", content);
        InfoBoxRecorder boxes;
        LoadSettingsAndLists(theApp);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        return boxes.boxes.empty() ? std::u16string() : boxes.boxes[0].Text;
    };
    const auto keptAs = [](const std::u16string& name) {
        return std::u16string(kUnreadListsText) + u"\r\nFolders.xml" + kUnreadListKeptAs + name;
    };
    // Ten starts, each with another damaged file: ten copies, each where its box said.
    for (int start = 1; start <= 10; ++start) {
        char name[32];
        std::snprintf(name, sizeof name, "Folders.xml.%03d", start);
        EXPECT_EQ(startWithDamaged("damaged " + std::to_string(start)), keptAs(std::u16string(name, name + std::strlen(name))));
    }
    for (int start = 1; start <= 10; ++start) {
        char name[32];
        std::snprintf(name, sizeof name, "Folders.xml.%03d", start);
        EXPECT_EQ(m_scratch.Read(folder + name), "damaged " + std::to_string(start)) << name;
    }
    // A gap the user made is not filled: the next copy goes after the highest.
    std::filesystem::remove(m_scratch.Native(folder + "Folders.xml.002"));
    EXPECT_EQ(startWithDamaged("damaged 11"), keptAs(u"Folders.xml.011"));
    // Every number taken: nothing is deleted to make room, and the box says the file is not kept.
    m_scratch.Write(folder + "Folders.xml.999", "the last");
    EXPECT_EQ(startWithDamaged("damaged 12"),
              std::u16string(kUnreadListsText) + u"\r\nFolders.xml" + kUnreadListNotKept);
    EXPECT_EQ(m_scratch.Read(folder + "Folders.xml.999"), "the last");
    EXPECT_EQ(m_scratch.Read(folder + "Folders.xml.001"), "damaged 1");
    // A file that could not be kept is not written over with what was read of it at the end
    // either: the end tries to keep it once more, and leaves it as it is when it cannot.
    {
        InfoBoxRecorder boxes;
        EXPECT_FALSE(SaveListsAtExit(theApp));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].Text.find(u"Folders.xml"), std::u16string::npos);
    }
    EXPECT_EQ(m_scratch.Read(folder + "Folders.xml"), "damaged 12");
    // Once there is room for a copy, the end keeps it first and then writes the list.
    std::filesystem::remove(m_scratch.Native(folder + "Folders.xml.999"));
    EXPECT_EQ(startWithDamaged("damaged 13"), keptAs(u"Folders.xml.012"));
    m_scratch.Write(folder + "Folders.xml.999", "the last");
    EXPECT_EQ(startWithDamaged("damaged 14"),
              std::u16string(kUnreadListsText) + u"\r\nFolders.xml" + kUnreadListNotKept);
    std::filesystem::remove(m_scratch.Native(folder + "Folders.xml.999"));
    EXPECT_TRUE(SaveListsAtExit(theApp));
    EXPECT_EQ(m_scratch.Read(folder + "Folders.xml.013"), "damaged 14");
}

// With a data folder that cannot be written the box does not promise a write at the end.
TEST_F(ListsTest, ADamagedListInAReadOnlyDataFolderIsSaidToStayAsItIs)
{
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    theApp.InitDataPaths();
    const std::string folder = "userdata/Parvex/";
    std::filesystem::create_directories(m_scratch.Native(folder));
    m_scratch.Write(folder + "Folders.xml", "damaged");
    std::filesystem::permissions(m_scratch.Native(folder), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    InfoBoxRecorder boxes;
    LoadSettingsAndLists(theApp);
    std::filesystem::permissions(m_scratch.Native(folder), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, std::u16string(kUnreadListsText) + u"\r\nFolders.xml" + kUnreadListNotKeptNorWritten);
    EXPECT_EQ(m_scratch.Read(folder + "Folders.xml"), "damaged");
}

// A list file too large to be read (a gigabyte, sparse here, as a crash or a damaged disk may
// leave) holds nothing the session uses: it is kept by renaming it, at no cost in time or room,
// not by a copy of a gigabyte.
TEST_F(ListsTest, AListFileTooLargeToReadIsKeptByRenamingIt)
{
    theApp.InitDataPaths();
    const std::string folder = "userdata/Parvex/";
    std::filesystem::create_directories(m_scratch.Native(folder));
    const std::string path = m_scratch.Native(folder + "Folders.xml");
    m_scratch.Write(folder + "Folders.xml", "<folders>");
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    InfoBoxRecorder boxes;
    LoadSettingsAndLists(theApp);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, std::u16string(kUnreadListsText) + u"\r\nFolders.xml" + kUnreadListKeptAs +
                                       u"Folders.xml.001");
    struct stat kept {};
    ASSERT_EQ(::stat((path + ".001").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino); // the very file, renamed
    EXPECT_EQ(kept.st_size, before.st_size);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A damaged line of the settings' registry file is named once at start-up and the file as it
// was is kept before anything writes it again; the settings it holds read as their defaults,
// all others as they were, and no later start names it again.
TEST_F(ListsTest, ADamagedSettingsLineIsNamedOnceAndTheSettingsFileKept)
{
    ScratchPlatformRoot root;
    const std::string hive = RegistryHiveFile(HKEY_CURRENT_USER);
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
    const std::string damagedLine = "\"ScanningSpeed\"=dwxrd:00000004";
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n" +
                             damagedLine + "\r\n\"TrimTextLeading\"=\"1\"\r\n";
    WriteFile(hive, text);
    theApp.InitDataPaths();
    ASSERT_NE(theApp.m_Settings.m_mode, 1);
    InfoBoxRecorder boxes;
    LoadSettingsAndLists(theApp);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, std::u16string(kSettingsLinesLeftOutText) + u"\r\n" +
                                       std::u16string(damagedLine.begin(), damagedLine.end()) + u"\r\n\r\n" +
                                       kSettingsFileKeptAs + u"HKEY_CURRENT_USER.reg.001.");
    EXPECT_EQ(ReadFile(hive + ".001"), text);
    EXPECT_EQ(ReadSettingText(theApp.m_Settings, u"Settings", u"TrimTextLeading"), u"1");
    // A write of another setting, and the hive written whole: the kept file stays, nothing is
    // named at the next start.
    theApp.m_Settings.SetInt(u"Settings", u"WindowLeft", 5);
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(hive + ".001"), text);
    EXPECT_EQ(ReadSettingText(theApp.m_Settings, u"Settings", u"TrimTextLeading"), u"1");
    InfoBoxRecorder again;
    LoadSettingsAndLists(theApp);
    EXPECT_TRUE(again.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(hive + ".002"));
}

// The same for the settings kept in a configuration file ("PRVX.ini"): a line that is not whole
// UTF-8 is named once at start-up, the file as it was is kept before anything writes it again, and
// the other settings read as they were.
TEST_F(ListsTest, ADamagedLineOfTheSettingsIniFileIsNamedOnceAndTheFileKept)
{
    m_scratch.Write("program/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\n");
    theApp.ReadBootstrapValues(true);
    theApp.InitDataPaths();
    ASSERT_EQ(theApp.m_Settings.m_mode, 1);
    const std::string ini = ToNativePath(theApp.m_Settings.m_iniPath);
    std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
    const std::string text = "[Settings]\r\nLastFolder=Entw\xFCrfe\r\nTrimTextLeading=1\r\n";
    WriteFile(ini, text);
    InfoBoxRecorder boxes;
    LoadSettingsAndLists(theApp);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::u16string& told = boxes.boxes[0].Text;
    EXPECT_EQ(told.rfind(std::u16string(kSettingsLinesLeftOutText) + u"\r\nLastFolder=Entw", 0), 0u);
    const std::u16string keptAs = std::u16string(kSettingsFileKeptAs) + u"PRVX.ini.001.";
    ASSERT_GE(told.size(), keptAs.size());
    EXPECT_EQ(told.substr(told.size() - keptAs.size()), keptAs);
    EXPECT_EQ(ReadFile(ini + ".001"), text);
    EXPECT_EQ(ReadSettingText(theApp.m_Settings, u"Settings", u"TrimTextLeading"), u"1");
    EXPECT_EQ(ReadSettingText(theApp.m_Settings, u"Settings", u"LastFolder").find(u'\uFFFD'), std::u16string::npos);
    // A write of another setting, and the file written whole: the kept file stays, nothing is
    // named at the next start.
    theApp.m_Settings.SetInt(u"Settings", u"WindowLeft", 5);
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, theApp.m_Settings.m_iniPath.c_str()));
    EXPECT_EQ(ReadFile(ini + ".001"), text);
    EXPECT_EQ(ReadSettingText(theApp.m_Settings, u"Settings", u"TrimTextLeading"), u"1");
    InfoBoxRecorder again;
    LoadSettingsAndLists(theApp);
    EXPECT_TRUE(again.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(ini + ".002"));
}

TEST_F(ListsTest, SettingsThatCannotBeReadAreReportedAndKept)
{
    InfoBoxRecorder boxes;
    m_scratch.Write("program/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\nAllUsers=1\r\nPortableConfigFiles=1\r\n");
    theApp.ReadBootstrapValues(true);
    theApp.InitDataPaths();
    ASSERT_EQ(theApp.m_Settings.m_mode, 1);
    LoadSettingsAndLists(theApp);
    EXPECT_TRUE(boxes.boxes.empty());

    // Something that cannot be read as a file stands where the settings file is.
    std::filesystem::create_directories(m_scratch.Native("program/PRVX.ini/x"));
    LoadSettingsAndLists(theApp);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, kSettingsUnreadableText);
    EXPECT_TRUE(std::filesystem::is_directory(m_scratch.Native("program/PRVX.ini/x")));
}

TEST_F(ListsTest, ResetWipesTheSettingsAndTheBootstrapValues)
{
    m_scratch.Write("program/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\nAllUsers=1\r\nPortableConfigFiles=1\r\n");
    theApp.ReadBootstrapValues(true);
    theApp.InitDataPaths();
    ASSERT_EQ(theApp.m_strDataFolder, m_scratch.Text("program/"));
    ASSERT_EQ(theApp.m_Settings.m_mode, 1);
    theApp.m_Settings.SetInt(u"Settings", u"Method", 2);
    m_scratch.Write("program/Headers.lst", "Subject\r\n");
    m_scratch.Write("program/Attachments.lst", "a.txt\r\n");
    m_scratch.Write("program/Log.xml", "kept");
    const CAppSettings before = theApp.m_Settings;
    ASSERT_EQ(before.GetInt(u"Settings", u"Method", 0), 2);

    ResetSettings(theApp);

    EXPECT_EQ(before.GetInt(u"Settings", u"Method", 0), 0); // the old INI file is gone
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Native("program")))
        EXPECT_EQ(entry.path().filename().string().find("PRVX.ini"), std::string::npos) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("program/Headers.lst")));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("program/Attachments.lst")));
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("program/Log.xml")));
    for (const char16_t* key : {kBootstrapPortableMode, kBootstrapAllUsers, kBootstrapPortableConfigFiles})
        EXPECT_EQ(ReadIniInt(kBootstrapSection, key, -1, theApp.m_strConfigFile), 0);
    EXPECT_EQ(theApp.m_strDataFolder, m_scratch.Text("userdata/Parvex/"));
    EXPECT_EQ(theApp.m_strHeadersFile, m_scratch.Text("userdata/Parvex/Headers.lst"));
}

} // namespace

// The nice value is a thread's own on Linux: the priority reaches a thread that already runs.
TEST(ProcessPriority, ReachesEveryThreadAndTellsARefusal)
{
    std::promise<pid_t> started;
    std::promise<void> finish;
    std::thread worker([&] {
        started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        finish.get_future().wait();
    });
    const pid_t workerId = started.get_future().get();
    const auto niceOf = [](pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); };
    const int before = niceOf(0);

    ResetAppState();
    theApp.m_nProcessPriority = 1;
    const bool raised = ApplyProcessPriority(theApp);
    // Raised everywhere, or refused (no right to it) and then reported, with nothing changed.
    EXPECT_EQ(niceOf(0), raised ? -5 : before);
    EXPECT_EQ(niceOf(workerId), raised ? -5 : before);

    theApp.m_nProcessPriority = 0;
    EXPECT_TRUE(ApplyProcessPriority(theApp)) << "going back to normal is never reported";
    if (raised) {
        EXPECT_EQ(niceOf(0), 0);
        EXPECT_EQ(niceOf(workerId), 0);
    }
    finish.set_value();
    worker.join();
    ResetAppState();
}
