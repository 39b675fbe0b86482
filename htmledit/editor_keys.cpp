// The editor's key-down handler while editing: Enter and Backspace with the editor's own
// meaning in lines with quotes, links, horizontal lines, table cells and list-like blocks
// (each change one undo unit "Key Down"), block (line) selection with Shift and the
// navigation keys, scrolling with Ctrl and the page keys, and the block marks.
#include "htmledit/editor_line_tools.h"
#include "htmledit/element_operations.h"
#include "htmledit/fillers.h"
#include "htmledit/html_constants.h"
#include "htmledit/html_editor.h"
#include "htmledit/line_editing.h"
#include "htmledit/markup_text.h"
#include "htmledit/paragraph_format.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text.h"
#include "text/char_classes.h"
#include "text/trim.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum EditorKey : int {
    KeyBack = 0x08,
    KeyEnter = 0x0D,
    KeyAlt = 0x12,
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
};

// Pixels of one scroll step with Ctrl and the arrows, and kept in view by the page keys.
constexpr std::int32_t kScrollStep = 22;
// Lines nearer the top than this are scrolled into view while a block selection grows upward.
constexpr std::int32_t kTopMargin = 70;
// Rendered characters of an empty line of the editor ("&nbsp;" and the line's end).
constexpr int kEmptyLineCharacters = 2;
// Kinds of the range element collector: links and horizontal lines.
constexpr int kLinkNodes = 1;
constexpr int kRuleNodes = 3;
// The status text after Enter in a link.
constexpr std::u16string_view kLinkHint = u". Press Alt+Enter to open, or Ctrl+L to edit this URL.";

// A key of a letter or a digit (virtual keys of letters are their capitals).
bool IsAlphaNumericKey(int key)
{
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

// Whether blocks (lines, quotes, lists) lie inside the element.
bool HoldsBlocks(const HtmlElementPtr& element)
{
    for (const HtmlElementPtr& inner : element->All()) {
        if (inner != element && IsBlockTagName(inner->TagName()))
            return true;
    }
    return false;
}

// The link stays whole: a caret in its text goes after it (before it at its start), where the
// line splits. False when the caret is in no link.
bool MoveBesideLink(HtmlTextRange& caret)
{
    const HtmlElementPtr inside = caret.ParentElement();
    const HtmlElementPtr around = !inside || inside->TagName() == u"A" ? inside : inside->Closest(u"A");
    if (!around)
        return false;
    const HtmlTextRangePtr text = caret.Duplicate();
    const bool atStart = text->MoveToElementText(around) && text->StartOffset() == caret.StartOffset();
    auto edge = HtmlMarkupPointer::Create();
    if (!edge->MoveAdjacentToElement(around, atStart ? HtmlAdjacency::BeforeBegin : HtmlAdjacency::AfterEnd))
        return false;
    return caret.MoveToPointers(*edge, *edge);
}

// Whether the child is all the parent holds, beside blanks, marks and comments.
bool IsOnlyContent(const HtmlElementPtr& parent, const HtmlElementPtr& child)
{
    for (const HtmlNodePtr& node : parent->ChildNodes()) {
        if (node == child || node->Kind() == HtmlNodeKind::Comment)
            continue;
        if (node->Kind() != HtmlNodeKind::Text)
            return false;
        for (char16_t c : node->Data()) {
            if (!IsWhiteSpaceChar(c) && c != htmltext::kLrmChar)
                return false;
        }
    }
    return true;
}

// The block around the caret whose kind chooses what Enter and Backspace do. A format's element
// (a FONT, a SPAN, STRONG, EM) carries a container's code too, and stands for the block; but a
// caret in a format inside a table cell is in the cell, as it is beside the format: the cell's
// keys never reach out of it, even where a quote holds the table.
void FindKeyBlock(const HtmlTextRange* caret, STR_HTML_ELEMENT& block)
{
    FindEnclosingContainer(caret, block, nullptr, false);
    STR_HTML_ELEMENT outer = block;
    while (outer.element && !IsBlockTagCode(outer.code)) {
        const HtmlElementPtr parent = outer.element->ParentElement();
        outer = STR_HTML_ELEMENT{};
        if (!parent)
            return;
        FindEnclosingContainer(caret, outer, parent, false);
    }
    if (outer.code == HtmlTagTd || outer.code == HtmlTagTh)
        block = outer;
}

// Whether the element shows text, a line break or an object (an image, a table, a rule).
bool ShowsAnything(const HtmlElement& element)
{
    if (RendersText(element))
        return true;
    for (const char16_t* tag : {u"IMG", u"TABLE", u"HR", u"INPUT", u"OBJECT"}) {
        if (!element.GetElementsByTagName(tag).Items().empty())
            return true;
    }
    return false;
}

// Whether all the element shows is fillers: marks, blanks and line breaks, no object.
bool ShowsOnlyFillers(const HtmlElement& element)
{
    for (const char16_t* tag : {u"IMG", u"TABLE", u"HR", u"INPUT", u"OBJECT"}) {
        if (!element.GetElementsByTagName(tag).Items().empty())
            return false;
    }
    const std::u16string text = RenderText(element);
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return c == htmltext::kLrmChar || c == u'\u00A0' || IsWhiteSpaceChar(c);
    });
}

