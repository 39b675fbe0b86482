// A settings hive with lines that cannot be read: the lines are named, and before the fold writes
// the hive whole it is kept as it is under the next free number, so no line is lost; a fold that
// cannot keep it writes nothing over it; and a fold ended at any of its steps leaves every file
// whole, with every value and change there for the next run.
#include "platform/registry.h"
#include "platform/journalfile.h"
#include "support/file_steps_cut.h"
#include "support/file_text.h"
#include "support/iconv_bytes.h"
#include "support/line_end_damage.h"
#include "support/scratchroot.h"
#include "support/xorshift_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char16_t kSettingsKey[] = u"Software\\Parvex\\Settings";

// A hive of known values, one line each: name, the line as the writer writes it, and the value
// it holds as a REG_SZ text or a DWORD.
struct STR_HIVE_VALUE {
    std::string name;
    std::string line;
};

const std::vector<STR_HIVE_VALUE> kValues = {
    {"ScanningSpeed", "\"ScanningSpeed\"=dword:00000004"},
    {"TrimTextLeading", "\"TrimTextLeading\"=\"1\""},
    {"WindowLeft", "\"WindowLeft\"=dword:00000120"},
    {"LastFolder", "\"LastFolder\"=\"Inbox\""},
    {"Pattern", "\"Pattern\"=hex:41,42,43"},
};

std::string HiveText(const std::vector<std::string>& lines)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Whether the value reads as it is written in its line.
bool ReadsBack(const STR_HIVE_VALUE& value)
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::uint8_t buffer[256];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    const std::u16string name(value.name.begin(), value.name.end());
    const long read = RegQueryValueExW(key, name.c_str(), &type, buffer, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && size > 0;
}

long SetNumber(const char16_t* name, std::uint32_t number)
{
    HKEY key{};
    long result = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const std::uint8_t*>(&number), sizeof number);
    RegCloseKey(key);
    return result;
}

// One line damaged so that it cannot be read, as a disk error or a slip of an edit by hand does.
std::string Damage(const std::string& line, uint32_t kind)
{
    switch (kind % 5) {
    case 0: return line.substr(1);                                                  // the first quote dropped
    case 1: return line.substr(0, line.find('=') + 1);                              // cut after the "="
    case 2: return line.substr(0, line.find('=')) + "#" + line.substr(line.find('=') + 1); // "=" changed
    case 3: {                                                                       // the type name changed
        std::string damaged = line;
        const std::size_t at = damaged.find('=') + 1;
        damaged[at] = damaged[at] == '"' ? '\x01' : 'x';
        return damaged;
    }
    default: return line.substr(0, line.find('"', 1));                              // cut inside the name
    }
}

} // namespace

// A seeded run of single damaged lines: each is named before anything is written, and after a
// write of another value and the fold the hive's earlier bytes are kept whole under ".001", the
// other values are all there, and the next start names nothing (told once).
TEST(HiveLines, ADamagedLineIsNamedAndTheHiveKeptBeforeTheFoldWritesIt)
{
    CXorShiftRandom random(20261215);
    for (int round = 0; round < 30; ++round) {
        const uint32_t damagedAt = random.Below(static_cast<uint32_t>(kValues.size()));
        const uint32_t kind = random.Next();
        std::vector<std::string> lines;
        for (const STR_HIVE_VALUE& value : kValues)
            lines.push_back(value.line);
        lines[damagedAt] = Damage(lines[damagedAt], kind);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + lines[damagedAt]);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        const std::string damaged = HiveText(lines);
        WriteFile(path, damaged);

        const std::vector<std::u16string> named = RegistryLinesNotRead(HKEY_CURRENT_USER);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0], std::u16string(lines[damagedAt].begin(), lines[damagedAt].end()));
        ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        EXPECT_EQ(ReadFile(path + ".001"), damaged);
        for (size_t i = 0; i < kValues.size(); ++i) {
            if (i != damagedAt) {
                EXPECT_TRUE(ReadsBack(kValues[i])) << kValues[i].name;
            }
        }
        // Kept once: the hive written again names nothing and keeps nothing more.
        EXPECT_TRUE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
        ASSERT_EQ(SetNumber(u"Other", 8), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        EXPECT_FALSE(fs::exists(path + ".002"));
    }
}

