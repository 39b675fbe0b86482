// Another program acts on a duplicate's file while the store deletes or marks it: between the
// action's checks and the store's call, at each step of the move to the trash (on the trash's own
// file system, copied as to another one, and with the trash on a file system of its own), and at
// each step of writing the read mark. What ends in the trash is exactly the file the scan
// compared, a mark is kept only for that file, and every other version is where its writer put
// it. (A removal before the file is taken away is the store's own "no such file" refusal,
// tested with the store.)
#include "scan_store_fixture.h"

#include "engine/store_actions.h"
#include "platform/file_steps.h"
#include "platform/trash.h"
#include "support/own_mounts.h"
#include "support/trash_restore.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kEditedFolder = 2;

enum class Act { Replace, Rewrite, Remove };

const char* ActName(Act act)
{
    switch (act) {
    case Act::Replace:
        return "replaced";
    case Act::Rewrite:
        return "rewritten";
    case Act::Remove:
        return "removed";
    }
    return "";
}

// The other program: it acts once, when the action reaches its step.
struct STR_OTHER_PROGRAM {
    std::string step;
    Act act = Act::Replace;
    std::string path;
    std::string bytes; // what it writes
    bool acted = false;
};
STR_OTHER_PROGRAM g_other;

void OtherProgramAt(const char* reached)
{
    if (g_other.acted || g_other.step != reached)
        return;
    g_other.acted = true;
    switch (g_other.act) {
    case Act::Replace:
        WriteFile(g_other.path + ".new", g_other.bytes);
        fs::rename(g_other.path + ".new", g_other.path);
        break;
    case Act::Rewrite:
        WriteFile(g_other.path, g_other.bytes);
        break;
    case Act::Remove:
        ::unlink(g_other.path.c_str());
        break;
    }
}

