// Random editing sessions over the editor's real key handling and operations: typing, keys
// with modifiers in and out of quotes, wrapping and unwrapping, re-quoting, formats, mark-all
// and its removal, links, list items and pasted lines and quotes. After each session undo must
// give back the loaded body exactly, and redo the edited one; along the way no key changes the
// document while editing is off, no highlight holds a line, nothing lands outside the lines of
// a body of lines, no character is cut in half, and Enter, Backspace, Delete, typing (also of
// characters beyond the BMP, one half at a time), splitting a line, re-quoting and inserting
// markup keep every other character exactly once, and a paste (quoted or not) leaves the caret
// right after the pasted text. Selections also end at the edges of elements at any depth (a
// table's rows and row groups among them); class marks go on with every selection mode; the
// delete command at a caret takes exactly the whole character after it; formats, marks and
// re-quoting keep the visible text in its order, and no step that adds no character changes
// the order of those it leaves; and nothing put at the selection stands
// directly in a table's parts. Part of the sessions also undo and redo each
// step at once. The seeds are fixed;
// PRVX_EDITOR_RANDOM_RUNS sets how many sessions run (for a longer search by hand), and
// PRVX_EDITOR_RANDOM_SEED runs that one session alone (to look into a failing seed).
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "support/sanitizers.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(PRVX_ADDRESS_SANITIZER)
constexpr int kDefaultRuns = 100;
constexpr int kLongBodyRuns = 1;
#else
constexpr int kDefaultRuns = 1500;
constexpr int kLongBodyRuns = 3;
#endif
constexpr int kStepsPerRun = 20;
constexpr int kLongBodySteps = 6;
constexpr int kAltKey = 0x12;
// Every this many sessions undoes and redoes each step at once.
constexpr unsigned kPerStepEvery = 4;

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
    // Lines inside lines, as pasted lines and list operations leave them.
    u"<DIV>outer <B>b</B><DIV>inner one</DIV><DIV><BLOCKQUOTE>inner quoted</BLOCKQUOTE></DIV>tail</DIV>"
    u"<DIV>after</DIV>",
    u"<DIV><BLOCKQUOTE>q <I>i</I><DIV>in the quote</DIV><DIV>&nbsp;</DIV></BLOCKQUOTE></DIV><DIV>x<DIV>y</DIV></DIV>",
    // Characters beyond the BMP and a combining mark.
    u"<DIV>a\U0001F600b e\u0301</DIV><DIV><BLOCKQUOTE>\U00010000 q</BLOCKQUOTE></DIV>",
    // Clusters of many units beside tables whose cells hold lines, and quotes holding lines.
    u"<DIV>ab o\u0302\u0323\u0301 \u1100\u1161\u11A8 \U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8</DIV>"
    u"<DIV><BLOCKQUOTE>head <TABLE><TBODY><TR><TD><DIV>c1 \U0001F469\u200D\U0001F52C</DIV><DIV>c2</DIV></TD>"
    u"<TD>plain \u0915\u094D\u0937\u093F</TD></TR></TBODY></TABLE>tail</BLOCKQUOTE></DIV>"
    u"<DIV>1\uFE0F\u20E3 <B>bold <I>\u2764\uFE0F</I></B><DIV><BLOCKQUOTE>in \u0E01\u0E33</BLOCKQUOTE></DIV>end</DIV>",
};

// Markup pasted at the selection: inline, lines, quotes and lines inside inline elements.
const char16_t* const kPastes[] = {
    u"<I>p</I>",
    u"<DIV>d1</DIV><DIV>d2</DIV>",
    u"<BLOCKQUOTE>bq</BLOCKQUOTE>",
    u"<DIV><BLOCKQUOTE>pq</BLOCKQUOTE></DIV>",
    // Lines inside inline elements, as other programs write them.
    u"<SPAN style=\"color:red\">sp<DIV>in span</DIV>after</SPAN>",
    u"<A href=\"http://p.example/\">pl<DIV>pd</DIV></A>",
};
// A line and a link inside a format (put into a link, it would nest one link in another).
const char16_t* const kLineAndLinkInAFormat = u"<B>pb<DIV>pd <A href=\"http://p.example/\">pa</A></DIV></B>";