std::u16string EmptyLine()
{
    return WrapInEndTag(std::u16string(htmltext::kNbsp), u"<DIV>");
}

} // namespace

void HtmlEditor::OnEditorKeyDown(int /*id*/, HtmlEvent& event)
{
    if (!GetHtmlDocument() || m_window == nullptr)
        return;
    const int key = event.keyCode;
    m_altKey = m_host.IsKeyDown(KeyAlt) ? -1 : 0;
    m_ctrlKey = event.ctrlKey ? -1 : 0;
    m_shiftKey = event.shiftKey ? -1 : 0;
    const bool alt = m_altKey != 0;
    const bool ctrl = m_ctrlKey != 0;
    const bool shift = m_shiftKey != 0;
    const bool typed = IsAlphaNumericKey(key) || IsCharacterKey(key);
    if (!ctrl && !alt && typed)
        m_modified = 1;

    const std::int32_t viewHeight = m_viewRect.bottom - m_viewRect.top;
    if (key == KeyEnter || key == KeyBack) {
        EnterOrBackspace(event, key == KeyEnter);
    } else if (key == KeyDown || key == KeyPageDown || key == KeyRight) {
        if (shift) {
            ExtendBlockSelection(2);
        } else if (ctrl && key == KeyDown) {
            m_view->ScrollTo(m_view->ScrollTop() + kScrollStep);
            event.returnValue = false;
            return;
        } else if (key == KeyPageDown && !ctrl) {
            if (viewHeight > kScrollStep) {
                m_view->ScrollTo(m_view->ScrollTop() + viewHeight - kScrollStep);
                CaretToFirstVisibleLine(kSelectCaretAtStart);
            }
            event.returnValue = false;
            return;
        }
    } else if (key == KeyUp || key == KeyPageUp || key == KeyLeft) {
        if (shift) {
            ExtendBlockSelection(1);
        } else if (ctrl && key == KeyUp) {
            m_view->ScrollTo(m_view->ScrollTop() - kScrollStep);
            event.returnValue = false;
            return;
        } else if (key == KeyPageUp) {
            if (!ctrl && viewHeight > kScrollStep)
                m_view->ScrollTo(m_view->ScrollTop() - (viewHeight - kScrollStep));
            if (ctrl || viewHeight > kScrollStep)
                CaretToFirstVisibleLine(kSelectCaretAtStart);
            event.returnValue = false;
            return;
        }
    }

    if (m_blockSelectActive == 1 || shift || alt)
        return;
    if (ctrl || !typed) {
        if (IsNavigationKey(key))
            ClearBlockMarks();
    } else {
        ClearBlockMarks();
    }
}

void HtmlEditor::ExtendBlockSelection(int direction)
{
    if (m_blockSelectActive == 0) {
        // Only the lines around the caret are read, unless marks of an earlier block selection
        // show: they are cleared over every line.
        if (m_blockMarksShown == 1)
            RefreshSelectedDivs(false);
        else
            RefreshSelectedDivsAround();
        m_blockSelectActive = 1;
        m_blockSelectStarted = 0;
        m_blockSelectDirection = direction;
    }
    if (m_blockSelectStarted == 1) {
        ComputeSelectedDivSpan(m_blockSelection, true);
        MarkSelectedBlocks();
    }
    m_blockSelectStarted = 1;
    const std::int32_t viewHeight = m_viewRect.bottom - m_viewRect.top;
    const STR_HTML_BLOCK* last = nullptr;
    for (const STR_HTML_BLOCK& block : m_blocks) {
        if (block.index == m_blockSelection.last)
            last = &block;
    }
    // (A last line numbered 2 or more has at least two lines before it.)
    if (last == nullptr || m_blockSelection.last <= 1)
        return;
    const HtmlRect box = GetElementBoundingRect(last->element);
    const std::int32_t top = box.top - m_view->ScrollTop();
    const std::int32_t bottom = box.bottom - m_view->ScrollTop();
    if (direction == 2 && bottom + (box.bottom - box.top) > viewHeight)
        m_view->ScrollTo(m_view->ScrollTop() + bottom + (box.bottom - box.top) - viewHeight);
    else if (direction == 1 && m_blockSelectDirection != 1 && top < kTopMargin)
        m_view->ScrollTo(m_view->ScrollTop() - std::abs(top));
}

