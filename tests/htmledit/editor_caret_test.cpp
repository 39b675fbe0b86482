// Caret browsing in the editor: the caret mode switch, and caret moves by character, word,
// line, page, Home and End over the pseudo-layout, with and without Shift and Ctrl.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;

// Ten lines "line 0" ... "line 9", one DIV each: line n starts at the rendered offset 7 n and
// ends at 7 n + 6; the document ends at 69. The view shows four lines.
class CaretBrowsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::u16string body;
        for (int i = 0; i < 10; ++i)
            body += u"<DIV>line " + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"</DIV>";
        scenario.Load(body, 0);
        editor().m_viewGeometry.height = 4 * kLineHeight;
        editor().m_caretMode = 1;
        editor().ApplyCaretMode();
    }
    HtmlEditor& editor() { return scenario.Editor(); }
    void Press(int kind, int count, bool shift = false, bool ctrl = false)
    {
        scenario.Host().keysDown.clear();
        if (shift)
            scenario.Host().keysDown[kShift] = true;
        if (ctrl)
            scenario.Host().keysDown[kCtrl] = true;
        editor().MoveCaret(kind, count);
        scenario.Host().keysDown.clear();
    }

    EditorScenario scenario;
};

struct MoveCase {
    const char* name;
    long start;
    int kind;
    int count;
    bool shift;
    bool ctrl;
    const char* selection;
};

} // namespace

TEST_F(CaretBrowsing, SwitchingOnShowsTheCaretAndTheScrollBar)
{
    EXPECT_TRUE(scenario.Host().caretShown);
    EXPECT_TRUE(editor().m_clientEdge);
    EXPECT_TRUE(editor().m_verticalScrollBarShown);
    std::u16string scroll;
    ASSERT_TRUE(scenario.Document()->Body()->GetAttribute(u"scroll", scroll));
    EXPECT_EQ(scroll, u"no");

    editor().m_caretMode = 0;
    editor().ApplyCaretMode();
    EXPECT_FALSE(scenario.Host().caretShown);
    EXPECT_FALSE(editor().m_clientEdge);
    EXPECT_FALSE(editor().m_verticalScrollBarShown);
    ASSERT_TRUE(scenario.Document()->Body()->GetAttribute(u"scroll", scroll));
    EXPECT_EQ(scroll, u"yes");
    EXPECT_TRUE(scenario.UndoTitles().empty());   // no edit of the text
}