class ChangedUnderTheStepTest : public ScanStoreTest {
protected:
    void SetUp() override
    {
        ScanStoreTest::SetUp();
        AddFolder(kEditedFolder, u"Inbox", "Storage Folders/Inbox");
    }

    ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Path() + "/data"}; // the trash lies below it

    void TearDown() override
    {
        SetTrashTestHooks(nullptr);
        SetFileStepHook(nullptr);
        SetStoreActionCheckedHook(nullptr);
        ScanStoreTest::TearDown();
    }

    struct STR_CASE {
        std::string step;
        Act act;
    };

    // One duplicate pair per case, scanned once: the duplicates in the order of the cases.
    std::vector<STR_FILE_ITEM> ScanPairs(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string text = FixtureMessage("Pair " + std::to_string(i), "Body of pair " + std::to_string(i) + ".",
                                                    "<pair" + std::to_string(i) + "@example.com>");
            AddMessage(kEditedFolder, static_cast<uint32_t>(0x100 + 2 * i), text, 0x2);
            AddMessage(kEditedFolder, static_cast<uint32_t>(0x101 + 2 * i), text, 0x2);
        }
        Scan({kEditedFolder});
        std::vector<STR_FILE_ITEM> duplicates = m_driver.m_pResults->m_Duplicates;
        std::sort(duplicates.begin(), duplicates.end(),
                  [](const STR_FILE_ITEM& a, const STR_FILE_ITEM& b) { return a.MessageId < b.MessageId; });
        return duplicates;
    }

    // Whether a store opened afresh finds the message read.
    bool Read(uint32_t messageId) const
    {
        IStoreNamespace* store = nullptr;
        bool read = false;
        if (CreateStoreNamespaceAt(m_store, &store) == S_OK && store->Initialize(nullptr, 0) == S_OK) {
            IStoreFolder* folder = nullptr;
            if (store->OpenFolder(kEditedFolder, 0, &folder) == S_OK) {
                MESSAGEPROPS props;
                props.cbSize = kMessagePropsSize;
                if (folder->GetMessageProps(messageId, 0, &props) == S_OK) {
                    read = (props.dwState & MSG_UNREAD) == 0;
                    folder->FreeMessageProps(&props);
                }
                folder->Release();
            }
        }
        if (store != nullptr)
            store->Release();
        return read;
    }

    // Deletes each duplicate while the other program acts at the case's step; the cases whose
    // outcome is not the expected one, one per line.
    // copied: as across file systems (hooks.alwaysCopy); acrossFileSystems: the trash is on
    // another file system. Acts that cannot tell a move of the file at the path from one of the file
    // taken are left out: a removal before the take or once the original is away, and anything on
    // the path once the file is in the trash's folder or removed.
    std::string DeletesUnderAnotherProgram(bool copied, bool acrossFileSystems = false)
    {
        const bool copies = copied || acrossFileSystems;
        std::vector<STR_CASE> cases;
        for (const std::string step : {"checked", "pending", "taken", "info", "copy", "file"}) {
            if ((step == "copy" || step == "file") && !copies)
                continue;
            for (Act act : {Act::Replace, Act::Rewrite, Act::Remove}) {
                if (act != Act::Remove || step == "taken" || step == "info")
                    cases.push_back({step, act});
            }
        }
        const std::vector<STR_FILE_ITEM> duplicates = ScanPairs(cases.size());
        if (duplicates.size() != cases.size())
            return "the scan found " + std::to_string(duplicates.size()) + " duplicates";
        STR_TRASH_TEST_HOOKS hooks;
        hooks.alwaysCopy = copied;
        hooks.afterStep = OtherProgramAt;
        SetTrashTestHooks(&hooks);
        SetStoreActionCheckedHook([] { OtherProgramAt("checked"); });
        const std::string trash = m_scratch.Path() + "/data/Trash";
        std::string failures;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const STR_CASE& test = cases[i];
            const STR_FILE_ITEM& item = duplicates[i];
            const std::string name = std::string(ActName(test.act)) + " after \"" + test.step + "\"";
            const std::string path = ToNativePath(item.FilePath.Raw());
            const std::string compared = ReadFile(path);
            const std::string written = compared + "Edited by another program.\r\n";
            g_other = STR_OTHER_PROGRAM{test.step, test.act, path, written, false};
            const std::string logBefore = ErrorsLog();

            const int result = OnDeleteMessage(m_pStore, item, theApp.m_strErrorsFile);

            // Before the file is taken away from its path, a changed file is left alone; once it
            // is taken, it is what goes, and the other program's file stays at the path.
            const bool taken = test.step != "checked" && test.step != "pending";
            std::map<std::string, std::string> inTrash;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(trash + "/files", error))
                inTrash[entry.path().filename().string()] = ReadFile(entry.path().string());
            const std::string base = fs::path(path).filename().string();
            const std::map<std::string, std::string> wantTrash =
                taken ? std::map<std::string, std::string>{{base, compared}} : std::map<std::string, std::string>{};
            const bool atPath = fs::exists(path);
            const bool wantAtPath = test.act != Act::Remove;
            std::string got = "result " + std::to_string(result);
            std::string want = "result " + std::to_string(taken ? 1 : 0);
            got += inTrash == wantTrash ? "" : ", the trash holds another file";
            got += atPath == wantAtPath && (!atPath || ReadFile(path) == written) ? "" : ", the path holds another file";
            if (!g_other.acted)
                got += ", the step was never reached";
            if (!taken) {
                const std::string entry =
                    "Inbox\r\n" + path +
                    "\r\nError: Message file has changed since it was compared.\r\n"
                    "Undertaken Action: This message was not deleted.\r\n"
                    "Possible Cause: Another program changed or replaced the message file while it was being moved "
                    "to the trash. The file was left in its folder.\r\n" +
                    std::string(30, '-') + "\r\n";
                if (ErrorsLog() != logBefore + entry)
                    got += ", logged: " + ErrorsLog().substr(logBefore.size());
            }
            if (got != want)
                failures += name + ": " + got + "\n";
            // The trash is emptied for the next case (its bytes are compared above).
            for (const char* part : {"/files", "/info"})
                for (const auto& entry : fs::directory_iterator(trash + part, error))
                    fs::remove_all(entry.path(), error);
        }
        SetTrashTestHooks(nullptr);
        SetStoreActionCheckedHook(nullptr);
        return failures;
    }
};

TEST_F(ChangedUnderTheStepTest, ADeletionMovesOnlyTheComparedFileAndLeavesTheOtherProgramsVersion)
{
    EXPECT_EQ(DeletesUnderAnotherProgram(false), "");
}

TEST_F(ChangedUnderTheStepTest, ADeletionAsAcrossFileSystemsMovesOnlyTheComparedFile)
{
    EXPECT_EQ(DeletesUnderAnotherProgram(true), "");
}

TEST_F(ChangedUnderTheStepTest, ADeletionIntoATrashOnAFileSystemOfItsOwnMovesOnlyTheComparedFile)
{
    const std::string report = m_scratch.Path() + "/report";
    const std::string data = m_scratch.Path() + "/data";
    fs::create_directories(data);
    const int result = RunWithOwnMounts([&] {
        if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=4m") != 0)
            return kNoOwnMounts;
        ::WriteFile(report, DeletesUnderAnotherProgram(false, true));
        ::umount(data.c_str());
        return 0;
    });
    if (result == kNoOwnMounts)
        GTEST_SKIP() << "no file systems of a test's own can be mounted here";
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile(report), "");
}

