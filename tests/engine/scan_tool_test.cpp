// The scan tool over the demo store, run as a reviewer runs it: the duplicates it lists for the
// methods and for folders compared alone, settings changed for one run only, deletion, and the
// error log in the data folder.
#include "support/file_text.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/store_lock_holder.h"
#include "support/trash_restore.h"

#include "engine/app_lifecycle.h"
#include "engine/prvx_app.h"
#include "engine/scan_history.h"
#include "system/scan_breadcrumb.h"
#include "system/settings_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct STR_TOOL_SCAN {
    int exitCode = -1;
    std::vector<std::pair<std::string, std::string>> pairs;  // duplicate, original
    std::string output;
};

std::string MessageIdField(const std::string& path)
{
    const std::string text = ReadFile(path);
    const size_t at = text.find("\r\nMessage-ID: ");
    return at == std::string::npos ? std::string() : text.substr(at + 14, text.find("\r\n", at + 14) - at - 14);
}

class ScanToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_scratch.Native("root");
        m_scratch.Write("import/undated-1.eml",
                        "From: a@example.com\r\nSubject: No id\r\nDate: Tue, 05 Jan 2010 10:00:00 +0000\r\n\r\nBody.\r\n");
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {m_root, "--import", "Imported=" + m_scratch.Native("import")},
                             output),
                  0)
            << output;
    }

    STR_TOOL_SCAN Scan(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--root", m_root});
        STR_TOOL_SCAN scan;
        scan.exitCode = RunProgram(BuiltToolPath("prvx-scan"), arguments, scan.output);
        std::istringstream lines(scan.output);
        for (std::string line; std::getline(lines, line) && !line.empty();) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                scan.pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        return scan;
    }

    static std::string Counter(const STR_TOOL_SCAN& scan, const std::string& name)
    {
        const size_t at = scan.output.find("\n" + name + ": ");
        return at == std::string::npos ? "?" : scan.output.substr(at + name.size() + 3,
                                                                  scan.output.find('\n', at + 1) - at - name.size() - 3);
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
    std::string m_root;
};

TEST_F(ScanToolTest, ListsTheDemoStoresDuplicatesWithTheirOriginals)
{
    const STR_TOOL_SCAN scan = Scan({});
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    // Copies within folders (18), copies in other scanned folders (12) and copies that differ
    // only in their Received fields (5); the rest of the demo's groups lie in an unscanned folder.
    EXPECT_EQ(scan.pairs.size(), 35u);
    EXPECT_EQ(Counter(scan, "Duplicates"), "35");
    EXPECT_EQ(Counter(scan, "Displayed"), "35");
    EXPECT_EQ(Counter(scan, "Completed"), "100");
    std::set<std::string> duplicates;
    for (const auto& [duplicate, original] : scan.pairs) {
        EXPECT_NE(duplicate, original);
        EXPECT_TRUE(fs::exists(duplicate)) << duplicate;
        EXPECT_FALSE(MessageIdField(duplicate).empty());
        EXPECT_EQ(MessageIdField(duplicate), MessageIdField(original)) << duplicate;
        EXPECT_TRUE(duplicates.insert(duplicate).second) << duplicate;
    }
    EXPECT_NE(scan.output.find("Scan completed. 35 duplicates detected. "), std::string::npos);
}

// A header list saved as UTF-16 (a Windows editor's "Unicode") compares the headers it names, as
// the same list in UTF-8 does; one that is not whole UTF-16 gives the default names (never a part
// of it, which would compare no header at all) and is named on standard error.
TEST_F(ScanToolTest, AHeaderListInAnyEncodingItsWriterUsedComparesItsHeaders)
{
    const STR_TOOL_SCAN plain = Scan({});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("From\r\nSubject\r\nTo\r\nDate\r\nMessage-Id\r\n"))
        utf16 += std::string{c, '\0'};
    const std::string broken = utf16.substr(0, 6) + std::string("\x00\xD8", 2) + utf16.substr(6);
    for (const std::string& list : {utf16, utf16.substr(2), broken}) {
        m_scratch.Write("data/Parvex/Headers.lst", list);
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root}, output, true), 0) << output;
        EXPECT_NE(output.find("Scan completed. 35 duplicates detected. "), std::string::npos) << output;
        EXPECT_EQ(output.find("Headers.lst could not be read whole") != std::string::npos, list == broken) << output;
    }
}

