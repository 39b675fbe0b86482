/*
 * Turns a node's shown content into plain text as innerText shows it, and tells whether it shows
 * any. WalkShown goes through the tree depth first with its own stack, skips hidden elements, and
 * gives a sink its texts flagged as preformatted or not, its BR breaks and its block edges.
 * RenderText's sink passes all of it to a TextWriter, which collapses blanks, defers block breaks
 * and writes CRLF line ends; RendersText's sink stops at the first content the writer would write.
 */
#include "platform/mshtml/html_text.h"

#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

// Exact comparison, so tag names must already be upper case.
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
        // A blank pending at a block edge is dropped, so "a <P>b" gives "a\r\nb" with no blank on
        // either side of the break.
        pendingSpace_ = false;
        if (!out_.empty() && !AtLineStart())
            pendingBreak_ = true;
    }
    void HardBreak()
    {
        // Writes at once, after any deferred break, so "a<BR><BR>b" gives "a\r\n\r\nb", while two
        // block edges in a row give only one break.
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
                    // "\r\n" is read as one line end; a lone "\r" or "\n" also becomes "\r\n".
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
                // A run of blanks becomes one pending space, written only before the next visible
                // character and never at the start of the text or of a line.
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
            // Blanks read after a deferred break would otherwise start the new line.
            pendingSpace_ = false;
        }
        pendingBreak_ = false;
    }

    std::u16string out_;
    bool pendingSpace_ = false;
    bool pendingBreak_ = false;
};

// Walks what a node shows, in order: its texts (with whether they are preformatted), its line
// breaks (BR) and the starts and ends of its blocks, leaving hidden elements out. The sink's
// Text and HardBreak answer whether to go on.
template <class Sink>
void WalkShown(const HtmlNode& node, Sink& sink)
{
    if (node.Kind() == HtmlNodeKind::Text) {
        sink.Text(node.Data(), false);
        return;
    }
    struct Frame {
        const HtmlNode* node;
        size_t next;
        bool block;
    };
    // Counts open preformatted elements, the starting node included, so text stays preformatted
    // until the outermost one closes.
    int preformatted = 0;
    std::vector<Frame> stack;
    stack.push_back({&node, 0, false});
    if (node.IsElement() && IsPreformatted(static_cast<const HtmlElement&>(node).TagName()))
        ++preformatted;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            // The starting node gets no block edges of its own; only its descendants do.
            if (frame.node != &node && frame.node->IsElement()) {
                const auto& tag = static_cast<const HtmlElement*>(frame.node)->TagName();
                if (IsPreformatted(tag))
                    --preformatted;
                if (frame.block)
                    sink.BlockEdge();
            }
            stack.pop_back();
            continue;
        }
        const HtmlNode& child = *children[frame.next++];
        if (child.Kind() == HtmlNodeKind::Text) {
            if (!sink.Text(child.Data(), preformatted > 0))
                return;
            continue;
        }
        if (!child.IsElement())
            continue;
        const auto& tag = static_cast<const HtmlElement&>(child).TagName();
        // Hidden elements are skipped with all their content; the starting node is walked even if
        // it is one.
        if (IsHidden(tag))
            continue;
        if (tag == u"BR") {
            if (!sink.HardBreak())
                return;
            continue;
        }
        const bool block = IsBlockTagName(tag);
        // A block gets one edge on entry and another when its frame is popped; BlockEdge's result
        // is not asked, so only Text and HardBreak can end the walk.
        if (block)
            sink.BlockEdge();
        if (IsPreformatted(tag))
            ++preformatted;
        stack.push_back({&child, 0, block});
    }
}

} // namespace

std::u16string RenderText(const HtmlNode& node)
{
    struct Sink {
        TextWriter writer;
        bool Text(const std::u16string& text, bool preformatted)
        {
            writer.Text(text, preformatted);
            return true;
        }
        bool HardBreak()
        {
            writer.HardBreak();
            return true;
        }
        void BlockEdge() { writer.Break(); }
    } sink;
    WalkShown(node, sink);
    return sink.writer.Take();
}

bool RendersText(const HtmlNode& node)
{
    // The writer writes nothing but for a BR, a character of preformatted text, or a character
    // of other text that is not a collapsible blank: the first of these answers.
    struct Sink {
        bool shows = false;
        bool Text(const std::u16string& text, bool preformatted)
        {
            // A preformatted text shows when it is not empty, any other only when it holds a
            // non-blank character; returning false on a hit ends the walk.
            shows = preformatted ? !text.empty()
                                 : std::any_of(text.begin(), text.end(), [](char16_t c) { return !IsCollapsible(c); });
            return !shows;
        }
        bool HardBreak()
        {
            // A BR always writes a line end.
            shows = true;
            return false;
        }
        void BlockEdge() {}
    } sink;
    WalkShown(node, sink);
    return sink.shows;
}
