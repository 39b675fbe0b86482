// Random editing sessions over the editor's real key handling and operations: typing, keys
// with modifiers in and out of quotes, wrapping and unwrapping, re-quoting, formats, mark-all
// and its removal, links and list items. After each session undo must give back the loaded body
// exactly, and redo the edited one; along the way no key changes the document while editing is
// off, and no highlight holds a line. The seeds are fixed; PRVX_EDITOR_RANDOM_RUNS sets how many
// sessions run (for a longer search by hand).
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(PRVX_ADDRESS_SANITIZER)
constexpr int kDefaultRuns = 100;
#else
constexpr int kDefaultRuns = 1500;
#endif
constexpr int kStepsPerRun = 20;
constexpr int kAltKey = 0x12;

const char16_t* const kBodies[] = {
    u"<DIV>Hello there</DIV>\r\n<DIV>&nbsp;</DIV>\r\n<DIV><BLOCKQUOTE>quoted one line</BLOCKQUOTE></DIV>\r\n"
    u"<DIV><BLOCKQUOTE><BLOCKQUOTE>deep <B>bold</B> text</BLOCKQUOTE></BLOCKQUOTE></DIV>\r\n"
    u"<DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV>\r\n"
    u"<DIV><BLOCKQUOTE>last <A href=\"http://x.example/\">link</A> q</BLOCKQUOTE></DIV>\r\n",
    u"<DIV>a</DIV><DIV><UL><LI>one</LI><LI>two</LI></UL></DIV><DIV><DL><DT>t</DT><DD>d</DD></DL></DIV>"
    u"<DIV><TABLE><TBODY><TR><TD>c</TD></TR></TBODY></TABLE></DIV><DIV>x<HR>y</DIV>",
    u"<DIV><BLOCKQUOTE>x\u200E</BLOCKQUOTE></DIV><DIV>\u200E</DIV><DIV><BLOCKQUOTE><IMG src=\"a.png\">img</BLOCKQUOTE>"
    u"</DIV><DIV>aa aaaa <I>ab</I>a</DIV>",
    u"<DIV>one two</DIV><DIV>three <U>four</U> five</DIV><DIV><BLOCKQUOTE>six seven</BLOCKQUOTE></DIV>",
    // Markup the editor did not write: formats across a quote, lists, paragraphs, bare text.
    u"<DIV><B>bold <I>both</I></B> plain</DIV><DIV><BLOCKQUOTE><FONT color=red>red</FONT> q</BLOCKQUOTE></DIV>"
    u"<DIV><OL><LI>a</LI><LI>b <A href=\"http://l.example/\">ln</A></LI></OL></DIV>",
    u"<P>para one</P><P>para two</P><BLOCKQUOTE>raw quote<BR>second</BLOCKQUOTE>tail text",
};

long TextLength(EditorScenario& scenario)
{
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    return range ? range->EndOffset() : 0;
}

// Selects [start, end) of the rendered text, clamped to it.
void SelectClamped(EditorScenario& scenario, long start, long end)
{
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    if (!range)
        return;
    range->Collapse(true);
    range->MoveEnd(HtmlTextUnit::Character, end);
    range->MoveStart(HtmlTextUnit::Character, start);
    scenario.Editor().View().Selection().SelectText(*range);
}