// A file name with line breaks, a tab or bytes that are not UTF-8 is scanned under its real name
// and printed so that its line stays one line of two fields.
TEST_F(ScanToolTest, OddFileNamesAreFoundAndPrintedOnTheirOwnLine)
{
    const STR_TOOL_SCAN before = Scan({});
    ASSERT_EQ(before.exitCode, 0) << before.output;
    ASSERT_FALSE(before.pairs.empty());
    const fs::path duplicate = before.pairs.front().first;
    const std::string name = duplicate.filename().string();
    const std::string odd = "a\r\n\tb\xFF" + name.substr(name.find('-'));
    fs::rename(duplicate, duplicate.parent_path() / odd);
    const STR_TOOL_SCAN after = Scan({});
    ASSERT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(after.pairs.size(), before.pairs.size());
    const std::string shown = duplicate.parent_path().string() + "/a\\u000D\\u000A\\u0009b\\xFF" + name.substr(name.find('-'));
    bool found = false;
    for (const auto& [first, second] : after.pairs) {
        EXPECT_EQ(second.find('\t'), std::string::npos);
        found = found || first == shown || second == shown;
    }
    EXPECT_TRUE(found) << after.output;
}

TEST_F(ScanToolTest, SettingsChangedForOneRunOnly)
{
    // Light: the same Message-Id with other bodies counts too.
    const STR_TOOL_SCAN light = Scan({"--set", "Settings/Method=1"});
    ASSERT_EQ(light.exitCode, 0) << light.output;
    EXPECT_EQ(light.pairs.size(), 40u);
    // Folders alone: only the copies within one folder.
    const STR_TOOL_SCAN alone = Scan({"--set", "Settings/CrossFoldersComparison=0"});
    EXPECT_EQ(alone.pairs.size(), 23u);
    for (const auto& [duplicate, original] : alone.pairs)
        EXPECT_EQ(fs::path(duplicate).parent_path(), fs::path(original).parent_path());
    EXPECT_EQ(Counter(alone, "Cross-folders comparison"), "0");
    // The settings store kept its values.
    EXPECT_EQ(Scan({}).pairs.size(), 35u);
    EXPECT_EQ(Scan({"--set", "Settings/Method"}).exitCode, 2);
    EXPECT_EQ(Scan({"--set", "Method=1"}).exitCode, 2);
    EXPECT_EQ(Scan({"--set", "Method=Settings/1"}).exitCode, 2);
    EXPECT_EQ(Scan({"--action", "prompt"}).exitCode, 2);
}

// The action last chosen in the program's window (Delete, kept in the root's settings) does not
// carry over: without --action the tool only lists, and its first line, written before the scan,
// says which action it takes.
TEST_F(ScanToolTest, ChangesTheStoreOnlyWhenToldAndSaysFirstWhatItDoes)
{
    std::string output;
    {
        const ScopedVariable platformRoot{"PRVX_PLATFORM_ROOT", m_root};
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-reg"), {"set", "HKCU\\Software\\Parvex\\Settings", "Action", "dword", "3"},
                             output),
                  0)
            << output;
    }
    const std::string folders = m_root + "/Windows Live Mail/Storage Folders";
    const auto before = FolderSnapshot(folders);
    const std::string listing = "Action: Display Results (the duplicates are listed; nothing in the store is changed)\n";
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
        const char* deleted;
    } rows[] = {
        {{}, listing, "0"},
        {{"--action", "display"}, listing, "0"},
        {{"--set", "Settings/Action=3"}, listing, "0"},
        {{"--action", "delete"}, "Action: Delete Duplicates (each duplicate is moved to the trash)\n", "35"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.empty() ? std::string("no arguments") : row.arguments.back());
        const STR_TOOL_SCAN scan = Scan(row.arguments);
        ASSERT_EQ(scan.exitCode, 0) << scan.output;
        EXPECT_EQ(scan.output.substr(0, row.firstLine.size()), row.firstLine);
        EXPECT_EQ(scan.pairs.size(), 35u);
        EXPECT_EQ(Counter(scan, "Deleted"), row.deleted);
        RestoreTrash(m_scratch.Native("data") + "/Trash");
        EXPECT_EQ(FolderSnapshot(folders), before);
    }
    // A stored action given with --set is named as not used.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root, "--set", "Settings/Action=3"}, output, true), 0);
    EXPECT_NE(output.find("prvx-scan: Settings/Action is not used: --action chooses the action\n"), std::string::npos)
        << output;
}