// An editor that holds the message open writes into it while it is taken away, and saves a new
// file at its path: the file taken goes back beside the new one, and the log names where.
TEST_F(ChangedUnderTheStepTest, AFileChangedWhileTakenGoesBackBesideANewFileAtItsPathAndIsNamed)
{
    const std::vector<STR_FILE_ITEM> duplicates = ScanPairs(1);
    ASSERT_EQ(duplicates.size(), 1u);
    const STR_FILE_ITEM& item = duplicates[0];
    static std::string path;
    static int editor = -1;
    path = ToNativePath(item.FilePath.Raw());
    editor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(editor, 0);
    const std::string compared = ReadFile(path);
    STR_TRASH_TEST_HOOKS hooks;
    hooks.afterStep = [](const char* step) {
        if (std::string(step) != "taken")
            return;
        static_cast<void>(!::write(editor, "Edited.\r\n", 9));
        ::WriteFile(path, "Saved anew.\r\n");
    };
    SetTrashTestHooks(&hooks);
    const std::string logBefore = ErrorsLog();

    EXPECT_EQ(OnDeleteMessage(m_pStore, item, theApp.m_strErrorsFile), 0);
    ::close(editor);
    EXPECT_EQ(ReadFile(path), "Saved anew.\r\n");
    EXPECT_EQ(ReadFile(path + ".kept"), compared + "Edited.\r\n");
    EXPECT_EQ(ErrorsLog(), logBefore + "Inbox\r\n" + path +
                               "\r\nError: Message file has changed since it was compared.\r\n"
                               "Undertaken Action: This message was not deleted.\r\n"
                               "Possible Cause: Another program changed or replaced the message file while it was being "
                               "moved to the trash, and put a new file at its path. Both are kept: the new file at the "
                               "path, and the one that was being moved as \"" +
                               path + ".kept\".\r\n" + std::string(30, '-') + "\r\n");
}

// A message file that is a link is compared as the file it leads to, and is that file while it
// leads there unchanged: it is marked, and goes to the trash as the link it is.
TEST_F(ChangedUnderTheStepTest, ALinkedMessageFileIsMarkedAndDeletedAsTheFileItLeadsTo)
{
    const std::string text = FixtureMessage("Linked", "Body of the linked pair.", "<linked@example.com>");
    AddMessage(kEditedFolder, 0x300, text, 0x2);
    AddMessage(kEditedFolder, 0x301, text, 0x2);
    const std::string link = WideToNarrow(PathOf(kEditedFolder, 0x301), 65001, 65001);
    const std::string elsewhere = m_scratch.Path() + "/elsewhere.eml";
    fs::rename(link, elsewhere);
    fs::create_symlink(elsewhere, link);
    Scan({kEditedFolder});
    ASSERT_EQ(m_driver.m_pResults->m_Duplicates.size(), 1u);
    const STR_FILE_ITEM item = m_driver.m_pResults->m_Duplicates[0];
    ASSERT_EQ(item.FilePath, PathOf(kEditedFolder, 0x301));

    EXPECT_EQ(OnMarkMessage(m_pStore, item, theApp.m_strErrorsFile), 1);
    EXPECT_TRUE(Read(0x301));
    EXPECT_EQ(OnDeleteMessage(m_pStore, item, theApp.m_strErrorsFile), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::is_symlink(m_scratch.Path() + "/data/Trash/files/" + fs::path(link).filename().string()));
    EXPECT_EQ(ReadFile(elsewhere), text);
    EXPECT_EQ(ErrorsLog(), "");
}

// The mark: kept only when the file at the step that writes it is the compared one.
TEST_F(ChangedUnderTheStepTest, AMarkIsKeptOnlyForTheComparedFile)
{
    std::vector<STR_CASE> cases;
    for (Act act : {Act::Replace, Act::Rewrite})
        cases.push_back({"checked", act});
    for (Act act : {Act::Replace, Act::Rewrite, Act::Remove})
        cases.push_back({"state: file opened for a change", act});
    const std::vector<STR_FILE_ITEM> duplicates = ScanPairs(cases.size());
    ASSERT_EQ(duplicates.size(), cases.size());
    SetFileStepHook(OtherProgramAt);
    SetStoreActionCheckedHook([] { OtherProgramAt("checked"); });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const STR_CASE& test = cases[i];
        const STR_FILE_ITEM& item = duplicates[i];
        SCOPED_TRACE(std::string(ActName(test.act)) + " after \"" + test.step + "\"");
        const std::string path = ToNativePath(item.FilePath.Raw());
        const std::string written = ReadFile(path) + "Edited by another program.\r\n";
        g_other = STR_OTHER_PROGRAM{test.step, test.act, path, written, false};
        const std::string logBefore = ErrorsLog();

        EXPECT_EQ(OnMarkMessage(m_pStore, item, theApp.m_strErrorsFile), 0);
        EXPECT_TRUE(g_other.acted);
        EXPECT_FALSE(Read(item.MessageId));
        if (test.act == Act::Remove)
            EXPECT_FALSE(fs::exists(path));
        else
            EXPECT_EQ(ReadFile(path), written);
        EXPECT_EQ(ErrorsLog(), logBefore + "Inbox\r\n" + path +
                                   "\r\nError: Message file has changed since it was compared.\r\n"
                                   "Undertaken Action: This message was not marked as read.\r\n"
                                   "Possible Cause: Another program changed or replaced the message file while its "
                                   "read mark was being written. The message was left as it was.\r\n" +
                                   std::string(30, '-') + "\r\n");
    }
}

} // namespace
