#include "mailclient/mail_client_host.h"

#include "tests/support/file_permissions.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

// A label for failure messages, the source bytes and the expected target bytes.
struct Case {
    const char* name;
    std::string source;
    std::string expected;
};

// Runs a conversion in a fresh folder and returns the target's bytes. Both conversions take the
// source path and then the target path, so either can be passed in.
std::string Convert(void (*convert)(const std::u16string&, const std::u16string&), const std::string& source)
{
    ScratchFolder folder;
    folder.Write("source.mbx", source);
    convert(folder.Text("source.mbx"), folder.Text("target.mbx"));
    return folder.Read("target.mbx");
}

} // namespace

TEST(MboxConversion, SeparatorsLoseTheirSenderAndLinesGetCrLf)
{
    // Only the dated separators, including the unended one and the second message's, are
    // rewritten. The undated line, the blank-padded day and the 24-byte line keep their text and
    // only gain CR LF.
    const Case cases[] = {
        {"separator", "From someone@example.com Sun Jan 04 10:20:30 2009\nSubject: a\n\nbody\n",
         "From - Sun Jan 04 10:20:30 2009\r\nSubject: a\r\n\r\nbody\r\n"},
        {"crlf source", "From a@b Sun Jan 04 10:20:30 2009\r\n\r\nx\r\n", "From - Sun Jan 04 10:20:30 2009\r\n\r\nx\r\n"},
        {"no date", "From someone@example.com yesterday\n", "From someone@example.com yesterday\r\n"},
        {"blank-padded day", "From a@b Sun Jan  4 10:20:30 2009\n", "From a@b Sun Jan  4 10:20:30 2009\r\n"},
        {"exactly 24 bytes", "From Jan 04 10:20:30 200\n", "From Jan 04 10:20:30 200\r\n"},
        {"unended last line", "From a@b Sun Jan 04 10:20:30 2009", "From - Sun Jan 04 10:20:30 2009\r\n"},
        {"second message",
         "From a@b Sun Jan 04 10:20:30 2009\n\nbody\n\nFrom c@d Mon Jan 05 10:20:30 2009\n\nmore\n",
         "From - Sun Jan 04 10:20:30 2009\r\n\r\nbody\r\n\r\nFrom - Mon Jan 05 10:20:30 2009\r\n\r\nmore\r\n"},
        // A body line that begins with "From " and ends in a date, right after another body
        // line, is the message's text.
        {"body line", "From a@b Sun Jan 04 10:20:30 2009\n\nQuote:\nFrom the diary Sun Jan 04 10:20:30 2009\n",
         "From - Sun Jan 04 10:20:30 2009\r\n\r\nQuote:\r\nFrom the diary Sun Jan 04 10:20:30 2009\r\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(&CMailClientHost::ConvertMboxSeparators, c.source), c.expected) << c.name;
}

TEST(MboxConversion, PlaceholderSeparatorsAndContentTypesOfTheirHeaders)
{
    // After a placeholder separator, a non-text type such as multipart/mixed or image/png becomes
    // text/html and loses the rest of its line. Continuation lines and text types in any case
    // stay. A separator glued to the end of a line is moved onto a line of its own.
    const Case cases[] = {
        {"separator and multipart type",
         "From ???@??? Sun Jan 04 10:20:30 2009\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"b\"\r\n\r\n"
         "Content-Type: application/pdf\r\n",
         "From - Sun Jan 04 10:20:30 2009\r\nContent-Type: text/html\r\n\tboundary=\"b\"\r\n\r\n"
         "Content-Type: application/pdf\r\n"},
        {"text types stay",
         "From ???@??? Sun Jan 04 10:20:30 2009\r\ncontent-type: TEXT/PLAIN; charset=utf-8\r\n\r\n",
         "From - Sun Jan 04 10:20:30 2009\r\ncontent-type: TEXT/PLAIN; charset=utf-8\r\n\r\n"},
        {"glued separator", "last line of the previous messageFrom ???@??? Mon Jan 05 10:20:30 2009\n",
         "last line of the previous message\r\nFrom - Mon Jan 05 10:20:30 2009\r\n"},
        // With LF line ends the empty line still ends the header block, so a content type in
        // the body is left alone.
        {"lf body",
         "From ???@??? Sun Jan 04 10:20:30 2009\nContent-Type: image/png\n\nContent-Type: image/gif\n",
         "From - Sun Jan 04 10:20:30 2009\nContent-Type: text/html\n\nContent-Type: image/gif\n"},
        {"not a separator", "He wrote From ???@??? to hide.\nFrom ???@??? no date here\n",
         "He wrote From ???@??? to hide.\r\nFrom ???@??? no date here\r\n"},
        {"before any separator", "Content-Type: image/png\n", "Content-Type: image/png\r\n"},
        {"unended last line", "From ???@??? Sun Jan 04 10:20:30 2009", "From - Sun Jan 04 10:20:30 2009\r\n"},
    };
    for (const Case& c : cases) {
        // Expected texts are written with bare LF; a CR is added before each LF not already
        // preceded by one, so "a\nb\r\n" becomes "a\r\nb\r\n".
        std::string expected = c.expected;
        // Every line of the target ends with CR LF.
        std::string withCrLf;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Checking i == 0 first keeps expected[i - 1] from reading before the start of the
            // string.
            if (expected[i] == '\n' && (i == 0 || expected[i - 1] != '\r'))
                withCrLf += '\r';
            withCrLf += expected[i];
        }
        EXPECT_EQ(Convert(&CMailClientHost::ConvertPlaceholderSenderMbox, c.source), withCrLf) << c.name;
    }
}

TEST(MboxConversion, EveryKindOfLineEndEndsALine)
{
    const std::string wide(70000, 'w');        // longer than one read block
    const std::string block(65535, 'b'); // a line end that follows it straddles two reads
    // A CR directly followed by CR LF makes one line end, while each CR in a run before other text
    // makes its own. In the block cases the CR is the last byte of a read, and what follows it
    // only arrives in the next read.
    const Case cases[] = {
        {"mixed", "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"cr cr lf is one end", "a\r\r\nb\r\n", "a\r\nb\r\n"},
        {"cr run before text", "a\r\r\rb", "a\r\n\r\n\r\nb\r\n"},
        {"cr run at the end", "a\r\r", "a\r\n\r\n"},
        {"long line", wide + "\nz", wide + "\r\nz\r\n"},
        {"cr lf across blocks", block + "\r\nz\n", block + "\r\nz\r\n"},
        {"cr alone across blocks", block + "\rz", block + "\r\nz\r\n"},
        {"lone cr", "\r", "\r\n"},
    };
    // No case here has a dated separator, so both conversions should give the same bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(&CMailClientHost::ConvertMboxSeparators, c.source), c.expected) << c.name;
        EXPECT_EQ(Convert(&CMailClientHost::ConvertPlaceholderSenderMbox, c.source), c.expected) << c.name;
    }
    // In a CR-only file the separator is still found and rewritten, and the double CR becomes an
    // empty CR LF line.
    EXPECT_EQ(Convert(&CMailClientHost::ConvertMboxSeparators,
                      "From a@b Sun Jan 04 10:20:30 2009\rSubject: x\r\rbody1\rbody2\r"),
              "From - Sun Jan 04 10:20:30 2009\r\nSubject: x\r\n\r\nbody1\r\nbody2\r\n");
    // The header block of a CR-only file ends at its empty line: a body's content type stays.
    EXPECT_EQ(Convert(&CMailClientHost::ConvertPlaceholderSenderMbox,
                      "From ???@??? Sun Jan 04 10:20:30 2009\rContent-Type: image/png\r\rContent-Type: x/y\r"),
              "From - Sun Jan 04 10:20:30 2009\r\nContent-Type: text/html\r\n\r\nContent-Type: x/y\r\n");
}

TEST(MboxConversion, AnUnreadableSourceLeavesTheTargetAsItWas)
{
    ScratchFolder folder;
    // The target holds known bytes beforehand, so a truncation or write by a failed conversion
    // would show.
    folder.Write("target.mbx", "precious\r\n");
    folder.Write("locked.mbx", "From a@b Sun Jan 04 10:20:30 2009\n");
    ::chmod(folder.Native("locked.mbx").c_str(), 0);
    // When PermissionsHold is false, the locked source is not tried and the test ends as skipped,
    // with its reason.
    const PermissionsHold permissions;
    for (auto convert : {&CMailClientHost::ConvertMboxSeparators, &CMailClientHost::ConvertPlaceholderSenderMbox}) {
        // Missing, unreadable and folder sources are tried with each conversion in turn, each
        // against the same target.
        convert(folder.Text("missing.mbx"), folder.Text("target.mbx"));
        EXPECT_EQ(folder.Read("target.mbx"), "precious\r\n");
        if (permissions) {
            convert(folder.Text("locked.mbx"), folder.Text("target.mbx"));
            EXPECT_EQ(folder.Read("target.mbx"), "precious\r\n");
        }
        // A folder opens but cannot be read.
        convert(folder.Text(""), folder.Text("target.mbx"));
        EXPECT_EQ(folder.Read("target.mbx"), "precious\r\n");
    }
    if (!permissions)
        GTEST_SKIP() << "a source without read permission was not tried: " << permissions.WhyNot();
}

namespace {

// The write calls this process has made so far (the kernel's count in /proc/self/io); -1 when
// the kernel does not count them.
long WriteCalls()
{
    // /proc/self/io lists name-value pairs, and syscw: counts write system calls. Reading stops at
    // the first pair that does not parse, which returns -1 just as a missing file does.
    std::ifstream io("/proc/self/io");
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "syscw:")
            return value;
    return -1;
}

} // namespace

TEST(MboxConversion, ManyLinesAreWrittenInBlocksWithNoLineLost)
{
    // 10,000 lines (about 260 KB converted): a few block writes, and the same bytes as line by line.
    std::string source = "From a@b Sun Jan 04 10:20:30 2009\n\n";
    std::string expected = "From - Sun Jan 04 10:20:30 2009\r\n\r\n";
    for (int i = 0; i < 10000; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the body";
        source += line + "\n";
        expected += line + "\r\n";
    }
    ScratchFolder folder;
    folder.Write("source.mbx", source);
    // The counts are taken right around the call, so writes made while setting up the folder are
    // left out.
    const long before = WriteCalls();
    CMailClientHost::ConvertMboxSeparators(folder.Text("source.mbx"), folder.Text("target.mbx"));
    const long after = WriteCalls();
    // The bytes are compared before the skip, so this check runs even on a kernel that keeps no
    // count.
    EXPECT_EQ(folder.Read("target.mbx"), expected);
    if (before < 0 || after < 0)
        GTEST_SKIP() << "the kernel does not count write calls";
    // Writing one line per call would take over 10,000 calls. Fewer than 20 shows that the output
    // is gathered into blocks.
    EXPECT_LT(after - before, 20);
}