// Markup put over the selection as it is, and its characters.
struct Insertion {
    const char16_t* html;
    const char16_t* characters;
};
const Insertion kInsertions[] = {
    {u"<I>p</I>", u"p"},
    {u"<DIV>d1</DIV>", u"d1"},
    {u"<A href=\"http://p.example/\">link</A>", u"link"},
};

// Characters typed one UTF-16 unit at a time: beyond the BMP (two halves each), with
// combining marks, a flag, a family joined by ZWJ.
const char16_t* const kClusters[] = {
    u"\U0001F600", u"e\u0301", u"\U0001F1E9\U0001F1EA", u"\U0001F468\u200D\U0001F469",
};

// A body of more rendered characters than the document keeps for its ranges.
std::u16string LongBody()
{
    const std::u16string line = u"<DIV>" + std::u16string(70, u'w') + u" x</DIV>";
    std::u16string body;
    for (int i = 0; i < 3700; ++i)
        body += i % 7 == 3 ? u"<DIV><BLOCKQUOTE>" + std::u16string(72, u'q') + u"</BLOCKQUOTE></DIV>" : line;
    return body;
}

// The rendered units' text of [from, to) of the body (a line break is one unit); with objects,
// an image or another object is U+FFFC.
std::u16string UnitText(const std::vector<HtmlRenderedUnit>& units, long from, long to, bool objects = false)
{
    std::u16string text;
    for (long i = std::max(0L, from); i < std::min(to, static_cast<long>(units.size())); ++i) {
        const HtmlUnitText& unit = units[static_cast<size_t>(i)].text;
        if (objects && unit.empty())
            text += u'\uFFFC';
        else
            text += unit;
    }
    return text;
}

// The text as the checks compare it.
constexpr auto Characters = &EditorScenario::Characters;

// Whether every character of `part` appears in `whole` in the same order (a step that adds no
// character may take some, but never puts one before another it followed).
bool InOrderWithin(const std::u16string& part, const std::u16string& whole)
{
    size_t at = 0;
    for (const char16_t c : part) {
        at = whole.find(c, at);
        if (at == std::u16string::npos)
            return false;
        ++at;
    }
    return true;
}

// The text without its first character from the place on: one whole character (a grapheme
// cluster) from a place between two, one code point from a place inside one.
std::u16string WithoutCharacterAt(const std::u16string& text, size_t place)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || place >= text.size())
        return text;
    const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    clusters->setText(unicode);
    size_t end = place + (text[place] >= 0xD800 && text[place] <= 0xDBFF && place + 1 < text.size() ? 2 : 1);
    if (clusters->isBoundary(static_cast<int32_t>(place)))
        end = static_cast<size_t>(clusters->following(static_cast<int32_t>(place)));
    return text.substr(0, place) + text.substr(end);
}

// Whether the caret stands in a table cell with none of the cell's text after it: at the cell's
// end, or in a cell that shows nothing. What the body shows after it there is outside the cell.
bool AtEndOfCell(const HtmlTextRange& caret)
{
    HtmlElementPtr cell = caret.Start().CurrentScope();
    while (cell && cell->TagName() != u"TD" && cell->TagName() != u"TH")
        cell = cell->ParentElement();
    if (!cell)
        return false;
    const long position = caret.Start().MarkupPosition();
    const auto& units = RenderedTextOf(cell)->units;
    return std::none_of(units.begin(), units.end(), [position](const HtmlRenderedUnit& unit) { return unit.end > position; });
}

