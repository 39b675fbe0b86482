// The editor's command layer: command groups, arguments and results in the command target's
// value form, the states and values of the selection (lists, bullet lines, definition lists,
// links, clipboard commands, colours, block formats), and commands that are not available
// changing nothing.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Type = HtmlCommandValue::Type;

std::string Utf8(const std::u16string& text)
{
    return EditorScenario::Utf8(text);
}

} // namespace

// Each TakeCommand helper reads the value only when the exec result is exactly S_OK and the
// value's type fits. Otherwise it returns the exec failure, the value's own error, or
// E_UNEXPECTED, and resets its output to false, 0 or empty. Empty and Null values are taken as
// S_OK with those same empty outputs.
TEST(EditorCommandLayer, ResultsAreTakenByTheirType)
{
    // Carried inside an Error value. Every helper returns this code from such a value, even though
    // the exec result is S_OK.
    const HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);
    // One column per helper. TakeCommandInt and TakeCommandShort share intResult because they
    // accept and refuse the same value types.
    struct Case {
        const char* what;
        HRESULT exec;
        HtmlCommandValue value;
        HRESULT boolResult;
        bool boolOut;
        HRESULT intResult;
        int intOut;
        // Differs from intOut only when the value overflows 16 bits. 0x18001 keeps its low half,
        // 0x8001, which read as signed is -32767.
        std::int16_t shortOut;
        HRESULT textResult;
        const char16_t* textOut;
    };
    // The rows walk the value types first, then the exec results other than S_OK. With S_FALSE and
    // E_FAIL the value is never read, so even a readable Bool or Text yields the empty outputs.
    const Case cases[] = {
        {"empty", S_OK, {}, S_OK, false, S_OK, 0, 0, S_OK, u""},
        {"null", S_OK, HtmlCommandValue::Null(), S_OK, false, S_OK, 0, 0, S_OK, u""},
        {"true", S_OK, HtmlCommandValue::Bool(true), S_OK, true, E_UNEXPECTED, 0, 0, E_UNEXPECTED, u""},
        {"short -2", S_OK, HtmlCommandValue::Short(-2), E_UNEXPECTED, false, S_OK, -2, -2, E_UNEXPECTED, u""},
        {"int 0x18001", S_OK, HtmlCommandValue::Int(0x18001), E_UNEXPECTED, false, S_OK, 0x18001,
         static_cast<std::int16_t>(-32767), E_UNEXPECTED, u""},
        {"text", S_OK, HtmlCommandValue::Text(u"Arial"), E_UNEXPECTED, false, E_UNEXPECTED, 0, 0, S_OK, u"Arial"},
        {"error", S_OK, HtmlCommandValue::Error(kAccessDenied), kAccessDenied, false, kAccessDenied, 0, 0,
         kAccessDenied, u""},
        // Only an exact S_OK lets the value be read.
        {"S_FALSE", S_FALSE, HtmlCommandValue::Bool(true), S_FALSE, false, S_FALSE, 0, 0, S_FALSE, u""},
        {"failed", E_FAIL, HtmlCommandValue::Text(u"x"), E_FAIL, false, E_FAIL, 0, 0, E_FAIL, u""},
    };
    // The outputs start at values no row expects (true, 7, 7, "old"). A match therefore proves the
    // helper wrote its output, on failure too.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        bool flag = true;
        int number = 7;
        std::int16_t small = 7;
        std::u16string text = u"old";
        EXPECT_EQ(HtmlEditor::TakeCommandBool(test.exec, test.value, flag), test.boolResult);
        EXPECT_EQ(flag, test.boolOut);
        EXPECT_EQ(HtmlEditor::TakeCommandInt(test.exec, test.value, number), test.intResult);
        EXPECT_EQ(number, test.intOut);
        EXPECT_EQ(HtmlEditor::TakeCommandShort(test.exec, test.value, small), test.intResult);
        EXPECT_EQ(small, test.shortOut);
        EXPECT_EQ(HtmlEditor::TakeCommandText(test.exec, test.value, text), test.textResult);
        EXPECT_EQ(text, test.textOut);
    }
}