void HtmlEditor::EnterOrBackspace(HtmlEvent& event, bool enter)
{
    if (m_blockMarksShown == 1) {
        RefreshSelectedDivs(false);
        ClearBlockMarks();
    } else {
        RefreshSelectionInText();
    }
    EditorUndoUnit unit(*this, EditorUndoTitle::KeyDown);
    if (!m_selectionRange)
        return;
    int depth = 0;
    CountAncestorsByTag(m_selectionRange.get(), u"BLOCKQUOTE", depth, nullptr);
    // Enter over selected text takes the text away first (the lines it crosses become one) and
    // then acts at the caret; Ctrl+Enter in a quote keeps its selection, and Enter over a link
    // within its unquoted line has its own way. In a list item or a definition Alt has no way of
    // its own: Alt+Enter takes the selection away first too, so that the new item takes what
    // follows the caret, as with Enter, not what the selection crossed.
    bool ownWay = false;
    bool inItem = false;
    if (enter && m_selectionKind == 1) {
        STR_HTML_ELEMENT around;
        FindEnclosingContainer(m_selectionRange.get(), around, nullptr, false);
        inItem = around.code == HtmlTagLi || around.code == HtmlTagDd;
        std::vector<STR_HTML_NODE> selectedLinks;
        if (around.code == HtmlTagDiv && depth == 0 && m_selectionRange->Text().find(u"\r\n") == std::u16string::npos)
            CollectElementsInRange(m_selectionRange.get(), kLinkNodes, selectedLinks);
        ownWay = !selectedLinks.empty();
    }
    if (enter && (m_altKey == 0 || (inItem && depth == 0)) && (m_ctrlKey == 0 || depth == 0) && m_selectionKind == 1 &&
        !m_selectionRange->IsEmpty() && !ownWay) {
        DeleteRange(m_selectionRange.get(), true, false, 0);
        // A deletion that took all of the joined line leaves it with nothing to show: a filler
        // keeps it a line, and the caret stays in it (before the filler) for the break.
        if (const HtmlElementPtr line = NearestBlockOf(m_selectionRange->Start().Node());
            line && line->TagName() == u"DIV" && line->ChildNodes().empty()) {
            HtmlMutation::Insert(line, 0, HtmlNode::CreateText(std::u16string(htmltext::kNbspChar)));
            m_selectionRange->Start().MoveToContent(line, true);
            m_selectionRange->Collapse(true);
            SelectRange(*m_selectionRange);
        }
        RefreshSelectionInText();
        if (!m_selectionRange)
            return;
        depth = 0;
        CountAncestorsByTag(m_selectionRange.get(), u"BLOCKQUOTE", depth, nullptr);
    }
    const HtmlTextRangePtr selection = m_selectionRange;
    // The kind of block and its element (the keys below read no offsets of its text).
    STR_HTML_ELEMENT block;
    FindKeyBlock(selection.get(), block);
    std::vector<STR_HTML_NODE> links, rules;
    CollectElementsInRange(selection.get(), kLinkNodes, links);
    CollectElementsInRange(selection.get(), kRuleNodes, rules);
    const bool alt = m_altKey != 0;
    const bool ctrl = m_ctrlKey != 0;
    const bool shift = m_shiftKey != 0;
    const HtmlTagCode code = block.code;

    if (code == HtmlTagDiv && !links.empty()) {
        if (!enter)
            return;   // Backspace in a line with a link is the view's own
        event.returnValue = false;
        if (alt) {
            HtmlTextRangePtr text = HtmlTextRange::Create(m_document);
            if (text && text->MoveToElementText(links.front().element))
                SelectRange(*text);
            NotifyNavigation(GetElementHref(links.front().element), GetElementOuterText(links.front().element));
        } else {
            EnterInLink(links.front().element);
        }
    } else if (code == HtmlTagDiv && !rules.empty() && depth > 0) {
        event.returnValue = false;
        if (enter) {
            std::vector<STR_HTML_BLOCK> lines;
            CollectLineBlocks(m_document, lines, LinesOverlapping, selection.get(), false);
            if (!lines.empty()) {
                ModifyLastDivHtml(MarkupAppend, EmptyLine(), lines, nullptr, 0);
                RefreshSelectionInText();
                m_selectionRange->Move(HtmlTextUnit::Character, 1);
                SelectRange(*m_selectionRange);
                NudgeCaret(*m_selectionRange);
            }
            ReleaseBlockList(lines);
        } else {
            selection->Move(HtmlTextUnit::Character, -1);
            SelectRange(*selection);
            NudgeCaret(*selection);
        }
    } else if (code == HtmlTagCodeElement || code == HtmlTagTh || code == HtmlTagTd) {
        if (!enter)
            return;
        event.returnValue = false;
        DeleteRange(selection.get(), false, false, 0);
        InsertLineBreak(0, *selection);
        SelectRange(*selection);
    } else if (depth > 0) {
        if (enter && !ctrl && !alt && !links.empty() && selection->IsEmpty() && MoveBesideLink(*selection))
            SelectRange(*selection);
        QuotedLineKey(event, enter);
    } else if (code == HtmlTagDiv) {
        if (enter && (shift || ctrl)) {
            event.returnValue = false;
            SplitLineAtCaret();
        } else if (!enter && ctrl && !shift) {
            event.returnValue = false;
            DeleteWordBeforeCaret();
        }
    } else if (code == HtmlTagLi || code == HtmlTagDd) {
        if (enter) {
            event.returnValue = false;
            EnterInItem(block);
        } else if (code == HtmlTagDd) {
            BackspaceInDefinition(event, block);
        }
    } else if (code == HtmlTagOl || code == HtmlTagUl || code == HtmlTagDl) {
        event.returnValue = false;
    } else if (code == HtmlTagDt) {
        int beforeLength = 0, afterLength = 0;
        std::u16string beforeHtml, afterHtml;
        GetTextAroundDivs(beforeLength, beforeHtml, afterLength, afterHtml, false);
        if (enter) {
            event.returnValue = false;
            if (beforeLength != 0) {
                InsertDefinitionItem(std::u16string());
            } else {
                std::vector<STR_HTML_BLOCK> lines;
                CollectLineBlocks(m_document, lines, LinesOverlapping, m_selectionRange.get(), false);
                if (!lines.empty())
                    ModifyLastDivHtml(MarkupPrepend, EmptyLine(), lines, nullptr, 0);
                ReleaseBlockList(lines);
            }
            RefreshSelectionInText();
            NudgeCaret(*m_selectionRange);
            m_selectionRange->Move(HtmlTextUnit::Character, 1);
            SelectRange(*m_selectionRange);
        } else if (beforeLength == 0 && GetTextLength(m_selectionRange.get()) == 0) {
            event.returnValue = false;
            const int previous = GetDivIndexBeforeSelection(true);
            if (previous >= 0) {
                const TextOffsets noted = NoteOffsets(m_selectionRange.get());
                RemoveDivAt(previous);
                SelectOffsets(noted.Shifted(-kEmptyLineCharacters, -kEmptyLineCharacters));
            }
        }
    }
}