// Whether text or an element other than a row, a row group or a cell stands directly in a table,
// a row group or a row, where a parser does not keep it.
bool HasContentBetweenTableParts(const HtmlDocumentPtr& document)
{
    const std::vector<HtmlElementPtr> elements = document->Body()->GetElementsByTagName(u"*").Items();
    for (const HtmlElementPtr& part : elements) {
        const std::u16string& tag = part->TagName();
        if (tag != u"TABLE" && tag != u"TBODY" && tag != u"THEAD" && tag != u"TFOOT" && tag != u"TR")
            continue;
        for (const HtmlNodePtr& child : part->ChildNodes()) {
            if (child->Kind() == HtmlNodeKind::Text && !Characters(child->Data()).empty())
                return true;
            if (!child->IsElement())
                continue;
            const std::u16string& inner = static_cast<const HtmlElement&>(*child).TagName();
            if (inner != u"TBODY" && inner != u"THEAD" && inner != u"TFOOT" && inner != u"TR" && inner != u"TD" &&
                inner != u"TH" && inner != u"CAPTION" && inner != u"COLGROUP")
                return true;
        }
    }
    return false;
}

// Whether the body holds text or inline content outside its lines.
bool HasContentOutsideLines(const HtmlDocumentPtr& document)
{
    for (const HtmlNodePtr& child : document->Body()->ChildNodes()) {
        if (child->Kind() == HtmlNodeKind::Text) {
            if (!Characters(child->Data()).empty())
                return true;
        } else if (child->IsElement() && static_cast<const HtmlElement&>(*child).TagName() != u"DIV") {
            return true;
        }
    }
    return false;
}

// How many inline (format) elements hold a line.
size_t FormatsHoldingLines(const HtmlDocumentPtr& document)
{
    size_t count = 0;
    for (const char16_t* tag : {u"FONT", u"STRONG", u"EM", u"U", u"B", u"I", u"SPAN"}) {
        for (const HtmlElementPtr& element : document->GetElementsByTagName(tag))
            count += element->GetElementsByTagName(u"DIV").Items().empty() ? 0 : 1;
    }
    return count;
}

// Whether the text holds half of a surrogate pair without the other.
bool HasLoneSurrogate(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    }
    return false;
}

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

struct SessionOptions {
    std::u16string body;
    int steps = kStepsPerRun;
    bool perStep = false;   // undo and redo each step at once
};

size_t UndoableCount(EditorScenario& scenario)
{
    return scenario.Document()->Watch().UndoLog().Undoable().size();
}

