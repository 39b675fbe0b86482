// The command line's parser and the hand-over record in bytes.
#include "system/command_line_ex.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CommandLineEx, SwitchesAndOptions)
{
    // Switches match with "/", "-" or no prefix, and without case. "/startup:x" and "/starting"
    // are not the bare switch, and no arguments leave both flags at 0.
    struct Case {
        std::vector<std::u16string> arguments;
        int16_t startup;
        int16_t root;
    } cases[] = {
        {{u"/startup"}, 1, 0},     {{u"STARTUP"}, 1, 0},       {{u"-Startup"}, 1, 0},
        {{u"/startup:x"}, 0, 0},   {{u"/root"}, 0, 1},         {{u"root", u"startup"}, 1, 1},
        {{}, 0, 0},                {{u"/starting"}, 0, 0},
    };
    for (const Case& c : cases) {
        CCommandLineInfoEx info;
        info.ParseCommandLine(c.arguments);
        // The argument count only labels a failing case.
        EXPECT_EQ(info.m_nStartup, c.startup) << c.arguments.size();
        EXPECT_EQ(info.m_nRoot, c.root) << c.arguments.size();
    }

    CCommandLineInfoEx info;
    // "-Mode" takes the following plain argument as its value. "/quiet" has none and gets "TRUE".
    info.ParseCommandLine({u"-Mode", u"fast", u"/quiet"});
    std::u16string value;
    ASSERT_TRUE(info.GetOption(u"Mode", value));
    EXPECT_EQ(value, u"fast");
    ASSERT_TRUE(info.GetOption(u"quiet", value));
    EXPECT_EQ(value, u"TRUE");
    EXPECT_FALSE(info.GetOption(u"mode", value)); // names keep their case
}

TEST(CommandLineEx, FoldersAreCollectedInOrderWhenTheyExist)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch.Native("one"));
    std::filesystem::create_directories(scratch.Native("two"));
    scratch.Write("file.txt", "x");
    const std::u16string one = scratch.Text("one");
    const std::u16string twoSlash = scratch.Text("two/");
    CCommandLineInfoEx info;
    // The file, the missing path and switches are not collected. A lone "/" is taken as the root
    // folder, not as a switch.
    info.ParseCommandLine({one, scratch.Text("file.txt"), scratch.Text("missing"), u"/root", twoSlash, u"/"});
    EXPECT_EQ(info.m_Folders, (std::vector<std::u16string>{one, twoSlash, u"/"}));
    EXPECT_EQ(info.m_nRoot, 1);
    std::u16string value;
    ASSERT_TRUE(info.GetOption(u"root", value));
    EXPECT_EQ(value, twoSlash); // the folder after "root" is its value and is collected too

    // The handover text ends every folder with CRLF, and the flags are copied from the parsed
    // switches.
    const COMMANDLINE_HANDOVER record = info.BuildHandover();
    EXPECT_EQ(record.Text, one + u"\r\n" + twoSlash + u"\r\n/\r\n");
    EXPECT_EQ(record.Root, 1);
    EXPECT_EQ(record.Startup, 0);
}

TEST(CommandLineEx, HandoverTextLeavesOutFoldersThatDoNotFit)
{
    CCommandLineInfoEx info;
    // The first folder plus CRLF takes 3002 units, and adding the 2002 units of the second would
    // pass the limit, so it is left out. "/c\r\n" still fits, so skipping one folder does not stop
    // the ones after it.
    info.m_Folders = {std::u16string(3000, u'a'), std::u16string(2000, u'b'), u"/c"};
    const COMMANDLINE_HANDOVER record = info.BuildHandover();
    EXPECT_EQ(record.Text, std::u16string(3000, u'a') + u"\r\n/c\r\n");
    EXPECT_LE(record.Text.size(), kHandoverMaxText);
}

TEST(HandoverRecord, BytesAreLittleEndianWithTheFlagsAtTheEnd)
{
    COMMANDLINE_HANDOVER record;
    record.Text = u"/m\u00e9l\r\n";
    record.Startup = 1;
    record.Root = 0;
    const std::string bytes = SerializeHandover(record);
    // The record is 10000 bytes of text field, 5000 UTF-16 units, followed by two 16-bit flags.
    ASSERT_EQ(bytes.size(), 10004u);
    // Each unit is written low byte first, so U+00E9 becomes E9 00.
    EXPECT_EQ(bytes.substr(0, 12), std::string("/\0m\0\xe9\0l\0\r\0\n\0", 12));
    // A NUL unit ends the text inside the field.
    EXPECT_EQ(bytes.substr(12, 2), std::string("\0\0", 2));
    // The flags come as Startup then Root, each two little-endian bytes, so Startup = 1 and Root =
    // 0 give 01 00 00 00.
    EXPECT_EQ(bytes.substr(10000), std::string("\x01\0\0\0", 4));

    COMMANDLINE_HANDOVER read;
    ASSERT_TRUE(ParseHandover(bytes, read));
    EXPECT_EQ(read.Text, record.Text);
    EXPECT_EQ(read.Startup, 1);
    EXPECT_EQ(read.Root, 0);

    // An empty text: a NUL at the start, the flags still sent.
    record.Text.clear();
    record.Root = 1;
    ASSERT_TRUE(ParseHandover(SerializeHandover(record), read));
    EXPECT_TRUE(read.Text.empty());
    EXPECT_EQ(read.Root, 1);
}

TEST(HandoverRecord, WrongSizesAndUnendedTextAreRefused)
{
    COMMANDLINE_HANDOVER record;
    record.Text = u"/x\r\n";
    const std::string good = SerializeHandover(record);
    COMMANDLINE_HANDOVER read;
    read.Text = u"untouched";
    // A record one byte short or one byte long is refused.
    EXPECT_FALSE(ParseHandover(good.substr(0, 10003), read));
    EXPECT_FALSE(ParseHandover(good + '\0', read));
    EXPECT_FALSE(ParseHandover({}, read));
    // A text field with no NUL is refused, because its end cannot be found.
    std::string unended(10004, 'a'); // no NUL anywhere in the text field
    EXPECT_FALSE(ParseHandover(unended, read));
    // A refused record leaves the output untouched.
    EXPECT_EQ(read.Text, u"untouched");

    // The longest text the record holds ends with a NUL in its 4999th unit.
    record.Text = std::u16string(6000, u'z');
    // A text longer than the field is cut so that the NUL still fits.
    const std::string longest = SerializeHandover(record);
    ASSERT_TRUE(ParseHandover(longest, read));
    EXPECT_EQ(read.Text.size(), kHandoverMaxText);
}

} // namespace
