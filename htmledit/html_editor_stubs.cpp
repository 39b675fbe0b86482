// Operations of the editor that the event hook-up and the editing operations call and whose
// own implementation is still to come. Each does nothing (or the least that keeps its callers
// sound) until its group takes it over.
#include "htmledit/html_editor.h"

int HtmlEditor::GetRangeTextLength(HtmlTextRange* range)
{
    return range != nullptr ? static_cast<int>(range->Text().size()) : 0;
}

void HtmlEditor::GetRangeOffsets(int& start, int& end, HtmlTextRange* range)
{
    if (range == nullptr) {
        RefreshSelectionRange();
        range = m_selectionRange.get();
    }
    start = range != nullptr ? static_cast<int>(range->StartOffset()) : 0;
    end = range != nullptr ? static_cast<int>(range->EndOffset()) : 0;
}

void HtmlEditor::SelectCharacterRange(int start, int end, HtmlTextRange* range, bool /*nudge*/)
{
    HtmlTextRangePtr own;
    if (range == nullptr) {
        own = GetHtmlDocument() ? HtmlTextRange::Create(m_document) : nullptr;
        range = own.get();
    }
    if (range == nullptr)
        return;
    const HtmlTextRangePtr whole = HtmlTextRange::Create(range->Document());
    if (!whole)
        return;
    range->SetEndPoint(u"StartToStart", *whole);
    range->Collapse(true);
    range->MoveEnd(HtmlTextUnit::Character, end);
    range->MoveStart(HtmlTextUnit::Character, start);
    m_view->Selection().SelectText(*range);
}

void HtmlEditor::RefreshSelectedDivs(const bool& /*withPositions*/)
{
}

void HtmlEditor::InsertDivBlock(const int& /*position*/, const std::u16string& /*html*/,
                                std::vector<STR_HTML_BLOCK>& /*lines*/, const STR_HTML_FORMAT* /*format*/,
                                const bool& /*copyQuotes*/, const bool& /*refresh*/, const int& /*count*/)
{
}

void HtmlEditor::DeleteSelectionContents()
{
}

void HtmlEditor::DeleteSelection()
{
}

void HtmlEditor::MarkSelectedBlocks()
{
}

void HtmlEditor::ClearBlockMarks()
{
}

void HtmlEditor::CleanUpBlocks(const std::u16string& /*wrapper*/, int /*mode*/, const std::u16string& /*inner*/,
                               const std::u16string& /*middle*/, const std::u16string& /*second*/)
{
}

void HtmlEditor::OnEditorKeyUp(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseOver(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseMove(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseOut(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorClick(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseDown(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseUp(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorDragStart(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorDoubleClick(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorKeyDown(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::ApplyCaretMode()
{
}

void HtmlEditor::CollectElementsInRange(HtmlTextRange* /*range*/, int /*kind*/, std::vector<STR_HTML_NODE>& /*out*/)
{
}

void HtmlEditor::CheckTypedWords(const int& /*offset*/)
{
}
