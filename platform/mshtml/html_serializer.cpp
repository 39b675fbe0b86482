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
    // A parser reads a CR of the markup as a line feed: written as a reference, it stays a CR.
    case u'\r': return u"&#13;";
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

// Where a node stands, as far as a parser reading the markup again may take it otherwise.
// Markup under SVG or MathML can come back in another namespace (a parser moves or drops
// elements there: a P closes the SVG around it, a nested FORM is left out), and markup under an
// element named like a raw-text element (a STYLE or TITLE of SVG, a NOSCRIPT, which a browser
// running scripts reads as raw text) can come back as raw text, where a "</style" inside an
// attribute value or comment would end the element and let the rest be read as tags.
//
// How a parser reads the start tags inside the element written last: as HTML, as SVG or MathML
// (where an HTML start tag like P or B closes the foreign elements first), or as MathML text,
// where HTML start tags are HTML but MGLYPH and MALIGNMARK are MathML.
enum class TagRules { Html, Foreign, MathText };

struct Guard {
    bool foreign = false;   // an ancestor is in SVG or MathML
    bool rawNamed = false;  // an ancestor has the name of a raw-text or escapable raw-text element
    TagRules rules = TagRules::Html;   // for start tags right inside the last ancestor written
    HtmlNamespace space = HtmlNamespace::Html;   // of that ancestor
    bool inForm = false;    // a FORM was written around: a parser leaves a FORM inside it out
};

bool HasRawTextName(const HtmlElement& element)
{
    const std::u16string& name = element.TagName();
    return IsRawTextTagName(name) || name == u"NOSCRIPT" || name == u"TITLE" || name == u"TEXTAREA";
}

TagRules RulesInside(const HtmlElement& element)
{
    const std::u16string& name = element.TagName();
    switch (element.Namespace()) {
    case HtmlNamespace::Html:
        return TagRules::Html;
    case HtmlNamespace::Svg:
        return name == u"FOREIGNOBJECT" || name == u"DESC" || name == u"TITLE" ? TagRules::Html : TagRules::Foreign;
    case HtmlNamespace::MathMl:
        break;
    }
    if (name == u"MI" || name == u"MO" || name == u"MN" || name == u"MS" || name == u"MTEXT")
        return TagRules::MathText;
    std::u16string encoding;
    if (name == u"ANNOTATION-XML" && element.GetAttribute(u"encoding", encoding)) {
        for (char16_t& c : encoding)
            c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        if (encoding == u"text/html" || encoding == u"application/xhtml+xml")
            return TagRules::Html;
    }
    return TagRules::Foreign;
}

// An element whose start tag a parser would not read into the same element where it stands:
// an HTML element where foreign rules hold (its tag would close the foreign elements, or come
// back in their namespace), a foreign element other than an SVG or MATH root where HTML rules
// hold (an SVG IMAGE would come back as IMG) or of another namespace than the foreign element
// around it, an HTML MGLYPH or MALIGNMARK in MathML text, a
// FORM inside a FORM. Its tags are left out and its content is written where it stands.
bool IsOutOfPlace(const Guard& above, const HtmlElement& element)
{
    const std::u16string& name = element.TagName();
    if (element.Namespace() != HtmlNamespace::Html) {
        if (above.rules == TagRules::Foreign)
            return element.Namespace() != above.space;   // a parser makes it of the parent's namespace
        if (above.rules == TagRules::MathText && element.Namespace() == HtmlNamespace::MathMl &&
            (name == u"MGLYPH" || name == u"MALIGNMARK"))
            return false;
        return !(element.Namespace() == HtmlNamespace::Svg ? name == u"SVG" : name == u"MATH");
    }
    if (above.rules == TagRules::Foreign)
        return true;
    if (above.rules == TagRules::MathText && (name == u"MGLYPH" || name == u"MALIGNMARK"))
        return true;
    return name == u"FORM" && above.inForm;
}