TEST_F(CaretBrowsing, MovesByCharacterWordLinePageHomeAndEnd)
{
    const MoveCase cases[] = {
        {"Right", 0, HtmlEditor::CaretMoveCharacter, 1, false, false, "1-1"},
        {"Right at the end moves nothing", 69, HtmlEditor::CaretMoveCharacter, 1, false, false, "69-69"},
        {"Left", 3, HtmlEditor::CaretMoveCharacter, -1, false, false, "2-2"},
        {"Left at the start", 0, HtmlEditor::CaretMoveCharacter, -1, false, false, "0-0"},
        {"Ctrl+Right", 0, HtmlEditor::CaretMoveCharacter, 1, false, true, "5-5"},
        {"Ctrl+Left", 13, HtmlEditor::CaretMoveCharacter, -1, false, true, "12-12"},
        {"Ctrl+Left over a blank", 12, HtmlEditor::CaretMoveCharacter, -1, false, true, "7-7"},
        {"Ctrl+Left from a word's middle", 10, HtmlEditor::CaretMoveCharacter, -1, false, true, "7-7"},
        {"Home", 10, HtmlEditor::CaretMoveHome, 0, false, false, "7-7"},
        {"End", 8, HtmlEditor::CaretMoveEnd, 0, false, false, "13-13"},
        {"Ctrl+Home", 30, HtmlEditor::CaretMoveHome, 0, false, true, "0-0"},
        {"Ctrl+End lands on the last line", 3, HtmlEditor::CaretMoveEnd, 0, false, true, "63-63"},
        {"Down", 2, HtmlEditor::CaretMoveDown, 0, false, false, "7-7"},
        {"Down on the last line", 64, HtmlEditor::CaretMoveDown, 0, false, false, "64-64"},
        {"Down with too little text after", 67, HtmlEditor::CaretMoveDown, 0, false, false, "67-67"},
        {"Up", 16, HtmlEditor::CaretMoveUp, 0, false, false, "7-7"},
        {"Up on the first line", 3, HtmlEditor::CaretMoveUp, 0, false, false, "3-3"},
        {"Page Down", 2, HtmlEditor::CaretMovePageDown, 0, false, false, "23-23"},
        {"Shift+Right", 2, HtmlEditor::CaretMoveCharacter, 1, true, false, "2-3"},
        {"Shift+Left", 2, HtmlEditor::CaretMoveCharacter, -1, true, false, "1-2"},
        {"Ctrl+Shift+Right", 0, HtmlEditor::CaretMoveCharacter, 1, true, true, "0-5"},
        {"Shift+Home", 10, HtmlEditor::CaretMoveHome, 0, true, false, "7-10"},
        {"Shift+End", 8, HtmlEditor::CaretMoveEnd, 0, true, false, "8-13"},
        {"Shift+Down", 2, HtmlEditor::CaretMoveDown, 0, true, false, "2-7"},
        {"Shift+Up", 16, HtmlEditor::CaretMoveUp, 0, true, false, "7-16"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor().m_caretAnchorAtEnd = 1;
        editor().View().ScrollTo(0);
        scenario.Select(c.start, c.start);
        editor().MoveCaretToSelection();
        editor().m_caretAnchorAtEnd = 1;
        Press(c.kind, c.count, c.shift, c.ctrl);
        EXPECT_EQ(scenario.SelectionOffsets(), c.selection) << scenario.Dump();
        EXPECT_TRUE(scenario.Host().caretShown);
    }
}

TEST_F(CaretBrowsing, ShiftSelectionsGrowAndShrinkAtTheEndThatStartedMoving)
{
    scenario.Select(2, 2);
    Press(HtmlEditor::CaretMoveCharacter, 1, true);
    Press(HtmlEditor::CaretMoveCharacter, 1, true);
    EXPECT_EQ(scenario.SelectionOffsets(), "2-4");
    EXPECT_EQ(editor().m_caretAnchorAtEnd, 1);
    Press(HtmlEditor::CaretMoveCharacter, -1, true);
    EXPECT_EQ(scenario.SelectionOffsets(), "2-3");

    // A selection started backwards moves its start.
    scenario.Select(10, 10);
    Press(HtmlEditor::CaretMoveCharacter, -1, true);
    Press(HtmlEditor::CaretMoveCharacter, -1, true);
    EXPECT_EQ(scenario.SelectionOffsets(), "8-10");
    EXPECT_EQ(editor().m_caretAnchorAtEnd, 0);
    Press(HtmlEditor::CaretMoveCharacter, 1, true);
    EXPECT_EQ(scenario.SelectionOffsets(), "9-10");

    // A plain Right from a selection collapses it and moves on from its moving end.
    editor().m_caretAnchorAtEnd = 1;
    scenario.Select(2, 4);
    Press(HtmlEditor::CaretMoveCharacter, 1);
    EXPECT_EQ(scenario.SelectionOffsets(), "5-5");
}

TEST_F(CaretBrowsing, TheCaretScrollsWithItsLineAndPagesFollowTheView)
{
    scenario.Select(2, 2);
    editor().MoveCaretToSelection();
    for (int i = 0; i < 4; ++i)
        Press(HtmlEditor::CaretMoveDown, 0);
    EXPECT_EQ(scenario.SelectionOffsets(), "28-28");
    // Line 4 is below the four lines shown: the view scrolled by one line.
    EXPECT_EQ(editor().View().ScrollTop(), kLineHeight);
    EXPECT_EQ(scenario.Host().caret.top, 3 * kLineHeight);

    // With lines 1 to 4 shown, Page Down goes to the bottom line, Page Up to the top line.
    scenario.Select(30, 30);
    editor().MoveCaretToSelection();
    editor().m_caretAnchorAtEnd = 1;
    Press(HtmlEditor::CaretMovePageUp, 0);
    EXPECT_EQ(scenario.SelectionOffsets(), "9-9");
    Press(HtmlEditor::CaretMovePageDown, 0);
    EXPECT_EQ(scenario.SelectionOffsets(), "30-30");

    // A point of the view: the caret goes there, the selection with it.
    editor().MoveCaretToPoint(3 * kCharWidth, 2 * kLineHeight + 1);
    EXPECT_EQ(scenario.SelectionOffsets(), "24-24");
    EXPECT_TRUE(editor().CanScrollDown());
    editor().View().ScrollTo(6 * kLineHeight);
    EXPECT_FALSE(editor().CanScrollDown());

    scenario.Host().screenLeft = 120;
    scenario.Host().screenTop = 45;
    EXPECT_EQ(editor().GetWindowScreenPosition(), (HtmlLayoutBox{120, 45, 0, 0}));
    EXPECT_EQ(editor().GetDocumentWindow(), EditorScenario::kWindowHandle);
    const int repaints = scenario.Host().invalidations;
    editor().ForceRelayout();
    EXPECT_GT(scenario.Host().invalidations, repaints);
}

TEST_F(CaretBrowsing, NavigationKeysMoveTheCaretOnlyWhileCaretBrowsing)
{
    struct KeyCase {
        int key;
        const char* selection;
    };
    // From offset 10 (line 1, column 3); the view shows lines 0 to 3.
    const KeyCase cases[] = {
        {0x25, "9-9"},   {0x27, "11-11"}, {0x24, "7-7"},   {0x23, "13-13"},
        {0x28, "14-14"}, {0x26, "0-0"},   {0x22, "24-24"}, {0x21, "3-3"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        scenario.Select(10, 10);
        EXPECT_TRUE(editor().TranslateCaretKey(c.key));
        EXPECT_EQ(scenario.SelectionOffsets(), c.selection) << scenario.Dump();
    }
    scenario.Select(10, 10);
    EXPECT_FALSE(editor().TranslateCaretKey(0x41));   // a letter
    editor().m_caretMode = 0;
    EXPECT_FALSE(editor().TranslateCaretKey(0x27));
    EXPECT_EQ(scenario.SelectionOffsets(), "10-10");
}

TEST(CaretBrowsingInEditMode, OnlySelectsAndScrollsTheSelection)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV>");
    scenario.Select(1, 2);
    scenario.Editor().m_caretMode = 1;
    scenario.Editor().ApplyCaretMode();
    EXPECT_EQ(scenario.SelectionOffsets(), "1-2");
    EXPECT_FALSE(scenario.Host().caretShown);
    EXPECT_FALSE(scenario.Editor().m_clientEdge);
    EXPECT_FALSE(scenario.Editor().TranslateCaretKey(0x27));   // keys go to the editor itself
}

// A letter with its marks, a flag and a joined emoji are one step of Right and Left, with and
// without Shift, so the caret never stands inside what a reader sees as one character.
TEST(CaretBrowsingClusters, ArrowsStepOverWholeCharacters)
{
    EditorScenario scenario;
    // "a", e + two marks (0-3), a flag (two regional indicators, 4 units), a family (7 units), "z".
    scenario.Load(u"<DIV>ae\u0301\u0302\U0001F1EB\U0001F1F7\U0001F468\u200D\U0001F469\u200D\U0001F467z</DIV>", 0);
    HtmlEditor& editor = scenario.Editor();
    editor.m_caretMode = 1;
    editor.ApplyCaretMode();
    const long stops[] = {0, 1, 4, 8, 16, 17};
    scenario.Select(0, 0);
    editor.MoveCaretToSelection();
    for (size_t i = 1; i < std::size(stops); ++i) {
        editor.MoveCaret(HtmlEditor::CaretMoveCharacter, 1);
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(stops[i]) + "-" + std::to_string(stops[i]));
    }
    for (size_t i = std::size(stops) - 1; i > 0; --i) {
        editor.MoveCaret(HtmlEditor::CaretMoveCharacter, -1);
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(stops[i - 1]) + "-" + std::to_string(stops[i - 1]));
    }
    scenario.Select(1, 1);
    editor.MoveCaretToSelection();
    scenario.Host().keysDown[0x10] = true;
    editor.MoveCaret(HtmlEditor::CaretMoveCharacter, 1);
    scenario.Host().keysDown.clear();
    EXPECT_EQ(scenario.SelectionOffsets(), "1-4");
}

