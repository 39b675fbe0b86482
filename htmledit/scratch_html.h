// One-shot operations on HTML text through a document of its own that no window shows, and
// the switch of an image's source between its "data:" form and a bare form.
#pragma once

#include "platform/mshtml/scratch_document.h"

#include <string>

// Loads the document from the text (as a stream of the text would); S_FALSE for a null
// document, E_OUTOFMEMORY when the markup is over the document layer's limits.
HRESULT LoadObjectFromHtmlText(const std::u16string& text, const HtmlDocumentPtr& document);
// Every image whose source does not begin with "cid:" gets the source "about:blank"; the text
// becomes the body's inner markup. The text stays as it was when it cannot be loaded.
void NeutraliseImageSources(std::u16string& html, const bool& initCom);
// The body's inner markup after every element of the tag was replaced by its content; empty
// when the text cannot be loaded.
std::u16string UnwrapTagInHtml(const std::u16string& html, const std::u16string& tag, const bool& initCom);
// Without (with) the "data:" in front of the image's source; false when nothing changed.
bool StripDataUrlPrefix(const HtmlElementPtr& image);
bool RestoreDataUrlPrefix(const HtmlElementPtr& image);