TEST_F(ScanToolTest, DeletesDuplicatesAndLogsErrorsInTheDataFolder)
{
    const std::string folders = m_root + "/Windows Live Mail/Storage Folders";
    const auto before = FolderSnapshot(folders);
    const STR_TOOL_SCAN deleted = Scan({"--action", "delete", "--set", "Settings/Method=1"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.output;
    EXPECT_EQ(Counter(deleted, "Deleted"), "40");
    EXPECT_EQ(Counter(deleted, "Handled"), "40");
    for (const auto& [duplicate, original] : deleted.pairs) {
        EXPECT_FALSE(fs::exists(duplicate)) << duplicate;
        EXPECT_TRUE(fs::exists(original)) << original;
    }
    EXPECT_TRUE(Scan({"--set", "Settings/Method=1"}).pairs.empty());
    // Every deleted file is in the trash and goes back byte for byte.
    EXPECT_EQ(RestoreTrash(m_scratch.Native("data") + "/Trash").size(), 40u);
    EXPECT_EQ(FolderSnapshot(folders), before);

    // The imported message without Message-Id cannot be keyed by the Light method.
    const std::string log = m_scratch.Read("data/Parvex/Errors.log");
    EXPECT_NE(log.find("Imported\r\n" + m_root + "/Windows Live Mail/Storage Folders/Imported/msg-"), std::string::npos)
        << log;
    EXPECT_NE(log.find(".eml\r\nError: No message-id.\r\n" + std::string(30, '-') + "\r\n"), std::string::npos) << log;
}

// A delete scan beside a store another process holds: it says what it waits for, and after its
// limit refuses the deletions, each one logged, without waiting again for every one.
TEST_F(ScanToolTest, ADeleteScanBesideAHeldStoreSaysWhatItWaitsForAndRefusesWithinItsLimit)
{
    const std::string store = m_root + "/Windows Live Mail";
    const auto before = FolderSnapshot(store + "/Storage Folders");
    StoreLockHolder holder(store);
    ASSERT_TRUE(holder.Holding());
    std::string output;
    const int exitCode = RunProgram(BuiltToolPath("prvx-scan"),
                                    {"--root", m_root, "--action", "delete", "--lock-limit", "1"}, output, true);
    holder.Release();
    ASSERT_EQ(exitCode, 0) << output;
    const std::string waiting =
        "prvx-scan: Waiting for another program to let go of the message store (at most 1 second): " + store + "\n";
    ASSERT_NE(output.find(waiting), std::string::npos) << output;
    EXPECT_EQ(output.find(waiting, output.find(waiting) + 1), std::string::npos) << "told more than once";
    EXPECT_EQ(Counter(STR_TOOL_SCAN{0, {}, output}, "Deleted"), "0");
    EXPECT_EQ(FolderSnapshot(store + "/Storage Folders"), before);
    const std::string log = m_scratch.Read("data/Parvex/Errors.log");
    const std::string refusal = "\r\nError: The message store cannot be locked against other programs acting on it.\r\n"
                                "Undertaken Action: This message was not deleted.\r\n";
    size_t refusals = 0;
    for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 35u) << log;
}

// Another process takes the store's lock after the scan's first deletion and keeps it: the rest
// is refused within the limit, and the scan's end does not wait for the holder either; no
// message is lost.
TEST_F(ScanToolTest, AStoreTakenByAnotherProcessMidRunHoldsUpNeitherTheRunNorItsEnd)
{
    const std::string store = m_root + "/Windows Live Mail";
    const auto before = FolderSnapshot(store + "/Storage Folders");
    // The holder lets go only when told (or, should the scan wait for it, after two minutes):
    // what is checked is the order of events, not how long a loaded machine takes.
    StoreLockHolder holder(store, m_scratch.Native("data/Trash/files"), std::chrono::minutes(2));
    std::string output;
    const int exitCode = RunProgram(BuiltToolPath("prvx-scan"),
                                    {"--root", m_root, "--action", "delete", "--lock-limit", "1"}, output, true);
    // Neither the run nor its end waited for the holder to let go: it still holds the store.
    const bool heldThroughout = holder.Running();
    holder.Release();
    ASSERT_TRUE(holder.Took()) << output;
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_TRUE(heldThroughout) << output;
    // One wait, of the limit, told once: the later deletions and the end did not wait again.
    const std::string waiting =
        "prvx-scan: Waiting for another program to let go of the message store (at most 1 second): " + store + "\n";
    ASSERT_NE(output.find(waiting), std::string::npos) << output;
    EXPECT_EQ(output.find(waiting, output.find(waiting) + 1), std::string::npos) << "told more than once";
    const std::string deleted = Counter(STR_TOOL_SCAN{0, {}, output}, "Deleted");
    EXPECT_NE(deleted, "0") << output;
    EXPECT_NE(deleted, "35") << output;
    EXPECT_NE(m_scratch.Read("data/Parvex/Errors.log").find("Error: The message store cannot be locked"),
              std::string::npos);
    RestoreTrash(m_scratch.Native("data") + "/Trash");
    EXPECT_EQ(FolderSnapshot(store + "/Storage Folders"), before);
}

// What the scan cannot write or read is told on standard error, not left to a log nobody can
// read: a data folder that cannot be written (a file stands at its path here, as root ignores a
// read-only mode; a full disk or a removed folder fails the same way), and a registry file that
// cannot be read (a folder stands at its path), which hides the store rather than removing it.
TEST_F(ScanToolTest, WhatCannotBeWrittenOrReadIsToldOnStandardError)
{
    const std::string told = "prvx-scan: the error log " + m_scratch.Native("data") +
                             "/Parvex/Errors.log cannot be written: the errors and refusals of this run follow "
                             "here\n";
    std::string output;
    // The imported message without Message-Id is an error under the Light method.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root, "--set", "Settings/Method=1"}, output, true), 0);
    EXPECT_EQ(output.find("cannot be written"), std::string::npos) << output;
    fs::remove_all(m_scratch.Native("data/Parvex"));
    m_scratch.Write("data/Parvex", "not a folder");
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root, "--set", "Settings/Method=1"}, output, true), 0);
    ASSERT_NE(output.find(told), std::string::npos) << output;
    EXPECT_EQ(output.find(told, output.find(told) + 1), std::string::npos) << "told more than once";
    EXPECT_NE(output.find("\nDuplicates: 40\n"), std::string::npos) << output;
    // Each entry follows, its reason with it.
    EXPECT_NE(output.find("prvx-scan: Undertaken Action: "), std::string::npos) << output;
    // Refused marks (a folder stands where the store's record of marks is): each reason is told
    // here, and the status line does not send the reader to the log.
    std::string store;
    for (const auto& entry : fs::recursive_directory_iterator(m_root))
        if (entry.path().filename() == "Mail.MSMessageStore")
            store = entry.path().parent_path().string();
    ASSERT_FALSE(store.empty());
    fs::remove(store + "/Mail.StoreState");
    fs::create_directories(store + "/Mail.StoreState/x");
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root, "--action", "mark"}, output, true), 0);
    EXPECT_NE(output.find("prvx-scan: Possible Cause: The store's state file cannot be read.\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find(" Not done: 35 (the error log cannot be written)."),
              std::string::npos)
        << output;
    fs::remove_all(store + "/Mail.StoreState");

    const std::string hive = m_root + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(fs::exists(hive));
    fs::rename(hive, m_scratch.Native("hive.saved"));
    fs::create_directories(hive);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root}, output, true), 1);
    EXPECT_EQ(output, "prvx-scan: the registry file " + hive + " cannot be read, so the mail store is not found\n");
    fs::remove(hive);
    fs::rename(m_scratch.Native("hive.saved"), hive);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root}, output, true), 0) << output;
}