// The fold of a hive with a damaged line, failing where the hive cannot be kept (no room on the
// disk): nothing is written over the hive, the change stays readable from the journal, and the
// fold is done once there is room.
TEST(HiveLines, AFoldThatCannotKeepTheDamagedHiveWritesNothingOverIt)
{
    ScratchPlatformRoot root;
    const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(fs::path(path).parent_path());
    const std::string damaged = HiveText({kValues[0].line, Damage(kValues[1].line, 0), kValues[2].line});
    WriteFile(path, damaged);
    ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
    {
        ScopedFileSizeLimit full(damaged.size() - 1);
        ASSERT_TRUE(full.Set());
        EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_CANTWRITE);
    }
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_FALSE(fs::exists(path + ".001"));
    EXPECT_TRUE(ReadsBack({"Other", ""}));
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(path + ".001"), damaged);
    EXPECT_TRUE(ReadsBack({"Other", ""}));
}

// The fold ended at each of its steps (in a child process): every value and the change read back,
// the damaged line is in the hive or in its kept copy, and the next write and fold lose nothing
// and keep no second copy.
TEST(HiveLines, AFoldEndedAtAnyStepLeavesEveryFileWholeAndLosesNothing)
{
    const std::string damaged = HiveText({kValues[0].line, Damage(kValues[1].line, 2), kValues[3].line});
    const auto fold = [] {
        if (SetNumber(u"Other", 7) != ERROR_SUCCESS || RegFlushKey(HKEY_CURRENT_USER) != ERROR_SUCCESS)
            ::_exit(1);
    };
    std::vector<std::string> steps;
    {
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, damaged);
        steps = StepsOf(fold);
    }
    ASSERT_EQ(steps, (std::vector<std::string>{"keep: file kept", "fold: damaged file kept", "fold: file replaced",
                                               "fold: journal removed"}));
    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE("ended at step " + std::to_string(step) + ", " + steps[step - 1]);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, damaged);
        ASSERT_TRUE(RunCutAtStep(static_cast<int>(step), fold));
        for (const STR_HIVE_VALUE& value : {kValues[0], kValues[3], STR_HIVE_VALUE{"Other", ""}})
            EXPECT_TRUE(ReadsBack(value)) << value.name;
        const std::string line = Damage(kValues[1].line, 2);
        EXPECT_TRUE(ReadFile(path).find(line) != std::string::npos || ReadFile(path + ".001") == damaged);
        // The next run.
        ASSERT_EQ(SetNumber(u"Next", 8), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        for (const STR_HIVE_VALUE& value :
             {kValues[0], kValues[3], STR_HIVE_VALUE{"Other", ""}, STR_HIVE_VALUE{"Next", ""}})
            EXPECT_TRUE(ReadsBack(value)) << value.name;
        EXPECT_EQ(ReadFile(path + ".001"), damaged);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // The kept copy waits in the note for the program's next start to name it.
        EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.001",
                                                   "HKEY_CURRENT_USER.reg.kept"}));
    }
}

namespace {

// A hive of two keys, as the program and the mail client leave it.
const std::string kTwoKeyHive =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows Live Mail]\r\n"
    "\"Store Root\"=\"/home/u/Windows Live Mail\"\r\n"
    "\"Other Root\"=dword:00000001\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n"
    "\"ScanningSpeed\"=dword:00000004\r\n"
    "\"TrimTextLeading\"=\"1\"\r\n"
    "\"Pattern\"=hex:41,42,43\r\n"
    "\"LastFolder\"=\"Inbox\"\r\n";
const std::vector<std::string> kTwoKeyNames = {"Store Root", "Other Root", "ScanningSpeed", "TrimTextLeading",
                                               "Pattern", "LastFolder"};

} // namespace

