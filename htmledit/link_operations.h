// Pieces of the editor's link, list-item, image and decoding operations that work on single
// elements and texts: the markup of a new list item, an image's properties and size written
// from its record, an image put into a link, and selected Base64 text decoded.
#pragma once

#include "platform/mshtml/html_records.h"

#include <string>

namespace htmledit {

// The alignment keyword of an image alignment code: 1 "left", 2 "right", 3 "textTop",
// 4 "absMiddle", 5 "baseline", 6 "absBottom", 7 "bottom", 8 "middle", 9 "top"; empty for others.
std::u16string ImageAlignKeyword(int code);

// The item markup for a list: a blank html becomes "&nbsp;", and html not yet wrapped in the
// tag ("DD", "LI") is wrapped in it.
std::u16string MakeListItemHtml(std::u16string html, const std::u16string& tag);

// Fills an empty name from the file path's name without extension and an empty alt text from
// the name, then writes src (the file path), border, hspace, vspace, alt, name and align.
void WriteImageProperties(const HtmlElementPtr& image, STR_HTML_IMAGE& record);
// The size of a new image: with styleWidth its inline min-width, max-width and width are the
// width in pixels, with styleHeight likewise for the height; the "width" attribute is the width
// in pixels when the width switch is on, else the attribute width when not 0, else removed; the
// "height" attribute the height in pixels when not 0, else the attribute height when not 0,
// else removed.
void WriteNewImageSize(const HtmlElementPtr& image, const STR_HTML_IMAGE& record, bool styleWidth, bool styleHeight);

// An image in the document gets the link: the href of a link that holds it directly is set;
// otherwise, for a non-empty href, the image is put into a new link. An empty href adds no
// link. False when nothing was changed.
bool LinkImageElement(const HtmlElementPtr& image, const std::u16string& href);
// The markup of a new image, inside a link when the href is not empty.
std::u16string NewImageMarkup(const HtmlElementPtr& image, const std::u16string& href);

// The Base64 text (white space skipped) decoded and read as UTF-8; false, with decoded
// untouched, when the text is empty, holds a character outside the alphabet, yields nothing,
// or yields bytes that are no UTF-8 text.
bool DecodeBase64Text(const std::u16string& text, std::u16string& decoded);

} // namespace htmledit