TEST(EditorCommandLayer, GroupsReachTheDocumentOrTheBrowser)
{
    FakeHostWindow host;
    // An editor with no browser object. Every command path through it must fail without touching a
    // document.
    HtmlEditor none(nullptr, host);
    HtmlCommandValue out = HtmlCommandValue::Text(u"stale");
    // No browser: nothing runs, and no success is claimed.
    EXPECT_EQ(none.ExecCommandInGroup(CGID_MSHTML, EditCommandBold, 0, nullptr, &out), E_FAIL);
    // The out value is cleared to Empty before the failure returns, so the caller never sees the
    // old "stale" text.
    EXPECT_EQ(out.type, Type::Empty);

    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>one</DIV>");
    scenario.Select(0, 3);
    // Commands of the browser group are passed on unchanged: one call, same command id. They reach
    // no document command, which is why the body checks below stay valid.
    EXPECT_EQ(editor.ExecCommandInGroup(CGID_BrowserCommands, 2, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(scenario.Browser().calls.size(), 1u);
    EXPECT_EQ(scenario.Browser().calls[0].name, u"ExecBrowserGroupCommand");
    EXPECT_EQ(scenario.Browser().calls[0].command, 2);
    // Any group other than MSHTML and the browser group is refused as unknown before its command
    // id is looked at.
    const GUID other = {0x12345678, 0, 0, {}};
    EXPECT_EQ(editor.ExecCommandInGroup(other, EditCommandBold, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(editor.ExecMshtmlCommand(9999, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
    // Neither refusal above changed the markup. The first successful Bold is what brings in the
    // STRONG.
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>");
    EXPECT_EQ(editor.ExecCommandInGroup(CGID_MSHTML, EditCommandBold, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(scenario.Body(), u"<DIV><STRONG>one</STRONG></DIV>");
}

// Query methods read the selection's state and never edit. The last two checks compare the whole
// body and the undo stack with their state before the queries.
TEST(EditorCommandLayer, AskedForAResultACommandAnswersAndChangesNothing)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><STRONG>one</STRONG> <FONT face=Courier color=#0000ff>two</FONT> three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    const std::u16string before = scenario.Body();

    // Offsets count rendered characters: "one" is 0-3, the blank 3, "two" 4-7.
    scenario.Select(0, 3);
    bool bold = false;
    EXPECT_EQ(editor.QueryCommandBool(EditCommandBold, bold, kCommandAvailable, 0), S_OK);
    EXPECT_TRUE(bold);
    // Status combines bits: the command is available, and latched because the whole selection is
    // bold.
    EXPECT_EQ(editor.QueryCommandStatus(EditCommandBold), kCommandAvailable | CommandLatched);

    scenario.Select(4, 7);
    std::u16string face;
    EXPECT_EQ(editor.QueryCommandText(EditCommandFontName, face, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(face, u"Courier");
    int colour = 0;
    EXPECT_EQ(editor.QueryCommandInt(EditCommandForeColor, colour, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(colour, 0xFF0000);   // blue as 0x00BBGGRR
    std::int16_t low = 0;
    // The short form keeps the low 16 bits of 0xFF0000, which are zero, so a colour's blue part is
    // lost in it.
    EXPECT_EQ(editor.QueryCommandShort(EditCommandForeColor, low, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(low, 0);
    // A text where a number is wanted.
    colour = 5;
    EXPECT_EQ(editor.QueryCommandInt(EditCommandFontName, colour, kCommandAvailable, 0), E_UNEXPECTED);
    // The failed query overwrote the 5 with 0, as TakeCommandInt does on E_UNEXPECTED.
    EXPECT_EQ(colour, 0);

    // No single font over the selection: an empty result, S_OK.
    scenario.Select(0, 13);
    face = u"stale";
    // Over 0-13 the selection mixes Courier with the default face. The query then gives S_OK with
    // an empty text rather than an error.
    EXPECT_EQ(editor.QueryCommandText(EditCommandFontName, face, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(face, u"");
    bold = true;
    // Asked as a boolean, that empty result reads as false with S_OK, like the Empty row of the
    // first test.
    EXPECT_EQ(editor.QueryCommandBool(EditCommandFontName, bold, kCommandAvailable, 0), S_OK);
    EXPECT_FALSE(bold);

    EXPECT_EQ(scenario.Body(), before);
    EXPECT_TRUE(scenario.UndoTitles().empty());
}

// Each row starts from a fresh "<DIV>one two</DIV>" with "one" selected. It then checks the
// returned code and the body, so a refused argument must leave the markup untouched.
TEST(EditorCommandLayer, ArgumentsOfEachType)
{
    struct Case {
        const char* what;
        std::function<HRESULT(HtmlEditor&)> run;
        HRESULT result;
        const char16_t* body;
    };
    const std::u16string empty;
    const std::u16string courier = u"Courier";
    const std::u16string notAColour = u"red; position: fixed";
    using Run = std::function<HRESULT(HtmlEditor&)>;
    // The pointer is passed through as is: nullptr means no argument at all, while &empty is an
    // argument holding an empty text.
    const auto text = [](int id, const std::u16string* value) -> Run {
        return [=](HtmlEditor& e) { return e.ExecIfEnabledText(id, value, kCommandAvailable, 0); };
    };
    const auto boolean = [](int id, bool value) -> Run {
        return [=](HtmlEditor& e) { return e.ExecIfEnabledBool(id, value, kCommandAvailable, 0); };
    };
    const Case cases[] = {
        {"null text: no argument", text(EditCommandFontName, nullptr), E_INVALIDARG, u"<DIV>one two</DIV>"},
        {"empty text: an argument the command refuses", text(EditCommandFontName, &empty), E_FAIL,
         u"<DIV>one two</DIV>"},
        {"text", text(EditCommandFontName, &courier), S_OK, u"<DIV><FONT face=Courier>one</FONT> two</DIV>"},
        {"boolean where a text is wanted", boolean(EditCommandFontName, true), E_INVALIDARG, u"<DIV>one two</DIV>"},
        {"boolean to a format: ignored, the format toggles", boolean(EditCommandItalic, false), S_OK,
         u"<DIV><EM>one</EM> two</DIV>"},
        {"short colour without its sign",
         [](HtmlEditor& e) {
             // -1 is the bit pattern 0xFFFF, taken without sign as 0x00FFFF. In the 0x00BBGGRR
             // form that is blue 00, green FF, red FF, written as #FFFF00.
             return e.ExecIfEnabledShort(EditCommandForeColor, static_cast<std::int16_t>(-1), kCommandAvailable, 0);
         },
         S_OK, u"<DIV><FONT color=#FFFF00>one</FONT> two</DIV>"},
        {"int colour", [](HtmlEditor& e) { return e.ExecIfEnabledInt(EditCommandBackColor, 0x0000FF, 3, 0); }, S_OK,
         u"<DIV><FONT style=\"BACKGROUND-COLOR: #FF0000\">one</FONT> two</DIV>"},
        {"colour text that is no colour", text(EditCommandBackColor, &notAColour), E_INVALIDARG,
         u"<DIV>one two</DIV>"},
        {"rule with an empty text", text(EditCommandHorizontalLine, &empty), S_OK, u"<DIV>\r\n<HR> two</DIV>"},
        {"rule without a text", text(EditCommandHorizontalLine, nullptr), S_OK, u"<DIV>\r\n<HR> two</DIV>"},
    };
    // A new scenario for every row, so one row's edit or undo entry never leaks into the next.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EditorScenario scenario;
        scenario.Load(u"<DIV>one two</DIV>");
        scenario.Select(0, 3);
        EXPECT_EQ(test.run(scenario.Editor()), test.result);
        EXPECT_EQ(Utf8(scenario.Body()), Utf8(test.body)) << scenario.Dump();
    }
}

TEST(EditorCommandLayer, SettersChangeTheMarkupAndWhatTheGettersRead)
{
    struct Case {
        const char* what;
        const char16_t* body;
        long start;
        long end;
        std::function<void(HtmlEditor&)> set;
        std::function<std::u16string(HtmlEditor&)> get;
        const char16_t* before;
        const char16_t* after;
        const char16_t* bodyAfter;
    };
    // Takes only the name that GetBlockFormat fills in; its return code is ignored here.
    const auto blockFormat = [](HtmlEditor& e) {
        std::u16string name;
        e.GetBlockFormat(name);
        return name;
    };
    // Maps the colour to a digit so rows can compare texts: 1 for 0x00FFFF (yellow), 0 for no
    // colour, 2 for any other. "failed" appears when the query does not return S_OK.
    const auto backColour = [](HtmlEditor& e) {
        int colour = -1;
        return e.QueryCommandInt(EditCommandBackColor, colour, kCommandAvailable, 0) == S_OK
                   ? std::u16string(1, static_cast<char16_t>(u'0' + (colour == 0x00FFFF ? 1 : colour == 0 ? 0 : 2)))
                   : u"failed";
    };
    const auto foreColour = [](HtmlEditor& e) {
        int colour = -1;
        e.GetForeColor(colour, true);
        // 0x0000FF in the 0x00BBGGRR form is pure red, which the markup writes as #FF0000.
        return colour == 0x0000FF ? std::u16string(u"red") : colour == 0 ? std::u16string(u"none") : u"other";
    };
    const auto fontName = [](HtmlEditor& e) {
        std::u16string name;
        e.GetFontName(name, true);
        return name;
    };
    // Where the selection spans blocks of different formats, the getter reads an empty name before
    // the setter runs. "Normal" becomes P, and a name given with or without angle brackets is
    // accepted.
    const Case cases[] = {
        {"block format", u"<DIV>one</DIV><DIV>two</DIV>", 0, 2, [](HtmlEditor& e) { e.SetBlockFormat(u"<H1>"); },
         blockFormat, u"DIV", u"H1", u"<H1>one</H1>\r\n<DIV>two</DIV>"},
        {"block format over three blocks", u"<P>one</P><DIV>two</DIV><P>six</P>", 1, 9,
         [](HtmlEditor& e) { e.SetBlockFormat(u"H2"); }, blockFormat, u"", u"H2",
         u"<H2>one</H2>\r\n<H2>two</H2>\r\n<H2>six</H2>"},
        {"block format over two blocks", u"<DIV>one</DIV><P>two</P>", 1, 5,
         [](HtmlEditor& e) { e.SetBlockFormat(u"Normal"); }, blockFormat, u"", u"P", u"<P>one</P>\r\n<P>two</P>"},
        {"background colour number", u"<DIV>one two</DIV>", 4, 7, [](HtmlEditor& e) { e.SetBackColor(0x00FFFF); },
         backColour, u"0", u"1", u"<DIV>one <FONT style=\"BACKGROUND-COLOR: #FFFF00\">two</FONT></DIV>"},
        {"background colour text", u"<DIV>one two</DIV>", 4, 7, [](HtmlEditor& e) { e.SetBackColorText(u"#ffff00"); },
         backColour, u"0", u"1", u"<DIV>one <FONT style=\"BACKGROUND-COLOR: #ffff00\">two</FONT></DIV>"},
        {"fore colour", u"<DIV>one two</DIV>", 0, 3, [](HtmlEditor& e) { e.SetForeColor(0x0000FF); }, foreColour,
         u"none", u"red", u"<DIV><FONT color=#FF0000>one</FONT> two</DIV>"},
        {"font name", u"<DIV>one two</DIV>", 0, 7, [](HtmlEditor& e) { e.SetFontName(u"Verdana"); }, fontName, u"",
         u"Verdana", u"<DIV><FONT face=Verdana>one two</FONT></DIV>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EditorScenario scenario;
        scenario.Load(test.body);
        scenario.Select(test.start, test.end);
        HtmlEditor& editor = scenario.Editor();
        EXPECT_EQ(Utf8(test.get(editor)), Utf8(test.before));
        test.set(editor);
        EXPECT_EQ(Utf8(scenario.Body()), Utf8(test.bodyAfter)) << scenario.Dump();
        EXPECT_EQ(Utf8(test.get(editor)), Utf8(test.after));
        // Every setter marks the editor modified and adds exactly one undo entry, even when it
        // changes three blocks at once.
        EXPECT_TRUE(editor.IsModified());
        EXPECT_EQ(scenario.UndoTitles().size(), 1u) << scenario.Dump();
    }
}

TEST(EditorCommandLayer, StateGettersReadTheSelectionOnlyWhenRefreshed)
{
    struct Case {
        const char* what;
        const char16_t* body;
        long start;
        long end;
        // A member pointer, so one loop serves every getter. Its bool argument asks for a fresh
        // read of the selection.
        int (HtmlEditor::*get)(bool);
        int expected;
    };
    // Offsets count rendered characters. In the nested row, offset 4 sits in "two" inside the OL,
    // so the inner list decides; "partly bold" covers non-bold " t" too.
    const Case cases[] = {
        {"numbered list", u"<OL><LI>one</LI><LI>two</LI></OL>", 1, 5, &HtmlEditor::GetOrderedList, 1},
        {"numbered list, bullet asked", u"<OL><LI>one</LI></OL>", 1, 1, &HtmlEditor::GetUnorderedList, 0},
        {"bullet list", u"<DIV><UL><LI>one</LI></UL></DIV>", 1, 1, &HtmlEditor::GetUnorderedList, 1},
        {"a list inside a list item", u"<UL><LI>one<OL><LI>two</LI></OL></LI></UL>", 4, 4,
         &HtmlEditor::GetOrderedList, 1},
        {"from a list into plain text", u"<OL><LI>one</LI></OL><DIV>two</DIV>", 1, 5, &HtmlEditor::GetOrderedList, 0},
        {"definition term", u"<DIV><DL><DT>term</DT><DD>meaning</DD></DL></DIV>", 1, 1, &HtmlEditor::GetDefinitionList,
         1},
        {"bold text in a definition", u"<DL><DT>term</DT><DD>the <STRONG>meaning</STRONG></DD></DL>", 10, 12,
         &HtmlEditor::GetDefinitionList, 1},
        {"a line", u"<DIV>one</DIV>", 1, 1, &HtmlEditor::GetDefinitionList, 0},
        {"bullet line",
         u"<DIV>one</DIV><DIV style=\"DISPLAY: list-item; LIST-STYLE-POSITION: outside; LIST-STYLE-TYPE: disc\">"
         u"two</DIV>",
         1, 5, &HtmlEditor::GetBulletBlock, 1},
        {"numbered line",
         u"<DIV style=\"DISPLAY: list-item; LIST-STYLE-POSITION: outside; LIST-STYLE-TYPE: decimal\">one</DIV>", 1, 1,
         &HtmlEditor::GetBulletBlock, 0},
        {"bold", u"<DIV><B>one</B> two</DIV>", 0, 3, &HtmlEditor::GetBold, 1},
        {"partly bold", u"<DIV><B>one</B> two</DIV>", 0, 5, &HtmlEditor::GetBold, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EditorScenario scenario;
        scenario.Load(test.body);
        scenario.Select(test.start, test.end);
        HtmlEditor& editor = scenario.Editor();
        // Without refresh the getter returns the cached state, which starts at 0. After a refresh
        // the same cache holds the new value, as the third check shows.
        EXPECT_EQ((editor.*test.get)(false), 0);   // the cached state
        EXPECT_EQ((editor.*test.get)(true), test.expected) << scenario.Dump();
        EXPECT_EQ((editor.*test.get)(false), test.expected);
    }
}

TEST(EditorCommandLayer, ABulletLineNeverClearsTheBulletStateOnlyTheResetDoes)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><UL><LI>one</LI></UL></DIV><DIV>two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 1);
    // This refresh inside the UL sets the bullet state that the next step shows surviving.
    EXPECT_EQ(editor.GetUnorderedList(true), 1);
    scenario.Select(5, 5);
    // At offset 5 the caret is in the plain DIV "two", yet the bullet block still reads 1. A
    // refresh over a non-bullet line does not clear it.
    EXPECT_EQ(editor.GetBulletBlock(true), 1);
    editor.ResetFormatState();
    // Only the reset clears the state; a refresh afterwards over the same plain line reads 0.
    EXPECT_EQ(editor.GetBulletBlock(true), 0);
    STR_LIST_BULLET bullet;
    // Setting a bullet list style on the selection brings the bullet state back to 1.
    editor.SetListStyle(&bullet, nullptr, nullptr);
    EXPECT_EQ(editor.GetBulletBlock(true), 1) << scenario.Dump();
}

TEST(EditorCommandLayer, LinkAtTheSelection)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>see <A href=\"http://example.org/a\">the page</A> and "
                  u"<A href=\"http://example.org/b\">more</A></DIV>");
    HtmlEditor& editor = scenario.Editor();
    std::u16string href = u"stale";
    std::u16string text = u"stale";
    // "see" holds no link: the result is false, and both outputs are emptied rather than left as
    // "stale".
    scenario.Select(0, 2);
    EXPECT_FALSE(editor.GetLinkAtSelection(href, text, true));
    EXPECT_EQ(href, u"");
    EXPECT_EQ(text, u"");
    // When the selection touches several links, the first one in the document supplies both the
    // href and the text.
    scenario.Select(2, 20);   // over both links: the first
    EXPECT_TRUE(editor.GetLinkAtSelection(href, text, true));
    EXPECT_EQ(href, u"http://example.org/a");
    EXPECT_EQ(text, u"the page");
    // Without refresh the cached link texts, which the reset empties.
    editor.m_fmtLinkHref = u"http://cached/";
    editor.m_hoverText = u"cached";
    EXPECT_TRUE(editor.GetLinkAtSelection(href, text, false));
    EXPECT_EQ(href, u"http://cached/");
    EXPECT_EQ(text, u"cached");
    editor.ResetFormatState();
    // The reset empties the cached href and text, so the cached answer becomes false with an empty
    // text.
    EXPECT_FALSE(editor.GetLinkAtSelection(href, text, false));
    EXPECT_EQ(text, u"");
}

TEST(EditorCommandLayer, ClipboardCommandsByModeAndSelection)
{
    struct Case {
        const char* what;
        // 1 loads the document for editing, 0 for viewing only.
        int editMode;
        long start;
        long end;
        bool image;
        bool cut;
        bool copy;
        bool paste;
    };
    // Paste needs edit mode only, even with a bare caret. Cut needs edit mode and a selection.
    // Copy needs a selection in either mode, text or an image control.
    const Case cases[] = {
        {"editing, caret", 1, 2, 2, false, false, false, true},
        {"editing, text", 1, 0, 3, false, true, true, true},
        {"editing, image", 1, 0, 0, true, true, true, true},
        {"viewing, text", 0, 0, 3, false, false, true, false},
        {"viewing, caret", 0, 2, 2, false, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EditorScenario scenario;
        scenario.Load(u"<DIV>one <IMG src=\"a.png\"> two</DIV>", test.editMode);
        if (test.image) {
            const auto images = scenario.Document()->GetElementsByTagName(u"IMG");
            ASSERT_EQ(images.Length(), 1u);
            // A control selection of the image, not a text range, so the clipboard checks see a
            // selected object.
            scenario.Editor().View().Selection().SelectControls(images.Items());
        } else {
            scenario.Select(test.start, test.end);
        }
        HtmlEditor& editor = scenario.Editor();
        EXPECT_EQ(editor.IsCutEnabled(), test.cut);
        EXPECT_EQ(editor.IsCopyEnabled(), test.copy);
        EXPECT_EQ(editor.IsPasteEnabled(), test.paste);
    }
    FakeHostWindow host;
    HtmlEditor none(nullptr, host);
    // With no browser there is nothing to copy from or paste into, so both are disabled.
    EXPECT_FALSE(none.IsCopyEnabled());
    EXPECT_FALSE(none.IsPasteEnabled());
}

TEST(EditorCommandLayer, CommandsThatAreNotAvailableChangeNothing)
{
    EditorScenario scenario;
    // Loaded for viewing: none of the editing commands below is available.
    scenario.Load(u"<DIV>one two</DIV>", 0);
    scenario.Select(0, 3);
    HtmlEditor& editor = scenario.Editor();
    EXPECT_EQ(editor.ExecIfEnabledBool(EditCommandBold, true, kCommandAvailable, 0), E_FAIL);
    EXPECT_EQ(editor.ExecIfEnabledShort(EditCommandForeColor, 255, kCommandAvailable, 0), E_FAIL);
    // The setters return nothing. The body check at the end is what shows each of them changed
    // nothing.
    editor.SetBackColor(0x00FFFF);
    editor.SetBackColorText(u"yellow");
    editor.SetBlockFormat(u"H2");
    editor.RemoveFormat();
    std::u16string name = u"stale";
    // The failed getter still empties its output.
    EXPECT_EQ(editor.GetBlockFormat(name), E_FAIL);
    EXPECT_EQ(name, u"");
    bool state = true;
    EXPECT_EQ(editor.QueryCommandBool(EditCommandBold, state, kCommandAvailable, 0), E_FAIL);
    EXPECT_FALSE(state);
    std::int16_t small = 9;
    EXPECT_EQ(editor.QueryCommandShort(EditCommandForeColor, small, kCommandAvailable, 0), E_FAIL);
    // The short output is reset to 0 on failure, as in the first test.
    EXPECT_EQ(small, 0);
    // The keep-selection command is no command of the document: never run.
    EXPECT_EQ(editor.ExecIfEnabledBool(EditCommandKeepSelection, true, kCommandAvailable, 0), E_FAIL);
    EXPECT_EQ(scenario.Body(), u"<DIV>one two</DIV>");
    EXPECT_TRUE(scenario.UndoTitles().empty());

    FakeHostWindow host;
    HtmlEditor none(nullptr, host);
    // With no browser the state getters report 0 even when asked to refresh, and the link getter
    // reports no link.
    EXPECT_EQ(none.GetOrderedList(true), 0);
    EXPECT_EQ(none.GetBulletBlock(true), 0);
    EXPECT_EQ(none.GetDefinitionList(true), 0);
    std::u16string href, text;
    EXPECT_FALSE(none.GetLinkAtSelection(href, text, true));
    EXPECT_EQ(none.ExecCommandInGroup(CGID_BrowserCommands, 2, 0, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(none.QueryCommandText(EditCommandFontName, name, 0, 0), E_FAIL);
}

// Without refresh, GetFontName uses the cached name only while it is non-empty. With the cache
// cleared, it reads the selection's face even with refresh false.
TEST(EditorCommandLayer, TheFontNameIsReadOnlyWhileNoneIsCached)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><FONT face=Courier>one</FONT></DIV>");
    scenario.Select(0, 3);
    HtmlEditor& editor = scenario.Editor();
    std::u16string name;
    editor.m_fmtFontName = u"Cached";
    EXPECT_EQ(editor.GetFontName(name, false), S_OK);
    EXPECT_EQ(name, u"Cached");
    EXPECT_EQ(editor.GetFontName(name, true), S_OK);
    EXPECT_EQ(name, u"Courier");
    editor.m_fmtFontName.clear();
    name.clear();
    EXPECT_EQ(editor.GetFontName(name, false), S_OK);
    EXPECT_EQ(name, u"Courier");
}
