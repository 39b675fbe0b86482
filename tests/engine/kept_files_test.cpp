// The files the program keeps (the settings hive, the store's record of read marks, the name
// lists), damaged as disks, copies and editors leave them (a line end lost or changed into another
// byte, every line end a lone CR), then written again by the program or by a tool: every entry of
// the damaged text is in the new file, or in a copy kept as it was that the tool names on standard
// error and the program's next start names in a box.
#include "support/file_text.h"
#include "support/info_box_recorder.h"
#include "support/line_end_damage.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/xorshift_random.h"

#include "engine/app_lifecycle.h"
#include "engine/prvx_app.h"
#include "platform/registry.h"
#include "platform/storecom/storecom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names of the entries of a hive's text ("Name"=...), in order.
std::vector<std::string> ValueNames(const std::string& text)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find("\n\""); at != std::string::npos; at = text.find("\n\"", at + 1)) {
        const std::size_t end = text.find('"', at + 2);
        if (end != std::string::npos)
            names.push_back(text.substr(at + 2, end - at - 2));
    }
    return names;
}

std::string BoxTexts(const InfoBoxRecorder& boxes)
{
    std::string texts;
    for (const STR_INFO_BOX& box : boxes.boxes)
        texts += std::string(box.Text.begin(), box.Text.end()) + "\n";
    return texts;
}

class KeptFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_scratch.Native("root");
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {m_root}, output, true), 0) << output;
        m_hive = m_root + "/registry/HKEY_CURRENT_USER.reg";
        // The demo's hive with settings of the program beside the store's.
        m_clean = ReadFile(m_hive) +
                  "\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n\"ScanningSpeed\"=dword:00000004\r\n"
                  "\"HeadersCompare\"=dword:00000000\r\n\"TrimTextLeading\"=\"1\"\r\n\"LastFolder\"=\"Inbox\"\r\n"
                  "\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\Debug]\r\n\"Pattern\"=hex:41,42,43\r\n";
        WriteFile(m_hive, m_clean);
        ASSERT_EQ(ValueNames(m_clean).size(), 6u);
    }

    // The program's start over the root: its settings and lists read (its boxes go to the
    // recorder in place).
    void Start()
    {
        ResetAppState();
        theApp.InitProgramPaths();
        theApp.ReadBootstrapValues(false);
        theApp.InitDataPaths();
        LoadSettingsAndLists(theApp);
    }

    // The copies of a file kept beside it, by name.
    std::vector<std::string> KeptCopies(const std::string& file) const
    {
        std::vector<std::string> kept;
        for (int number = 1; number <= 9; ++number) {
            const std::string name = fs::path(file).filename().string() + ".00" + std::to_string(number);
            if (fs::exists(fs::path(file).parent_path() / name))
                kept.push_back(name);
        }
        return kept;
    }

    // Whether the entry is in the file, or in one of its kept copies that is named in the text.
    bool KeptOrNamed(const std::string& file, const std::string& entry, const std::string& named) const
    {
        if (ReadFile(file).find(entry) != std::string::npos)
            return true;
        for (const std::string& kept : KeptCopies(file))
            if (named.find(kept) != std::string::npos &&
                ReadFile((fs::path(file).parent_path() / kept).string()).find(entry) != std::string::npos)
                return true;
        return false;
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
    const ScopedVariable m_configHome{"XDG_CONFIG_HOME", m_scratch.Native("config")};
    const ScopedVariable m_platformRoot{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    std::string m_root;
    std::string m_hive;
    std::string m_clean;
};

// One writer of the hive: the program (its start, a setting written, the fold at its end), or a
// tool run over the root (prvx-demo makes only new roots); what it wrote on standard error.
struct STR_HIVE_WRITER {
    const char* name;
    std::function<std::string(const std::string& root)> write;
};

// What the tool wrote; a scan may end early (the damage hid the store's place), a write may not.
std::string RunTool(const std::string& tool, const std::vector<std::string>& arguments)
{
    std::string output;
    const int exitCode = RunProgram(BuiltToolPath(tool), arguments, output, true);
    if (tool != "prvx-scan") {
        EXPECT_EQ(exitCode, 0) << tool << ": " << output;
    }
    return output;
}

} // namespace

