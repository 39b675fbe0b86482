#include "platform/mshtml/html_parser.h"

#include "platform/mshtml/html_tags.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <gumbo.h>

#include <exception>
#include <memory>
#include <utility>

namespace {

struct GumboOutputDeleter {
    GumboOptions options;
    void operator()(GumboOutput* output) const
    {
        if (output != nullptr)
            gumbo_destroy_output(&options, output);
    }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

std::u16string FromUtf8(const char* data, size_t length)
{
    std::u16string text;
    if (data != nullptr && length > 0)
        DecodeCodePage(kCodePageUtf8, std::string_view(data, length), text);
    return text;
}

std::u16string FromUtf8(const char* text)
{
    return text != nullptr ? FromUtf8(text, std::char_traits<char>::length(text)) : std::u16string();
}

bool IsNameUnit(char16_t c)
{
    return c > u' ' && c != u'<' && c != u'>' && c != u'/' && c != u'=' && c != u'"' && c != u'\'' &&
           c != 0x7F;
}

std::u16string ElementName(const GumboElement& element)
{
    std::u16string name;
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        name = FromUtf8(gumbo_normalized_tagname(element.tag));
    } else {
        GumboStringPiece piece = element.original_tag;
        if (piece.data != nullptr && piece.length > 0) {
            gumbo_tag_from_original_text(&piece);
            name = FromUtf8(piece.data, piece.length);
        }
    }
    // Units that cannot stand in a tag name are replaced, so the markup can be written again.
    for (char16_t& c : name) {
        if (!IsNameUnit(c))
            c = u'_';
    }
    return name.empty() ? std::u16string(u"UNKNOWN") : name;
}

HtmlNodePtr MakeNode(const GumboNode& node)
{
    switch (node.type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        HtmlElementPtr element = HtmlElement::Create(ElementName(node.v.element));
        const GumboVector& attributes = node.v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            HtmlAttribute copy;
            copy.name = FromUtf8(attribute->name);
            if (copy.name.empty())
                continue;
            bool usable = true;
            for (char16_t c : copy.name)
                usable = usable && IsNameUnit(c);
            if (!usable)
                continue;   // such a name could not be written back as markup
            copy.value = FromUtf8(attribute->value);
            // An attribute written without a value reports its name as its original value.
            copy.hasValue = attribute->original_value.data != attribute->original_name.data;
            element->AddParsedAttribute(std::move(copy));
        }
        return element;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        return HtmlNode::CreateText(FromUtf8(node.v.text.text));
    case GUMBO_NODE_COMMENT:
        return HtmlNode::CreateComment(FromUtf8(node.v.text.text));
    case GUMBO_NODE_DOCUMENT:
        break;
    }
    return nullptr;
}

const GumboVector* ChildrenOf(const GumboNode& node)
{
    switch (node.type) {
    case GUMBO_NODE_DOCUMENT:
        return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node.v.element.children;
    default:
        return nullptr;
    }
}

// Copies the children of a gumbo node (and everything below them) under the target node,
// with an explicit stack instead of recursion.
void CopyChildren(const GumboNode& source, const HtmlNodePtr& target)
{
    std::vector<std::pair<const GumboNode*, HtmlNodePtr>> pending;
    pending.emplace_back(&source, target);
    while (!pending.empty()) {
        auto [from, to] = std::move(pending.back());
        pending.pop_back();
        const GumboVector* children = ChildrenOf(*from);
        if (children == nullptr)
            continue;
        for (unsigned i = 0; i < children->length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children->data[i]);
            HtmlNodePtr copy = MakeNode(*child);
            if (!copy)
                continue;
            to->AppendChild(copy);
            if (ChildrenOf(*child) != nullptr)
                pending.emplace_back(child, copy);
        }
    }
}

// Markup as UTF-8 bounded for gumbo; false when it is over the size limit.
bool PrepareMarkup(const std::u16string& html, std::string& utf8)
{
    if (html.size() > HtmlParseLimits::kMaxInputBytes)
        return false;
    if (!EncodeCodePage(kCodePageUtf8, html, utf8))
        return false;
    if (utf8.size() > HtmlParseLimits::kMaxInputBytes)
        return false;
    BoundHtmlNesting(utf8);
    return true;
}

GumboOutputPtr Parse(const std::string& utf8, GumboTag context)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    return GumboOutputPtr(gumbo_parse_with_options(&options, utf8.data(), utf8.size()),
                          GumboOutputDeleter{options});
}

} // namespace

bool ParseHtmlDocument(const std::u16string& html, HtmlDocument& document)
{
    try {
        std::string utf8;
        if (!PrepareMarkup(html, utf8))
            return false;
        GumboOutputPtr output = Parse(utf8, GUMBO_TAG_LAST);
        if (!output || output->document == nullptr)
            return false;
        document.RemoveAllChildren();
        CopyChildren(*output->document, document.shared_from_this());
        return true;
    } catch (const std::exception&) {
        document.RemoveAllChildren();
        return false;
    }
}

bool ParseHtmlFragment(const std::u16string& html, const std::u16string& contextTagName,
                       std::vector<HtmlNodePtr>& nodes)
{
    try {
        nodes.clear();
        std::string utf8;
        if (!PrepareMarkup(html, utf8))
            return false;
        std::string context;
        EncodeCodePage(kCodePageUtf8, contextTagName, context);
        for (char& c : context)
            c = LowerAscii(c);
        GumboTag tag = gumbo_tag_enum(context.c_str());
        // Elements whose content is not markup, or that the parser cannot take as context,
        // read the fragment as a DIV would.
        if (tag == GUMBO_TAG_UNKNOWN || tag == GUMBO_TAG_LAST || tag == GUMBO_TAG_HTML ||
            tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE ||
            tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_XMP ||
            tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES ||
            tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_TEMPLATE ||
            tag == GUMBO_TAG_FRAMESET || tag == GUMBO_TAG_SELECT)
            tag = GUMBO_TAG_DIV;
        GumboOutputPtr output = Parse(utf8, tag);
        if (!output || output->root == nullptr)
            return false;
        // The fragment's nodes are the children of the parser's root element.
        struct Holder : HtmlNode {
            Holder() : HtmlNode(HtmlNodeKind::Document) {}
        };
        auto holder = std::make_shared<Holder>();
        CopyChildren(*output->root, holder);
        nodes = holder->ChildNodes();
        holder->RemoveAllChildren();
        return true;
    } catch (const std::exception&) {
        nodes.clear();
        return false;
    }
}