void HtmlEditor::EnterInLink(const HtmlElementPtr& link)
{
    NotifyStatusText(GetElementHref(link) + std::u16string(kLinkHint));
    HtmlTextRangePtr selection = m_selectionRange;
    if (m_selectionKind == 1 || m_selectionKind == 2)
        DeleteRange(selection.get(), true, false, 0);
    if (MoveBesideLink(*selection))
        SelectRange(*selection);
    int beforeLength = 0, afterLength = 0;
    std::u16string beforeHtml, afterHtml;
    GetTextAroundDivs(beforeLength, beforeHtml, afterLength, afterHtml, false);
    if (afterLength > 0) {
        selection->MoveEnd(HtmlTextUnit::Character, afterLength);
        SelectRange(*selection);
        DeleteRange(selection.get(), true, false, 0);
    }
    STR_HTML_ELEMENT line;
    FindAncestorByTag(selection.get(), line, std::u16string(htmltext::kDiv), nullptr);
    if (!line.element)
        return;
    std::u16string rest = afterHtml;
    if (IsWrappedInTag(rest, std::u16string(htmltext::kDiv)))
        rest = StripOuterTag(rest, std::u16string(htmltext::kDiv));
    // The link stays whole in its line: the rest carries no empty piece of it.
    if (const HtmlElementPtr scratch = HtmlElement::Create(std::u16string(htmltext::kDiv));
        scratch && scratch->PutInnerHtml(rest)) {
        for (const HtmlElementPtr& piece : scratch->GetElementsByTagName(u"A")) {
            if (piece->ChildNodes().empty() && piece->Parent())
                piece->Parent()->RemoveChild(piece);
        }
        rest = scratch->InnerHtml();
    }
    InsertAdjacentMarkup(line.element, MarkupAfterEnd, WrapInEndTag(rest, u"<DIV>"));
    selection->MoveToElementText(line.element);
    selection->Collapse(false);
    SelectRange(*selection);
}

