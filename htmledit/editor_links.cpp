// Links, list items, images and decoding at the editor's selection.
#include "htmledit/html_editor.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/element_collections.h"
#include "htmledit/link_operations.h"
#include "platform/mshtml/element_helpers.h"

using namespace htmledit;

namespace {

// The innermost container element (a block, or an inline container such as SPAN or FONT)
// around the range's start, below the line's DIV; null at a DIV or the BODY.
HtmlElementPtr InnermostContainer(const HtmlTextRange& range, HtmlTagCode& code)
{
    STR_HTML_ELEMENT record;
    FindEnclosingContainer(&range, record);
    code = record.code;
    return record.element;
}

// The markup parsed and put right after the element (or at the end of its content); false
// when it cannot be.
bool PasteAfter(const HtmlElementPtr& element, const std::u16string& html,
                HtmlAdjacency where = HtmlAdjacency::AfterEnd)
{
    const HtmlDocumentPtr document = element ? element->OwnerDocument() : nullptr;
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    auto after = HtmlMarkupPointer::Create();
    if (!range || !after->MoveAdjacentToElement(element, where) || !range->MoveToPointers(*after, *after) ||
        !range->PasteHtml(html))
        return false;
    // An item put beside a table's rows goes into a cell.
    MoveContentOutOfTableParts(*range, element);
    return true;
}

// The link element pasted just before the place, or null.
HtmlElementPtr LinkBefore(const HtmlMarkupPointer& place)
{
    auto walker = HtmlMarkupPointer::Create();
    if (!walker->MoveToPointer(place))
        return nullptr;
    const HtmlMarkupStep step = walker->Left(false);
    return step.context == HtmlMarkupContext::EnterScope && step.element && step.element->TagName() == u"A"
               ? step.element
               : nullptr;
}

} // namespace

void HtmlEditor::CollectElementsInRange(HtmlTextRange* range, int kind, std::vector<STR_HTML_NODE>& out)
{
    htmledit::CollectElementsInRange(range, kind, out);
}

void HtmlEditor::ApplyLink(STR_HTML_NODE& node)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    // A link that left the document (it went with the content of an outer link taken away
    // before it) is no longer there to change; the undo log keeps it as it was.
    if (node.element && node.element->OwnerDocument() != document)
        return;
    HtmlChangeBatch batch(document.get(), u"Link");
    if (node.href.empty()) {
        if (node.element) {
            node.innerHtml = GetElementInnerHtml(node.element, 0);
            node.element->PutOuterHtml(node.innerHtml);
        }
        m_fmtLinkHref.clear();
        m_hoverText.clear();
    } else if (node.element) {
        node.element->SetAttribute(u"href", node.href);
        // An empty text would leave an invisible link: the link keeps its text then.
        if (!node.outerText.empty())
            node.element->PutInnerText(node.outerText);
        m_fmtLinkHref = node.href;
        m_hoverText = GetElementOuterText(node.element);
    } else {
        const HtmlElementPtr link = document->CreateElement(u"A");
        if (!link)
            return;
        link->SetAttribute(u"href", node.href);
        link->PutInnerText(node.outerText.empty() ? node.href : node.outerText);
        node.outerHtml = GetElementOuterHtml(link);
        node.element = link;
        RefreshSelectionRange();
        if (m_selectionKind != 2 && m_selectionRange && m_selectionRange->PasteHtml(node.outerHtml)) {
            MoveContentOutOfTableParts(*m_selectionRange);
            // The record holds the link as it stands in the document.
            if (const HtmlElementPtr pasted = LinkBefore(m_selectionRange->Start()))
                node.element = pasted;
            m_view->Selection().SelectText(*m_selectionRange);
        }
        m_fmtLinkHref = node.href;
        m_hoverText = GetElementOuterText(node.element);
    }
    m_modified = 1;
}

void HtmlEditor::RemoveLinksInSelection()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    RefreshSelectionRange();
    if (!document || m_selectionKind == 2 || !m_selectionRange)
        return;
    TextOffsets noted = NoteOffsets(m_selectionRange.get());
    std::vector<STR_HTML_NODE> links;
    CollectElementsInRange(m_selectionRange.get(), NodesLinks, links);
    if (links.empty())
        return;
    HtmlChangeBatch batch(document.get(), u"Link");
    if (m_selectionKind == 0 && m_selectionRange->MoveToElementText(links.front().element)) {
        m_view->Selection().SelectText(*m_selectionRange);
        noted = NoteOffsets(m_selectionRange.get());
    }
    // Last first: a link inside another goes before the outer one rewrites its content.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        link->href.clear();
        ApplyLink(*link);
        link->element.reset();
    }
    SelectOffsets(noted);
}

