// The developer tool's body operations, run as a program.
#include "support/run_program.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

TEST(PrvxHtmlBodyOp, PrintsTheCountTheTextAndWhatWasCollected)
{
    ScratchFolder folder;
    const std::string input = folder.Write(
        "body.html", "<body><div><span style=\"font-style:italic\">x</span></div><img src=\"http://e.com/a.png\"></body>");
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "FlattenSpans", "1", input}, output), 0);
    // The span's italic style moves onto the DIV and the span is gone. Names come back upper-case,
    // after a result line giving 0.
    EXPECT_EQ(output, "result\t0\n<DIV style=\"FONT-STYLE: italic\">x</DIV><IMG src=\"http://e.com/a.png\">\n");
    // The operation name and the number are taken in either order.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "7", "BodyInnerHtml", input}, output), 0);
    // A remote image is listed with its host and its path apart.
    EXPECT_NE(output.find("remote\t1\te.com\t/a.png\n"), std::string::npos) << output;
    // The editor's lines, each listed.
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "ConvertToEditorHtml", "1", input}, output), 0);
    EXPECT_NE(output.find("line\t<DIV style=\"FONT-STYLE: italic\">x"), std::string::npos) << output;
    // Two numbers with no known name, or an unknown name, end with exit code 2.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "17", "1", input}, output), 2);
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "0", "Nope", input}, output), 2);
    // An unreadable input file ends with 1, apart from the usage errors' 2.
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"bodyop", "0", "1", folder.Native("missing.html")}, output), 1);
}