void HtmlEditor::DeleteWordBeforeCaret()
{
    if (IsWordCharBefore(m_selectionRange.get())) {
        m_selectionRange->MoveStart(HtmlTextUnit::Word, -1);
        SelectRange(*m_selectionRange);
    }
    DeleteSelectionContents();
}

void HtmlEditor::EnterInItem(const STR_HTML_ELEMENT& block)
{
    int beforeLength = 0, afterLength = 0;
    std::u16string beforeHtml, afterHtml;
    GetTextAroundDivs(beforeLength, beforeHtml, afterLength, afterHtml, false);
    if (m_shiftKey == 0 || afterLength != 0) {
        GetTextAroundEnclosingBlock(beforeLength, beforeHtml, afterLength, afterHtml, false);
        if (afterLength > 0) {
            m_selectionRange->MoveEnd(HtmlTextUnit::Character, afterLength);
            SelectRange(*m_selectionRange);
        }
        DeleteRange(m_selectionRange.get(), true, false, 0);
        if (block.code == HtmlTagLi)
            InsertListItem(afterHtml);
        else
            InsertDefinitionItem(afterHtml);
        return;
    }
    const bool nearEnd = IsNearDocumentEnd(*m_selectionRange);
    SplitLineAtCaret();
    RefreshSelectionInText();
    NudgeCaret(*m_selectionRange);
    if (nearEnd) {
        m_selectionRange->Move(HtmlTextUnit::Character, 2);
        SelectRange(*m_selectionRange);
    }
}

void HtmlEditor::BackspaceInDefinition(HtmlEvent& event, const STR_HTML_ELEMENT& block)
{
    const int selected = GetTextLength(m_selectionRange.get());
    int before = 0, after = 0;
    std::u16string beforeHtml, afterHtml;
    GetTextAroundEnclosingBlock(before, beforeHtml, after, afterHtml, false);
    if (before != 0 || selected != 0)
        return;
    event.returnValue = false;
    const HtmlTextRangePtr selection = m_selectionRange;
    // The caret's place one character back, taken while the item still has its line: an
    // emptied item has none, and the step back would then go one character too far.
    const HtmlTextRangePtr back = selection->Duplicate();
    back->Collapse(true);
    back->Move(HtmlTextUnit::Character, -1);
    if (after > 0) {
        selection->MoveEnd(HtmlTextUnit::Character, after);
        SelectRange(*selection);
        DeleteRange(selection.get(), false, false, 0);
    }
    selection->MoveToPointers(back->Start(), back->Start());
    SelectRange(*selection);
    RemoveElementWithContent(block.element);
    if (after > 0) {
        std::u16string rest = afterHtml;
        if (IsWrappedInTag(rest, u"DD"))
            rest = StripOuterTag(rest, u"DD");
        STR_HTML_ELEMENT container;
        FindEnclosingBlock(selection.get(), container, nullptr);
        const std::u16string tag = container.element ? container.element->TagName() : std::u16string();
        if (container.element && tag != u"DL" && tag != u"UL" && tag != u"OL") {
            InsertAdjacentMarkup(container.element, MarkupBeforeEnd, rest);
        } else if (const HtmlTextRangePtr at = selection->Duplicate()) {
            // A plain line before the item (or no line with a place for text): the rest goes
            // at the caret, after what stands before it, never lost or put after later items.
            at->PasteHtml(rest);
        }
    }
    selection->Collapse(true);
    SelectRange(*selection);
}

