// The developer tool's editor document, run as a program.
#include "support/run_program.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

TEST(PrvxHtmlBuild, PrintsAnEditorDocumentFromPlainText)
{
    ScratchFolder folder;
    const std::string input = folder.Write("mail.txt", "Hi <there>\n> quoted & more\n>> deeper\n\nend\n");
    std::string output;
    // In div mode each input line becomes a DIV, and with the quote prefix ">" each leading ">"
    // becomes one nested cite BLOCKQUOTE.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"build", "--mode", "div", "--quote", ">", input}, output), 0);
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the HTML head and style sheet.
    EXPECT_EQ(output.rfind("<HTML XMLNS:emoji><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
                           "<STYLE type=\"text/css\">body{font-family:'Arial';font-size:small;",
                           0),
              0u);
    // Text is escaped and the space after the quote marks is kept. An empty line becomes a DIV
    // holding &nbsp;, and every line ends in CRLF.
    EXPECT_NE(output.find("</STYLE></HEAD><BODY STYLE=\"font-family:'Arial'; font-size:14pt; \">\r\n"
                          "<DIV>Hi &lt;there&gt;</DIV>\r\n"
                          "<DIV><BLOCKQUOTE class=cite> quoted &amp; more</BLOCKQUOTE></DIV>\r\n"
                          "<DIV><BLOCKQUOTE class=cite><BLOCKQUOTE class=cite> deeper</BLOCKQUOTE></BLOCKQUOTE></DIV>\r\n"
                          "<DIV>&nbsp;</DIV>\r\n"
                          "<DIV>end</DIV>\r\n"
                          "</BODY></HTML>\r\n"),
              std::string::npos)
        << output;
    // With no quote prefix, ">" stays in the text as &gt;, and --body-only leaves out the head and
    // closing tags.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"build", "--mode", "pre", "--body-only", input}, output), 0);
    EXPECT_EQ(output, "<PRE>Hi &lt;there&gt;</PRE>\r\n<PRE>&gt; quoted &amp; more</PRE>\r\n<PRE>&gt;&gt; deeper</PRE>\r\n"
                      "<PRE>&nbsp;</PRE>\r\n<PRE>end</PRE>\r\n");
    // An unknown mode exits with 2. --mode may be left out, so the missing file alone gives 1.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"build", "--mode", "nope", input}, output), 2);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"build", folder.Native("missing.txt")}, output), 1);
}
