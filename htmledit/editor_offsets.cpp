// Character offsets of the editor's selection, selection helpers and text search.
#include "htmledit/editor_line_tools.h"
#include "htmledit/html_editor.h"
#include "htmledit/line_editing.h"

#include <climits>

namespace {

// Moves that reach the document's edge whatever its length.
constexpr long kToDocumentEdge = LONG_MAX / 2;
// The zoom command of the browser.
constexpr int kBrowserCommandOpticalZoom = 63;

} // namespace

int HtmlEditor::GetRangeTextLength(HtmlTextRange* range)
{
    return GetTextLength(range);
}

TextOffsets HtmlEditor::NoteOffsets(HtmlTextRange* range)
{
    // With no range given, a fresh range from the view's selection is measured; without a document
    // the offsets stay default.
    HtmlTextRangePtr own;
    if (range == nullptr) {
        if (!GetHtmlDocument())
            return {};
        own = m_view->Selection().CreateRange();
        range = own.get();
    }
    return NoteTextOffsets(range);
}

void HtmlEditor::SelectOffsets(TextOffsets offsets, HtmlTextRange* range, bool nudge)
{
    HtmlTextRangePtr own;
    // With no range given, the selection's range is used, or a new document range when the
    // selection gives none. nudge then passes the selected range to NudgeCaret.
    if (range == nullptr) {
        if (!GetHtmlDocument())
            return;
        own = m_view->Selection().CreateRange();
        if (!own)
            own = HtmlTextRange::Create(m_document);
        range = own.get();
    }
    if (range == nullptr)
        return;
    MoveRangeToTextOffsets(*range, offsets);
    SelectRange(*range);
    if (nudge)
        NudgeCaret(*range);
}

void HtmlEditor::GetRangeOffsets(int& start, int& end, HtmlTextRange* range)
{
    const TextOffsets offsets = NoteOffsets(range);
    // The offsets are narrowed to int.
    start = static_cast<int>(offsets.start);
    end = static_cast<int>(offsets.end);
}

void HtmlEditor::SelectCharacterRange(int start, int end, HtmlTextRange* range, bool nudge)
{
    SelectOffsets({start, end}, range, nudge);
}

void HtmlEditor::MoveRangeBy(int kind, int count, HtmlTextRange* range)
{
    HtmlTextRangePtr own;
    // With no range given, the method moves a copy of the selection, so m_selectionRange changes
    // only through SelectRange.
    if (range == nullptr) {
        RefreshSelectionInText();
        if (!m_selectionRange)
            return;
        own = m_selectionRange->Duplicate();
        range = own.get();
    }
    // For document start or end the range first moves half of LONG_MAX characters, far enough to
    // reach the edge; other kinds move here by 0 and then only by count.
    const long first = kind == kMoveToDocumentStart ? -kToDocumentEdge : kind == kMoveToDocumentEnd ? kToDocumentEdge : 0;
    range->Move(HtmlTextUnit::Character, first);
    SelectRange(*range);
    if (kind == kMoveToDocumentStart || kind == kMoveToDocumentEnd) {
        // There and back again, so that the caret is drawn at the edge.
        const long step = kind == kMoveToDocumentStart ? 1 : -1;
        // The second move is twice the first in the other direction, so at the end the range goes
        // back 1, then forward 2, stopping again at the edge.
        range->Move(HtmlTextUnit::Character, step);
        SelectRange(*range);
        range->Move(HtmlTextUnit::Character, -2 * step);
        SelectRange(*range);
    }
    if (count != 0) {
        range->Move(HtmlTextUnit::Character, count);
        SelectRange(*range);
    }
}

void HtmlEditor::GetSelectionMarkupPositions(int& start, int& end)
{
    // Both positions stay -1 when no selection range can be had.
    start = end = -1;
    if (!m_selectionRange)
        RefreshSelectionInText();
    if (!m_selectionRange)
        return;
    start = static_cast<int>(m_selectionRange->Start().MarkupPosition());
    end = static_cast<int>(m_selectionRange->End().MarkupPosition());
}

void HtmlEditor::SetSelectionMarkupPositions(const int& start, const int& end)
{
    if (!m_selectionRange)
        RefreshSelectionInText();
    if (!m_selectionRange || !m_markupContainer)
        return;
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    // Both positions must resolve in m_markupContainer and form a range; otherwise the selection
    // is left as it was.
    if (first->MoveToMarkupPosition(m_markupContainer, start) && last->MoveToMarkupPosition(m_markupContainer, end) &&
        m_selectionRange->MoveToPointers(*first, *last))
        SelectRange(*m_selectionRange);
}