// Seeded damages of the hive's line ends, each written again by every writer: every value of the
// damaged text is in the hive written, or in a kept copy that the tool named on standard error and
// the program's next start names; a CR-only hive is read whole (its store root too).
TEST_F(KeptFilesTest, EveryValueOfADamagedHiveIsInTheHiveOrInAKeptCopyNamedWhoeverWritesIt)
{
    const std::vector<STR_HIVE_WRITER> writers = {
        {"the program",
         [](const std::string&) {
             InfoBoxRecorder boxes;
             ResetAppState();
             theApp.InitProgramPaths();
             theApp.ReadBootstrapValues(false);
             theApp.InitDataPaths();
             LoadSettingsAndLists(theApp);
             theApp.m_Settings.SetInt(u"Settings", u"WindowLeft", 5);
             EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
             return BoxTexts(boxes);
         }},
        {"prvx-reg", [](const std::string&) {
             return RunTool("prvx-reg", {"set", "HKEY_CURRENT_USER\\Software\\Parvex\\Settings", "Other", "sz", "x"});
         }},
        {"prvx-scan", [](const std::string& root) { return RunTool("prvx-scan", {"--root", root}); }},
    };
    const std::size_t lineEnds = LineEndsOf(m_clean).size();
    CXorShiftRandom random(108);
    for (const LineEndDamage damage : kLineEndDamages) {
        // A seeded line end for each damage and writer.
        for (std::size_t pick = 0; pick < writers.size(); ++pick) {
            const STR_HIVE_WRITER& writer = writers[pick % writers.size()];
            const std::size_t which = random.Below(static_cast<uint32_t>(lineEnds));
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which) + ", " +
                         writer.name);
            for (const std::string& kept : KeptCopies(m_hive))
                fs::remove(fs::path(m_hive).parent_path() / kept);
            fs::remove(m_hive + ".kept");
            const std::string damaged = DamageLineEnd(m_clean, damage, which);
            WriteFile(m_hive, damaged);
            std::string named = writer.write(m_root);
            const std::vector<std::string> kept = KeptCopies(m_hive);
            if (std::string(writer.name) != "the program") {
                for (const std::string& copy : kept)
                    EXPECT_NE(named.find(copy), std::string::npos) << copy << " not named by the tool: " << named;
            }
            InfoBoxRecorder next;
            Start();
            const std::string nextBoxes = BoxTexts(next);
            named += nextBoxes;
            if (std::string(writer.name) != "the program") {
                for (const std::string& copy : kept)
                    EXPECT_NE(nextBoxes.find(copy), std::string::npos) << copy << " not named at the next start";
            }
            // The damaged text holds every entry of the clean one (a damage of a line end takes
            // no entry away).
            for (const std::string& name : ValueNames(m_clean))
                EXPECT_TRUE(KeptOrNamed(m_hive, "\"" + name + "\"", named))
                    << name << " lost from " << ::testing::PrintToString(damaged) << "\n"
                    << named;
            if (damage == LineEndDamage::CrOnlyFile) {
                EXPECT_TRUE(kept.empty());
            }
        }
    }
}

