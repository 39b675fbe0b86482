// Header lookup in raw message text and in files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/scratch_folder.h"
#include "text/header_lookup.h"

using List = std::list<std::u16string>;

namespace {

// Subject has two continuation lines, one folded with a TAB and one with blanks; X-Tagged begins
// with the name X-Tag; and one X-Tag field lies past the empty line, in the body.
const std::u16string kMessage = u"From: a@example.com\r\n"
                                u"Subject: first part\r\n"
                                u"\tsecond part\r\n"
                                u"  third part\r\n"
                                u"X-Tag: one\r\n"
                                u"X-Tagged: two\r\n"
                                u"X-Tag: three\r\n"
                                u"\r\n"
                                u"X-Tag: in the body\r\n";

} // namespace

TEST(HeaderLookup, LinesHeaderAndBody)
{
    std::u16string text = u"one\r\ntwo";
    // The line is returned without its CR LF, and the rest of the text stays in place of it.
    EXPECT_EQ(TakeFirstLine(text), u"one");
    EXPECT_EQ(text, u"two");
    EXPECT_EQ(TakeFirstLine(text), u""); // a last line without line end is never taken
    EXPECT_EQ(text, u"two");

    EXPECT_EQ(GetHeaderText(u"A: 1\r\n\r\nbody\r\n\r\nmore"), u"A: 1");
    EXPECT_EQ(GetBodyText(u"A: 1\r\n\r\nbody\r\n\r\nmore"), u"body\r\n\r\nmore");
    // Without an empty line, both the header and the body are the whole text.
    EXPECT_EQ(GetHeaderText(u"A: 1"), u"A: 1");
    EXPECT_EQ(GetBodyText(u"A: 1"), u"A: 1");
}

TEST(HeaderLookup, SplitFields)
{
    List list{u"old"};
    // The earlier "old" entry is gone; continuation lines are joined with their CR LF and leading
    // TAB or blanks removed, and the split stops at the empty line.
    SplitHeaderFields(kMessage, list, false);
    EXPECT_EQ(list, (List{u"From: a@example.com", u"Subject: first partsecond partthird part", u"X-Tag: one",
                          u"X-Tagged: two", u"X-Tag: three"}));
    SplitHeaderFields(u"continued\r\nA: 1\r\nB: two: parts\r\n x: y", list, true);
    // Eight entries in all means the five from before were kept, and this text added three.
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back(), u" x: y"); // a continuation holding ": " is a field of its own
}