// Page Down and Page Up keep the caret's column on another line, and Home, End, Up and Down go
// by lines too: wherever the column falls, the caret lands between two characters as ICU's
// character break rules tell them, never between a letter and its marks or inside an emoji.
TEST(CaretBrowsingClusters, PageAndLineKeysLandBetweenWholeCharacters)
{
    const char16_t* const bodies[] = {
        u"<DIV>ab</DIV><DIV>c\u0308d</DIV>",
        u"<DIV>ab</DIV><DIV>e\u0301\u0301</DIV>",
        u"<DIV>abc</DIV><DIV>\U0001F600\U0001F600</DIV>",
        u"<DIV>a\u0308b\u0308</DIV><DIV>xyz</DIV>",
        u"<DIV>xyz</DIV><DIV>\U0001F469\u200D\U0001F467q</DIV>",
        u"<DIV>abcd</DIV><DIV>\U0001F1E9\U0001F1EAz</DIV>",
    };
    const int keys[] = {0x22, 0x21, 0x28, 0x26, 0x23, 0x24};   // Page Down, Page Up, Down, Up, End, Home
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (const char16_t* body : bodies) {
        for (const int key : keys) {
            for (long start = 0; start < 4; ++start) {
                SCOPED_TRACE(EditorScenario::Utf8(body) + " key " + std::to_string(key) + " from " +
                             std::to_string(start));
                EditorScenario scenario;
                scenario.Load(body, 0);
                HtmlEditor& editor = scenario.Editor();
                editor.m_caretMode = 1;
                editor.ApplyCaretMode();
                // The caret after `start` whole characters.
                const HtmlTextRangePtr place = HtmlTextRange::Create(scenario.Document());
                place->Collapse(true);
                place->Move(HtmlTextUnit::Cluster, start);
                editor.View().Selection().SelectText(*place);
                EXPECT_TRUE(editor.TranslateCaretKey(key));
                const HtmlTextRangePtr all = HtmlTextRange::Create(scenario.Document());
                const HtmlTextRangePtr before = all->Duplicate();
                const HtmlTextRangePtr caret = editor.View().Selection().CreateRange();
                ASSERT_TRUE(caret);
                before->SetEndPoint(u"EndToStart", *caret);
                const std::u16string text = all->Text();
                const icu::UnicodeString unicode(text.data(), static_cast<int32_t>(text.size()));
                breaks->setText(unicode);
                EXPECT_TRUE(breaks->isBoundary(static_cast<int32_t>(before->Text().size())))
                    << EditorScenario::Utf8(before->Text());
            }
        }
    }
}
