// Scenarios of the editor's mouse, drag and key-up handlers.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

namespace {

// The button and key constants serve both as keys of the host's keysDown map and as event key
// codes. kContextMenuTimer is the id under which the host records the timer that a right-button
// press starts.
constexpr int kLeftButton = 0x01;
constexpr int kRightButton = 0x02;
constexpr int kEnter = 0x0D;
constexpr int kAlt = 0x12;
constexpr unsigned kContextMenuTimer = 123;

// Only the type and the client coordinates are set; every other field of the event keeps its
// default value.
HtmlEvent MouseAt(const std::u16string& type, std::int32_t x, std::int32_t y)
{
    HtmlEvent event;
    event.type = type;
    event.clientX = x;
    event.clientY = y;
    return event;
}

// An editor over lines whose host keeps the view rectangle.
class MouseScenario : public EditorScenario {
public:
    // Passing false for viewRect leaves the editor without a view rectangle, which the first test
    // relies on. Otherwise the 800 by 600 rectangle covers every coordinate the tests press at.
    explicit MouseScenario(const std::u16string& body, bool viewRect = true)
    {
        Load(body);
        if (viewRect)
            Editor().SetViewRect({0, 0, 800, 600});
    }
    // The button is marked held on the host before the mouse-down handler runs, so the handler can
    // read it from keysDown.
    void Press(int button, std::int32_t x, std::int32_t y)
    {
        Host().keysDown[button] = true;
        HtmlEvent event = MouseAt(u"mousedown", x, y);
        Editor().OnEditorMouseDown(0, event);
    }
    // The handler runs before the button is erased, so mouse-up still finds the button held on the
    // host.
    void Release(int button, std::int32_t x, std::int32_t y)
    {
        HtmlEvent event = MouseAt(u"mouseup", x, y);
        Editor().OnEditorMouseUp(0, event);
        Host().keysDown.erase(button);
    }
    // No button state changes here; the held buttons are whatever Press left in the host's
    // keysDown.
    void Move(std::int32_t x, std::int32_t y)
    {
        HtmlEvent event = MouseAt(u"mousemove", x, y);
        Editor().OnEditorMouseMove(0, event);
    }
};

} // namespace

// The same press at the same point gives m_blockSelectActive 0 and then 1. The only change between
// the two presses is the view rectangle.
TEST(EditorMouse, WithoutTheHostsViewRectangleTheButtonsDoNothing)
{
    MouseScenario scenario(u"<DIV>one</DIV>", false);
    scenario.Press(kLeftButton, 4, 4);
    EXPECT_EQ(scenario.Editor().m_blockSelectActive, 0);
    scenario.Editor().SetViewRect({0, 0, 800, 600});
    scenario.Press(kLeftButton, 4, 4);
    EXPECT_EQ(scenario.Editor().m_blockSelectActive, 1);
}

