#include "platform/mshtml/html_text.h"

#include "platform/mshtml/html_tags.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

bool In(const std::u16string& name, std::initializer_list<std::u16string_view> list)
{
    for (auto item : list) {
        if (name == item)
            return true;
    }
    return false;
}

bool IsHidden(const std::u16string& tag)
{
    return In(tag, {u"SCRIPT", u"STYLE", u"HEAD", u"TITLE", u"NOSCRIPT", u"TEMPLATE", u"NOEMBED", u"NOFRAMES"});
}

bool IsPreformatted(const std::u16string& tag)
{
    return In(tag, {u"PRE", u"XMP", u"LISTING", u"PLAINTEXT", u"TEXTAREA"});
}

bool IsCollapsible(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

class TextWriter {
public:
    // A line break before the next content, unless the line is empty; none at the end.
    void Break()
    {
        pendingSpace_ = false;
        if (!out_.empty() && !AtLineStart())
            pendingBreak_ = true;
    }
    void HardBreak()
    {
        FlushBreak();
        pendingSpace_ = false;
        out_ += u"\r\n";
    }
    void Text(const std::u16string& text, bool preformatted)
    {
        if (preformatted) {
            if (!text.empty())
                FlushBreak();
            FlushSpace();
            for (size_t i = 0; i < text.size(); ++i) {
                const char16_t c = text[i];
                if (c == u'\r' || c == u'\n') {
                    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                        ++i;
                    out_ += u"\r\n";
                } else {
                    out_ += c;
                }
            }
            return;
        }
        for (char16_t c : text) {
            if (IsCollapsible(c)) {
                if (!out_.empty() && !AtLineStart())
                    pendingSpace_ = true;
                continue;
            }
            FlushBreak();
            FlushSpace();
            out_ += c;
        }
    }
    std::u16string Take() { return std::move(out_); }

private:
    bool AtLineStart() const { return out_.size() >= 2 && out_[out_.size() - 1] == u'\n' && out_[out_.size() - 2] == u'\r'; }
    void FlushSpace()
    {
        if (pendingSpace_)
            out_ += u' ';
        pendingSpace_ = false;
    }

    void FlushBreak()
    {
        if (pendingBreak_) {
            out_ += u"\r\n";
            pendingSpace_ = false;
        }
        pendingBreak_ = false;
    }

    std::u16string out_;
    bool pendingSpace_ = false;
    bool pendingBreak_ = false;
};

} // namespace

std::u16string RenderText(const HtmlNode& node)
{
    TextWriter writer;
    if (node.Kind() == HtmlNodeKind::Text) {
        writer.Text(node.Data(), false);
        return writer.Take();
    }
    struct Frame {
        const HtmlNode* node;
        size_t next;
        bool block;
    };
    int preformatted = 0;
    std::vector<Frame> stack;
    stack.push_back({&node, 0, false});
    if (node.IsElement() && IsPreformatted(static_cast<const HtmlElement&>(node).TagName()))
        ++preformatted;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            if (frame.node != &node && frame.node->IsElement()) {
                const auto& tag = static_cast<const HtmlElement*>(frame.node)->TagName();
                if (IsPreformatted(tag))
                    --preformatted;
                if (frame.block)
                    writer.Break();
            }
            stack.pop_back();
            continue;
        }
        const HtmlNode& child = *children[frame.next++];
        if (child.Kind() == HtmlNodeKind::Text) {
            writer.Text(child.Data(), preformatted > 0);
            continue;
        }
        if (!child.IsElement())
            continue;
        const auto& tag = static_cast<const HtmlElement&>(child).TagName();
        if (IsHidden(tag))
            continue;
        if (tag == u"BR") {
            writer.HardBreak();
            continue;
        }
        const bool block = IsBlockTagName(tag);
        if (block)
            writer.Break();
        if (IsPreformatted(tag))
            ++preformatted;
        stack.push_back({&child, 0, block});
    }
    return writer.Take();
}

bool RendersText(const HtmlNode& node)
{
    // The writer writes nothing but for a BR, a character of preformatted text, or a character
    // of other text that is not a collapsible blank: the first of these answers.
    const auto shows = [](const std::u16string& text, bool preformatted) {
        if (preformatted)
            return !text.empty();
        for (char16_t c : text) {
            if (!IsCollapsible(c))
                return true;
        }
        return false;
    };
    if (node.Kind() == HtmlNodeKind::Text)
        return shows(node.Data(), false);
    struct Frame {
        const HtmlNode* node;
        size_t next;
        bool preformatted;
    };
    const bool rootPreformatted =
        node.IsElement() && IsPreformatted(static_cast<const HtmlElement&>(node).TagName());
    std::vector<Frame> stack;
    stack.push_back({&node, 0, rootPreformatted});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const bool preformatted = frame.preformatted;
        const HtmlNode& child = *children[frame.next++];
        if (child.Kind() == HtmlNodeKind::Text) {
            if (shows(child.Data(), preformatted))
                return true;
            continue;
        }
        if (!child.IsElement())
            continue;
        const auto& tag = static_cast<const HtmlElement&>(child).TagName();
        if (IsHidden(tag))
            continue;
        if (tag == u"BR")
            return true;
        stack.push_back({&child, 0, preformatted || IsPreformatted(tag)});
    }
    return false;
}