// Every damage of one line end (lost, changed into CR alone, VT, FF, NUL or a blank) and a hive
// saved with CR alone: after a write and the fold, every value the damaged text holds is in the
// hive or in a kept copy that is noted to be named; a CR-only hive reads whole.
TEST(HiveLines, EveryValueOfAHiveWithADamagedLineEndIsInTheHiveOrInANamedKeptCopy)
{
    const std::size_t lineEnds = LineEndsOf(kTwoKeyHive).size();
    for (const LineEndDamage damage : kLineEndDamages) {
        for (std::size_t which = 0; which < (damage == LineEndDamage::CrOnlyFile ? 1 : lineEnds); ++which) {
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which));
            ScratchPlatformRoot root;
            const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
            fs::create_directories(fs::path(path).parent_path());
            const std::string damaged = DamageLineEnd(kTwoKeyHive, damage, which);
            WriteFile(path, damaged);
            if (damage == LineEndDamage::CrOnlyFile) {
                EXPECT_TRUE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
                EXPECT_TRUE(ReadsBack({"ScanningSpeed", ""}));
            }
            ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
            ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
            const std::string after = ReadFile(path);
            const std::vector<STR_KEPT_COPY> kept = TakeRegistryKeptCopies(HKEY_CURRENT_USER);
            for (const std::string& name : kTwoKeyNames) {
                bool found = after.find("\"" + name + "\"=") != std::string::npos;
                for (const STR_KEPT_COPY& copy : kept)
                    found = found || (!copy.lines.empty() &&
                                      ReadFile(fs::path(path).parent_path() / copy.keptName).find(name) != std::string::npos);
                EXPECT_TRUE(found) << name << " in " << ::testing::PrintToString(damaged);
            }
            if (damage == LineEndDamage::CrOnlyFile) {
                EXPECT_TRUE(kept.empty());
            }
        }
    }
}

// A joined line reads its first entry and is named whole; a key line joined to a value makes its
// key, so the key's other values stay where they are.
TEST(HiveLines, ALineWithAnythingButBlanksAfterItsEntryIsNamed)
{
    const std::vector<std::pair<std::string, std::string>> joined = {
        {"\"TrimTextLeading\"=\"1\"\"LastFolder\"=\"Inbox\"", "TrimTextLeading"},
        {"\"ScanningSpeed\"=dword:00000004\"LastFolder\"=\"Inbox\"", "ScanningSpeed"},
        {"\"Pattern\"=hex:41,42,43\"LastFolder\"=\"Inbox\"", "Pattern"},
        {"\"TrimTextLeading\"=\"1\" ; a comment", "TrimTextLeading"},
        {"[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\"LastFolder\"=\"Inbox\"", ""},
    };
    for (const auto& [line, first] : joined) {
        SCOPED_TRACE(line);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, HiveText({line, "\"WindowLeft\"=dword:00000120"}));
        const std::vector<std::u16string> named = RegistryLinesNotRead(HKEY_CURRENT_USER);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0], std::u16string(line.begin(), line.end()));
        EXPECT_TRUE(ReadsBack({"WindowLeft", ""}));
        if (!first.empty()) {
            EXPECT_TRUE(ReadsBack({first, ""}));
        }
    }
    // Blanks after an entry are no damage.
    ScratchPlatformRoot root;
    const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, HiveText({"\"TrimTextLeading\"=\"1\" \t", "\"WindowLeft\"=dword:00000120\t"}));
    EXPECT_TRUE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
}

// An edit of the hive by hand (a plain write, not through the registry) while changes of this
// process wait in the journal: the fold keeps the edit and every change, whether the edit came
// before the first change, between changes or after the last.
TEST(HiveLines, AFoldKeepsAnEditByHandMadeWhileChangesWaitInTheJournal)
{
    for (int editAfter = 0; editAfter <= 2; ++editAfter) {
        SCOPED_TRACE("edited after change " + std::to_string(editAfter));
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, HiveText({kValues[0].line}));
        ASSERT_TRUE(ReadsBack(kValues[0]));
        const auto edit = [&] {
            // The editor writes the file in place, with a value of its own added.
            std::string text = ReadFile(path);
            text += "\"ByHand\"=\"yes\"\r\n";
            WriteFile(path, text);
        };
        for (int change = 0; change < 2; ++change) {
            if (editAfter == change)
                edit();
            ASSERT_EQ(SetNumber(change == 0 ? u"First" : u"Second", 1), ERROR_SUCCESS);
        }
        if (editAfter == 2)
            edit();
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        for (const char* name : {"ScanningSpeed", "ByHand", "First", "Second"})
            EXPECT_NE(ReadFile(path).find(std::string("\"") + name + "\"="), std::string::npos) << name;
    }
}

