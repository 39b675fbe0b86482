// Element collections, class marks and editable regions of the editor's document.
#include "htmledit/html_editor.h"

#include "htmledit/element_collections.h"

using namespace htmledit;

int HtmlEditor::CollectAllElements(std::vector<STR_HTML_NODE>& out)
{
    // The count comes straight from the shared helper; a missing document is passed through to it
    // unchanged.
    return htmledit::CollectAllElements(GetHtmlDocument(), out);
}

void HtmlEditor::CollectElementsOfCode(std::vector<STR_HTML_NODE>& out, const HtmlTagCode& code)
{
    htmledit::CollectElementsOfCode(GetHtmlDocument(), out, code);
}

void HtmlEditor::UnwrapElementsOfCode(const HtmlTagCode& code, const std::u16string& className)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    // All unwrapping runs inside one HtmlChangeBatch named "Unwrap". m_modified is set only when
    // at least one element was unwrapped.
    HtmlChangeBatch batch(document.get(), u"Unwrap");
    if (htmledit::UnwrapElementsOfCode(document, code, className) > 0)
        m_modified = 1;
}

void HtmlEditor::ScrollToElementById(const std::u16string& name)
{
    // An id or name that matches nothing, or an element without a layout box, leaves the view
    // where it is.
    const HtmlElementPtr element = FindElementByIdOrName(GetHtmlDocument(), name);
    HtmlLayoutBox box;
    // Scrolled so that the element's top is the view's top (as far as the document reaches).
    if (element && LayoutBoxOf(element, box))
        m_view->ScrollTo(box.top);
}

void HtmlEditor::SetContentEditableAll(const bool& set, const bool& editable, const int& mode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    // Which parts may be edited is no edit of the text: nothing to undo.
    EditorUnrecordedChange unrecorded(document);
    htmledit::SetContentEditableAll(document, set, editable, mode);
}

// start and end are markup positions, as ApplyClassMark passes them. The change runs in one "Mark"
// batch and marks the document modified only when the helper reports success.
void HtmlEditor::ApplyClassMarkAt(const int& start, const int& end, const HtmlTagCode& code,
                                  const std::u16string& className, const bool& unmark, const int& mode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    HtmlChangeBatch batch(document.get(), u"Mark");
    if (htmledit::ApplyClassMarkAt(document, m_view->Selection(), start, end, code, className, unmark, mode))
        m_modified = 1;
}

void HtmlEditor::ApplyClassMark(const HtmlTagCode& code, const std::u16string& className, const bool& unmark,
                                const int& mode)
{
    RefreshSelectionRange();
    // A kind-2 selection or a missing range applies nothing. Otherwise both ends' markup positions
    // become the span passed to ApplyClassMarkAt.
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    ApplyClassMarkAt(static_cast<int>(m_selectionRange->Start().MarkupPosition()),
                     static_cast<int>(m_selectionRange->End().MarkupPosition()), code, className, unmark, mode);
}

// False for a missing document or a null pointer, without calling the helper.
bool HtmlEditor::HasMarkedParent(HtmlMarkupPointer* start, HtmlMarkupPointer* end, const HtmlTagCode& code,
                                 const std::u16string& className)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    return document && start != nullptr && end != nullptr &&
           htmledit::HasMarkedParent(document, *start, *end, code, className);
}

// Both selecting helpers fill text and act on the view's selection; without a document they return
// false.
bool HtmlEditor::SelectMarkedParent(std::u16string& text, const std::u16string& tag, const std::u16string& className,
                                    const int& mode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    return document && htmledit::SelectMarkedParent(document, m_view->Selection(), text, tag, className, mode);
}

bool HtmlEditor::SelectMarkedElementInSelection(std::u16string& text, const std::u16string& tag,
                                                const std::u16string& className, const int& mode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    return document &&
           htmledit::SelectMarkedElementInSelection(document, m_view->Selection(), text, tag, className, mode);
}