TEST(HeaderLookup, FromBlock)
{
    struct Case {
        std::u16string name;
        bool strip;
        std::u16string value;
    };
    // The name matches without case; strip false keeps the ": " after the name, and strip true
    // removes it.
    const Case cases[] = {
        {u"Subject", false, u": first partsecond partthird part"},
        {u"Subject", true, u"first partsecond partthird part"},
        {u"subject:", false, u" first partsecond partthird part"},
        // X-Tagged begins with the name too, so the three fields that follow directly run together.
        {u"X-Tag", true, u"oneged: two: three"},
        {u"X-Tag: ", false, u"one"},
        {u"From", true, u"a@example.com"}, // stops at the next field
        {u"Missing", true, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetHeaderFromBlock(kMessage, c.name, c.strip), c.value) << c.strip;
    // A field of the same name that follows directly is appended; the name matches longer names.
    EXPECT_EQ(GetHeaderFromBlock(u"A: 1\r\nA: 2\r\nB: 3", u"A", true), u"1: 2");
    EXPECT_EQ(GetHeaderFromBlock(u"Location: x\r\nLoc: y", u"Loc", true), u"ation: x: y");
    EXPECT_EQ(GetHeaderFromBlock(u"A: 1\r\nB: 2\r\nA: 3", u"A", true), u"1"); // a later field is not reached
    // Without any colon in the value the strip keeps the leading blank.
    EXPECT_EQ(GetHeaderFromBlock(u"Name value", u"Name", true), u" value");
    // The byte variant returns the UTF-8 value unchanged and stops at the empty line.
    EXPECT_EQ(GetHeaderFromBlockA("Location: http://h/\u00E9\r\n\r\n", "location", true), "http://h/\u00E9");
}

TEST(HeaderLookup, LineValuesAndSearches)
{
    // Only the first line of a field is returned, without its continuations.
    EXPECT_EQ(GetHeaderLineValue(kMessage, u"subject: "), u"first part");
    EXPECT_EQ(GetHeaderLineValue(kMessage, u"Nothing"), u"");

    List list{u"kept"};
    // Fields from the body count too; each value is put in front, so they come out in reverse
    // order ahead of the entry already kept.
    EXPECT_EQ(CollectHeaderValues(kMessage, u"X-Tag: ", list), 3);
    EXPECT_EQ(list, (List{u"in the body", u"three", u"one", u"kept"}));

    EXPECT_EQ(GetHeaderValueAfterName(kMessage, u"Subject: "), u"first part");
    // The name is found anywhere in the text and with case, so "B" does not match "abc".
    EXPECT_EQ(GetHeaderValueAfterName(u"abc", u"b"), u"c");
    EXPECT_EQ(GetHeaderValueAfterName(u"abc", u"B"), u"");

    const std::string bytes = "From: first\r\nTo: \xC3\xA9t\xC3\xA9\r\nCc: last";
    // The UTF-8 value comes back decoded into UTF-16.
    EXPECT_EQ(GetHeaderValueA(bytes, "To"), u"\u00E9t\u00E9");
    EXPECT_EQ(GetHeaderValueA(bytes, "From"), u""); // first line
    EXPECT_EQ(GetHeaderValueA(bytes, "Cc"), u"");   // no CR LF after it
    EXPECT_EQ(GetHeaderValueA(bytes, "to"), u"");   // with case
}

TEST(HeaderLookup, FromFile)
{
    ScratchFolder folder;
    folder.Write("a.eml", "X-Stationery-Id: 42\r\n"
                          "Subject: caf\xC3\xA9\n"
                          "\tfolded\r\n"
                          " again\r\n"
                          "X-Long: 1\r\n"
                          "\r\n"
                          "X-Later: body\r\n");
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("a.eml"), "x-stationery-id"), "42");
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("a.eml"), "X-Stationery-Id: "), "42");
    // The line breaks are removed, but the TAB and the blank of each fold stay, and an LF alone
    // counts as a line break.
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("a.eml"), "Subject"), "caf\xC3\xA9\tfolded again");
    EXPECT_EQ(GetHeaderFromFile(folder.Text("a.eml"), "Subject:"), u"caf\u00E9\tfolded again");
    EXPECT_EQ(ReadHeaderValueFromFile(folder.Text("a.eml"), "X-Stationery-Id"), u"42");
    // A name longer than the field's name does not match.
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("a.eml"), "X-Long-Name"), "");
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("a.eml"), "X-Later"), ""); // past the empty line
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("missing.eml"), "Subject"), "");
    EXPECT_EQ(GetHeaderFromFileA(folder.Text(), "Subject"), "");
    // A named pipe without a writer, and a device that never ends, are no message files.
    ASSERT_EQ(::mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    // For a pipe and for an endless device, the results come back empty instead of read text.
    EXPECT_EQ(GetHeaderFromFileA(folder.Text("pipe.eml"), "Subject"), "");
    EXPECT_EQ(GetHeaderFromFileA(u"/dev/zero", "Subject"), "");
    EXPECT_EQ(ReadHeaderBlock(folder.Text("pipe.eml")), u"");
}

TEST(HeaderLookup, HeaderBlockOfWideFile)
{
    // Writes each UTF-16 unit as two bytes, low byte first, with no byte order mark.
    const auto utf16 = [](const std::u16string& text) {
        std::string bytes;
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return bytes;
    };
    ScratchFolder folder;
    const std::u16string longLine(1500, u'x');
    folder.Write("w.txt", utf16(u"A: 1   \r\n" + longLine + u"\r\nB: \u00E9\r\n\r\nbody\r\n"));
    // The 1500-unit line comes back as two lines cut after 1022 units, the trailing blanks after
    // "A: 1" are gone, and everything from the empty line on is dropped.
    EXPECT_EQ(ReadHeaderBlock(folder.Text("w.txt")),
              u"A: 1\r\n" + longLine.substr(0, 1022) + u"\r\n" + longLine.substr(1022) + u"\r\nB: \u00E9\r\n");
    folder.Write("n.txt", utf16(u"A: 1"));
    // A last line without a line end still gets CR LF.
    EXPECT_EQ(ReadHeaderBlock(folder.Text("n.txt")), u"A: 1\r\n");
    EXPECT_EQ(ReadHeaderBlock(folder.Text("missing.txt")), u"");
}