// One session; the log of its steps, and what went wrong (empty when nothing). changed tells
// whether the session's steps changed the body at all.
std::string RunSession(unsigned seed, bool& changed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](unsigned count) { return static_cast<int>(random() % count); };
    EditorScenario scenario;
    scenario.Load(kBodies[seed % std::size(kBodies)]);
    HtmlEditor& editor = scenario.Editor();
    editor.SetViewRect({0, 0, 300, 64});
    const std::u16string loaded = scenario.Body();

    std::string log;
    for (int step = 0; step < kStepsPerRun; ++step) {
        const long length = TextLength(scenario) + 1;
        long start = pick(static_cast<unsigned>(length));
        long end = pick(3) == 0 ? pick(static_cast<unsigned>(length)) : start;
        if (start > end)
            std::swap(start, end);
        if (pick(4) != 0)   // otherwise the selection the last step left
            SelectClamped(scenario, start, end);
        const int operation = pick(27);
        const bool shift = pick(3) == 0;
        const bool ctrl = pick(3) == 0;
        log += std::to_string(start) + "-" + std::to_string(end) + ":" + std::to_string(operation) +
               (shift ? "S" : "") + (ctrl ? "C" : "") + " ";
        switch (operation) {
        case 0:
        case 1:
            scenario.KeyDown(VkEnter, shift, ctrl);
            break;
        case 2:
        case 3:
            scenario.KeyDown(VkBack, shift, ctrl);
            break;
        case 4:
            scenario.KeyDown(VkDelete, shift, ctrl);
            break;
        case 5:
            scenario.KeyDown(pick(2) == 0 ? VkDown : VkUp, shift, ctrl);
            break;
        case 6:
            scenario.KeyDown(pick(2) == 0 ? VkLeft : VkRight, shift, ctrl);
            break;
        case 7:
            scenario.Type(u"ab ");
            break;
        case 8:
            scenario.Type(u"q");
            break;
        case 9:
            editor.CleanUpBlocks(u"<BLOCKQUOTE>", pick(3), u"", u"", u"");
            break;
        case 10: {
            editor.RefreshSelectionRange();
            std::vector<STR_HTML_BLOCK> lines;
            editor.CollectDivElements(lines, 0);
            for (STR_HTML_BLOCK& line : lines) {
                line.innerHtml.clear();
                if (pick(2) == 0 && !line.quotedBlocks.empty())
                    line.quotedBlocks.pop_back();
            }
            editor.RequoteLines(lines);
            break;
        }
        case 11:
            editor.ToggleCharacterFormat(std::vector<int>{EditCommandBold, EditCommandItalic,
                                                          EditCommandUnderline}[static_cast<size_t>(pick(3))]);
            break;
        case 12: {
            STR_HTML_FORMAT token;
            token.bold = pick(2) == 0 ? kFormatOn : kFormatOff;
            token.italic = pick(2) == 0 ? kFormatOn : kFormatOff;
            token.font = u"Courier";
            token.colour = 0x0000FF;
            editor.ApplyFormattingToken(token);
            break;
        }
        case 13: {
            std::vector<htmledit::STR_WORD_ITEM> found;
            const char16_t* const needles[] = {u"a", u"aa", u"one", u"e t", u"lo\r\nWo", u"t"};
            editor.MarkAllOccurrences(needles[pick(std::size(needles))], found, pick(2) == 0, pick(2) == 0,
                                      pick(2) == 0, true);
            break;
        }
        case 14:
            editor.UnwrapElementsOfCode(HtmlTagSpan, u"highlight");
            break;
        case 15: {
            STR_HTML_NODE node;
            node.href = pick(3) == 0 ? u"" : u"http://n.example/";
            node.innerText = u"new link";
            editor.ApplyLink(node);
            break;
        }
        case 16:
            editor.InsertListItem(u"item");
            break;
        case 17:
            editor.InsertDefinitionItem(u"def");
            break;
        case 18:
            editor.DeleteSelection();
            break;
        case 19:
            editor.SplitLineAtCaret();
            break;
        case 20:
            editor.PasteHtml(u"<I>p</I>", pick(3), u"<BLOCKQUOTE>", false);
            break;
        case 21:
            editor.SetFontSize(1 + pick(7));
            break;
        case 22:
            scenario.KeyDown(VkEnter, shift, true);
            break;
        case 23:
            editor.RemoveLinksInSelection();
            break;
        case 24:
            scenario.Host().keysDown[kAltKey] = true;
            scenario.KeyDown(pick(2) == 0 ? VkEnter : VkBack, shift, ctrl);
            scenario.Host().keysDown.erase(kAltKey);
            break;
        case 25: {
            // With editing off no key changes the document.
            const std::u16string before = scenario.Body();
            editor.SetEditMode(0);
            scenario.KeyDown(std::vector<int>{VkEnter, VkBack, VkDelete}[static_cast<size_t>(pick(3))], shift, ctrl);
            scenario.Type(u"r");
            editor.SetEditMode(1);
            if (scenario.Body() != before)
                return log + "\na read-only document changed:\n" + EditorScenario::Utf8(scenario.Body());
            break;
        }
        case 26:
            editor.CleanUpBlocks(u"<UL>", pick(3), u"<LI>", u"", u"");
            break;
        default:
            break;
        }
        // A highlight never holds a line or a quote.
        for (const HtmlElementPtr& span : scenario.Document()->GetElementsByTagName(u"SPAN")) {
            if (span->ClassName() == u"highlight" && (!span->GetElementsByTagName(u"DIV").Items().empty() ||
                                                      !span->GetElementsByTagName(u"BLOCKQUOTE").Items().empty()))
                return log + "\na highlight holds a line:\n" + EditorScenario::Utf8(scenario.Body());
        }
    }
    HtmlEvent keyUp;
    keyUp.keyCode = 0x10;
    editor.OnEditorKeyUp(0, keyUp);

    const std::u16string edited = scenario.Body();
    changed = edited != loaded;
    for (int guard = 0; editor.CanUndo() && guard < 10000; ++guard)
        editor.Undo();
    if (scenario.Body() != loaded)
        return log + "\nundo gave:\n" + EditorScenario::Utf8(scenario.Body()) + "\nloaded:\n" +
               EditorScenario::Utf8(loaded);
    for (int guard = 0; editor.CanRedo() && guard < 10000; ++guard)
        editor.Redo();
    if (scenario.Body() != edited)
        return log + "\nredo gave:\n" + EditorScenario::Utf8(scenario.Body()) + "\nedited:\n" +
               EditorScenario::Utf8(edited);
    return {};
}

int RunCount()
{
    const char* text = std::getenv("PRVX_EDITOR_RANDOM_RUNS");
    const int runs = text != nullptr ? std::atoi(text) : 0;
    return runs > 0 ? runs : kDefaultRuns;
}

} // namespace

TEST(EditorRandomEditing, UndoRestoresTheLoadedBodyAndRedoTheEditedOne)
{
    const int runs = RunCount();
    int failures = 0;
    int changing = 0;
    for (int seed = 0; seed < runs; ++seed) {
        bool changed = false;
        const std::string failure = RunSession(static_cast<unsigned>(seed), changed);
        changing += changed ? 1 : 0;
        if (failure.empty())
            continue;
        ++failures;
        if (failures <= 5)
            ADD_FAILURE() << "seed " << seed << ": " << failure;
    }
    EXPECT_EQ(failures, 0) << "of " << runs << " sessions";
    // The sessions edit: nearly every one leaves a changed body behind.
    EXPECT_GT(changing, runs * 9 / 10);
}
