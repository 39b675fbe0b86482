/*
 * Reads elements of the parsed HTML tree into the record structs (node, block, image and tag
 * lists) and drops their element references again. Outer markup is stored trimmed of HTML white
 * space. CollectElementsByTag walks a subtree with an explicit stack, and ReadBlockElement uses it
 * to gather the BLOCKQUOTEs within a block. Each Release function resets the element pointers of a
 * list, and of the lists nested in its records, before clearing it.
 */
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_layout.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/markup_tokens.h"
#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/html_text_range.h"

#include "text/escaping.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/trim.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

const std::u16string kHtmlSpace = u" \t\r\n\v\f";

bool StartsWithText(const std::u16string& text, const std::u16string& prefix)
{
    return CompareNoCaseW(LeftW(text, prefix.size()), prefix) == 0;
}

} // namespace

HtmlElementPtr NearestBlockOf(const HtmlNodePtr& node)
{
    // A text node starts from its parent element; a null node gives null.
    HtmlElementPtr element =
        !node ? nullptr : node->IsElement() ? std::static_pointer_cast<HtmlElement>(node) : node->ParentElement();
    // The walk stops on reaching BODY, so neither BODY nor anything above it is ever taken as the
    // block.
    for (; element && element->TagName() != u"BODY"; element = element->ParentElement()) {
        if (IsBlockTagName(element->TagName()))
            return element;
    }
    return nullptr;
}

bool EndsInOneBlock(const HtmlTextRange& range)
{
    // Two ends that lie in no block both give null, and so compare equal.
    return NearestBlockOf(range.Start().Node()) == NearestBlockOf(range.End().Node());
}

std::u16string TrimHtmlSpace(const std::u16string& text)
{
    return TrimLeftW(TrimRightW(text, kHtmlSpace), kHtmlSpace);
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
    // Only the value 1 strips; any other value keeps the markup as it is.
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
    // The size test guards the right-hand cut. With tag "b", "<b>x</b>" matches both "<b" and
    // "</b>".
    return StartsWithText(text, open) && text.size() >= close.size() &&
           CompareNoCaseW(RightW(text, close.size()), close) == 0;
}