void HtmlEditor::ResetSelectionRange()
{
    // In edit mode an existing range is kept; otherwise the range is refreshed.
    if (m_editMode != 1 || !m_selectionRange)
        RefreshSelectionInText();
}

void HtmlEditor::SelectElement(const HtmlElementPtr& element)
{
    if (!element || !GetHtmlDocument())
        return;
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    HtmlTextRangePtr range = HtmlTextRange::Create(m_document);
    // The range runs from just before the element's start to just after its end, and it is
    // scrolled into view.
    if (range && first->MoveAdjacentToElement(element, HtmlAdjacency::BeforeBegin) &&
        last->MoveAdjacentToElement(element, HtmlAdjacency::AfterEnd) && range->MoveToPointers(*first, *last))
        SelectRange(*range, true);
}

bool HtmlEditor::IsWordCharBefore(HtmlTextRange* range)
{
    return HasWordCharacterBefore(range);
}

void HtmlEditor::RestoreEditorPosition(const int& showCaret, const int& line, const int& zoom)
{
    SelectOffsets({});
    if (showCaret == 1) {
        HtmlLayoutBox caret;
        m_view->CaretLine(caret);
        m_host.ShowCaret(caret, true);
    }
    // A positive line moves the caret to that line's start. A positive zoom goes to the browser's
    // zoom command without a prompt.
    if (line > 0)
        GoToDiv(line, kCaretToLineStart, 0, nullptr);
    if (zoom > 0 && m_browser != nullptr) {
        EditorCommandInput input;
        input.hasNumber = true;
        input.number = zoom;
        m_browser->ExecWB(kBrowserCommandOpticalZoom, CommandOptionDontPromptUser, input);
    }
}

bool HtmlEditor::FindTextForward(const std::u16string& text, const bool& matchCase, const bool& wholeWord,
                                 const bool& setOrigin)
{
    return FindTextFrom(text, matchCase, wholeWord, setOrigin, true);
}

bool HtmlEditor::FindTextBackward(const std::u16string& text, const bool& matchCase, const bool& wholeWord,
                                  const bool& setOrigin)
{
    return FindTextFrom(text, matchCase, wholeWord, setOrigin, false);
}

bool HtmlEditor::FindTextFrom(const std::u16string& text, bool matchCase, bool wholeWord, bool setOrigin, bool forward)
{
    if (text.empty() || !GetHtmlDocument())
        return false;
    // setOrigin stores the selection's start as the origin the wrapping search stops at; later
    // searches without it reuse the stored origin.
    if (setOrigin)
        m_searchOrigin = static_cast<int>(NoteOffsets(nullptr).start);
    if (!m_selectionRange)
        RefreshSelectionInText();
    if (!m_selectionRange)
        return false;
    const int flags = (wholeWord ? FindWholeWord : 0) | (matchCase ? FindMatchCase : 0);
    if (!FindTextWrappingOnce(*m_selectionRange, text, flags, forward, m_searchOrigin))
        return false;
    SelectRange(*m_selectionRange, true);
    return true;
}

void HtmlEditor::RefreshSelectionInText()
{
    RefreshSelectionRange();
    if (m_selectionRange)
        KeepRangeInText(*m_selectionRange);
}

void HtmlEditor::SelectRange(HtmlTextRange& range, bool scroll)
{
    m_view->Selection().SelectText(range);
    // A copy is made only for a different range, so passing m_selectionRange itself keeps the same
    // object.
    if (m_selectionRange.get() != &range)
        m_selectionRange = range.Duplicate();
    // The kind becomes 0 for an empty range and 1 otherwise; this method never sets 2.
    m_selectionKind = range.IsEmpty() ? 0 : 1;
    if (scroll)
        ScrollSelectionIntoView();
}

void HtmlEditor::ScrollSelectionIntoView()
{
    HtmlLayoutBox caret;
    const std::int32_t height = m_viewRect.bottom - m_viewRect.top;
    if (height <= 0 || !m_view->CaretLine(caret))
        return;
    // The view scrolls when the caret line starts above it or ends past its height, moving the
    // scroll top by the caret's top. For example, with scroll top 200 and caret top -30, the new
    // scroll top is 170.
    if (caret.top < 0 || caret.bottom > height)
        m_view->ScrollTo(m_view->ScrollTop() + caret.top);
}