TEST_F(ScanToolTest, ScansOnlyTheNamedFolders)
{
    const STR_TOOL_SCAN scan = Scan({"--folder", "junk e-mail", "--folder", "Inbox"});
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    EXPECT_EQ(Counter(scan, "Mailfolders scanned"), "2");
    int acrossFolders = 0;
    for (const auto& [duplicate, original] : scan.pairs) {
        for (const std::string& path : {duplicate, original}) {
            const std::string folder = fs::path(path).parent_path().filename().string();
            EXPECT_TRUE(folder == "Junk E-mail" || folder == "Inbox") << path;
        }
        // The program scans the folder tree from its bottom: Junk E-mail before Inbox, so that
        // of equal copies the one in Junk E-mail stays the original.
        if (fs::path(duplicate).parent_path() != fs::path(original).parent_path()) {
            ++acrossFolders;
            EXPECT_EQ(fs::path(original).parent_path().filename().string(), "Junk E-mail") << original;
        }
    }
    EXPECT_GT(acrossFolders, 0);
    EXPECT_EQ(Scan({"--folder", "No Such Folder"}).exitCode, 1);
}

// The message files of a root's store.
std::size_t MessageFileCount(const std::string& root)
{
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root + "/Windows Live Mail"))
        count += entry.is_regular_file() && (entry.path().extension() == ".eml" || entry.path().extension() == ".rss");
    return count;
}