void ReadElementSummary(const HtmlElementPtr& element, STR_HTML_NODE& node)
{
    if (!element)
        return;
    // The href is read only for kind 1; for other kinds the node's href stays as it was.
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
    // The descendants are walked in document order without a copy of them all: a line of a long
    // document is read for its quotes in turn. A code of one tag (not BODY's, which stands for
    // three, nor the code of every other tag) is told by that tag's name alone. (An element's
    // tag name holds no white space.)
    const bool oneName = code > HtmlTagBody && code < HtmlTagOther && code != HtmlTagUnassigned;
    const std::u16string codeName = TagCodeToName(code);
    const auto hasCode = [&](const std::u16string& name) {
        // The exact comparison comes first, and the case-blind one is tried only when it fails.
        return oneName ? name == codeName || CompareNoCaseW(name, codeName) == 0 : TagNameToCode(name) == code;
    };
    // Subtrees without an element of that name are passed over (told by the nodes' tag bits).
    const std::uint64_t mark = oneName ? TagMark(codeName) : 0;
    const auto mayHold = [&](const HtmlNode& node) { return !oneName || MayHoldTagMark(node, mark); };
    if (!mayHold(*element))
        return 0;
    // Each stack entry holds a node and the index of its next child to visit, which gives a
    // pre-order walk in document order.
    std::vector<std::pair<const HtmlNode*, size_t>> stack{{element.get(), 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const auto& children = node->ChildNodes();
        if (next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const HtmlNodePtr& child = children[next++];
        // A text node, or an element whose tag bits rule out the name, is skipped together with
        // its whole subtree.
        if (!child->IsElement() || !mayHold(*child))
            continue;
        // The child is pushed before its own test, so the descendants of a match are visited too:
        // BLOCKQUOTEs nested inside each other are each counted.
        if (!child->ChildNodes().empty())
            stack.emplace_back(child.get(), 0);
        if (!hasCode(static_cast<const HtmlElement&>(*child).TagName()))
            continue;
        const HtmlElementPtr item = std::static_pointer_cast<HtmlElement>(child);
        STR_HTML_ELEMENT record;
        record.code = code;
        // The start of the outer markup up to its first ">", without writing the content.
        record.startTag = SerializeStartTag(*item);
        // The serialized start tag is cut where MarkupTagEnd, searching from 0, finds its end.
        record.startTag.resize(MarkupTagEnd(record.startTag, 0));
        record.element = item;
        list.push_back(std::move(record));
        ++count;
    }
    return count;
}

void ReadBlockElement(const HtmlElementPtr& element, STR_HTML_BLOCK& block, const int& index,
                      const HtmlLayoutBoxes* boxes)
{
    if (!element)
        return;
    // The pseudo-layout's height.
    HtmlLayoutBox box;
    if (boxes != nullptr)
        block.offsetHeight = boxes->BoxOf(element, box) ? box.bottom - box.top : 0;
    else if (!LayoutHeightOf(element, block.offsetHeight))
        block.offsetHeight = 0;
    // The records are appended to quotedBlocks, while the count covers only those added by this
    // call.
    block.quotedBlockCount = CollectElementsByTag(element, block.quotedBlocks, HtmlTagBlockquote);
    // The markup is written once: the inner markup is the outer one between the element's tags.
    const std::u16string outer = element->OuterHtml();
    const std::u16string startTag = SerializeStartTag(*element);
    const std::u16string endTag = element->IsVoid() ? std::u16string() : u"</" + element->TagName() + u">";
    // The inner markup is the outer one less the two tags. From "<div a=1>x</div>", the
    // 9-character start tag and the 6-character end tag leave "x". A void element has no end tag.
    // When the outer markup does not begin and end with those tags, the element is asked for its
    // inner markup instead.
    if (outer.size() >= startTag.size() + endTag.size() && outer.starts_with(startTag) && outer.ends_with(endTag)) {
        block.innerHtml = outer.substr(startTag.size(), outer.size() - startTag.size() - endTag.size());
        std::erase_if(block.innerHtml, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    } else {
        block.innerHtml = GetElementInnerHtml(element, 1);
    }
    block.outerHtml = TrimHtmlSpace(outer);
    block.outerText = GetElementOuterText(element);
    block.innerText = block.outerText;   // an element's outer text is its inner text
    block.element = element;
    block.index = index;
    // Here noText is only ever set, never cleared.
    if (block.outerText.empty())
        block.noText = true;
}

void ReadImageElement(const HtmlElementPtr& image, STR_HTML_IMAGE& record)
{
    if (!image)
        return;
    record.element = image;
    std::u16string source;
    if (image->GetAttribute(u"src", source)) {
        // The source is lower-cased and its quotes removed before any test, so the content id and
        // the file path are lower case too.
        source = ToLowerW(std::u16string(WithoutUrlEndSpaces(source)));
        source.erase(std::remove(source.begin(), source.end(), u'"'), source.end());
        record.source = source;
        if (StartsWithText(source, u"cid:")) {
            // The URL names the Content-ID with its %-escapes (RFC 2392).
            record.contentId = ContentIdOfCidUrl(std::u16string_view(source).substr(4));
        } else {
            record.filePath = source;
            if (StartsWithText(source, u"file:")) {
                std::u16string path = source;
                DecodeUrlText(path);
                path.erase(0, std::min<size_t>(5, path.size()));
                path.erase(0, path.find_first_not_of(u'/') == std::u16string::npos ? path.size()
                                                                                    : path.find_first_not_of(u'/'));
                // Doubled backslashes become single ones.
                ReplaceAllW(path, u"\\\\", u"\\");
                record.filePath = path;
            }
        }
    }
    image->GetAttribute(u"alt", record.altText);
    // An absent attribute reaches TextToInt as empty text.
    record.border = TextToInt(GetElementAttribute(image, u"border"));
    record.horizontalSpace = TextToInt(GetElementAttribute(image, u"hspace"));
    record.verticalSpace = TextToInt(GetElementAttribute(image, u"vspace"));
    static const std::array<const char16_t*, 9> kAlignments = {
        u"left", u"right", u"textTop", u"absMiddle", u"baseline", u"absBottom", u"bottom", u"middle", u"top"};
    const std::u16string align = GetElementAttribute(image, u"align");
    record.alignment = 0;
    // The alignment is the table index plus one, so "ABSMIDDLE" gives 4 and a name not in the
    // table gives 0. The names differ, so at most one of them matches.
    for (size_t i = 0; i < kAlignments.size(); ++i) {
        if (CompareNoCaseW(align, kAlignments[i]) == 0)
            record.alignment = static_cast<std::int32_t>(i + 1);
    }
    image->GetAttribute(u"name", record.name);
    HtmlElementPtr parent = image->ParentElement();
    // Only a parent that is itself an A gives the link; an A further up leaves linkHref as it was.
    if (parent && CompareNoCaseW(parent->TagName(), u"A") == 0)
        parent->GetAttribute(u"href", record.linkHref);
}

void ReleaseElementList(std::vector<STR_HTML_ELEMENT>& list)
{
    // Each record's element reference is dropped before the list is emptied.
    for (auto& record : list)
        record.element.reset();
    list.clear();
}

void ReleaseNodeList(std::vector<STR_HTML_NODE>& list)
{
    for (auto& node : list) {
        // The ancestry list nested in each node record is released along with it.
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
