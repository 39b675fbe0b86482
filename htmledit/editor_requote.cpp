// Deleting across lines, rebuilding lines with other quote levels, the markup positions of a
// line, extending a selection to the end of its line, and the marks of empty selected lines.
#include "htmledit/editor_line_tools.h"
#include "htmledit/html_editor.h"
#include "htmledit/line_editing.h"
#include "platform/mshtml/element_helpers.h"

void HtmlEditor::DeleteRange(HtmlTextRange* range, bool viaPaste, bool viaMarkup, int move)
{
    if (range == nullptr)
        return;
    DeleteRangeContent(*range, viaMarkup ? DeleteByMarkup : viaPaste ? DeleteByPaste : DeleteAsText);
    if (move != 0)
        range->Move(HtmlTextUnit::Character, move);
    SelectRange(*range);
}

void HtmlEditor::DeleteSelectionContents()
{
    if (!m_selectionRange)
        RefreshSelectionInText();
    if (m_selectionKind == 2) {
        m_view->Selection().Empty();
        m_controlRange.clear();
        m_selectionKind = 0;
        return;
    }
    DeleteRange(m_selectionRange.get(), false, false, 0);
}

void HtmlEditor::DeleteSelection()
{
    if (!GetHtmlDocument())
        return;
    RefreshSelectionInText();
    if (m_selectionRange && m_selectionRange->HoldsTagsOnly()) {
        // A selection of tags alone holds no character: it is a caret, and the character after
        // it goes.
        m_selectionRange->Collapse(true);
        SelectRange(*m_selectionRange);
    }
    RefreshSelectedDivs(false);
    if (!m_selectionRange)
        return;
    if (m_selectionRange->IsEmpty() && m_blockSelection.count > 1) {
        // A caret in a line inside another is in the inner line only (the last that holds it).
        for (STR_HTML_BLOCK& block : m_blocks)
            block.overlaps = block.overlaps && block.index == m_blockSelection.last;
        ComputeSelectedDivSpan(m_blockSelection, false);
    }
    if (m_blocks.size() == 1) {
        ExecMshtmlCommand(EditCommandDelete, CommandOptionDefault, EditorCommandInput());
    } else if (m_blocks.size() > 1) {
        EditorUndoUnit unit(*this, EditorUndoTitle::Delete);
        if (m_blockSelection.count == 1) {
            const STR_HTML_BLOCK& line = m_blocks[static_cast<size_t>(m_blockSelection.first)];
            // A line of no text that shows an image is no empty line: the image is its character.
            if (IsEmptyLine(line) && (!line.element || line.element->GetElementsByTagName(u"IMG").Length() == 0)) {
                DropUnselectedDivs();
                InsertDivBlock(LineRemoved, std::u16string(), m_blocks, nullptr, false, false, 0);
            } else {
                ExecMshtmlCommand(EditCommandDelete, CommandOptionDefault, EditorCommandInput());
            }
        } else if (m_blockSelection.count > 1) {
            // The rest of the last line joins the rest of the first, as one line.
            const HtmlElementPtr first = m_blocks[static_cast<size_t>(m_blockSelection.first)].element;
            const HtmlElementPtr last = m_blocks[static_cast<size_t>(m_blockSelection.last)].element;
            DeleteRange(m_selectionRange.get(), true, false, 0);
            JoinLines(first, last);
            m_selectionRange->Collapse(true);
            SelectRange(*m_selectionRange);
        }
    }
    m_modified = 1;
}

void HtmlEditor::RequoteLines(std::vector<STR_HTML_BLOCK> lines)
{
    if (lines.empty() || !GetHtmlDocument())
        return;
    RefreshSelectionInText();
    if (!m_selectionRange || !RequoteSelectedLines(*m_selectionRange, std::move(lines)))
        return;
    SelectRange(*m_selectionRange, true);
    m_modified = 1;
}

void HtmlEditor::GetSelectionPositionsAndWrap(int& start, int& end, const std::u16string& text)
{
    start = end = -1;
    RefreshSelectionInText();
    if (!m_selectionRange)
        return;
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    first->MoveToPointer(m_selectionRange->Start());
    last->MoveToPointer(m_selectionRange->End());
    start = static_cast<int>(first->MarkupPosition());
    end = static_cast<int>(last->MarkupPosition());
    if (!text.empty() && start != end) {
        HtmlChangeBatch batch(m_document.get());
        HtmlMarkupServices::InsertText(text, *last);
        HtmlMarkupServices::InsertText(text, *first);
        m_modified = 1;
    }
}

HRESULT HtmlEditor::SetDivMarkupPositions(STR_HTML_BLOCK& block)
{
    if (!block.element)
        return S_FALSE;
    SetBlockMarkupPositions(block);
    return S_OK;
}

bool HtmlEditor::ExtendSelectionToLineEnd()
{
    int start = 0, end = 0;
    GetSelectionPositionsAndWrap(start, end, std::u16string());
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(GetHtmlDocument(), lines, LinesAll, m_selectionRange.get(), false);
    const int first = FirstSelectedLine(lines);
    const int last = LastSelectedLine(lines);
    bool changed = false;
    if (m_selectionRange && first >= 0 && last >= 0) {
        STR_HTML_BLOCK& line = lines[static_cast<size_t>(last)];
        SetBlockMarkupPositions(line);
        const HtmlTextRangePtr copy = m_selectionRange->Duplicate();
        if (end == line.markupPositions[0] + 1) {
            // The selection ends at the start of the line: it takes the line's text.
            copy->MoveToElementText(line.element);
            if (!IsNearDocumentEnd(*copy))
                copy->MoveEnd(HtmlTextUnit::Character, -1);
            changed = m_selectionRange->SetEndPoint(u"EndToEnd", *copy);
        } else if (line.markupPositions[1] == end + 1 && static_cast<size_t>(last) + 1 < lines.size()) {
            // It ends at the end of the line: it takes the next line.
            const HtmlElementPtr& next = lines[static_cast<size_t>(last) + 1].element;
            auto before = HtmlMarkupPointer::Create();
            auto after = HtmlMarkupPointer::Create();
            if (before->MoveAdjacentToElement(next, HtmlAdjacency::BeforeBegin) &&
                after->MoveAdjacentToElement(next, HtmlAdjacency::AfterEnd) && copy->MoveToPointers(*before, *after))
                changed = m_selectionRange->SetEndPoint(u"EndToEnd", *copy);
        }
        if (changed)
            SelectRange(*m_selectionRange, true);
    }
    ReleaseBlockList(lines);
    return changed;
}

void HtmlEditor::MarkSelectedBlocks()
{
    if (m_blocks.empty() || m_blockSelection.count == 0 || m_blockSelection.first < 0 || m_blockSelection.last < 0)
        return;
    m_blockMarksShown = MarkEmptySelectedLines(m_blocks) ? 1 : 0;
}

void HtmlEditor::ClearBlockMarks()
{
    if (m_blockMarksShown != 1)
        return;
    ClearEmptyLineMarks(m_blocks);
    m_blockMarksShown = 0;
}