// A demo root copied (cp -a) and moved (mv), as a careful user copies one to try a Delete scan on
// the copy first: a Delete scan on each changes its own store only, and names no store elsewhere.
TEST_F(ScanToolTest, ACopiedAndAMovedRootEachDeleteInTheirOwnStoreOnly)
{
    const std::string copy = m_scratch.Native("copy");
    const std::string moved = m_scratch.Native("moved");
    std::string output;
    ASSERT_EQ(RunProgram("/usr/bin/cp", {"-a", m_root, copy}, output, true), 0) << output;
    ASSERT_EQ(RunProgram("/usr/bin/mv", {m_root, moved}, output, true), 0) << output;
    const std::size_t whole = MessageFileCount(copy);
    ASSERT_EQ(MessageFileCount(moved), whole);
    for (const std::string& root : {copy, moved}) {
        SCOPED_TRACE(root);
        const std::size_t copyBefore = MessageFileCount(copy);
        const std::size_t movedBefore = MessageFileCount(moved);
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", root, "--action", "delete"}, output, true), 0)
            << output;
        EXPECT_NE(output.find("\nDeleted: 35\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("outside the platform root"), std::string::npos) << output;
        EXPECT_EQ(MessageFileCount(copy), root == copy ? copyBefore - 35 : copyBefore);
        EXPECT_EQ(MessageFileCount(moved), root == moved ? movedBefore - 35 : movedBefore);
    }
    EXPECT_EQ(MessageFileCount(copy), whole - 35);
    EXPECT_EQ(MessageFileCount(moved), whole - 35);
}

// A root made by an earlier build names its own store by its absolute path. Opened, it names it
// relative to itself from then on, so a copy made afterwards works on its own store; a copy made
// before still names the original's store, which both tools name before anything is done (as they
// name a store kept elsewhere on purpose).
TEST_F(ScanToolTest, ARootOfAnEarlierBuildIsMadeRelativeAndAStoreOutsideTheRootIsNamed)
{
    const std::string store = m_root + "/Windows Live Mail";
    const auto setStoreRoot = [this, &store] {
        const ScopedVariable platformRoot{"PRVX_PLATFORM_ROOT", m_root};
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-reg"),
                             {"set", "HKCU\\Software\\Microsoft\\Windows Live Mail", "Store Root", "sz", store},
                             output, true),
                  0)
            << output;
    };
    const auto storeRootLine = [this] {
        const ScopedVariable platformRoot{"PRVX_PLATFORM_ROOT", m_root};
        std::string output;
        RunProgram(BuiltToolPath("prvx-reg"), {"dump", "HKCU\\Software\\Microsoft\\Windows Live Mail"}, output);
        const std::size_t at = output.find("\"Store Root\"=");
        return at == std::string::npos ? std::string() : output.substr(at, output.find_first_of("\r\n", at) - at);
    };
    ASSERT_NO_FATAL_FAILURE(setStoreRoot());
    ASSERT_EQ(storeRootLine(), "\"Store Root\"=\"" + store + "\"");
    const std::string early = m_scratch.Native("early copy");
    fs::copy(m_root, early, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    // The early copy names the original's store: told before the action, and the scan acts there.
    const std::size_t whole = MessageFileCount(m_root);
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", early, "--action", "delete"}, output, true), 0)
        << output;
    const std::size_t named = output.find("prvx-scan: the store " + store + "/ lies outside the platform root " + early +
                                          ": deletions and marks act on that store\n");
    EXPECT_NE(named, std::string::npos) << output;
    EXPECT_LT(named, output.find("Action: Delete Duplicates"));
    EXPECT_EQ(MessageFileCount(m_root), whole - 35);
    EXPECT_EQ(MessageFileCount(early), whole);
    EXPECT_EQ(RestoreTrash(m_scratch.Native("data") + "/Trash").size(), 35u);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {early}, output, true), 1);
    EXPECT_NE(output.find("prvx-demo: warning: this platform root names the store " + store + ", which lies outside it"),
              std::string::npos)
        << output;

    // The original, opened by a scan that changes nothing, names its store relative to itself.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root}, output, true), 0) << output;
    EXPECT_EQ(output.find("outside the platform root"), std::string::npos) << output;
    EXPECT_EQ(storeRootLine().find(store), std::string::npos) << storeRootLine();
    const std::string later = m_scratch.Native("later copy");
    fs::copy(m_root, later, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", later, "--action", "delete"}, output, true), 0)
        << output;
    EXPECT_EQ(output.find("outside the platform root"), std::string::npos) << output;
    EXPECT_EQ(MessageFileCount(later), whole - 35);
    EXPECT_EQ(MessageFileCount(m_root), whole);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {later}, output, true), 1);
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
}