// One session; the log of its steps, and what went wrong (empty when nothing). changed tells
// whether the session's steps changed the body at all.
std::string RunSession(unsigned seed, const SessionOptions& options, bool& changed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](unsigned count) { return static_cast<int>(random() % count); };
    // The draws of the later additions (element-edge selections, class marks, the delete command).
    std::mt19937 more(seed * 2654435761u + 17u);
    const auto pickMore = [&more](unsigned count) { return static_cast<int>(more() % count); };
    EditorScenario scenario;
    scenario.Load(options.body);
    HtmlEditor& editor = scenario.Editor();
    editor.SetViewRect({0, 0, 300, 64});
    const std::u16string loaded = scenario.Body();

    std::string log;
    for (int step = 0; step < options.steps; ++step) {
        const long length = TextLength(scenario) + 1;
        long start = pick(static_cast<unsigned>(length));
        long end = pick(3) == 0 ? pick(static_cast<unsigned>(length)) : start;
        if (start > end)
            std::swap(start, end);
        const bool selected = pick(4) != 0;   // otherwise the selection the last step left
        const bool atStart = pick(10) == 0;     // a caret at offset 0, as offsets place it
        const bool atEdges = !atStart && pickMore(5) == 0;
        if (atStart) {
            editor.SelectCharacterRange(0, 0, nullptr, false);
        } else if (atEdges) {
            // From an edge of one element to an edge of another, at any depth.
            const std::vector<HtmlElementPtr> elements = scenario.Document()->Body()->GetElementsByTagName(u"*").Items();
            auto from = HtmlMarkupPointer::Create();
            auto to = HtmlMarkupPointer::Create();
            const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
            if (!elements.empty() && range &&
                from->MoveAdjacentToElement(elements[static_cast<size_t>(pickMore(static_cast<unsigned>(elements.size())))],
                                            static_cast<HtmlAdjacency>(pickMore(4))) &&
                to->MoveAdjacentToElement(elements[static_cast<size_t>(pickMore(static_cast<unsigned>(elements.size())))],
                                          static_cast<HtmlAdjacency>(pickMore(4))) &&
                range->MoveToPointers(*from, *to))
                editor.View().Selection().SelectText(*range);
        } else if (selected) {
            SelectClamped(scenario, start, end);
        }
        int operation = pick(29);
        if (pickMore(6) == 0)
            operation = 29 + pickMore(2);
        const bool shift = pick(3) == 0;
        const bool ctrl = pick(3) == 0;
        log += std::to_string(start) + "-" + std::to_string(end) + (atEdges ? "E" : "") + ":" + std::to_string(operation) +
               (shift ? "S" : "") + (ctrl ? "C" : "") + " ";
        const std::u16string before = scenario.Body();
        const size_t undoable = UndoableCount(scenario);
        // The selection's rendered text and what lies around it, for the characters' check.
        long first = 0, last = 0;
        std::u16string around[2];
        std::u16string selectedText;
        bool measured = false;
        if (const HtmlTextRangePtr selection = editor.View().Selection().CreateRange()) {
            first = selection->StartOffset();
            last = selection->EndOffset();
            const HtmlRenderedTextPtr rendered = RenderedTextOf(scenario.Document()->Body());
            around[0] = UnitText(rendered->units, 0, first);
            around[1] = UnitText(rendered->units, last, static_cast<long>(rendered->units.size()));
            selectedText = UnitText(rendered->units, first, last);
            measured = true;
        }
        const size_t formatsHoldingLines = FormatsHoldingLines(scenario.Document());
        const bool betweenTableParts = HasContentBetweenTableParts(scenario.Document());
        bool puts = false;   // the step puts content at the selection
        bool keepsOrder = false;   // the step keeps the visible text as it was, in its order
        // Only a body of lines shows typing outside them.
        const bool linesOnly = !HasContentOutsideLines(scenario.Document());
        std::u16string typed;   // what the step types over the selection
        bool keepsCharacters = false;
        bool keepsAtCaret = false;   // also at a caret the step keeps every character and adds what it types
        bool caretBeforeRest = false;   // the step leaves a caret right before what followed the selection
        bool formats = false;   // the step formats the selected text: it keeps the text and the lines
        switch (operation) {
        case 0:
        case 1:
            scenario.KeyDown(VkEnter, shift, ctrl);
            keepsCharacters = !ctrl;
            break;
        case 2:
        case 3:
            scenario.KeyDown(VkBack, shift, ctrl);
            keepsCharacters = !ctrl;
            break;
        case 4:
            scenario.KeyDown(VkDelete, shift, ctrl);
            keepsCharacters = !ctrl;
            break;
        case 5:
            scenario.KeyDown(pick(2) == 0 ? VkDown : VkUp, shift, ctrl);
            break;
        case 6:
            scenario.KeyDown(pick(2) == 0 ? VkLeft : VkRight, shift, ctrl);
            break;
        case 7:
            typed = u"ab ";
            scenario.Type(typed);
            keepsCharacters = keepsAtCaret = puts = true;
            break;
        case 8:
            typed = u"q";
            scenario.Type(typed);
            keepsCharacters = keepsAtCaret = puts = true;
            break;
        case 9:
            editor.CleanUpBlocks(u"<BLOCKQUOTE>", pick(3), u"", u"", u"");
            keepsOrder = true;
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
            // The records' (cleared) inner markup stands for the selected part: at a caret
            // nothing goes.
            keepsCharacters = keepsAtCaret = first == last;
            break;
        }
        case 11:
            formats = true;
            editor.ToggleCharacterFormat(std::vector<int>{EditCommandBold, EditCommandItalic,
                                                          EditCommandUnderline}[static_cast<size_t>(pick(3))]);
            break;
        case 12: {
            STR_HTML_FORMAT token;
            token.bold = pick(2) == 0 ? kFormatOn : kFormatOff;
            token.italic = pick(2) == 0 ? kFormatOn : kFormatOff;
            token.font = u"Courier";
            token.colour = 0x0000FF;
            token.htmlSize = pick(8);
            formats = true;
            editor.ApplyFormattingToken(token);
            break;
        }
        case 13: {
            std::vector<htmledit::STR_WORD_ITEM> found;
            const char16_t* const needles[] = {u"a", u"aa", u"one", u"e t", u"lo\r\nWo", u"t"};
            editor.MarkAllOccurrences(needles[pick(std::size(needles))], found, pick(2) == 0, pick(2) == 0,
                                      pick(2) == 0, true);
            // The positions told with each occurrence are those of its live places.
            for (const htmledit::STR_WORD_ITEM& item : found) {
                if (item.startPosition != item.start->MarkupPosition() ||
                    item.endPosition != item.end->MarkupPosition())
                    return log + "\nan occurrence's positions are not those of its places:\n" +
                           EditorScenario::Utf8(scenario.Body());
            }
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
            puts = true;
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
            keepsCharacters = true;   // over a selection (at a caret the line's rules apply)
            break;
        case 19:
            editor.SplitLineAtCaret();
            keepsCharacters = keepsAtCaret = true;
            break;
        case 20: {
            // Also markup put in place of the selection, and a format holding a line and a link.
            const char16_t* markup = kPastes[pick(std::size(kPastes))];
            const int repeat = pick(3);
            if (pickMore(4) == 0)
                markup = kLineAndLinkInAFormat;
            if (pickMore(3) == 0)
                editor.ReplaceSelection(markup, true, 6);
            else
                editor.PasteHtml(markup, repeat, u"<BLOCKQUOTE>", false);
            caretBeforeRest = puts = true;
            break;
        }
        case 21:
            formats = keepsOrder = true;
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
            const std::u16string unchanged = scenario.Body();
            editor.SetEditMode(0);
            scenario.KeyDown(std::vector<int>{VkEnter, VkBack, VkDelete}[static_cast<size_t>(pick(3))], shift, ctrl);
            scenario.Type(u"r");
            editor.SetEditMode(1);
            if (scenario.Body() != unchanged)
                return log + "\na read-only document changed:\n" + EditorScenario::Utf8(scenario.Body());
            break;
        }
        case 26:
            editor.CleanUpBlocks(u"<UL>", pick(3), u"<LI>", u"", u"");
            break;
        case 27:
            typed = kClusters[pick(std::size(kClusters))];
            scenario.Type(typed);
            keepsCharacters = keepsAtCaret = puts = true;
            break;
        case 28: {
            const Insertion& insertion = kInsertions[pick(std::size(kInsertions))];
            editor.InsertHtmlAtSelection(insertion.html);
            typed = insertion.characters;
            keepsCharacters = keepsAtCaret = puts = true;
            break;
        }
        case 29: {
            // A class mark, or its removal, with every selection mode.
            const int modes[] = {5, 6, 11, 0};
            editor.ApplyClassMark(pickMore(2) == 0 ? HtmlTagSpan : HtmlTagFont, u"mark", pickMore(4) == 0,
                                  modes[pickMore(4)]);
            formats = keepsOrder = true;
            break;
        }
        case 30: {
            // The delete command at a caret, three ways: the whole character after it goes, but
            // never out of a table cell.
            bool cellEnd = false;
            if (const HtmlTextRangePtr caret = editor.View().Selection().CreateRange()) {
                caret->Collapse(true);
                editor.View().Selection().SelectText(*caret);
                cellEnd = AtEndOfCell(*caret);
                first = last = caret->StartOffset();
                const HtmlRenderedTextPtr rendered = RenderedTextOf(scenario.Document()->Body());
                around[0] = UnitText(rendered->units, 0, first, true);
                around[1] = UnitText(rendered->units, first, static_cast<long>(rendered->units.size()), true);
            }
            const int how = pickMore(3);
            if (how == 0)
                editor.ExecMshtmlCommand(EditCommandDelete, 0, EditorCommandInput());
            else if (how == 1)
                editor.ReplaceSelection(u"", false, 6);
            else
                editor.DeleteSelection();
            const std::u16string text = Characters(
                UnitText(RenderedTextOf(scenario.Document()->Body())->units, 0, std::numeric_limits<long>::max(), true));
            // A caret in an empty line of several takes that line (DeleteSelection's own rule).
            const bool emptyLine = how != 0 && text == Characters(around[0] + around[1]);
            const std::u16string kept = around[0] + around[1];
            if (measured && linesOnly && !emptyLine &&
                text != Characters(cellEnd ? kept : WithoutCharacterAt(kept, around[0].size())))
                return log + "\nthe delete command did not take one whole character:\nbefore: " +
                       EditorScenario::Utf8(before) + "\nafter: " + EditorScenario::Utf8(scenario.Body());
            break;
        }
        default:
            break;
        }
        const std::u16string after = scenario.Body();
        // A highlight never holds a line or a quote.
        for (const HtmlElementPtr& span : scenario.Document()->GetElementsByTagName(u"SPAN")) {
            if (span->ClassName() == u"highlight" && (!span->GetElementsByTagName(u"DIV").Items().empty() ||
                                                      !span->GetElementsByTagName(u"BLOCKQUOTE").Items().empty()))
                return log + "\na highlight holds a line:\n" + EditorScenario::Utf8(after);
        }
        // No step cuts a character in half.
        if (HasLoneSurrogate(after) && !HasLoneSurrogate(before))
            return log + "\na lone surrogate:\n" + EditorScenario::Utf8(after);
        // A format keeps every character, and no format element it adds holds a line.
        if (formats) {
            const std::u16string text = Characters(
                UnitText(RenderedTextOf(scenario.Document()->Body())->units, 0, std::numeric_limits<long>::max()));
            if (measured && text != Characters(around[0] + selectedText + around[1]))
                return log + "\ncharacters changed by a format:\nbefore: " + EditorScenario::Utf8(before) +
                       "\nafter: " + EditorScenario::Utf8(after);
            if (FormatsHoldingLines(scenario.Document()) > formatsHoldingLines)
                return log + "\na format holds a line:\nbefore: " + EditorScenario::Utf8(before) +
                       "\nafter: " + EditorScenario::Utf8(after);
        }
        // Formats, marks and quotes keep the visible text in its order.
        if (keepsOrder && linesOnly && measured) {
            const std::u16string text = Characters(
                UnitText(RenderedTextOf(scenario.Document()->Body())->units, 0, std::numeric_limits<long>::max()));
            if (text != Characters(around[0] + selectedText + around[1]))
                return log + "\nthe visible text changed its order:\nbefore: " + EditorScenario::Utf8(before) +
                       "\nafter: " + EditorScenario::Utf8(after);
        }
        // A step that adds no character keeps those it leaves in their order (re-quoting by
        // records puts the records' own markup).
        const bool adds = operation == 7 || operation == 8 || operation == 10 || (operation >= 15 && operation <= 17) ||
                          operation == 20 || operation == 27 || operation == 28;
        if (!adds && linesOnly && measured) {
            const std::u16string text = Characters(
                UnitText(RenderedTextOf(scenario.Document()->Body())->units, 0, std::numeric_limits<long>::max()));
            if (!InOrderWithin(text, Characters(around[0] + selectedText + around[1])))
                return log + "\nthe characters left changed their order:\nbefore: " + EditorScenario::Utf8(before) +
                       "\nafter: " + EditorScenario::Utf8(after);
        }
        // What a step puts at the selection never stands directly in a table's parts.
        if (puts && !betweenTableParts && HasContentBetweenTableParts(scenario.Document()))
            return log + "\ncontent between a table's parts:\nbefore: " + EditorScenario::Utf8(before) +
                   "\nafter: " + EditorScenario::Utf8(after);
        // Over a selection in a body of lines the step keeps every other character once (and
        // adds what it types).
        if (keepsCharacters && linesOnly && (selected || atStart) && (first < last || keepsAtCaret) && after != before) {
            const std::u16string expected = Characters(around[0] + typed + around[1]);
            const std::u16string text = Characters(UnitText(RenderedTextOf(scenario.Document()->Body())->units, 0,
                                                            std::numeric_limits<long>::max()));
            if (text != expected)
                return log + "\ncharacters not kept over " + std::to_string(first) + "-" + std::to_string(last) +
                       ":\nbefore: " + EditorScenario::Utf8(before) + "\nafter: " + EditorScenario::Utf8(after);
        }
        // A paste, quoted or not, leaves the caret right after the pasted text.
        if (caretBeforeRest && linesOnly && first <= last) {
            const HtmlTextRangePtr caret = editor.View().Selection().CreateRange();
            const std::vector<HtmlRenderedUnit>& units = RenderedTextOf(scenario.Document()->Body())->units;
            if (!caret || Characters(UnitText(units, caret->EndOffset(), static_cast<long>(units.size()))) !=
                              Characters(around[1]))
                return log + "\nthe caret is not after the pasted text:\nbefore: " + EditorScenario::Utf8(before) +
                       "\nafter: " + scenario.Dump();
        }
        // What a step puts in a body of lines lands in a line.
        if (linesOnly && HasContentOutsideLines(scenario.Document()))
            return log + "\ncontent outside the lines:\nbefore: " + EditorScenario::Utf8(before) +
                   "\nafter: " + EditorScenario::Utf8(after);
        // The step undone gives the body before it, and redone the body after it.
        const size_t added = UndoableCount(scenario) > undoable ? UndoableCount(scenario) - undoable : 0;
        if (options.perStep && added > 0) {
            for (size_t i = 0; i < added; ++i)
                editor.Undo();
            if (scenario.Body() != before)
                return log + "\nundoing the step gave:\n" + EditorScenario::Utf8(scenario.Body()) +
                       "\nbefore it:\n" + EditorScenario::Utf8(before);
            for (size_t i = 0; i < added; ++i)
                editor.Redo();
            if (scenario.Body() != after)
                return log + "\nredoing the step gave:\n" + EditorScenario::Utf8(scenario.Body()) +
                       "\nafter it:\n" + EditorScenario::Utf8(after);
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

// The one seed to run alone, or -1 for all of them.
int SingleSeed()
{
    const char* text = std::getenv("PRVX_EDITOR_RANDOM_SEED");
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    const long seed = std::strtol(text, &end, 10);
    return *end == '\0' && seed >= 0 && seed <= std::numeric_limits<int>::max() ? static_cast<int>(seed) : -1;
}

} // namespace