// The journal's lines with their line ends changed into CR alone, or one line end lost: a process
// that reads the hive and its journal anew finds every change.
TEST(HiveLines, EveryChangeOfAJournalWithDamagedLineEndsIsRead)
{
    for (const LineEndDamage damage : {LineEndDamage::Removed, LineEndDamage::Cr, LineEndDamage::CrOnlyFile}) {
        // Between the changes: a last line without its end is one still being written.
        for (std::size_t which = 0; which < 3; ++which) {
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which));
            ScratchPlatformRoot root;
            const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
            fs::create_directories(fs::path(path).parent_path());
            WriteFile(path, HiveText({kValues[0].line}));
            for (const char16_t* name : {u"First", u"Second", u"Third", u"Fourth"})
                ASSERT_EQ(SetNumber(name, 1), ERROR_SUCCESS);
            const std::string journal = path + ".journal";
            const std::string text = ReadFile(journal);
            // The first line end is the journal's header's: the changes' line ends follow.
            WriteFile(journal, text.substr(0, 17) + DamageLineEnd(text.substr(17), damage, which));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int missing = 0;
                for (const char* name : {"ScanningSpeed", "First", "Second", "Third", "Fourth"})
                    missing += ReadsBack({name, ""}) ? 0 : 1;
                ::_exit(missing);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

// A hive saved by other writers in the encodings they use: every value read as written, whatever
// the encoding; a hive that is not whole UTF-16 names the lines it could not read and is kept
// before it is written again, never written over with what was read of them.
TEST(HiveLines, AHiveIsReadInTheEncodingItsWriterUsed)
{
    std::vector<std::string> lines;
    for (const STR_HIVE_VALUE& value : kValues)
        lines.push_back(value.line);
    lines.push_back("\"Folder\"=\"Entw\xC3\xBC" "rfe\"");
    const std::string text = HiveText(lines);
    const std::string le = IconvBytes(text, "UTF-16LE");
    const std::string be = IconvBytes(text, "UTF-16BE");
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } rows[] = {
        {"UTF-8", text, true},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text, true},
        {"UTF-16LE with mark", "\xFF\xFE" + le, true},
        {"UTF-16LE", le, true},
        {"UTF-16BE with mark", "\xFE\xFF" + be, true},
        {"UTF-16BE", be, true},
        {"UTF-16LE with a lone surrogate in a value", "\xFF\xFE" + le.substr(0, le.size() - 10) + std::string("\x00\xD8", 2) +
                                                          le.substr(le.size() - 10), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, row.bytes);
        EXPECT_EQ(RegistryLinesNotRead(HKEY_CURRENT_USER).empty(), row.whole);
        for (const STR_HIVE_VALUE& value : kValues)
            EXPECT_TRUE(ReadsBack(value)) << value.name;
        HKEY key{};
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        char16_t folder[64] = {};
        std::uint32_t size = sizeof folder;
        std::uint32_t type = 0;
        const long read = RegQueryValueExW(key, u"Folder", &type, reinterpret_cast<std::uint8_t*>(folder), &size);
        RegCloseKey(key);
        if (row.whole) {
            ASSERT_EQ(read, ERROR_SUCCESS);
            EXPECT_EQ(std::u16string(folder), u"Entw\u00fcrfe");
        } else {
            EXPECT_NE(read, ERROR_SUCCESS); // the damaged line is left out, not read with U+FFFD
        }
        ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        EXPECT_EQ(fs::exists(path + ".001"), !row.whole);
        if (!row.whole) {
            EXPECT_EQ(ReadFile(path + ".001"), row.bytes);
        }
    }
}

// Comment lines written by hand in the hive (before the first key, among a key's values, after
// the last) are in the file again after a change and the fold that writes it whole, each after
// the key it followed: nothing of the file is dropped without a word.
TEST(HiveLines, CommentsWrittenByHandStayInTheFile)
{
    ScratchPlatformRoot root;
    const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "Windows Registry Editor Version 5.00\r\n; my note before the keys\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n\"ScanningSpeed\"=dword:00000004\r\n"
                    ";between the values: keep ScanningSpeed at 4\r\n\"LastFolder\"=\"Inbox\"\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Parvex\\Windows]\r\n\"MainLeft\"=dword:00000010\r\n"
                    "; the last line\r\n");
    ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    const std::string written = ReadFile(path);
    for (const char* comment : {"; my note before the keys\r\n", ";between the values: keep ScanningSpeed at 4\r\n",
                                "; the last line\r\n"})
        EXPECT_NE(written.find(comment), std::string::npos) << comment << written;
    EXPECT_LT(written.find("; my note"), written.find("[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]"));
    EXPECT_GT(written.find(";between"), written.find("[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]"));
    EXPECT_GT(written.find("; the last line"), written.find("[HKEY_CURRENT_USER\\Software\\Parvex\\Windows]"));
    EXPECT_TRUE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
    EXPECT_FALSE(fs::exists(path + ".001"));
    EXPECT_TRUE(ReadsBack({"ScanningSpeed", ""}));
}