// A platform root whose path is not UTF-8, or holds a line break, a tab or "%": the tools take
// it byte for byte, as the program does. The demo makes its store there without a word of a
// store elsewhere, the scan finds what it finds under a plain root and warns of nothing, and
// the store dump finds every folder's directory with its files.
TEST_F(ScanToolTest, ARootOfAnyBytesIsTheRootForEveryTool)
{
    const STR_TOOL_SCAN plain = Scan({});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    const std::string names[] = {"r\xE9oot", "r\xE9 o%25t\nx", "\xFF\xFE\tz", std::string(200, 'n') + "\xE9\x80",
                                 "ends in a break\n"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string root = m_scratch.Native(name);
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root, "--import", "Imported=" + m_scratch.Native("import")},
                             output, true),
                  0)
            << output;
        EXPECT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root}, output, true), 1);
        EXPECT_EQ(output.find("warning"), std::string::npos) << output;

        STR_TOOL_SCAN scan;
        scan.exitCode = RunProgram(BuiltToolPath("prvx-scan"), {"--root", root}, scan.output, true);
        ASSERT_EQ(scan.exitCode, 0) << scan.output;
        EXPECT_EQ(scan.output.find("warning"), std::string::npos) << scan.output;
        for (const char* counter : {"Duplicates", "Displayed", "Completed", "Filtered out"})
            EXPECT_EQ(Counter(scan, counter), Counter(plain, counter)) << counter;

        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-storedump"), {root}, output, true), 0) << output;
        EXPECT_EQ(output.find("no directory"), std::string::npos) << output;
        std::size_t folders = 0;
        for (std::size_t at = output.find(" messages\n"); at != std::string::npos; at = output.find(" messages\n", at + 1))
            ++folders;
        EXPECT_GE(folders, 9u) << output;
    }
}