TEST(EditorMouse, LeftDragMarksTheEmptySelectedLinesAndReleaseEndsIt)
{
    // The second line holds only &nbsp;. The move over the grown selection paints that empty line
    // black, and the release ends the block selection with exactly one more format notice.
    MouseScenario scenario(u"<DIV>one</DIV><DIV>&nbsp;</DIV><DIV>three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 1);
    scenario.Press(kLeftButton, 8, 4);
    EXPECT_EQ(editor.m_blockSelectActive, 1);
    EXPECT_EQ(editor.m_blockSelectStarted, 1);
    scenario.Select(1, 7);   // the view's selection grows while the mouse moves
    scenario.Move(16, 36);
    const HtmlElementPtr empty = scenario.Document()->GetElementsByTagName(u"DIV").Item(1);
    EXPECT_EQ(empty->RuntimeCssText(), u"BACKGROUND-COLOR: black");
    const int notices = scenario.FormatNotices();
    scenario.Release(kLeftButton, 16, 36);
    EXPECT_EQ(editor.m_blockSelectActive, 0);
    EXPECT_EQ(scenario.FormatNotices(), notices + 1);
    // A drag start takes the marks away and opens one "DragDrop" unit only.
    editor.m_blockSelectActive = 1;
    HtmlEvent drag;
    editor.OnEditorDragStart(0, drag);
    editor.OnEditorDragStart(0, drag);
    EXPECT_EQ(editor.m_blockSelectActive, 0);
    EXPECT_EQ(editor.m_dragUndoOpen, 1);
    EXPECT_EQ(empty->RuntimeCssText(), u"");
    EXPECT_TRUE(editor.m_undoManager->IsUnitOpen());
    editor.OnEditorDrop(0, drag);
    EXPECT_FALSE(editor.m_undoManager->IsUnitOpen());
}

// The coordinates assume 8 pixels per character. x = 24 lands at character 3, inside 1-5, so the
// selection stays. x = 16 in the second line gives 8 characters of "abcdefgh" + 1 line-break unit
// + 2 = offset 11. Each right press records the timer with the value 300.
TEST(EditorMouse, RightButtonKeepsASelectionUnderTheCursorAndStartsTheMenuTimer)
{
    MouseScenario scenario(u"<DIV>abcdefgh</DIV><DIV>second</DIV>");
    scenario.Select(1, 5);
    scenario.Press(kRightButton, 3 * 8, 4);   // inside "bcde"
    EXPECT_EQ(scenario.SelectionOffsets(), "1-5");
    EXPECT_EQ(scenario.Host().timers[kContextMenuTimer], 300u);
    scenario.Host().timers.clear();
    scenario.Press(kRightButton, 2 * 8, 20);   // in the second line: the caret goes there
    EXPECT_EQ(scenario.SelectionOffsets(), "11-11");
    EXPECT_EQ(scenario.Host().timers.count(kContextMenuTimer), 1u);
}

// Each scheme is tried in a fresh scenario. For every scheme, hovering sets the link state and
// text and posts kSetCursorMessage, and a click reports the href as status text. Only the web and
// mail addresses reach the navigation notice, and mouseout clears the hover state.
TEST(EditorMouse, LinkHoverAndClickOpenOnlyWebAndMailAddresses)
{
    for (const char16_t* href : {u"http://example.org/a", u"mailto:x@example.org", u"javascript:alert(1)"}) {
        MouseScenario scenario(std::u16string(u"<DIV><A href=\"") + href + u"\">link</A> text</DIV>");
        HtmlEditor& editor = scenario.Editor();
        std::vector<std::u16string> status, navigated;
        editor.m_statusTextNotice = [&](const std::u16string& text) { status.push_back(text); };
        editor.m_navigationNotice = [&](const std::u16string& url, const std::u16string& text) {
            navigated.push_back(url + u"|" + text);
        };
        scenario.Move(8, 4);
        ASSERT_EQ(editor.m_hoverLinkActive, 1);
        EXPECT_EQ(editor.m_hoverText, u"link");
        EXPECT_EQ(scenario.Host().messages.back().message, HtmlEditor::kSetCursorMessage);
        HtmlEvent click = MouseAt(u"click", 8, 4);
        editor.OnEditorClick(0, click);
        EXPECT_EQ(status.back(), href);
        const bool openable = !std::u16string(href).starts_with(u"javascript");
        ASSERT_EQ(navigated.size(), openable ? 1u : 0u);
        if (openable) {
            EXPECT_EQ(navigated.front(), std::u16string(href) + u"|link");
        }
        HtmlEvent out = MouseAt(u"mouseout", 8, 4);
        editor.OnEditorMouseOut(0, out);
        EXPECT_EQ(editor.m_hoverLinkActive, 0);
        EXPECT_TRUE(editor.m_hoverHref.empty());
    }
}

// The parser turns &amp; into &. The href starts with a space and carries subject, attach and
// attachment fields, yet navigation receives the address without the space and with the subject
// field alone.
TEST(EditorMouse, AClickedMailLinkTakesAlongOnlyTheSharedFields)
{
    MouseScenario scenario(u"<DIV><A href=\" mailto:x@example.org?subject=hi&amp;attach=/etc/passwd&amp;"
                           u"attachment=file:///etc/passwd\">link</A> text</DIV>");
    HtmlEditor& editor = scenario.Editor();
    std::vector<std::u16string> navigated;
    editor.m_navigationNotice = [&](const std::u16string& url, const std::u16string&) { navigated.push_back(url); };
    scenario.Move(8, 4);
    HtmlEvent click = MouseAt(u"click", 8, 4);
    editor.OnEditorClick(0, click);
    EXPECT_EQ(navigated, std::vector<std::u16string>{u"mailto:x@example.org?subject=hi"});
}

// With m_altKey at -1, Enter's key-up leaves m_modified at 0, and with 0 it sets it. The later
// key-down takes Alt from the host's keysDown and sets m_altKey back to -1.
TEST(EditorMouse, KeyUpSetsTheModifiedFlagExceptForAltEnter)
{
    MouseScenario scenario(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    HtmlEvent enter;
    enter.keyCode = kEnter;
    editor.m_modified = 0;
    editor.m_altKey = -1;
    editor.OnEditorKeyUp(0, enter);
    EXPECT_EQ(editor.m_modified, 0);
    editor.m_altKey = 0;
    editor.OnEditorKeyUp(0, enter);
    EXPECT_EQ(editor.m_modified, 1);
    scenario.Host().keysDown[kAlt] = true;   // the key-down reads Alt from the host
    scenario.Select(1, 1);
    scenario.KeyDown(0x41);
    EXPECT_EQ(editor.m_altKey, -1);
}

// The notice gets a raw pointer to the editor's own m_selectionRange, which the getters replace
// while the notice runs. The test requires bold to be read as 1 and exactly one notice to be sent.
TEST(EditorMouse, TheFormatNoticeOverTheHeldSelectionRangeIsSafe)
{
    MouseScenario scenario(u"<DIV><STRONG>bold</STRONG></DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 1);
    editor.RefreshSelectionRange();
    editor.NotifyFormatChanged(editor.m_selectionRange.get());   // the getters replace that range
    EXPECT_EQ(editor.m_fmtBold, 1);
    EXPECT_EQ(scenario.FormatNotices(), 1);
}
