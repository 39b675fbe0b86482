#include "platform/journalfile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Both ways of splitting give the same fields; the one into a fixed room fills what fits.
TEST(ChangeFields, SplitUndoesJoinAndBothSplitsAgree)
{
    const std::vector<std::vector<std::string>> cases = {
        {""},
        {"V", "Software\\Parvex\\Debug", "Last\tName", "1", "610062"},
        {"", "", ""},
        {"line\r\nbreaks", "\\", "\\\\t", "tab\t", "\t"},
        {"a", "b", "c", "d", "e", "f", "g"},
    };
    for (const std::vector<std::string>& fields : cases) {
        std::vector<std::string_view> views(fields.begin(), fields.end());
        std::string line = JoinChangeFields(views);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(SplitChangeFields(line), fields) << line;
        std::string room[3] = {"old", "old", "old"};
        ASSERT_EQ(SplitChangeFields(line, room, 3), fields.size()) << line;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(room[i], i < fields.size() ? fields[i] : "") << line << " field " << i;
    }
}

// Lines not made by JoinChangeFields (by hand, or cut short) split as they always have.
TEST(ChangeFields, LinesByHandSplitAsBefore)
{
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"ends in \\", {"ends in \\"}},
        {"\\x\\\\\\t", {"x\\\t"}},
        {"a\\\tb\tc", {"a\tb", "c"}},
        {"\t", {"", ""}},
        {"a\\", {"a\\"}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SplitChangeFields(test.line), test.fields) << test.line;
        std::string room[1];
        EXPECT_EQ(SplitChangeFields(test.line, room, 1), test.fields.size()) << test.line;
        EXPECT_EQ(room[0], test.fields[0]) << test.line;
    }
}

} // namespace
