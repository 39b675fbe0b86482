/*
 * Checks reading of structured header values: the main value before its parameters, a parameter
 * found by its whole name without case, and folded values read as one line. Quoted parameter
 * values lose their quotes and any backslash before a quote, while other backslashes stay. The
 * last two tests turn priority numbers into words and read them back.
 */
#include "text/header_values.h"
#include "text/priority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(GetHeaderMainValue, CutsAtTheFirstSeparatorFound)
{
    // The cut comes at the first ";", blank, CR or LF, whichever comes first.
    EXPECT_EQ(GetHeaderMainValue(u"text/plain; charset=utf-8"), u"text/plain");
    EXPECT_EQ(GetHeaderMainValue(u"text/plain ; charset=utf-8"), u"text/plain "); // nothing trimmed
    EXPECT_EQ(GetHeaderMainValue(u"text/plain charset=utf-8"), u"text/plain");
    EXPECT_EQ(GetHeaderMainValue(u"multipart/mixed\r\n\tboundary=x"), u"multipart/mixed");
    EXPECT_EQ(GetHeaderMainValue(u"a\nb"), u"a");
    EXPECT_EQ(GetHeaderMainValue(u"text/html"), u"text/html");
    EXPECT_EQ(GetHeaderMainValueA("attachment; filename=\"a.txt\""), "attachment");
}

TEST(GetHeaderParameter, FindsParametersByWholeNameWithoutCase)
{
    struct Case {
        std::u16string value;
        std::u16string name;
        std::u16string result;
    };
    // Blanks around "=" are allowed, and a quoted value may hold ";" as well as escaped quotes.
    const std::vector<Case> cases = {
        {u"text/plain; charset=utf-8", u"charset", u"utf-8"},
        {u"text/plain; Charset=utf-8", u"charset", u"utf-8"},
        {u"text/plain; charset=utf-8", u"CHARSET", u"utf-8"},
        {u"multipart/mixed;\r\n\tBOUNDARY=\"----=_Part_1\"", u"boundary", u"----=_Part_1"},
        // "name" is not found inside "filename"
        {u"attachment; filename=\"report.pdf\"", u"name", u""},
        {u"attachment; filename=\"report.pdf\"", u"filename", u"report.pdf"},
        {u"application/pdf; filename=a.pdf; name=b.pdf", u"name", u"b.pdf"},
        // a ";" or a parameter-like text inside a quoted value belongs to it
        {u"attachment; filename=\"a; name=b.txt\"; name=\"c.txt\"", u"name", u"c.txt"},
        {u"attachment; filename=\"a; b.txt\"", u"filename", u"a; b.txt"},
        {u"attachment; filename=\"say \\\"hi\\\".txt\"", u"filename", u"say \"hi\".txt"},
        {u"attachment; filename=\"C:\\dir\\file.txt\"", u"filename", u"C:\\dir\\file.txt"},
        // an unquoted value keeps its blanks; stray quotes at its ends go
        {u"text/plain; charset=utf-8 ; format=flowed", u"charset", u"utf-8 "},
        {u"text/plain; name=\"half.txt", u"name", u"half.txt"},
        {u"text/plain; name=odd.txt\"", u"name", u"odd.txt"},
        {u"text/plain; charset = \"utf-8\"", u"charset", u"utf-8"},
        // a parameter after a missing ";"
        {u"text/plain charset=iso-8859-2", u"charset", u"iso-8859-2"},
        // the first of two counts
        {u"text/plain; charset=a; charset=b", u"charset", u"a"},
        {u"text/plain", u"charset", u""},
        {u"text/plain; charset=", u"charset", u""},
        {u"text/plain; charset=utf-8", u"", u""},
        {u"text/plain; xcharset=utf-8", u"charset", u""},
    };
    for (const auto& c : cases) {
        // The message narrows each UTF-16 unit to one char, which is readable for these ASCII
        // values.
        EXPECT_EQ(GetHeaderParameter(c.value, c.name), c.result) << std::string(c.value.begin(), c.value.end());
    }
}

TEST(GetHeaderParameterA, WorksOnUtf8)
{
    EXPECT_EQ(GetHeaderParameterA("attachment; filename=\"caf\xC3\xA9.txt\"", "FILENAME"), "caf\xC3\xA9.txt");
    // "name" finds no match inside "filename" in the byte variant either.
    EXPECT_EQ(GetHeaderParameterA("attachment; filename=x.txt", "name"), "");
}

// A value as the reader keeps it (a fold as CR LF TAB) and as a file writes it read as one line,
// the white space of each fold as one blank: what Python's email reads of the same fields.
TEST(GetHeaderParameter, ReadsFoldedValuesAsOneLine)
{
    const struct {
        std::string value;
        std::string name;
        std::string result;
    } cases[] = {
        {"multipart/mixed; boundary=\"simple\r\n\tbound\"", "boundary", "simple bound"},
        {"multipart/mixed; boundary=\"simple\r\n bound\"", "boundary", "simple bound"},
        {"multipart/mixed; boundary=\"simple\n bound\"", "boundary", "simple bound"},
        {"multipart/mixed; boundary=\r\n\t\"b-C\"", "boundary", "b-C"},
        {"multipart/mixed;\r\n\tcharset=us-ascii;\r\n\tboundary=\"b-F\"", "boundary", "b-F"},
        {"attachment;\r\n\tfilename=\"caf\xC3\xA9\r\n\t  menu.txt\"", "filename", "caf\xC3\xA9   menu.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GetHeaderParameterA(c.value, c.name), c.result);
    }
    // The LF before "d" is followed by no blank, so it is simply removed.
    EXPECT_EQ(UnfoldHeaderValueA("a\r\n\tb\r\n c\nd"), "a b cd");
    // The fold gives one blank, and the blank after the TAB stays, two blanks in all.
    EXPECT_EQ(UnfoldHeaderValue(u"a\r\n\t b"), u"a  b");
}

TEST(PriorityToText, NamesAndNumbers)
{
    // Every number other than 1, 2, 4 and 5 is named Normal.
    EXPECT_EQ(PriorityToText(0, false), u"Normal");
    EXPECT_EQ(PriorityToText(3, false), u"Normal");
    EXPECT_EQ(PriorityToText(9, false), u"Normal");
    EXPECT_EQ(PriorityToText(1, false), u"Highest");
    EXPECT_EQ(PriorityToText(2, false), u"High");
    EXPECT_EQ(PriorityToText(4, false), u"Low");
    EXPECT_EQ(PriorityToText(5, false), u"Lowest");
    // With true, the number is written as its digits, negative ones too.
    EXPECT_EQ(PriorityToText(5, true), u"5");
    EXPECT_EQ(PriorityToTextA(-2, true), "-2");
}

TEST(PriorityFromText, NamedFormsWithoutCaseDigitsExactly)
{
    // The named form reads "N (name)" with the name in any case.
    EXPECT_EQ(PriorityFromText(u"5 (LOWEST)"), 5);
    EXPECT_EQ(PriorityFromText(u"1 (Highest)"), 1);
    EXPECT_EQ(PriorityFromText(u"2 (high)"), 2);
    EXPECT_EQ(PriorityFromText(u"4 (low)"), 4);
    EXPECT_EQ(PriorityFromText(u"4"), 4);
    EXPECT_EQ(PriorityFromText(u"3"), 3);
    // A leading blank, a name alone or empty text all give 3, the same value as Normal.
    EXPECT_EQ(PriorityFromText(u" 4"), 3);
    EXPECT_EQ(PriorityFromText(u"High"), 3);
    EXPECT_EQ(PriorityFromText(u""), 3);
}
