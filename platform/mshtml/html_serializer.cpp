#include "platform/mshtml/html_serializer.h"

#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool IsBareValueUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'.' || c == u'#';
}

// The engine starts a line before the start tag of a block: the markup before it ends with
// CR LF, unless nothing was written yet. A line feed of the text there becomes that CR LF
// (the parser reads CR LF as a line feed), so that markup written this way parses into the
// same tree and is written again unchanged.
void AppendLineBeforeBlock(const HtmlElement& element, std::u16string& out)
{
    if (element.Namespace() != HtmlNamespace::Html || out.empty() || !IsBlockTagName(element.TagName()))
        return;
    if (out.back() != u'\n')
        out += u"\r\n";
    else if (out.size() < 2 || out[out.size() - 2] != u'\r')
        out.insert(out.size() - 1, 1, u'\r');
}

// Appends the units of text, each of the units that need it as its entity: runs between them
// go in whole, so a long value costs one copy into the output.
template <class Entity>
void AppendWithEntities(std::u16string_view text, std::u16string& out, Entity entity)
{
    size_t from = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const std::u16string_view name = entity(text[at]);
        if (name.empty())
            continue;
        out.append(text.data() + from, at - from);
        out += name;
        from = at + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

std::u16string_view AttributeEntity(char16_t c)
{
    switch (c) {
    case u'&': return u"&amp;";
    case u'"': return u"&quot;";
    case 0x00A0: return u"&nbsp;";
    default: return {};
    }
}

std::u16string_view TextEntity(char16_t c)
{
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case 0x00A0: return u"&nbsp;";
    default: return {};
    }
}

void AppendAttributeValue(const std::u16string& value, std::u16string& out)
{
    const bool bare = !value.empty() && std::all_of(value.begin(), value.end(), IsBareValueUnit);
    if (bare) {
        out += value;
        return;
    }
    out += u'"';
    AppendWithEntities(value, out, AttributeEntity);
    out += u'"';
}

void AppendStartTag(const HtmlElement& element, std::u16string& out)
{
    AppendLineBeforeBlock(element, out);
    out += u'<';
    out += element.TagName();
    for (const HtmlAttribute& attribute : element.Attributes()) {
        out += u' ';
        out += attribute.name;
        if (attribute.hasValue) {
            out += u'=';
            AppendAttributeValue(attribute.value, out);
        }
    }
    out += u'>';
}

char16_t LowerUnit(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Text of a raw-text element as written: an end tag of the element inside it (put there by
// code, the parser never leaves one) is broken up, so that it cannot end the element early.
void AppendRawText(const std::u16string& text, const std::u16string& tagName, std::u16string& out)
{
    size_t from = 0;
    for (size_t at = text.find(u"</"); at != std::u16string::npos; at = text.find(u"</", at + 2)) {
        size_t k = 0;
        while (k < tagName.size() && at + 2 + k < text.size() && LowerUnit(text[at + 2 + k]) == LowerUnit(tagName[k]))
            ++k;
        if (k < tagName.size())
            continue;
        out.append(text, from, at + 1 - from);
        out += u'\\';
        from = at + 1;
    }
    out.append(text, from, std::u16string::npos);
}

void AppendLeaf(const HtmlNode& node, const HtmlElement* rawTextParent, std::u16string& out)
{
    if (node.Kind() == HtmlNodeKind::Text) {
        if (rawTextParent != nullptr)
            AppendRawText(node.Data(), rawTextParent->TagName(), out);
        else
            out += EscapeHtmlText(node.Data());
    } else if (node.Kind() == HtmlNodeKind::Comment) {
        out += u"<!--";
        out += node.Data();
        out += u"-->";
    }
}

// About the length of the node's markup (its tags, attributes and texts, without entities and
// line breaks), so that the output is allocated once: a long value is then copied once.
size_t MarkupSizeHint(const HtmlNode& root)
{
    size_t size = 0;
    std::vector<const HtmlNode*> pending{&root};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        size += node->Data().size() + 8;
        if (node->IsElement()) {
            const auto& element = static_cast<const HtmlElement&>(*node);
            size += 2 * element.TagName().size();
            for (const HtmlAttribute& attribute : element.Attributes())
                size += attribute.name.size() + attribute.value.size() + 4;
        }
        for (const HtmlNodePtr& child : node->ChildNodes())
            pending.push_back(child.get());
    }
    return size;
}

// Writes the children of the node; with withSelf, the node's own tags around them.
std::u16string Serialize(const HtmlNode& root, bool withSelf)
{
    std::u16string out;
    out.reserve(MarkupSizeHint(root));
    struct Frame {
        const HtmlNode* node;
        size_t next;
        const HtmlElement* rawTextParent;   // the node itself, when it holds raw text
        bool writeEnd;
    };
    std::vector<Frame> stack;
    auto enter = [&](const HtmlNode& node, bool writeTags) {
        if (!node.IsElement()) {
            stack.push_back({&node, 0, nullptr, false});
            return;
        }
        const auto& element = static_cast<const HtmlElement&>(node);
        if (writeTags)
            AppendStartTag(element, out);
        if (element.IsVoid())
            return;
        stack.push_back({&node, 0, element.HoldsRawText() ? &element : nullptr, writeTags});
    };
    if (!root.IsElement() && root.Kind() != HtmlNodeKind::Document) {
        AppendLeaf(root, nullptr, out);
        return out;
    }
    enter(root, withSelf && root.IsElement());
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            if (frame.writeEnd) {
                out += u"</";
                out += static_cast<const HtmlElement*>(frame.node)->TagName();
                out += u'>';
            }
            stack.pop_back();
            continue;
        }
        const HtmlNode& child = *children[frame.next++];
        if (child.IsElement())
            enter(child, true);
        else
            AppendLeaf(child, frame.rawTextParent, out);
    }
    return out;
}

} // namespace

std::u16string FormatAttributeValue(const std::u16string& value)
{
    std::u16string out;
    AppendAttributeValue(value, out);
    return out;
}

std::u16string EscapeHtmlText(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    AppendWithEntities(text, out, TextEntity);
    return out;
}

std::u16string SerializeNode(const HtmlNode& node)
{
    return Serialize(node, true);
}

std::u16string SerializeChildren(const HtmlNode& node)
{
    return Serialize(node, false);
}

std::u16string SerializeStartTag(const HtmlElement& element)
{
    std::u16string out;
    AppendStartTag(element, out);
    return out;
}
