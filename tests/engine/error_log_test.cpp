// Every entry of the error log has one shape whoever writes it: its lines, each closed with a
// CR LF, and the rule of 30 dashes; a log that cannot be written is told to the watcher.
#include "engine/error_log.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ErrorLog, EveryEntryEndsWithItsLineClosedAndTheRule)
{
    const std::string rule = std::string(30, '-') + "\r\n";
    struct Row {
        std::u16string entry;
        std::string written;
    };
    const Row rows[] = {
        {u"Error: one line", "Error: one line\r\n" + rule},
        {u"Error: one line\r\n", "Error: one line\r\n" + rule},
        {u"Inbox\r\nError: two\r\nUndertaken Action: None.", "Inbox\r\nError: two\r\nUndertaken Action: None.\r\n" + rule},
        {u"Error: \u00e9t\u00e9\r\n", "Error: \xC3\xA9t\xC3\xA9\r\n" + rule},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        EXPECT_TRUE(AppendErrorLogEntry(folder.Text("Errors.log"), row.entry));
        EXPECT_EQ(folder.Read("Errors.log"), row.written);
    }
}

TEST(ErrorLog, AnEntryThatCannotBeWrittenIsToldWithTheLogsPath)
{
    ScratchFolder folder;
    std::vector<std::u16string> told;
    SetErrorLogWatcher([&told](const std::u16string& path) { told.push_back(path); });
    EXPECT_TRUE(AppendErrorLogEntry(folder.Text("Errors.log"), u"Error: written"));
    EXPECT_FALSE(AppendErrorLogEntry(folder.Text("gone/Errors.log"), u"Error: lost"));
    EXPECT_FALSE(AppendErrorLogEntry(u"/dev/full", u"Error: lost"));
    SetErrorLogWatcher(nullptr);
    EXPECT_FALSE(AppendErrorLogEntry(folder.Text("gone/Errors.log"), u"Error: nobody told"));
    EXPECT_EQ(told, (std::vector<std::u16string>{folder.Text("gone/Errors.log"), u"/dev/full"}));
}
