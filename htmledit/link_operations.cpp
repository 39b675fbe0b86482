/*
 * Element-level steps of the editor's image, link, list-item and decoding commands. Each function
 * either writes attributes and inline style onto one element through SetAttribute and
 * RemoveAttribute, or returns a markup string. Link addresses are quoted with QuoteAttributeValue
 * from the link markup helpers. No state is kept between calls.
 */
#include "htmledit/link_operations.h"

#include "htmledit/fillers.h"
#include "htmledit/inline_style.h"
#include "htmledit/link_markup.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_markup.h"
#include "system/path_text.h"
#include "text/base64.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"

namespace htmledit {

std::u16string ImageAlignKeyword(int code)
{
    static const char16_t* const kKeywords[] = {u"left",      u"right",  u"textTop", u"absMiddle", u"baseline",
                                                u"absBottom", u"bottom", u"middle",  u"top"};
    // Codes 1 to 9 index the table at code-1. Any other code gives an empty keyword, which
    // WriteImageProperties still writes as the align value.
    if (code < 1 || code > 9)
        return {};
    return kKeywords[code - 1];
}

std::u16string MakeListItemHtml(std::u16string html, const std::u16string& tag)
{
    // A blank item shows one blank, however many it was given.
    if (FillBlankContent(html, u"&nbsp;"))
        html = u"&nbsp;";
    // The IsWrappedInTag check keeps an item from being wrapped twice: "x" with "LI" gives
    // "<LI>x</LI>", while "<LI>x</LI>" stays as it is.
    if (!IsWrappedInTag(html, tag))
        html = u"<" + tag + u">" + html + u"</" + tag + u">";
    return html;
}

void WriteImageProperties(const HtmlElementPtr& image, STR_HTML_IMAGE& record)
{
    if (!image)
        return;
    // The name is filled first so that an empty alt text can fall back to the name just derived
    // from the path.
    if (record.name.empty())
        record.name = GetFileNameFromPath(record.filePath, false);
    if (record.altText.empty())
        record.altText = record.name;
    // The path goes in as it is: on this system a doubled separator would change the file
    // name ("\") or turn the path into a network reference ("//").
    image->SetAttribute(u"src", record.filePath);
    image->SetAttribute(u"border", IntToText(record.border));
    image->SetAttribute(u"hspace", IntToText(record.horizontalSpace));
    image->SetAttribute(u"vspace", IntToText(record.verticalSpace));
    image->SetAttribute(u"alt", record.altText);
    image->SetAttribute(u"name", record.name);
    image->SetAttribute(u"align", ImageAlignKeyword(record.alignment));
}

void WriteNewImageSize(const HtmlElementPtr& image, const STR_HTML_IMAGE& record, bool styleWidth, bool styleHeight)
{
    if (!image)
        return;
    // Index 1 holds the width in pixels and index 3 the height; a non-zero index 0 chooses the
    // pixel width for the width attribute.
    const int widthPixels = record.shortValues[1];
    const int heightPixels = record.shortValues[3];
    std::u16string style = GetElementStyleText(image);
    // Before each declaration, a ';' is added if the text does not already end with one, followed
    // by a space. For example, "color: red" becomes "color: red; min-width: 40px".
    auto add = [&style](const std::u16string& name, int pixels) {
        if (!style.empty() && style.back() != u';')
            style += u";";
        if (!style.empty())
            style += u" ";
        style += name + u": " + IntToText(pixels) + u"px";
    };
    if (styleWidth) {
        add(u"min-width", widthPixels);
        add(u"max-width", widthPixels);
        add(u"width", widthPixels);
    }
    if (styleHeight) {
        add(u"min-height", heightPixels);
        add(u"max-height", heightPixels);
        add(u"height", heightPixels);
    }
    if (styleWidth || styleHeight)
        SetElementStyleText(image, style);
    // Worked cases: when index 0 is set and the pixel width is 0, the attribute is still written
    // as "0". When index 0 is 0 and longValues[0] is 120, it is written as "120". When both are 0,
    // the attribute is removed.
    const int width = record.shortValues[0] != 0 ? widthPixels : record.longValues[0];
    if (record.shortValues[0] != 0 || width != 0)
        image->SetAttribute(u"width", IntToText(width));
    else
        image->RemoveAttribute(u"width");
    // The height has no switch: the pixel height wins whenever it is non-zero.
    const int height = heightPixels != 0 ? heightPixels : record.longValues[1];
    if (height != 0)
        image->SetAttribute(u"height", IntToText(height));
    else
        image->RemoveAttribute(u"height");
}

bool LinkImageElement(const HtmlElementPtr& image, const std::u16string& href)
{
    if (!image)
        return false;
    const HtmlElementPtr parent = image->ParentElement();
    // Only the image's direct parent is checked for a link. On an existing link the href is set
    // even when it is empty, and the call returns true.
    if (parent && EqualsNoCaseW(parent->TagName(), u"A")) {
        parent->SetAttribute(u"href", href);
        return true;
    }
    // A link without an address would only add an empty element at every call.
    if (href.empty())
        return false;
    // The new link is inserted around the range from just before the image to just after it. Any
    // failing step returns false, and in that case no link is inserted.
    const HtmlElementPtr link = HtmlMarkupServices::CreateElement(u"A", u"href=" + QuoteAttributeValue(href));
    auto before = HtmlMarkupPointer::Create();
    auto after = HtmlMarkupPointer::Create();
    return link && before->MoveAdjacentToElement(image, HtmlAdjacency::BeforeBegin) &&
           after->MoveAdjacentToElement(image, HtmlAdjacency::AfterEnd) &&
           HtmlMarkupServices::InsertElement(link, *before, *after);
}

std::u16string NewImageMarkup(const HtmlElementPtr& image, const std::u16string& href)
{
    std::u16string markup = GetElementOuterHtml(image);
    if (!href.empty())
        markup = u"<a href=" + QuoteAttributeValue(href) + u">" + markup + u"</a>";
    return markup;
}

bool DecodeBase64Text(const std::u16string& text, std::u16string& decoded)
{
    std::string chars;
    for (const char16_t c : text) {
        // White space is skipped so that line-wrapped Base64 is accepted.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v')
            continue;
        // A non-ASCII character or a NUL cannot be part of the alphabet, so the text is rejected
        // before any decoding.
        if (c >= 0x80 || c == 0)
            return false;
        chars += static_cast<char>(c);
    }
    // A length of 4n+1 can never be Base64, because one leftover character carries only 6 bits.
    // From here on, chars is read as the decoded bytes.
    if (chars.empty() || chars.size() % 4 == 1 || DecodeBase64String(chars) == 0)
        return false;
    // Only text: bytes that are no UTF-8 (or hold a NUL) mean the selection was no Base64 text
    // after all, though it used the alphabet's characters only ("Hello").
    std::u16string result;
    std::string back;
    // The bytes must survive a round trip from UTF-8 to text and back unchanged, which rejects
    // byte sequences the decoder would alter or replace.
    if (chars.find('\0') != std::string::npos || !DecodeCodePage(kCodePageUtf8, chars, result) ||
        !EncodeCodePage(kCodePageUtf8, result, back) || back != chars)
        return false;
    // The decoded output is written only on success.
    decoded = std::move(result);
    return true;
}

} // namespace htmledit
