// HTML text run through a document that no window shows: writing markup into a document,
// and reading a body back as text or markup.
#pragma once

#include "platform/mshtml/html_records.h"
#include "text/bstr.h"

#include <string>
#include <vector>

// Writes the markup into the document (replacing its content). S_OK, or E_OUTOFMEMORY when
// the markup is over the document layer's limits (the document is then empty).
HRESULT WriteHtmlToDocument(const HtmlDocumentPtr& document, const std::u16string& html);

// Writes the markup into a scratch document and returns, by the first flag that is set:
// the body's text, the trimmed outer markup of the HTML element, the inner markup of the
// HTML element, the trimmed outer markup of the body; with no flag set the body's inner
// markup. Empty when there is no body. The COM flag has no effect here.
std::u16string ConvertHtmlThroughDocument(const std::u16string& html, const bool& bodyOuterText, bool bodyOuterHtml,
                                          bool documentInnerHtml, const bool& documentOuterHtml, const bool& initCom);

// Appends one record per image element of the document, in document order.
void CollectDocumentImages(const HtmlDocumentPtr& document, std::vector<STR_HTML_IMAGE>& images);

// Appends one record per image element of the markup, in document order.
void CollectImagesFromHtml(const std::u16string& html, std::vector<STR_HTML_IMAGE>& images, const bool& initCom);
