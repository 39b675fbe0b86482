/*
 * Runs one-shot HTML edits by writing the text into a fresh document, changing its elements there
 * and reading back the body's inner markup. It also switches an image's source between its "data:"
 * form and a bare form. Load gives null when the write fails or leaves no body; callers then keep
 * the text or return empty.
 */
#include "htmledit/scratch_html.h"

#include "platform/mshtml/element_helpers.h"
#include "text/escaping.h"
#include "text/nocase.h"

namespace {

HtmlDocumentPtr Load(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    // A failed write and a document without a body both count as failure, so no caller reads a
    // null Body.
    if (WriteHtmlToDocument(document, html) != S_OK || !document->Body())
        return nullptr;
    return document;
}

} // namespace

HRESULT LoadObjectFromHtmlText(const std::u16string& text, const HtmlDocumentPtr& document)
{
    if (!document)
        return S_FALSE;
    return WriteHtmlToDocument(document, text);
}

void NeutraliseImageSources(std::u16string& html, const bool& initCom)
{
    (void)initCom;
    HtmlDocumentPtr document = Load(html);
    if (!document)
        return;
    for (const HtmlElementPtr& image : document->GetElementsByTagName(u"IMG")) {
        std::u16string source;
        image->GetAttribute(u"src", source);
        // The prefix is tested, case ignored, on the source as WithoutUrlEndSpaces gives it.
        if (!BeginsWithNoCaseW(std::u16string(WithoutUrlEndSpaces(source)), u"cid:"))
            image->SetAttribute(u"src", u"about:blank");
    }
    html = GetElementInnerHtml(document->Body(), 0);
}

std::u16string UnwrapTagInHtml(const std::u16string& html, const std::u16string& tag, const bool& initCom)
{
    (void)initCom;
    HtmlDocumentPtr document = Load(html);
    if (!document)
        return {};
    for (const HtmlElementPtr& element : document->All()) {
        // The document's own elements stay.
        if (CompareNoCaseW(element->TagName(), tag) != 0 || element->TagName() == u"HTML" ||
            element->TagName() == u"HEAD" || element->TagName() == u"BODY")
            continue;
        HtmlNodePtr parent = element->Parent();
        if (!parent)
            continue;
        // The children are detached first, then put back at the element's old index, so they keep
        // their order in its place: unwrapping B in x<b>y<i>z</i></b> gives x, y and <i>z</i> side
        // by side.
        const size_t index = element->IndexInParent();
        const std::vector<HtmlNodePtr> children = element->ChildNodes();
        element->RemoveAllChildren();
        parent->RemoveChild(element);
        parent->InsertChildren(index, children);
    }
    return GetElementInnerHtml(document->Body(), 0);
}

bool StripDataUrlPrefix(const HtmlElementPtr& image)
{
    std::u16string source;
    if (!image || !image->GetAttribute(u"src", source) || !BeginsWithNoCaseW(source, u"data:"))
        return false;
    // Five characters are dropped, the length of "data:", whatever their case.
    image->SetAttribute(u"src", source.substr(5));
    return true;
}

bool RestoreDataUrlPrefix(const HtmlElementPtr& image)
{
    std::u16string source;
    // A source already beginning with "data:" is left alone, so a second call adds no second
    // prefix.
    if (!image || !image->GetAttribute(u"src", source) || BeginsWithNoCaseW(source, u"data:"))
        return false;
    image->SetAttribute(u"src", u"data:" + source);
    return true;
}