TEST(EditorRandomEditing, UndoRestoresTheLoadedBodyAndRedoTheEditedOne)
{
    const int single = SingleSeed();
    const int runs = single >= 0 ? 1 : RunCount();
    int failures = 0;
    int changing = 0;
    for (int seed = std::max(single, 0); seed < std::max(single, 0) + runs; ++seed) {
        bool changed = false;
        SessionOptions options;
        options.body = kBodies[static_cast<size_t>(seed) % std::size(kBodies)];
        options.perStep = static_cast<unsigned>(seed) % kPerStepEvery == kPerStepEvery - 1;
        const std::string failure = RunSession(static_cast<unsigned>(seed), options, changed);
        changing += changed ? 1 : 0;
        if (failure.empty())
            continue;
        ++failures;
        if (failures <= 5)
            ADD_FAILURE() << "seed " << seed << ": " << failure;
    }
    EXPECT_EQ(failures, 0) << "of " << runs << " sessions";
    // The sessions edit: nearly every one leaves a changed body behind.
    if (single < 0) {
        EXPECT_GT(changing, runs * 9 / 10);
    }
}

TEST(EditorRandomEditing, ABodyLongerThanTheKeptTextEditsAndUndoes)
{
    SessionOptions options;
    options.body = LongBody();
    options.steps = kLongBodySteps;
    for (int seed = 0; seed < kLongBodyRuns; ++seed) {
        bool changed = false;
        options.perStep = seed % 2 == 1;
        const std::string failure = RunSession(static_cast<unsigned>(seed), options, changed);
        EXPECT_EQ(failure, "") << "seed " << seed;
    }
}
