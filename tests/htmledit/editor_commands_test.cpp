/*
 * Drives HtmlEditor through gtest cases that check query-string splitting, the calls it hands to a
 * recording fake browser, and its undo, command-status and justify state. Most cases build an
 * EditorScenario, load body markup and select by character offsets. They then compare the fake
 * browser's recorded calls, the serialised body or the editor's public fields with literal
 * expectations. Each recorded call keeps its name, command, option and input texts or number, so a
 * test can check both the order of calls and their arguments. One case builds HtmlEditor on a null
 * browser and expects every query to give an empty or zero result.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(EditorQueryString, SplitsNamesAndValues)
{
    // Each case gives the query text, whether parsing should succeed, and the names and values
    // expected afterwards, pair by pair in order.
    struct Case {
        const char16_t* text;
        bool ok;
        std::vector<std::u16string> names;
        std::vector<std::u16string> values;
    };
    // The cases trace the rules: '+' becomes a blank and %21 an exclamation mark; a trailing '&'
    // adds no pair; only the first '=' splits, so k=a=b keeps a=b as the value; a name without '='
    // gets an empty value; a cut-off or non-hex escape fails but keeps what was split before it;
    // %e9 gives the single character U+00E9.
    const Case cases[] = {
        {u"a=1&b=x+y%21", true, {u"a", u"b"}, {u"1", u"x y!"}},
        {u"", true, {}, {}},
        {u"a=1&", true, {u"a"}, {u"1"}},
        {u"k=a=b", true, {u"k"}, {u"a=b"}},
        {u"a&b=c", true, {u"a", u"b"}, {u"", u"c"}},
        {u"a=%4", false, {u"a"}, {u""}},
        {u"a=x%G1", false, {u"a"}, {u"x"}},
        {u"a=%e9", true, {u"a"}, {u"\u00E9"}},
    };
    for (const Case& test : cases) {
        // Labels any failure with the input text, converted to UTF-8 for the log.
        SCOPED_TRACE(EditorScenario::Utf8(test.text));
        std::vector<std::u16string> names, values;
        EXPECT_EQ(ParseQueryString(test.text, names, values), test.ok);
        EXPECT_EQ(names, test.names);
        EXPECT_EQ(values, test.values);
    }
}

TEST(EditorBrowserCommands, PrintTakesOnlyAnExistingTemplate)
{
    EditorScenario scenario;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "editor_print_template.htm";
    // The template must exist on disk for Print to pass it on; the temporary stream writes it and
    // closes at the end of the statement, before Print runs.
    std::ofstream(file) << "<HTML></HTML>";
    const std::u16string existing = file.u16string();
    scenario.Editor().Print(true, existing);
    scenario.Editor().Print(false, u"/no/such/template.htm");
    scenario.Editor().PrintWithHeaderFooter(u"head", u"foot", 2);
    scenario.Editor().SetTextZoom(3);
    // Removed before the checks so a failing assertion, which returns from the test, cannot leave
    // the file behind.
    std::filesystem::remove(file);
    const auto& calls = scenario.Browser().calls;
    // Four calls, one per editor call above, in the same order.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].command, 6);
    EXPECT_EQ(calls[0].option, 1);
    EXPECT_EQ(calls[0].input.texts, std::vector<std::u16string>{existing});
    // The missing template is not passed on, and Print's false flag shows as option 2 where true
    // gave option 1.
    EXPECT_EQ(calls[1].option, 2);
    EXPECT_TRUE(calls[1].input.texts.empty());
    EXPECT_EQ(calls[2].input.texts, (std::vector<std::u16string>{u"head", u"foot"}));
    // SetTextZoom sends its level as a number, not as text.
    EXPECT_EQ(calls[3].command, 19);
    EXPECT_EQ(calls[3].option, 2);
    EXPECT_TRUE(calls[3].input.hasNumber);
    EXPECT_EQ(calls[3].input.number, 3);
}

TEST(EditorBrowserCommands, FullCloseStopsClosesAndHides)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    // Close(false) records only a Stop; Close(true) records Stop, ExecWB and SetVisible. Loading
    // records no call, so exactly four names are expected.
    scenario.Editor().Close(false);
    scenario.Editor().Close(true);
    std::vector<std::u16string> names;
    for (const auto& call : scenario.Browser().calls)
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Stop", u"Stop", u"ExecWB", u"SetVisible"}));
    EXPECT_EQ(scenario.Browser().calls[2].command, 45);
    EXPECT_FALSE(scenario.Browser().visible);
    // A full close also detaches the document's onclick handler.
    EXPECT_FALSE(scenario.Editor().GetDocumentEvent(u"onclick"));
}

TEST(EditorBrowserCommands, WithoutBrowserEverythingIsEmpty)
{
    FakeHostWindow host;
    // A null browser: every method below must cope and give its empty result.
    HtmlEditor editor(nullptr, host);
    EXPECT_NE(editor.PageSetup(), S_OK);
    EXPECT_EQ(editor.GetLocationUrl(), u"");
    EXPECT_EQ(editor.CountUndoUnits(), 0);
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_EQ(editor.GetBrowserInfoText(), u"");
    // UndoAll with nothing to undo must not mark the document modified.
    editor.UndoAll();
    EXPECT_FALSE(editor.IsModified());
}

TEST(EditorBrowserCommands, DiagnosticsNeedTheEditingServices)
{
    EditorScenario scenario;
    scenario.Browser().navigatorAppVersion = u"5.0";
    scenario.Browser().navigatorUserAgent = u"Agent";
    // Before a document is loaded the text stays empty, even though the navigator values are
    // already set.
    EXPECT_EQ(scenario.Editor().GetBrowserInfoText(), u"");
    scenario.Load(u"<DIV>one</DIV>");
    EXPECT_EQ(scenario.Editor().GetBrowserInfoText(), u"IE Version: 5.0\r\nIE User Agent: Agent\r\nDocument Mode: 11");
}

TEST(EditorUndo, CountsDescribesAndUndoesAll)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_FALSE(editor.CanUndo());
    // Offsets 0-3 are "one" and 4-7 are "two" in "one two"; each ExecIfEnabled adds one undo unit
    // named after its command.
    scenario.Select(0, 3);
    EXPECT_EQ(editor.ExecIfEnabled(EditCommandBold, kCommandAvailable, 0), S_OK);
    scenario.Select(4, 7);
    EXPECT_EQ(editor.ExecIfEnabled(EditCommandItalic, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(scenario.Body(), u"<DIV><STRONG>one</STRONG> <EM>two</EM></DIV>");
    EXPECT_EQ(editor.CountUndoUnits(), 2);
    EXPECT_EQ(editor.GetUndoDescription(), u"Italic");
    editor.Undo();
    EXPECT_EQ(editor.CountUndoUnits(), 1);
    EXPECT_EQ(editor.CountRedoUnits(), 1);
    EXPECT_EQ(editor.GetRedoDescription(), u"Italic");
    editor.Redo();
    EXPECT_EQ(editor.CountUndoUnits(), 2);
    // Clearing the flag by hand shows that UndoAll itself sets it again.
    editor.m_modified = 0;
    editor.UndoAll();
    EXPECT_EQ(editor.CountUndoUnits(), 0);
    EXPECT_EQ(editor.CountRedoUnits(), 2);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(scenario.Body(), u"<DIV>one two</DIV>") << scenario.Dump();
    editor.UndoAll();   // nothing left: ends at once
    EXPECT_EQ(editor.CountRedoUnits(), 2);
}

TEST(EditorCommandLayer, CommandsRunOnlyWhenAvailable)
{
    EditorScenario scenario;
    // Load's second argument 0 loads for viewing, so commands are supported but not available
    // until SetEditMode(1).
    scenario.Load(u"<DIV>one</DIV>", 0);
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(0, 3);
    EXPECT_EQ(editor.QueryCommandStatus(EditCommandBold), CommandSupported);   // not editing
    // ExecIfEnabled runs only when the status includes the required kCommandAvailable, so here it
    // fails with E_FAIL.
    EXPECT_EQ(editor.ExecIfEnabled(EditCommandBold, kCommandAvailable, 0), E_FAIL);
    EXPECT_EQ(editor.QueryCommandStatus(EditCommandKeepSelection), 0);
    editor.SetEditMode(1);
    EXPECT_EQ(editor.QueryCommandStatus(EditCommandBold), kCommandAvailable);
    EXPECT_EQ(editor.GetBold(false), 0);
    EXPECT_EQ(editor.ExecIfEnabled(EditCommandBold, kCommandAvailable, 0), S_OK);
    EXPECT_EQ(editor.GetBold(false), 0);   // the cached state until refreshed
    EXPECT_EQ(editor.GetBold(true), 1);
    const std::u16string face = u"Courier";
    // The face is passed by pointer and read back through QueryCommandText.
    EXPECT_EQ(editor.ExecIfEnabledText(EditCommandFontName, &face, kCommandAvailable, 0), S_OK);
    std::u16string name;
    EXPECT_EQ(editor.QueryCommandText(EditCommandFontName, name, 0, 0), S_OK);
    EXPECT_EQ(name, u"Courier");
    editor.SetForeColor(0x0000FF);
    int colour = 0;
    EXPECT_EQ(editor.GetForeColor(colour, true), S_OK);
    EXPECT_EQ(colour, 0x0000FF);
}

TEST(EditorCommandLayer, AJustifyStateClearsTheOtherThree)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV align=right>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // Both stale flags are set first so the test can see GetJustifyRight(true) clear them.
    editor.m_fmtJustifyLeft = 1;
    editor.m_fmtJustifyCenter = 1;
    // A caret inside the right-aligned DIV.
    scenario.Select(1, 1);
    EXPECT_EQ(editor.GetJustifyRight(true), 1);
    EXPECT_EQ(editor.m_fmtJustifyLeft, 0);
    EXPECT_EQ(editor.m_fmtJustifyCenter, 0);
}
