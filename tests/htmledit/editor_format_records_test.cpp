/*
 * Tests how HtmlEditor converts font sizes, writes its compose settings and reads formatting
 * state, both into its cached fields and into STR_HTML_FORMAT records. It also tests applying such
 * a record back as a formatting token. Each case loads a document in EditorScenario, selects by
 * character offsets and compares the editor's fields, the record's members or the serialised body
 * with expectations. A token is expected to run as one undo step with one format notice, to shape
 * only the next typed text at a caret, and to do nothing while viewing. Reading a record and
 * applying it back must leave the computed size unchanged.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "htmledit/font_sizes.h"
#include "platform/mshtml/html_computed_style.h"

#include <gtest/gtest.h>

TEST(EditorFormatRecords, CssFontSizesAsHtmlSizes)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");   // default size 3
    HtmlEditor& editor = scenario.Editor();
    struct Case {
        const char16_t* text;
        bool plusOne;
        int expected;
    };
    // Sizes are read as HTML sizes: 32px is 24 points at 96 dots per inch, size 6. Blanks and
    // letter case around a unit are ignored, and unreadable or empty text falls back to the
    // default size 3.
    const Case cases[] = {
        {u"12pt", true, 3},
        {u" 12PT ", true, 3},
        {u"16px", true, 3},   // 12 points at 96 dots per inch
        {u"32px", true, 6},
        {u"150%", true, 6},
        {u"x-large", true, FontSizeKeywordToNumber(u"x-large", true)},
        {u"bogus", true, 3},
        {u"", true, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(test.text));
        EXPECT_EQ(editor.CssFontSizeToHtmlSize(test.text, test.plusOne), test.expected);
    }
    // 16 pixels * 72 / 96 = 12 points; a negative pixel count gives the same 12, and 12 points
    // convert back to 16 pixels.
    EXPECT_EQ(editor.PixelsToPoints(16), 12);
    EXPECT_EQ(editor.PixelsToPoints(-16), 12);
    EXPECT_EQ(editor.PointsToPixels(12), 16);
}

TEST(EditorFormatRecords, ComposeSettingsText)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>", 0);
    HtmlEditor& editor = scenario.Editor();
    // While viewing (Load with 0) SetComposeSettings returns S_FALSE; in edit mode it returns
    // S_OK.
    EXPECT_EQ(editor.SetComposeSettings(u"Arial", 3, 0x0000FF, 0xFF000000u, true, false, false), S_FALSE);
    editor.SetEditMode(1);
    EXPECT_EQ(editor.SetComposeSettings(u"Arial", 3, 0x0000FF, 0xFF000000u, true, false, false), S_OK);
    // The expected text puts the three flags first as 1,0,0, then size 3, then colour 0x0000FF as
    // 255.0.0 with its low byte first, an empty field for 0xFF000000, and the face last.
    EXPECT_EQ(editor.m_composeSettings, u"1,0,0,3,255.0.0,,Arial");
}

TEST(EditorFormatRecords, RefreshReadsTheSelectionOnlyWhileEditing)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV align=center><FONT face=Courier size=5><STRONG>one</STRONG></FONT> two</DIV>", 0);
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 2);
    // Kept so the viewing refresh can be shown to leave the size at whatever value it had.
    const int sizeBefore = editor.m_fmtFontSize;
    editor.RefreshFormatState(nullptr);
    EXPECT_EQ(editor.m_fmtBold, 0);   // viewing: every member stays
    EXPECT_EQ(editor.m_fmtFontSize, sizeBefore);
    EXPECT_EQ(editor.m_fmtFontName, u"");
    editor.SetEditMode(1);
    editor.RefreshFormatState(nullptr);
    // In edit mode the refresh reads bold from STRONG, the face and size 5 from FONT, and centre
    // justification from the DIV's align, which clears left.
    EXPECT_EQ(editor.m_fmtBold, 1);
    EXPECT_EQ(editor.m_fmtItalic, 0);
    EXPECT_EQ(editor.m_fmtFontName, u"Courier");
    EXPECT_EQ(editor.m_fmtFontSize, 5);
    EXPECT_EQ(editor.m_fmtJustifyCenter, 1);
    EXPECT_EQ(editor.m_fmtJustifyLeft, 0);
    scenario.Select(5, 6);   // "wo": no face of its own, the body's default name
    editor.RefreshFormatState(nullptr);
    EXPECT_EQ(editor.m_fmtBold, 0);
    EXPECT_EQ(editor.m_fmtFontName, u"Arial");
    EXPECT_EQ(editor.m_fmtFontSize, 3);
}

TEST(EditorFormatRecords, ReadsARangeRecord)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><FONT color=#0000FF size=2><EM>one</EM></FONT> two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(0, 3);
    STR_HTML_FORMAT format;
    // The record takes its values from the selected text: italic from EM, size 2 and the colour
    // #0000FF from FONT.
    editor.ReadRangeFormat(nullptr, format, false);
    EXPECT_EQ(format.italic, kFormatOn);
    EXPECT_EQ(format.bold, kFormatOff);
    EXPECT_EQ(format.htmlSize, 2);
    EXPECT_EQ(format.colour, 0xFF0000u);   // blue as 0x00BBGGRR
    // A caret reads the cached state, with its flags as the record's on value.
    scenario.Select(1, 1);
    STR_HTML_FORMAT atCaret;
    editor.ReadRangeFormat(nullptr, atCaret, false);
    EXPECT_EQ(atCaret.italic, kFormatOn);
    EXPECT_EQ(atCaret.htmlSize, 2);
}

TEST(EditorFormatRecords, TokenIsOneUndoStep)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(0, 3);
    // Only the members set here are applied: the face, size 5, bold and underline. Italic is left
    // unset, so no EM may appear.
    STR_HTML_FORMAT token;
    token.font = u"Courier";
    token.htmlSize = 5;
    token.bold = kFormatOn;
    token.underline = kFormatOn;
    editor.ApplyFormattingToken(token);
    const std::u16string body = scenario.Body();
    // Size 5 is written as 18 points.
    for (const char16_t* part : {u"Courier", u"18pt", u"<STRONG>", u"<U>"}) {
        SCOPED_TRACE(EditorScenario::Utf8(part));
        EXPECT_NE(body.find(part), std::u16string::npos) << scenario.Dump();
    }
    EXPECT_EQ(body.find(u"<EM>"), std::u16string::npos);
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Apply Formatting Token"}) << scenario.Dump();
    // One notice for the whole token, and the cached bold state follows it.
    EXPECT_EQ(scenario.FormatNotices(), 1);
    EXPECT_EQ(editor.m_fmtBold, 1);
    editor.Undo();
    EXPECT_EQ(scenario.Body(), u"<DIV>one two</DIV>");
}

TEST(EditorFormatRecords, TokenEqualToTheStateRunsNoStyleCommand)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><STRONG>one</STRONG> two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(0, 3);
    STR_HTML_FORMAT token;
    // Bold is already on over the selection, so the token must not add a second STRONG.
    token.bold = kFormatOn;
    editor.ApplyFormattingToken(token);
    // The colour is given; bold stays as it was.
    EXPECT_EQ(scenario.Body(), u"<DIV><STRONG><FONT color=#000000>one</FONT></STRONG> two</DIV>") << scenario.Dump();
}

TEST(EditorFormatRecords, TokenAtACaretShapesTheTextTypedNext)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(3, 3);
    STR_HTML_FORMAT token;
    token.italic = kFormatOn;
    editor.ApplyFormattingToken(token);
    // The italic waits at the caret until a character is typed, which then lands inside EM.
    scenario.Type(u"x");
    EXPECT_NE(scenario.Body().find(u"<EM>x</EM>"), std::u16string::npos) << scenario.Dump();

    // Back in viewing, a token over text must leave the body as it was.
    editor.SetEditMode(0);
    scenario.Select(0, 3);
    editor.ApplyFormattingToken(token);   // viewing: nothing
    EXPECT_EQ(scenario.Body().find(u"<EM>one"), std::u16string::npos);
}

// Text sized from 8 to 72 points by FONT, SPAN and DIV: its format read and applied back as a
// token leaves its size as it was, and the size read is the nearest size set around it, the
// largest HTML size above the table's largest entry (32 points).
TEST(EditorFormatRecords, ReadThenApplyKeepsEverySize)
{
    const struct {
        const char16_t* body;
        int level;
    } rows[] = {
        {u"<DIV>x<FONT size=7>big</FONT>y</DIV>", 7},
        {u"<DIV>x<FONT size=1>big</FONT>y</DIV>", 1},
        {u"<DIV>x<SPAN style=\"font-size:8pt\">big</SPAN>y</DIV>", 2},
        {u"<DIV>x<SPAN style=\"font-size:24pt\">big</SPAN>y</DIV>", 6},
        {u"<DIV>x<SPAN style=\"font-size:32pt\">big</SPAN>y</DIV>", 7},
        {u"<DIV>x<SPAN style=\"font-size:36pt\">big</SPAN>y</DIV>", 7},
        {u"<DIV>x<SPAN style=\"font-size:48px\">big</SPAN>y</DIV>", 7},
        {u"<DIV>x<SPAN style=\"font-size:72pt\">big</SPAN>y</DIV>", 7},
        {u"<DIV>x<FONT style=\"font-size:72pt\">big</FONT>y</DIV>", 7},
        {u"<DIV>x<FONT size=2><SPAN style=\"font-size:20pt\">big</SPAN></FONT>y</DIV>", 6},
        {u"<DIV>x<SPAN style=\"font-size:40pt\"><B>big</B></SPAN>y</DIV>", 7},
        {u"<DIV style=\"font-size:40pt\">xbigy</DIV>", 7},
        {u"<DIV>xbigy</DIV>", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(EditorScenario::Utf8(row.body));
        // A fresh scenario per row, so no element added for an earlier row carries over.
        EditorScenario scenario;
        scenario.Load(row.body);
        HtmlEditor& editor = scenario.Editor();
        // Reads the computed font-size of the element holding the selected character, so the check
        // covers sizes set by FONT, SPAN or DIV alike.
        const auto sizeOfText = [&scenario]() {
            scenario.Select(2, 3);   // the "i" of "big"
            const HtmlTextRangePtr range = scenario.Editor().View().Selection().CreateRange();
            return ComputedStyleValue(range->ParentElement(), u"font-size");
        };
        const std::u16string sizeBefore = sizeOfText();
        scenario.Select(1, 4);
        STR_HTML_FORMAT format;
        editor.ReadRangeFormat(nullptr, format, false);
        // 8 points read as size 2 and 24 points as 6; 32 points, 36 points, 48px (36 points) and
        // 72 points all read as 7. Under FONT size=2 the inner 20-point SPAN decides, giving 6.
        EXPECT_EQ(format.htmlSize, row.level);
        scenario.Select(1, 4);
        // The record just read is applied as a token over the same characters; afterwards the size
        // must read the same, and so must the HTML size at a caret inside.
        editor.ApplyFormattingToken(format);
        EXPECT_EQ(EditorScenario::Utf8(sizeOfText()), EditorScenario::Utf8(sizeBefore)) << scenario.Dump();
        int size = 0;
        scenario.Select(2, 2);
        editor.GetFontSize(size, true, nullptr);
        EXPECT_EQ(size, row.level);
    }
}

// The converse: a token whose size the selection shows only at its start still sizes the rest.
TEST(EditorFormatRecords, TokenSizesTheTextThatShowsAnotherSize)
{
    EditorScenario scenario;
    // In "xbiggery", offsets 1-7 cover "bigger": "big" has the default size 3 and "ger" is in FONT
    // size 7.
    scenario.Load(u"<DIV>xbig<FONT size=7>ger</FONT>y</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 7);
    STR_HTML_FORMAT format;
    editor.ReadRangeFormat(nullptr, format, false);
    EXPECT_EQ(format.htmlSize, 3);
    editor.ApplyFormattingToken(format);
    int size = 0;
    scenario.Select(5, 5);   // in "ger"
    editor.GetFontSize(size, true, nullptr);
    EXPECT_EQ(size, 3) << scenario.Dump();
}