bool HtmlEditor::ReadAroundCaret(std::u16string& before, std::u16string& beforeText, std::u16string& after,
                                 std::u16string& afterText, std::vector<STR_HTML_BLOCK>& lines)
{
    // What is around the caret once the selection is gone (the lines it crossed are one).
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    GetTextAroundPointers(first.get(), before, beforeText, last.get(), after, afterText);
    CollectLineBlocks(m_document, lines, LinesOverlapping, m_selectionRange.get(), false);
    if (lines.empty())
        return false;
    // A caret in a line inside another is in the inner line only (the last that holds it).
    if (m_selectionRange->IsEmpty())
        lines.erase(lines.begin(), lines.end() - 1);
    return true;
}

void HtmlEditor::QuotedLineKey(HtmlEvent& event, bool enter)
{
    const bool ctrl = m_ctrlKey != 0;
    const bool shift = m_shiftKey != 0;
    const bool hadSelection = m_selectionKind == 1 || m_selectionKind == 2;
    if (hadSelection && !(ctrl && shift) && !(enter && ctrl))
        DeleteRange(m_selectionRange.get(), true, false, 0);
    if (enter && !ctrl) {
        if (SplitQuotedLineAtCaret(shift) != QuoteSplit::None)
            event.returnValue = false;
        if (m_selectionRange)
            SelectRange(*m_selectionRange);
        return;
    }
    std::u16string before, beforeText, after, afterText;
    std::vector<STR_HTML_BLOCK> lines;
    if (!ReadAroundCaret(before, beforeText, after, afterText, lines))
        return;

    if (enter && ctrl && shift) {
        // An empty unquoted line before the quoted one; the caret stays in the text.
        event.returnValue = false;
        if (FindPrevUnquotedDivPlusOne(lines.front().index) >= 0) {
            const TextOffsets noted = NoteOffsets(m_selectionRange.get());
            InsertDivBlock(LineBefore, std::u16string(htmltext::kNbsp), lines, nullptr, false, false, 0);
            SelectOffsets(noted.Shifted(kEmptyLineCharacters, kEmptyLineCharacters));
        }
    } else if (enter && ctrl) {
        // An empty unquoted line in front of the last selected line; the selection stays.
        event.returnValue = false;
        const TextOffsets noted = NoteOffsets(m_selectionRange.get());
        ModifyLastDivHtml(MarkupPrepend, EmptyLine(), lines, nullptr, 0);
        SelectOffsets(noted.Shifted(lines.size() > 1 ? 0 : kEmptyLineCharacters, kEmptyLineCharacters));
    } else if (ctrl && !shift) {
        event.returnValue = false;
        DeleteWordBeforeCaret();
    } else if (ctrl && shift) {
        event.returnValue = false;
        const int number = lines.front().index;
        const int previous = number > 0 ? FindPrevEmptyUnquotedDiv(number - 1) : -1;
        if (previous >= 0) {
            const TextOffsets noted = NoteOffsets(m_selectionRange.get());
            RemoveDivAt(previous);
            SelectOffsets(noted.Shifted(-kEmptyLineCharacters, -kEmptyLineCharacters));
        }
    } else if (hadSelection) {
        event.returnValue = false;
    } else {
        // The fillers before the caret go with it, so that Backspace removes a visible character.
        // (The markup read drops the fillers; the text keeps them.)
        while (!beforeText.empty() && beforeText.back() == htmltext::kLrmChar) {
            m_selectionRange->MoveStart(HtmlTextUnit::Character, -1);
            const char16_t shownBefore = beforeText.size() > 1 ? beforeText[beforeText.size() - 2] : u'\0';
            const HtmlElementPtr line = lines.empty() ? nullptr : lines.back().element;
            if ((shownBefore == u'\0' || shownBefore == u'\r' || shownBefore == u'\n') && line && line->Parent() &&
                ShowsOnlyFillers(*line)) {
                // The filler starts the line. Where it was all the line showed (a quote emptied
                // by Enter at its start), the character shown before the caret is the line
                // itself: the filler goes, then the line, and the caret goes to the end of the
                // line before. Without the filler the line would show nothing, and the view's
                // Backspace would take a character of the line before it.
                const HtmlTextRangePtr back = m_selectionRange->Duplicate();
                back->Collapse(true);
                const bool hasBack = back->Move(HtmlTextUnit::Character, -1) != 0;
                SelectRange(*m_selectionRange);
                DeleteSelectionContents();
                // At the document's start there is no line before: the emptied line stays.
                event.returnValue = false;
                if (hasBack && line->Parent() && !ShowsAnything(*line)) {
                    HtmlMutation::Remove(line);
                    back->Collapse(true);
                    m_selectionRange->MoveToPointers(back->Start(), back->Start());
                }
                break;
            }
            if (IsWhiteSpaceChar(shownBefore)) {
                // A blank before the filler is the character shown before the caret. Without
                // the filler it would end the line and no longer show, and the view's Backspace
                // would take the letter before it: take the blank here, with the filler. So is
                // a line break before it inside a line that shows more (after a list in the
                // quote, say): the break goes with the filler, and the text before it stays.
                m_selectionRange->MoveStart(HtmlTextUnit::Character, -1);
                event.returnValue = false;
                beforeText.pop_back();
            }
            SelectRange(*m_selectionRange);
            DeleteSelectionContents();
            beforeText.pop_back();
            if (!event.returnValue)
                break;
        }
    }
    ReleaseBlockList(lines);
    if (m_selectionRange)
        SelectRange(*m_selectionRange);
}