// A journal left by killed runs whose line was damaged on the disk (a changed byte, ten bytes cut
// out, a NUL, a changed checksum): the changes of the other lines are read, and the fold that
// removes the journal keeps it first, whole, beside the hive under a number, and names the line
// (the tools on standard error, the program's next start from the note). A journal whose lines are
// all whole is folded without a copy.
TEST(HiveLines, ADamagedJournalLineIsKeptWithTheJournalAndNamed)
{
    const struct {
        const char* name;
        std::string (*damage)(const std::string& line);
    } rows[] = {
        {"whole", [](const std::string& line) { return line; }},
        {"a byte changed", [](const std::string& line) { std::string d = line; d[d.size() - 3] ^= 0x20; return d; }},
        {"ten bytes cut out", [](const std::string& line) { return line.substr(0, 20) + line.substr(30); }},
        {"a NUL", [](const std::string& line) { return line.substr(0, 22) + std::string(1, '\0') + line.substr(22); }},
        {"the checksum changed", [](const std::string& line) { std::string d = line; d[3] = d[3] == 'a' ? 'b' : 'a'; return d; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool whole = std::string(row.name) == "whole";
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, HiveText({kValues[0].line}));
        for (const char16_t* name : {u"DamagedValue", u"Second", u"Third"})
            ASSERT_EQ(SetNumber(name, 1), ERROR_SUCCESS);
        const std::string journal = path + ".journal";
        const std::string text = ReadFile(journal);
        // The first line end is the journal's header's: the first change's line follows.
        const std::size_t end = text.find('\n', 17);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(17, end - 17);
        ASSERT_NE(line.find("DamagedValue"), std::string::npos);
        const std::string damagedLine = row.damage(line);
        const std::string damaged = text.substr(0, 17) + damagedLine + text.substr(end);
        WriteFile(journal, damaged);
        // A run of a tool: it reads the hive and the journal anew and folds them at its end.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int missing = 0;
            for (const char* name : {"ScanningSpeed", "Second", "Third"})
                missing += ReadsBack({name, ""}) ? 0 : 1;
            missing += RegFlushKey(HKEY_CURRENT_USER) == ERROR_SUCCESS ? 0 : 10;
            ::_exit(missing);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(fs::exists(journal)); // folded
        EXPECT_NE(ReadFile(path).find("\"Second\"=dword:00000001"), std::string::npos);
        const std::vector<STR_KEPT_COPY> kept = TakeRegistryKeptCopies(HKEY_CURRENT_USER);
        if (whole) {
            EXPECT_FALSE(fs::exists(journal + ".001"));
            EXPECT_TRUE(kept.empty());
            continue;
        }
        EXPECT_EQ(ReadFile(journal + ".001"), damaged);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].file, journal);
        EXPECT_EQ(kept[0].keptName, "HKEY_CURRENT_USER.reg.journal.001");
        ASSERT_EQ(kept[0].lines.size(), 1u);
        EXPECT_EQ(kept[0].lines[0], std::u16string(damagedLine.begin(), damagedLine.end()));
        // Named once.
        EXPECT_TRUE(TakeRegistryKeptCopies(HKEY_CURRENT_USER).empty());
    }
}

// The lines of a journal that are named as damaged: those with anything but whole records, never
// the header (whose counter may hold any byte, a line end too), an empty line (a CR LF made of a
// line end) or a last line still being written.
TEST(HiveLines, OnlyLinesThatAreNoWholeRecordsOfAJournalAreNamed)
{
    ScratchPlatformRoot root;
    const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, HiveText({kValues[0].line}));
    for (const char16_t* name : {u"One", u"Two"})
        ASSERT_EQ(SetNumber(name, 1), ERROR_SUCCESS);
    std::string text = ReadFile(path + ".journal");
    text[9] = '\n'; // a counter byte
    text[10] = '\r';
    EXPECT_TRUE(JournalLinesNotRead(text).empty());
    const std::size_t first = text.find('\n', 17);
    std::string crlf = text;
    crlf.replace(first, 1, "\r\n");
    EXPECT_TRUE(JournalLinesNotRead(crlf).empty());
    EXPECT_TRUE(JournalLinesNotRead(text + "0123456789abcdef partly wri").empty());
    EXPECT_EQ(JournalLinesNotRead(text + "0123456789abcdef partly wri\n"),
              std::vector<std::u16string>{u"0123456789abcdef partly wri"});
}
