/*
 * Loads markup into a fresh HtmlDocument through WriteHtmlToDocument, then reads it back. The
 * result is either body text or markup, or image records gathered by CollectDocumentImages.
 */
#include "platform/mshtml/scratch_document.h"

#include "platform/mshtml/element_helpers.h"

HRESULT WriteHtmlToDocument(const HtmlDocumentPtr& document, const std::u16string& html)
{
    if (!document)
        return E_INVALIDARG;
    return document->Write(html) ? S_OK : E_OUTOFMEMORY;
}

std::u16string ConvertHtmlThroughDocument(const std::u16string& html, const bool& bodyOuterText, bool bodyOuterHtml,
                                          bool documentInnerHtml, const bool& documentOuterHtml, const bool& initCom)
{
    (void)initCom;
    HtmlDocumentPtr document = HtmlDocument::Create();
    WriteHtmlToDocument(document, html);
    HtmlElementPtr body = document->Body();
    if (!body)
        return {};
    // The flags are tried in the order body text, HTML outer, HTML inner, body outer, which is not
    // their parameter order; the body's parent is the HTML element.
    if (bodyOuterText)
        return GetElementOuterText(body);
    HtmlElementPtr parent = body->ParentElement();
    if (documentOuterHtml)
        return parent ? GetElementOuterHtml(parent) : std::u16string();
    if (documentInnerHtml)
        return parent ? GetElementInnerHtml(parent, 0) : std::u16string();
    if (bodyOuterHtml)
        return GetElementOuterHtml(body);
    return GetElementInnerHtml(body, 0);
}

void CollectImagesFromHtml(const std::u16string& html, std::vector<STR_HTML_IMAGE>& images, const bool& initCom)
{
    (void)initCom;
    HtmlDocumentPtr document = HtmlDocument::Create();
    WriteHtmlToDocument(document, html);
    CollectDocumentImages(document, images);
}

void CollectDocumentImages(const HtmlDocumentPtr& document, std::vector<STR_HTML_IMAGE>& images)
{
    if (!document)
        return;
    for (const HtmlElementPtr& element : document->All()) {
        // Tag names are compared as stored, against "IMG" in capitals. Records are appended, and
        // entries already in the vector stay.
        if (element->TagName() != u"IMG")
            continue;
        STR_HTML_IMAGE record;
        ReadImageElement(element, record);
        images.push_back(std::move(record));
    }
}