void HtmlEditor::InsertDefinitionAfterTerm()
{
    EditorUndoUnit unit(*this, EditorUndoTitle::List);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    HtmlTagCode code = HtmlTagBody;
    const HtmlElementPtr term = InnermostContainer(*m_selectionRange, code);
    if (code != HtmlTagDt || !term)
        return;
    m_selectionRange->Collapse(false);
    m_view->Selection().SelectText(*m_selectionRange);
    // After the term itself, also when the caret sits in an inline element inside it.
    if (!PasteAfter(term, u"<DD>&nbsp;</DD>"))
        return;
    m_selectionRange->Move(HtmlTextUnit::Character, 1);
    m_view->Selection().SelectText(*m_selectionRange);
    m_modified = 1;
}

void HtmlEditor::InsertDefinitionItem(std::u16string html)
{
    EditorUndoUnit unit(*this, EditorUndoTitle::List);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    html = MakeListItemHtml(std::move(html), u"DD");
    HtmlTagCode code = HtmlTagBody;
    const HtmlElementPtr item = InnermostContainer(*m_selectionRange, code);
    if ((code != HtmlTagDt && code != HtmlTagDd) || !item || !PasteAfter(item, html))
        return;
    if (m_selectionRange->MoveToElementText(item)) {
        m_selectionRange->Collapse(false);
        m_view->Selection().SelectText(*m_selectionRange);
    }
    m_modified = 1;
}

void HtmlEditor::InsertListItem(std::u16string html)
{
    EditorUndoUnit unit(*this, EditorUndoTitle::List);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    html = MakeListItemHtml(std::move(html), u"LI");
    HtmlTagCode code = HtmlTagBody;
    const HtmlElementPtr item = InnermostContainer(*m_selectionRange, code);
    // A new item follows the item the caret is in; in any other container (a table cell, a
    // line) it goes at the end of the container's content, where a reparse leaves it. In a line
    // inside an item it comes in a list of its own: bare, it would end the outer item there.
    if (code != HtmlTagLi) {
        for (HtmlElementPtr at = item; at; at = at->ParentElement()) {
            const std::u16string& tag = at->TagName();
            if (tag == u"UL" || tag == u"OL")
                break;
            if (tag == u"LI") {
                html = u"<UL>" + html + u"</UL>";
                break;
            }
        }
    }
    if (!item || !PasteAfter(item, html, code == HtmlTagLi ? HtmlAdjacency::AfterEnd : HtmlAdjacency::BeforeEnd))
        return;
    if (m_selectionRange->MoveToElementText(item)) {
        m_selectionRange->Collapse(false);
        m_view->Selection().SelectText(*m_selectionRange);
    }
    m_modified = 1;
}

void HtmlEditor::ApplyImage(STR_HTML_IMAGE& image, const bool& styleWidth, const bool& styleHeight)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document || m_window == nullptr)
        return;
    HtmlElementPtr element = image.element;
    const bool existing = element != nullptr;
    if (!existing)
        element = document->CreateElement(u"IMG");
    if (!element)
        return;
    HtmlChangeBatch batch(document.get(), u"Image");
    WriteImageProperties(element, image);
    if (existing) {
        LinkImageElement(element, image.linkHref);
        m_modified = 1;
        return;
    }
    m_modified = 1;
    WriteNewImageSize(element, image, styleWidth, styleHeight);
    const std::u16string markup = NewImageMarkup(element, image.linkHref);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    if (m_selectionKind != 0) {
        DeleteSelectionContents();
        RefreshSelectionRange();
        if (!m_selectionRange)
            return;
    }
    if (m_selectionRange->PasteHtml(markup)) {
        m_selectionRange->Collapse(false);
        m_view->Selection().SelectText(*m_selectionRange);
    }
}

void HtmlEditor::DecodeSelection(const int& raw)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    // Opened and closed on every path, also when nothing is selected.
    HtmlMarkupServices::BeginUndoUnit(document, u"Decode");
    RefreshSelectionRange();
    const std::u16string text = m_selectionKind != 2 && m_selectionRange ? m_selectionRange->Text() : std::u16string();
    std::u16string replacement = text;
    const bool usable = !text.empty() && (raw != 0 || DecodeBase64Text(text, replacement));
    if (usable)
        ReplaceSelection(replacement, false, 0);
    HtmlMarkupServices::EndUndoUnit(document);
}
