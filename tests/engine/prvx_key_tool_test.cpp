// The key tool, run on the key fixtures: what it prints is what the engine computes.
#include "engine/comparison_key.h"

#include "support/run_program.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// PRVX_TEST_DATA_DIR comes from the build; the path stays in the same narrow form that is passed
// to the tool, so it can be compared with the path line the tool prints.
std::string Fixture(const std::string& name)
{
    return std::string(PRVX_TEST_DATA_DIR) + "/engine/key/" + name;
}

// The lines the tool prints for a keyed file.
std::string ExpectedBlock(const std::string& path, const STR_FILE_ITEM& item)
{
    // Two zero-padded 16-digit hex halves take 32 characters plus the terminator, so 40 is enough;
    // High is printed first, so High=1 and Low=2 give fifteen zeros, 1, fifteen zeros, 2.
    char digest[40];
    std::snprintf(digest, sizeof digest, "%016" PRIx64 "%016" PRIx64, item.KeyDigest.High, item.KeyDigest.Low);
    // A file that keys cleanly still gets an error line, with nothing after its label.
    return path + "\n" +
           "  headers:     " + std::to_string(item.HeadersFingerprint) + "\n" +
           "  attachments: " + std::to_string(item.AttachmentsFingerprint) + "\n" +
           "  text:        " + std::to_string(item.TextFingerprint) + "\n" +
           "  folder:      " + std::to_string(item.FolderFingerprint) + "\n" +
           "  key:         " + std::to_string(item.ComparisonKey) + "\n" +
           "  digest:      " + digest + "\n" +
           "  error:       \n";
}

// The expected values come from running BuildComparisonKey in this process with the same settings,
// so the test checks that the tool and the engine agree rather than checking fixed numbers.
STR_FILE_ITEM KeyInProcess(const STR_KEY_SETTINGS& settings, const std::string& path)
{
    STR_FILE_ITEM item;
    // The engine record holds UTF-16 paths, so the narrow fixture path is converted first.
    item.FilePath = ScratchFolder::Utf16(path);
    // EXPECT rather than ASSERT: a failed key is reported, but the item is still returned and
    // compared.
    EXPECT_TRUE(BuildComparisonKey(settings, item));
    return item;
}

} // namespace

TEST(PrvxKeyTool, PrintsTheKeysOfTheDefaultsAndOfASettingsFile)
{
    ScratchFolder scratch;
    STR_KEY_SETTINGS settings;
    // These settings stand for what the tool is expected to use when it gets no settings file,
    // including this five-header list.
    settings.m_strTempFolder = scratch.Text();
    settings.m_HeaderNames = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
    const std::string plain = Fixture("plain.eml");
    const std::string attachment = Fixture("attachment.eml");

    std::string output;
    // Arguments without a flag are files to key; the output is streamed on failure to show what
    // the tool said.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-key"), {plain, attachment}, output), 0) << output;
    EXPECT_EQ(output, ExpectedBlock(plain, KeyInProcess(settings, plain)) +
                          ExpectedBlock(attachment, KeyInProcess(settings, attachment)));

    // A settings file in the program's INI form, with a header list beside it.
    scratch.Write("PRVX.ini", "[Settings]\r\nMethod=1\r\nCrossFoldersComparison=0\r\nAttachmentCriteria=1\r\n");
    // The header list is written next to the INI file, and the in-process settings expect the tool
    // to use it, so only Subject is keyed.
    scratch.Write("Headers.lst", "Subject\r\n");
    // Each INI value is copied by hand into the in-process settings so both sides key with the
    // same choices.
    settings.m_nMethod = 1;
    settings.m_bCrossFoldersComparison = false;
    settings.m_nAttachmentCriteria = 1;
    settings.m_HeaderNames = {u"Subject"};
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-key"), {"--settings", scratch.Native("PRVX.ini"), attachment}, output), 0)
        << output;
    EXPECT_EQ(output, ExpectedBlock(attachment, KeyInProcess(settings, attachment)));
}

TEST(PrvxKeyTool, ReportsFilesThatCannotBeKeyed)
{
    ScratchFolder scratch;
    scratch.Write("light.ini", "[Settings]\r\nMethod=1\r\n");
    std::string output;
    // One settings file and two failing inputs: a fixture without a message-id, and gone.eml,
    // which is never written. Any failed file makes the exit code 1, and both are still reported
    // in argument order.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-key"),
                         {"--settings", scratch.Native("light.ini"), Fixture("no_message_id.eml"), scratch.Native("gone.eml")},
                         output),
              1);
    EXPECT_EQ(output, Fixture("no_message_id.eml") + "\n  error:       No message-id.\n" + scratch.Native("gone.eml") +
                          "\n  error:       Loading message into the buffer failed.\n");

    // No files, or --settings without its value, are usage errors with exit code 2; --help
    // succeeds and shows the INI form.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-key"), {}, output), 2);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-key"), {"--settings"}, output), 2);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-key"), {"--help"}, output), 0);
    EXPECT_NE(output.find("[Settings]"), std::string::npos);
}
