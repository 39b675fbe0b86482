/*
 * Tests the HtmlEditor's state, mode switching and event handling through an EditorScenario, which
 * supplies a fake browser, a host window and a document, and drives typing, selection and key
 * presses. Each test loads markup first. It then checks the editor's public fields, the body
 * markup and the undo titles the scenario reports. Edit mode is the main switch. In document mode
 * 11 it flips the body's contentEditable attribute, in mode 7 the designMode string. It also moves
 * the event hooks between the document and the window. An editor without a browser, or one in view
 * mode, must leave the document and its undo history unchanged.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

namespace {

// Returns false when the body has no contentEditable attribute, as in design mode.
bool BodyEditableAttribute(EditorScenario& scenario, std::u16string& value)
{
    return scenario.Document()->Body()->GetAttribute(u"contentEditable", value);
}

} // namespace

TEST(HtmlEditorState, LoadsOnceAndTakesOverOnlyUsableSettings)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    editor.LoadEditorDocument(u"<BODY><DIV>one</DIV></BODY>", u"", -1, 0, u"", 1);
    EXPECT_EQ(editor.m_editorDocumentLoaded, 1);
    EXPECT_EQ(editor.m_defaultFontName, u"");   // empty name: the previous one stays
    EXPECT_EQ(editor.m_defaultFontSize, 4);     // negative size: kept
    EXPECT_EQ(editor.m_codePage, 0);            // code page 0: kept
    // The loaded BODY tags are not part of the compared body markup; only their content is.
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>");

    // Once m_editorDocumentLoaded is set, a second load is ignored entirely: the first body, font
    // name and edit mode stay, though this call passes a font name and edit mode 0.
    editor.LoadEditorDocument(u"<BODY><DIV>two</DIV></BODY>", u"Arial", 2, 1252, u"", 0);
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>");
    EXPECT_EQ(editor.m_defaultFontName, u"");
    EXPECT_EQ(editor.m_editMode, 1);
}

TEST(HtmlEditorState, WithoutBrowserNothingHappens)
{
    FakeHostWindow host;
    // A null browser: every call below must return quietly with nothing to act on.
    HtmlEditor editor(nullptr, host);
    editor.LoadEditorDocument(u"<BODY><DIV>one</DIV></BODY>", u"Arial", 3, 65001, u"", 1);
    EXPECT_EQ(editor.m_editorDocumentLoaded, 0);
    EXPECT_FALSE(editor.SetEditMode(1));
    EXPECT_EQ(editor.m_editMode, 0);
    EXPECT_FALSE(editor.IsEditable());
    EXPECT_FALSE(editor.GetHtmlDocument());
}

TEST(HtmlEditorState, EditModeSwitchesContentEditableFromDocumentMode8)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // The scenario's browser reports document mode 11 unless a test changes it, so editing is set
    // through contentEditable.
    EXPECT_EQ(editor.m_documentMode, 11);
    std::u16string value;
    ASSERT_TRUE(BodyEditableAttribute(scenario, value));
    EXPECT_EQ(value, u"true");
    EXPECT_TRUE(editor.IsEditable());
    // In edit mode the document's events are hooked and the window's scroll event is not; view
    // mode, below, swaps the two.
    EXPECT_EQ(editor.m_documentEventsHooked, 1);
    EXPECT_EQ(editor.m_scrollEventHooked, 0);
    EXPECT_TRUE(editor.m_undoManager != nullptr && editor.m_undoManager->IsEnabled());
    ASSERT_TRUE(editor.m_highlightStyle);
    EXPECT_EQ(editor.m_highlightStyle->textUnderlineStyle, u"wave");

    EXPECT_TRUE(editor.SetEditMode(0));
    ASSERT_TRUE(BodyEditableAttribute(scenario, value));
    EXPECT_EQ(value, u"false");
    EXPECT_FALSE(editor.IsEditable());
    EXPECT_EQ(editor.m_documentEventsHooked, 0);
    EXPECT_EQ(editor.m_scrollEventHooked, 1);
    // Leaving edit mode reads the DIV list again; the body has one DIV, so the list holds one
    // entry.
    EXPECT_EQ(editor.m_divElements.size(), 1u);   // the viewer's lists are read again
    // Switching is no edit: nothing to undo.
    EXPECT_TRUE(scenario.UndoTitles().empty()) << scenario.Dump();
}

TEST(HtmlEditorState, EditModeSwitchesDesignModeBelowDocumentMode8)
{
    EditorScenario scenario;
    // Set before Load, because the mode is read while the document loads.
    scenario.Browser().documentMode = 7.0f;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_EQ(editor.m_designMode, u"On");
    EXPECT_TRUE(editor.IsEditable());
    std::u16string value;
    // In mode 7 the body gets no contentEditable attribute at all; m_designMode carries the state
    // instead.
    EXPECT_FALSE(BodyEditableAttribute(scenario, value));
    editor.SetEditMode(0);
    EXPECT_EQ(editor.m_designMode, u"Off");
    EXPECT_FALSE(editor.IsEditable());
}

TEST(HtmlEditorState, StyleSheetWaitsForTheCompleteDocument)
{
    EditorScenario scenario;
    // readyState 3 leaves the document incomplete, so the sheet given to Load is only held in
    // m_pendingStyleSheetText.
    scenario.Browser().readyState = 3;
    scenario.Load(u"<DIV>one</DIV>", 1, u"DIV { margin: 0px }");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_EQ(editor.GetEditorStyleSheetText(), u"");
    EXPECT_EQ(editor.m_pendingStyleSheetText, u"DIV { margin: 0px }");
    scenario.Editor().FireReadyStateChange();   // still loading
    EXPECT_EQ(editor.GetEditorStyleSheetText(), u"");
    // Only a ready-state change that finds readyState 4 applies the held sheet.
    scenario.Browser().readyState = 4;
    scenario.Editor().FireReadyStateChange();
    // The applied sheet is read back with upper-case property names, hence "MARGIN: 0px"; on
    // failure the sheet text is printed as UTF-8.
    EXPECT_NE(editor.GetEditorStyleSheetText().find(u"MARGIN: 0px"), std::u16string::npos)
        << EditorScenario::Utf8(editor.GetEditorStyleSheetText());
}

TEST(HtmlEditorState, UndoUnitHasItsTitleAndSetsModified)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV id=a>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    EXPECT_FALSE(editor.IsModified());
    {
        // Both attribute changes fall inside one open unit, so they must give one undo entry
        // titled "Set Font Size"; the unit closes at the end of the block.
        EditorUndoUnit unit(editor, EditorUndoTitle::SetFontSize);
        EXPECT_TRUE(unit.IsOpen());
        scenario.Document()->GetElementsByTagName(u"DIV").Item(0)->SetAttribute(u"align", u"center");
        scenario.Document()->GetElementsByTagName(u"DIV").Item(0)->SetAttribute(u"title", u"x");
    }
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Set Font Size"}) << scenario.Dump();
}

TEST(HtmlEditorState, FormatChangedNoticeCarriesTheWindowAndMinusTwoCoordinates)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    scenario.Editor().NotifyFormatChanged();
    ASSERT_EQ(scenario.Host().messages.size(), 1u);
    // The message number is checked as given; the test only fixes which number the host must
    // receive.
    EXPECT_EQ(scenario.Host().messages[0].message, 0x007Bu);
    // wParam carries the scenario's window handle.
    EXPECT_EQ(scenario.Host().messages[0].wParam, EditorScenario::kWindowHandle);
    // lParam packs two coordinates in its 16-bit halves, and 0xFFFE read as a signed 16-bit value
    // is -2, so both coordinates are -2.
    EXPECT_EQ(scenario.Host().messages[0].lParam, static_cast<std::intptr_t>(0xFFFEFFFEu));
}

TEST(HtmlEditorState, CollectsTheLinesTheSelectionOverlaps)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV><DIV>three</DIV>");
    scenario.Select(5, 9);   // "wo" and "th"
    std::vector<STR_HTML_BLOCK> lines;
    // The selection overlaps the second and third lines, so mode 0 collects two records with
    // zero-based indices 1 and 2; mode 1 collects all three lines.
    EXPECT_EQ(scenario.Editor().CollectDivElements(lines, 0), 2);
    EXPECT_EQ(lines[0].index, 1);
    EXPECT_EQ(lines[1].index, 2);
    lines.clear();
    EXPECT_EQ(scenario.Editor().CollectDivElements(lines, 1), 3);
}

TEST(HtmlEditorEvents, EditingHooksTheDocumentAndViewingTheWindow)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // In edit mode each of these eleven handlers must be present on the document.
    for (const char16_t* name : {u"onkeyup", u"onkeydown", u"onmouseover", u"onmousemove", u"onmouseout", u"onclick",
                                 u"onmousedown", u"onmouseup", u"ondragstart", u"ondblclick", u"ondrop"}) {
        SCOPED_TRACE(EditorScenario::Utf8(name));
        EXPECT_TRUE(editor.GetDocumentEvent(name));
    }
    const EditorFunctionObjectPtr keyDown = editor.GetDocumentEvent(u"onkeydown");
    // A second attach keeps the very same handler object, compared by pointer.
    editor.AttachDocumentEvents();   // a second attach changes nothing
    EXPECT_EQ(editor.GetDocumentEvent(u"onkeydown"), keyDown);
    EXPECT_FALSE(editor.m_windowOnScroll);

    // In view mode the document handlers are gone and the window gets an onscroll handler; firing
    // it adds one scroll notice.
    editor.SetEditMode(0);
    EXPECT_FALSE(editor.GetDocumentEvent(u"onkeydown"));
    ASSERT_TRUE(editor.m_windowOnScroll);
    editor.FireWindowScroll();
    EXPECT_EQ(editor.m_scrollNotices, 1);
    editor.DetachDocumentEvents();   // nothing attached: nothing happens
    EXPECT_EQ(editor.m_documentEventsHooked, 0);
}

TEST(HtmlEditorEvents, FunctionObjectCallsOnlyForDispidZeroAndNeverAGoneEditor)
{
    FakeEditorBrowser browser;
    FakeHostWindow host;
    // The editor is built on the heap so it can be destroyed while the function object lives on.
    auto editor = std::make_unique<HtmlEditor>(&browser, host);
    const EditorFunctionObjectPtr object = editor->MakeFunctionObject(&HtmlEditor::OnDocumentScroll);
    HtmlEvent event;
    // Dispid 1 returns S_OK without calling anything; only dispid 0 reaches OnDocumentScroll.
    EXPECT_EQ(object->Invoke(1, event), S_OK);
    EXPECT_EQ(editor->m_scrollNotices, 0);
    EXPECT_EQ(object->Invoke(0, event), S_OK);
    EXPECT_EQ(editor->m_scrollNotices, 1);
    // After the reset the object must not call into the destroyed editor, yet it still returns
    // S_OK.
    editor.reset();
    EXPECT_EQ(object->Invoke(0, event), S_OK);   // the editor is gone: nothing is called
}

TEST(HtmlEditorEvents, DropClosesTheDragUndoUnit)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // What a drag start does: one "DragDrop" unit, remembered by the flag.
    HtmlMarkupServices::BeginUndoUnit(scenario.Document(), u"DragDrop");
    editor.m_dragUndoOpen = 1;
    // An edit inside the open unit, so the drop closes a unit that holds a change.
    scenario.Document()->GetElementsByTagName(u"DIV").Item(1)->PutInnerText(u"one");
    HtmlEvent drop;
    drop.type = u"drop";
    // Fired on the body: the drop handler must close the unit, clear the flag and leave the editor
    // marked modified.
    editor.View().Events().FireEvent(scenario.Document()->Body(), drop);
    EXPECT_EQ(editor.m_dragUndoOpen, 0);
    EXPECT_FALSE(editor.m_undoManager->IsUnitOpen());
    EXPECT_TRUE(editor.IsModified());
    HtmlEvent dragEnd;
    dragEnd.type = u"dragend";
    editor.View().Events().FireEvent(scenario.Document()->Body(), dragEnd);   // nothing left to close
    // A single entry titled "DragDrop" shows that the dragend added no unit of its own.
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"DragDrop"}) << scenario.Dump();
}

TEST(HtmlEditorEvents, KeysChangeNothingWhileViewing)
{
    EditorScenario scenario;
    // The second argument 0 loads in view mode, so neither typing nor Backspace may change the
    // markup.
    scenario.Load(u"<DIV>one</DIV>", 0);
    scenario.Select(3, 3);
    scenario.Type(u"x");
    // KeyDown reports false here because the key did nothing.
    EXPECT_FALSE(scenario.KeyDown(VkBack));
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>");
    scenario.Editor().SetEditMode(1);
    scenario.Type(u"x");
    // Once edit mode is on, "x" typed at offset 3 gives "onex"; two Backspaces remove "x" and then
    // "e", leaving "on".
    EXPECT_TRUE(scenario.KeyDown(VkBack));
    scenario.KeyDown(VkBack);
    EXPECT_EQ(scenario.Body(), u"<DIV>on</DIV>") << scenario.Dump();
}

// Editing starts with a caret at the first line's start: what is typed before any click lands
// there, whether editing began with the load or was switched on later; a caret the window placed
// stays where it is.
TEST(HtmlEditorEvents, TypingBeforeAnyClickGoesToTheFirstLinesStart)
{
    struct Case {
        const char16_t* body;
        // The expected bodies show "\r\n" before each block tag after the first, and X going into
        // the innermost element holding the first character: the BLOCKQUOTE, the B, the TD.
        const char16_t* typed;   // the body after "X" was typed
    };
    const Case cases[] = {
        {u"<DIV>abc</DIV><DIV>def</DIV>", u"<DIV>Xabc</DIV>\r\n<DIV>def</DIV>"},
        {u"<DIV><BLOCKQUOTE>q <B>b</B></BLOCKQUOTE></DIV><DIV>p</DIV>",
         u"<DIV>\r\n<BLOCKQUOTE>Xq <B>b</B></BLOCKQUOTE></DIV>\r\n<DIV>p</DIV>"},
        {u"<DIV><B>bold</B> tail</DIV>", u"<DIV><B>Xbold</B> tail</DIV>"},
        {u"<TABLE><TBODY><TR><TD>c</TD></TR></TBODY></TABLE>",
         u"<TABLE>\r\n<TBODY>\r\n<TR>\r\n<TD>Xc</TD></TR></TBODY></TABLE>"},
    };
    for (const Case& c : cases) {
        // false loads in edit mode; true loads in view mode and switches on afterwards, and both
        // must place the caret the same way.
        for (const bool later : {false, true}) {
            SCOPED_TRACE(EditorScenario::Utf8(c.body) + (later ? " switched on later" : ""));
            EditorScenario scenario;
            scenario.Load(c.body, later ? 0 : 1);
            if (later)
                scenario.Editor().SetEditMode(1);
            // SelectionOffsets gives "start-end"; "0-0" is a caret at the very start, and "1-1" is
            // that caret after one typed character.
            EXPECT_EQ(scenario.SelectionOffsets(), "0-0");
            scenario.Type(u"X");
            EXPECT_EQ(scenario.Body(), c.typed) << scenario.Dump();
            EXPECT_EQ(scenario.SelectionOffsets(), "1-1");
        }
    }

    // A caret the window placed before editing began is kept.
    EditorScenario scenario;
    scenario.Load(u"<DIV>abc</DIV><DIV>def</DIV>", 0);
    // As the expected "dXef" shows, offset 5 falls after the "d" of the second line, and switching
    // on keeps the caret there.
    scenario.Select(5, 5);
    scenario.Editor().SetEditMode(1);
    scenario.Type(u"X");
    EXPECT_EQ(scenario.Body(), u"<DIV>abc</DIV>\r\n<DIV>dXef</DIV>");
}

TEST(HtmlEditorEvents, NoKeyChangesAReadOnlyDocument)
{
    // Loaded read-only, or switched off after editing; at a caret and over a selection.
    for (const bool switchedOff : {false, true}) {
        // 2 × 3 × 4 × 2 = 48 cases; bit 0 of modifiers goes to the first flag of KeyDown and bit 1
        // to the second, and end 4 is a caret while end 7 selects three characters.
        for (const int key : {VkEnter, VkBack, VkDelete}) {
            for (int modifiers = 0; modifiers < 4; ++modifiers) {
                for (const long end : {4L, 7L}) {
                    SCOPED_TRACE(std::to_string(switchedOff) + " key " + std::to_string(key) + " modifiers " +
                                 std::to_string(modifiers) + " end " + std::to_string(end));
                    EditorScenario scenario;
                    // switchedOff loads in edit mode and then leaves it; otherwise the document is
                    // loaded in view mode.
                    scenario.Load(u"<DIV>one two</DIV><DIV>three</DIV>", switchedOff ? 1 : 0);
                    if (switchedOff)
                        scenario.Editor().SetEditMode(0);
                    const std::u16string before = scenario.Body();
                    scenario.Select(4, end);
                    EXPECT_FALSE(scenario.KeyDown(key, (modifiers & 1) != 0, (modifiers & 2) != 0));
                    // Typing "x" and a carriage return must not change the body either, and no
                    // undo entry may appear.
                    scenario.Type(u"x\r");
                    EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
                    EXPECT_FALSE(scenario.Editor().CanUndo());
                }
            }
        }
    }
    // The caret still moves.
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>", 0);
    scenario.Select(1, 1);
    // Arrow keys still work in view mode: Right moves the caret from offset 1 to 2.
    EXPECT_TRUE(scenario.KeyDown(VkRight));
    EXPECT_EQ(scenario.SelectionOffsets(), "2-2");
}
