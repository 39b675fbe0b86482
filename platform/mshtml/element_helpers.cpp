#include "platform/mshtml/element_helpers.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

bool IsHtmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

bool StartsWithNoCaseAscii(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

std::u16string AsciiLower(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

// Leading decimal number of an attribute text (blanks and a sign allowed), 0 when none.
std::int32_t LeadingNumber(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && IsHtmlSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > std::numeric_limits<std::int32_t>::max())
            value = std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::u16string TrimHtmlSpace(const std::u16string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsHtmlSpace(text[begin]))
        ++begin;
    while (end > begin && IsHtmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::u16string GetElementTagName(const HtmlElementPtr& element)
{
    return element ? TrimHtmlSpace(element->TagName()) : std::u16string();
}

std::u16string GetElementHref(const HtmlElementPtr& element)
{
    std::u16string href;
    if (element)
        element->GetAttribute(u"href", href);
    return href;
}

std::u16string GetElementInnerHtml(const HtmlElementPtr& element, const int& strip)
{
    if (!element)
        return {};
    std::u16string html = element->InnerHtml();
    if (strip == 1)
        html.erase(std::remove_if(html.begin(), html.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                   html.end());
    return html;
}

std::u16string GetElementOuterHtml(const HtmlElementPtr& element)
{
    return element ? TrimHtmlSpace(element->OuterHtml()) : std::u16string();
}

std::u16string GetElementInnerText(const HtmlElementPtr& element)
{
    return element ? element->InnerText() : std::u16string();
}

std::u16string GetElementOuterText(const HtmlElementPtr& element)
{
    return element ? element->OuterText() : std::u16string();
}

std::u16string GetElementAttribute(const HtmlElementPtr& element, const std::u16string& name)
{
    std::u16string value;
    if (element && !name.empty())
        element->GetAttribute(name, value);
    return value;
}

bool IsWrappedInTag(const std::u16string& html, const std::u16string& tag)
{
    const std::u16string text = TrimHtmlSpace(html);
    const std::u16string open = u"<" + tag;
    const std::u16string close = u"</" + tag + u">";
    return StartsWithNoCaseAscii(text, open) && text.size() >= close.size() &&
           EqualsNoCaseAscii(text.substr(text.size() - close.size()), close);
}

void ReadElementSummary(const HtmlElementPtr& element, STR_HTML_NODE& node)
{
    if (!element)
        return;
    if (node.kind == 1)
        node.href = GetElementHref(element);
    node.element = element;
    node.outerHtml = GetElementOuterHtml(element);
    node.innerHtml = GetElementInnerHtml(element, 1);
    node.outerText = GetElementOuterText(element);
    node.innerText = GetElementInnerText(element);
}

int CollectElementsByTag(const HtmlElementPtr& element, std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code)
{
    if (!element)
        return 0;
    int count = 0;
    for (const HtmlElementPtr& item : element->All()) {
        if (TagNameToCode(GetElementTagName(item)) != code)
            continue;
        STR_HTML_ELEMENT record;
        record.code = code;
        record.startTag = GetElementOuterHtml(item);
        const auto gt = record.startTag.find(u'>');
        if (gt != std::u16string::npos)
            record.startTag.resize(gt + 1);
        record.element = item;
        list.push_back(std::move(record));
        ++count;
    }
    return count;
}

void ReadBlockElement(const HtmlElementPtr& element, STR_HTML_BLOCK& block, const int& index)
{
    if (!element)
        return;
    block.offsetHeight = 0;   // no layout in this document layer
    block.quotedBlockCount = CollectElementsByTag(element, block.quotedBlocks, HtmlTagBlockquote);
    block.outerHtml = GetElementOuterHtml(element);
    block.innerHtml = GetElementInnerHtml(element, 1);
    block.outerText = GetElementOuterText(element);
    block.innerText = GetElementInnerText(element);
    block.element = element;
    block.index = index;
    if (block.outerText.empty())
        block.noText = true;
}

std::u16string DecodePercentEscapes(const std::u16string& text);

void ReadImageElement(const HtmlElementPtr& image, STR_HTML_IMAGE& record)
{
    if (!image)
        return;
    record.element = image;
    std::u16string source;
    if (image->GetAttribute(u"src", source)) {
        source = AsciiLower(std::move(source));
        source.erase(std::remove(source.begin(), source.end(), u'"'), source.end());
        record.source = source;
        if (StartsWithNoCaseAscii(source, u"cid:")) {
            record.contentId = source.substr(4);
        } else {
            record.filePath = source;
            if (StartsWithNoCaseAscii(source, u"file:")) {
                std::u16string path = DecodePercentEscapes(source);
                path.erase(0, std::min<size_t>(5, path.size()));
                path.erase(0, path.find_first_not_of(u'/') == std::u16string::npos ? path.size()
                                                                                    : path.find_first_not_of(u'/'));
                ReplaceAll(path, u"\\\\", u"\\");
                record.filePath = path;
            }
        }
    }
    image->GetAttribute(u"alt", record.altText);
    record.border = LeadingNumber(GetElementAttribute(image, u"border"));
    record.horizontalSpace = LeadingNumber(GetElementAttribute(image, u"hspace"));
    record.verticalSpace = LeadingNumber(GetElementAttribute(image, u"vspace"));
    static const std::array<const char16_t*, 9> kAlignments = {
        u"left", u"right", u"textTop", u"absMiddle", u"baseline", u"absBottom", u"bottom", u"middle", u"top"};
    const std::u16string align = GetElementAttribute(image, u"align");
    record.alignment = 0;
    for (size_t i = 0; i < kAlignments.size(); ++i) {
        if (EqualsNoCaseAscii(align, kAlignments[i]))
            record.alignment = static_cast<std::int32_t>(i + 1);
    }
    image->GetAttribute(u"name", record.name);
    HtmlElementPtr parent = image->ParentElement();
    if (parent && EqualsNoCaseAscii(parent->TagName(), u"A"))
        parent->GetAttribute(u"href", record.linkHref);
}

// Each "%XX" becomes the byte XX; the bytes are read as UTF-8 where they form it.
std::u16string DecodePercentEscapes(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char16_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void ReleaseElementList(std::vector<STR_HTML_ELEMENT>& list)
{
    for (auto& record : list)
        record.element.reset();
    list.clear();
}

void ReleaseNodeList(std::vector<STR_HTML_NODE>& list)
{
    for (auto& node : list) {
        ReleaseElementList(node.ancestry);
        node.element.reset();
    }
    list.clear();
}

void ReleaseImageList(std::vector<STR_HTML_IMAGE>& list)
{
    for (auto& image : list)
        image.element.reset();
    list.clear();
}

void ReleaseBlockList(std::vector<STR_HTML_BLOCK>& list)
{
    for (auto& block : list) {
        ReleaseElementList(block.quotedBlocks);
        block.element.reset();
    }
    list.clear();
}