void HtmlEditor::SplitQuote(std::vector<STR_HTML_BLOCK>& lines, std::u16string before, std::u16string after, bool shift)
{
    STR_HTML_FORMAT format;
    ReadElementFormat(lines.front().element, format);
    const int marks = CountCharacter(after, htmltext::kLrmChar);
    after = RemoveCharacter(after, htmltext::kLrmChar);
    const bool textBefore = CountOtherCharacters(before, htmltext::kLrmChar) > 0;
    if (CountOtherCharacters(after, htmltext::kLrmChar) > 0) {
        // Text after the caret: it goes to a quoted line of its own, an empty line between.
        const STR_HTML_BLOCK& line = lines.front();
        const HtmlElementPtr content = line.quotedBlocks.empty() ? line.element : line.quotedBlocks.back().element;
        if (m_documentMode < 8 && before.empty())
            before = std::u16string(htmltext::kLrm);   // keeps the emptied quote open
        content->PutInnerHtml(before);
        InsertDivBlock(LineAfter, after, lines, &format, true, false, 0);
        if (!shift || textBefore)
            InsertDivBlock(LineBefore, std::u16string(htmltext::kNbsp), lines, nullptr, shift, false, 0);
    } else {
        InsertDivBlock(LineAfter, std::u16string(htmltext::kNbsp), lines, nullptr, shift, false, marks);
    }
}

HtmlEditor::QuoteSplit HtmlEditor::SplitQuotedLineAtCaret(bool shift, bool byMarkupOnly)
{
    if (!m_selectionRange || !GetHtmlDocument())
        return QuoteSplit::None;
    if (!byMarkupOnly && SplitQuotedLineByNodes(shift))
        return QuoteSplit::ByNodes;
    std::u16string before, beforeText, after, afterText;
    std::vector<STR_HTML_BLOCK> lines;
    if (!ReadAroundCaret(before, beforeText, after, afterText, lines))
        return QuoteSplit::None;
    // A quote that holds lines, lists or quotes of its own, or that is not the line's
    // innermost, is split as a block by the view; the editor's split rebuilds the line.
    const HtmlElementPtr inside = m_selectionRange->ParentElement();
    const HtmlElementPtr quote =
        !inside || inside->TagName() == u"BLOCKQUOTE" ? inside : inside->Closest(u"BLOCKQUOTE");
    const std::vector<STR_HTML_ELEMENT>& quotes = lines.front().quotedBlocks;
    bool chain = !quotes.empty();   // each quote all that the line or the quote before holds
    for (size_t i = 0; chain && i < quotes.size(); ++i) {
        const HtmlElementPtr outer = i == 0 ? lines.front().element : quotes[i - 1].element;
        chain = quotes[i].element && quotes[i].element->ParentElement() == outer &&
                IsOnlyContent(outer, quotes[i].element);
    }
    QuoteSplit split = QuoteSplit::None;
    if (chain && quote == quotes.back().element && !HoldsBlocks(quote)) {
        SplitQuote(lines, before, after, shift);
        split = QuoteSplit::ByMarkup;
    }
    ReleaseBlockList(lines);
    return split;
}