// Two deleting scans of one store at once, one keeping read copies as originals, the other
// unread ones: between them they may delete either copy of a pair, never both.
TEST_F(ScanToolTest, TwoDeletingScansWithOriginalsChosenTheOtherWayRoundLoseNoMessage)
{
    constexpr int kPairs = 200;
    for (int i = 0; i < kPairs; ++i) {
        const std::string text = "From: a@example.com\r\nTo: b@example.org\r\nSubject: Pair " + std::to_string(i) +
                                 "\r\nDate: Tue, 05 Jan 2010 10:00:00 +0000\r\nMessage-ID: <pair" + std::to_string(i) +
                                 "@example.com>\r\n\r\nBody " + std::to_string(i) + ".\r\n";
        char name[32];
        std::snprintf(name, sizeof name, "pairs/p%03d-%c.eml", i, 'a');
        m_scratch.Write(name, text);
        std::snprintf(name, sizeof name, "pairs/p%03d-%c.eml", i, 'b');
        m_scratch.Write(name, text);
    }
    const std::string root = m_scratch.Native("pairs-root");
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root, "--import", "Pairs=" + m_scratch.Native("pairs")}, output),
              0)
        << output;
    // The second copy of each pair (the later file of the folder) is unread.
    const std::string store = root + "/Windows Live Mail";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store + "/Storage Folders/Pairs"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), static_cast<size_t>(2 * kPairs));
    std::string states;
    for (size_t i = 1; i < names.size(); i += 2)
        states += "S 100 " + std::to_string(std::stoul(names[i].substr(4, 8), nullptr, 16)) + " 2\n";
    m_scratch.Write("pairs-root/Windows Live Mail/Mail.StoreState", states);
    std::set<std::string> before;
    for (const auto& [path, text] : FolderSnapshot(store + "/Storage Folders/Pairs"))
        before.insert(text);

    pid_t scans[2] = {-1, -1};
    for (int side = 0; side < 2; ++side) {
        scans[side] = ::fork();
        ASSERT_GE(scans[side], 0);
        if (scans[side] != 0)
            continue;
        const int out = ::open(m_scratch.Native("scan" + std::to_string(side) + ".txt").c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<std::string> arguments{"--root", root, "--folder", "Pairs", "--action", "delete", "--unthrottled"};
        if (side == 1)
            arguments.insert(arguments.end(), {"--set", "Settings/OriginalsUnreadStatus=1"});
        ExecProgram(BuiltToolPath("prvx-scan"), arguments);
    }
    for (int side = 0; side < 2; ++side) {
        int status = 0;
        ASSERT_EQ(::waitpid(scans[side], &status, 0), scans[side]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << m_scratch.Read("scan" + std::to_string(side) + ".txt");
    }
    std::set<std::string> after;
    const auto left = FolderSnapshot(store + "/Storage Folders/Pairs");
    for (const auto& [path, text] : left)
        after.insert(text);
    size_t lost = 0;
    for (const std::string& text : before)
        lost += after.count(text) == 0 ? 1 : 0;
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(left.size(), static_cast<size_t>(kPairs));
}

} // namespace

// A scan killed in the middle of a folder: the next start still names the message it was at.
TEST_F(ScanToolTest, AKilledScanLeavesItsLastMessageForTheNextStart)
{
    // An auto-stop rule pauses the scan after its third message and holds it there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ExecProgram(BuiltToolPath("prvx-scan"),
                    {"--root", m_root, "--folder", "Inbox", "--set", "Settings/AutoStopCountScanned=1", "--set",
                     "Settings/ThresholdScanned=3"});
    }
    const ScopedVariable platformRoot{"PRVX_PLATFORM_ROOT", m_root};
    const ScopedVariable configHome{"XDG_CONFIG_HOME", m_scratch.Native("config")};
    theApp.InitProgramPaths();
    theApp.ReadBootstrapValues(false);
    theApp.InitDataPaths();
    std::u16string folder, message;
    for (int wait = 0; wait < 2000; ++wait) {
        if (CScanBreadcrumb::Read(theApp.m_strBreadcrumbFile, folder, message) && message.find(u"/Inbox/") != std::u16string::npos) {
            // Held still by the pause: the third message.
            ::usleep(200000);
            if (CScanBreadcrumb::Read(theApp.m_strBreadcrumbFile, folder, message))
                break;
        }
        ::usleep(5000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(message.empty()) << "the scan named no message before it was killed";
    EXPECT_EQ(folder, u"Inbox");
    // The scan never ended: the settings store has not been told.
    EXPECT_EQ(theApp.m_Settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"");

    // The next start: the bug report names the message, from the settings store.
    LoadSettingsAndLists(theApp);
    STR_REPORT_FACTS facts;
    GatherReportFacts(facts, theApp.m_Settings);
    EXPECT_EQ(facts.LastScannedFolder, u"Inbox");
    EXPECT_EQ(facts.LastScannedMessage, message);
    EXPECT_TRUE(fs::exists(fs::path(std::string(message.begin(), message.end()))));
    // Paused after its third message of a larger folder: it was mid-folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(std::string(message.begin(), message.end())).parent_path()))
        if (entry.path().extension() == ".eml")
            names.push_back(entry.path().string());
    EXPECT_GT(names.size(), 3u);
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(message.begin(), message.end())), names.end());
}
