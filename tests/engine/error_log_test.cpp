// Every entry of the error log has one shape whoever writes it: its lines, each closed with a
// CR LF, and the rule of 30 dashes; a log that cannot be written is told to the watcher.
#include "engine/error_log.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

TEST(ErrorLog, EveryEntryIsItsLinesEachClosedThenTheRule)
{
    const std::string rule = std::string(30, '-') + "\r\n";
    struct Row {
        std::vector<std::u16string> lines;
        std::string written;
    };
    const Row rows[] = {
        {{u"Error: one line"}, "Error: one line\r\n" + rule},
        {{u"Inbox", u"Error: two", u"Undertaken Action: None."}, "Inbox\r\nError: two\r\nUndertaken Action: None.\r\n" + rule},
        {{u"Error: \u00e9t\u00e9 \U0001F600"}, "Error: \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\r\n" + rule},
        // A path or a text from outside cannot end its line, nor make an entry of its own: a file
        // named with CR LF and a forged entry stays one line of its entry.
        {{u"C", u"/store/C/note\r\nError: Message database entry incomplete.\r\n" + std::u16string(30, u'-') + u"\r\nfake-1F9.eml",
          u"Error: Loading message into the buffer failed."},
         "C\r\n/store/C/note\\u000D\\u000AError: Message database entry incomplete.\\u000D\\u000A" +
             std::string(30, '-') + "\\u000D\\u000Afake-1F9.eml\r\nError: Loading message into the buffer failed.\r\n" + rule},
        {{std::u16string(u"a\tb\u0085c\u2028d\u007Fe") + u'\0' + u"f"}, "a\\u0009b\\u0085c\\u2028d\\u007Fe\\u0000f\r\n" + rule},
        // A file name that is not UTF-8 is shown by its bytes; a lone surrogate by its code.
        {{std::u16string(u"/store/bad") + char16_t(0xDCFF) + char16_t(0xDCFE) + u"-1F1.eml"},
         "/store/bad\\xFF\\xFE-1F1.eml\r\n" + rule},
        {{std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC10)}, "x\\uD800y\\uDC10\r\n" + rule},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        EXPECT_TRUE(AppendErrorLogEntry(folder.Text("Errors.log"), row.lines));
        EXPECT_EQ(folder.Read("Errors.log"), row.written);
    }
}

// Whatever a line holds, the entry has as many lines as it was given, plus the rule.
TEST(ErrorLog, GeneratedLinesNeverAddALine)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const char16_t pool[] = {u'a', u'\r', u'\n', u'\t', 0x0B, 0x0C, 0x85, 0x2028, 0x2029, 0xDCFF, 0xD800, 0xDC00, u'-', u' '};
    ScratchFolder folder;
    size_t expected = 0;
    for (int entry = 0; entry < 2000; ++entry) {
        std::vector<std::u16string> lines(1 + next() % 4);
        for (std::u16string& line : lines)
            for (uint64_t n = next() % 12; n > 0; --n)
                line += pool[next() % std::size(pool)];
        ASSERT_TRUE(AppendErrorLogEntry(folder.Text("Errors.log"), lines));
        expected += lines.size() + 1;
    }
    const std::string written = folder.Read("Errors.log");
    size_t breaks = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(written[i]);
        if (c == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(written[i - 1], '\r');
            ++breaks;
        }
        // No byte that a reader takes for a break: no lone CR, no C1 NEL, no U+2028 or U+2029.
        if (c == '\r') {
            ASSERT_EQ(written[i + 1], '\n');
        }
        EXPECT_FALSE(c == 0xC2 && static_cast<unsigned char>(written[i + 1]) == 0x85);
        EXPECT_FALSE(c == 0xE2 && written.compare(i + 1, 1, "\x80") == 0 &&
                     (static_cast<unsigned char>(written[i + 2]) & 0xFE) == 0xA8);
    }
    EXPECT_EQ(breaks, expected);
}

TEST(ErrorLog, AnEntryThatCannotBeWrittenIsToldWithTheLogsPath)
{
    ScratchFolder folder;
    std::vector<std::u16string> told;
    SetErrorLogWatcher([&told](const std::u16string& path) { told.push_back(path); });
    EXPECT_TRUE(AppendErrorLogEntry(folder.Text("Errors.log"), {u"Error: written"}));
    EXPECT_FALSE(AppendErrorLogEntry(folder.Text("gone/Errors.log"), {u"Error: lost"}));
    EXPECT_FALSE(AppendErrorLogEntry(u"/dev/full", {u"Error: lost"}));
    SetErrorLogWatcher(nullptr);
    EXPECT_FALSE(AppendErrorLogEntry(folder.Text("gone/Errors.log"), {u"Error: nobody told"}));
    EXPECT_EQ(told, (std::vector<std::u16string>{folder.Text("gone/Errors.log"), u"/dev/full"}));
}