Guard GuardBelow(const Guard& above, const HtmlElement& element, bool written)
{
    Guard below = above;
    below.foreign = above.foreign || element.Namespace() != HtmlNamespace::Html;
    below.rawNamed = above.rawNamed || HasRawTextName(element);
    if (written) {
        below.rules = RulesInside(element);
        below.space = element.Namespace();
        below.inForm = above.inForm || (element.Namespace() == HtmlNamespace::Html && element.TagName() == u"FORM");
    }
    return below;
}

// "<" and ">" of the markup from FROM on as references: attribute values and comment text
// that cannot end an element when a parser reads them as raw text.
void EscapeAngleBrackets(std::u16string& out, size_t from)
{
    if (out.find_first_of(u"<>", from) == std::u16string::npos)
        return;
    std::u16string tail;
    tail.reserve(out.size() - from + 8);
    for (size_t i = from; i < out.size(); ++i) {
        if (out[i] == u'<')
            tail += u"&lt;";
        else if (out[i] == u'>')
            tail += u"&gt;";
        else
            tail += out[i];
    }
    out.resize(from);
    out += tail;
}

// The guard of the node's place in its tree, from its ancestors.
Guard GuardAbove(const HtmlNode& node)
{
    std::vector<HtmlElementPtr> ancestors;
    for (HtmlElementPtr parent = node.ParentElement(); parent; parent = parent->ParentElement())
        ancestors.push_back(parent);
    Guard guard;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        guard = GuardBelow(guard, **it, !IsOutOfPlace(guard, **it));
    return guard;
}

// rawTextParent: the parent when it holds raw text and surely comes back as raw text. Under SVG,
// MathML or a raw-text name it might come back as markup instead: its text is written raw
// only when it holds no "<".
void AppendLeaf(const HtmlNode& node, const HtmlElement* rawTextParent, bool rawTextSure, const Guard& guard,
                std::u16string& out)
{
    if (node.Kind() == HtmlNodeKind::Text) {
        if (rawTextParent != nullptr && (rawTextSure || node.Data().find(u'<') == std::u16string::npos))
            AppendRawText(node.Data(), rawTextParent->TagName(), out);
        else
            out += EscapeHtmlText(node.Data());
    } else if (node.Kind() == HtmlNodeKind::Comment) {
        out += u"<!--";
        const size_t from = out.size();
        out += node.Data();
        if (guard.rawNamed)
            EscapeAngleBrackets(out, from);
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
        bool rawTextSure;                   // and a parser surely reads it as raw text again
        bool writeEnd;
        Guard guard;                        // of the node's children
    };
    std::vector<Frame> stack;
    auto enter = [&](const HtmlNode& node, bool writeTags, const Guard& above) {
        if (!node.IsElement()) {
            stack.push_back({&node, 0, nullptr, false, false, above});
            return;
        }
        const auto& element = static_cast<const HtmlElement&>(node);
        // The node the caller asked for is written with its tags; below it, an element that a
        // parser would take elsewhere is written without its own.
        const bool inPlace = &node == &root || !IsOutOfPlace(above, element);
        writeTags = writeTags && inPlace;
        const Guard below = GuardBelow(above, element, writeTags);
        if (writeTags) {
            const size_t from = out.size();
            AppendStartTag(element, out);
            if (below.foreign || above.rawNamed) {
                // Only attribute values can hold "<" or ">" between the tag's own brackets.
                const size_t open = out.find(u'<', from);
                out.pop_back();
                EscapeAngleBrackets(out, open + 1);
                out += u'>';
            }
        }
        if (element.IsVoid())
            return;
        const bool rawTextSure = !above.foreign && !above.rawNamed;
        const HtmlElement* rawText = element.HoldsRawText() && inPlace ? &element : nullptr;
        stack.push_back({&node, 0, rawText, rawTextSure, writeTags, below});
    };
    if (!root.IsElement() && root.Kind() != HtmlNodeKind::Document) {
        AppendLeaf(root, nullptr, false, GuardAbove(root), out);
        return out;
    }
    enter(root, withSelf && root.IsElement(), GuardAbove(root));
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
            enter(child, true, frame.guard);
        else
            AppendLeaf(child, frame.rawTextParent, frame.rawTextSure, frame.guard, out);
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