// The store's record of read marks with a damaged line end, written again by a Mark scan of the
// tool: every record is in the record written or in a kept copy, which the tool names on standard
// error and the program's next start names.
TEST_F(KeptFilesTest, EveryMarkOfADamagedStoreRecordIsInTheRecordOrInAKeptCopyNamedAtTheNextStart)
{
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", m_root, "--action", "mark"}, output, true), 0) << output;
    ResetAppState();
    theApp.InitProgramPaths();
    theApp.ReadBootstrapValues(false);
    theApp.InitDataPaths();
    theApp.m_MailStore.Init();
    const std::string store = std::string(theApp.m_MailStore.m_storeRoot.begin(), theApp.m_MailStore.m_storeRoot.end());
    const std::string state = store + kStoreStateFileName;
    const std::string clean = "# Message states of the store (S folder message state; D folder message deleted file)\n"
                              "S 900 1 0\nS 900 2 2\nS 900 3 0\nS 900 4 2\n";
    const std::string marked = ReadFile(state);
    ASSERT_FALSE(marked.empty());
    const std::size_t lineEnds = LineEndsOf(clean).size();
    CXorShiftRandom random(1108);
    for (const LineEndDamage damage : kLineEndDamages) {
        // A seeded line end between two marks for each damage (the first ends the file's first line).
        {
            const std::size_t which = 1 + random.Below(static_cast<uint32_t>(lineEnds - 1));
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which));
            for (const std::string& kept : KeptCopies(state))
                fs::remove(fs::path(state).parent_path() / kept);
            // The marks of the folder 900 (none of the store's), then the marks the scan made.
            const std::string damaged = DamageLineEnd(clean, damage, which) + "\n" + marked.substr(marked.find('\n') + 1);
            WriteFile(state, damaged);
            // The scan marks again what it marked: each a line more, so that the record is tidied.
            const std::string tool = RunTool("prvx-scan", {"--root", m_root, "--action", "mark"});
            const std::vector<std::string> kept = KeptCopies(state);
            for (const std::string& copy : kept)
                EXPECT_NE(tool.find(copy), std::string::npos) << copy << " not named by the tool: " << tool;
            InfoBoxRecorder next;
            TellStoreStateLinesLeftOut(theApp, theApp.m_MailStore.m_storeRoot);
            const std::string nextBoxes = BoxTexts(next);
            for (const std::string& copy : kept)
                EXPECT_NE(nextBoxes.find(copy), std::string::npos) << copy << " not named at the next start";
            for (const char* record : {"S 900 1 0", "S 900 2 2", "S 900 3 0", "S 900 4 2"})
                EXPECT_TRUE(KeptOrNamed(state, record, nextBoxes)) << record << " lost from " << ::testing::PrintToString(damaged);
        }
    }
}

// The name lists with a damaged line end, read at the start and written at the end: every name
// of the damaged text is in the list written, or in the copy kept as it was, which the start names.
TEST_F(KeptFilesTest, EveryNameOfADamagedListIsInTheListWrittenOrInAKeptCopyNamedAtTheStart)
{
    const std::string clean = "From\r\nSubject\r\nTo\r\nDate\r\nMessage-Id\r\n";
    const std::size_t lineEnds = LineEndsOf(clean).size();
    for (const LineEndDamage damage : kLineEndDamages) {
        for (std::size_t which = 0; which < (damage == LineEndDamage::CrOnlyFile ? 1 : lineEnds); ++which) {
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which));
            ResetAppState();
            theApp.InitProgramPaths();
            theApp.ReadBootstrapValues(false);
            theApp.InitDataPaths();
            const std::string list = std::string(theApp.m_strHeadersFile.begin(), theApp.m_strHeadersFile.end());
            fs::create_directories(fs::path(list).parent_path());
            for (const std::string& kept : KeptCopies(list))
                fs::remove(fs::path(list).parent_path() / kept);
            const std::string damaged = DamageLineEnd(clean, damage, which);
            WriteFile(list, damaged);
            InfoBoxRecorder boxes;
            LoadSettingsAndLists(theApp);
            if (damage == LineEndDamage::CrOnlyFile) {
                EXPECT_EQ(theApp.m_HeaderNames.size(), 5u);
            }
            ASSERT_TRUE(SaveListsAtExit(theApp));
            const std::string named = BoxTexts(boxes);
            for (const char* name : {"From", "Subject", "To", "Date", "Message-Id"})
                EXPECT_TRUE(KeptOrNamed(list, name, named)) << name << " lost from " << ::testing::PrintToString(damaged);
            // A line end changed into a control character makes the file kept, and named.
            if (damage == LineEndDamage::Vt || damage == LineEndDamage::Ff || damage == LineEndDamage::Nul) {
                EXPECT_EQ(KeptCopies(list).size(), 1u);
                EXPECT_NE(named.find("Headers.lst.001"), std::string::npos) << named;
            }
        }
    }
}
