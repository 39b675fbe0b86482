#include "htmledit/rendered_units.h"

#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace htmledit {

namespace {

bool OneOf(const std::u16string& tag, std::initializer_list<std::u16string_view> tags)
{
    return std::find(tags.begin(), tags.end(), std::u16string_view(tag)) != tags.end();
}

// What an element's tag tells of its rendering, for the few tag names a body uses, kept as they
// are met.
class TagKinds {
public:
    struct Kind {
        bool block = false;
        bool hidden = false;   // its content does not render
        bool preformatted = false;
    };

    const Kind& Of(const std::u16string& tag)
    {
        for (const auto& [name, kind] : known_) {
            if (name == tag)
                return kind;
        }
        Kind kind;
        kind.block = IsBlockTagName(tag);
        kind.hidden =
            OneOf(tag, {u"SCRIPT", u"STYLE", u"HEAD", u"TITLE", u"NOSCRIPT", u"TEMPLATE", u"NOEMBED", u"NOFRAMES"});
        kind.preformatted = OneOf(tag, {u"PRE", u"XMP", u"LISTING", u"PLAINTEXT", u"TEXTAREA"});
        if (known_.size() == kKept)
            known_.pop_back();
        known_.insert(known_.begin(), {tag, kind});
        return known_.front().second;
    }

private:
    static constexpr size_t kKept = 16;
    std::vector<std::pair<std::u16string, Kind>> known_;
};

// Appends units, collapsing blanks and keeping at most one line break pending between lines.
class UnitSink {
public:
    explicit UnitSink(BodyUnits& units) : units_(units) {}

    // A block's edge: a line break, written only when something renders after it.
    void Edge(long at)
    {
        spacePending_ = false;
        if (units_.Size() > 0 && !AfterLineBreak() && !breakPending_) {
            breakPending_ = true;
            breakAt_ = at;
        }
    }
    void LineBreak(long start, long end)
    {
        WriteBreak();
        spacePending_ = false;
        Add(UnitKind::LineBreak, 0, start, end);
    }
    void Image(long start, long end)
    {
        WriteBreak();
        WriteSpace();
        Add(UnitKind::Image, 0, start, end);
    }
    // The characters of a text starting at the position: outside preformatted text, each run of
    // characters that do not collapse is written at once.
    void Text(const std::u16string& text, long position, bool preformatted)
    {
        if (preformatted) {
            for (size_t i = 0; i < text.size(); ++i)
                PreformattedCharacter(text[i], position + static_cast<long>(i));
            return;
        }
        if (!text.empty())
            crBefore_ = false;
        std::vector<BodyUnit>& units = units_.units;
        for (size_t i = 0; i < text.size();) {
            if (IsCollapsible(text[i])) {
                if (!units.empty() && !AfterLineBreak() && !spacePending_) {
                    spacePending_ = true;
                    spaceAt_ = position + static_cast<long>(i);
                }
                ++i;
                continue;
            }
            WriteBreak();
            WriteSpace();
            size_t end = i + 1;
            while (end < text.size() && !IsCollapsible(text[end]))
                ++end;
            size_t at = units.size();
            units.resize(at + (end - i));
            for (; i < end; ++i, ++at) {
                const long start = position + static_cast<long>(i);
                units[at] = {start, start + 1, text[i], UnitKind::Character};
            }
        }
    }

    // A character of preformatted text: each is a unit, CR, LF and CR LF a line break.
    void PreformattedCharacter(char16_t c, long at)
    {
        WriteBreak();
        WriteSpace();
        if (c == u'\n' && crBefore_ && units_.Size() > 0 && units_.units.back().end == at) {
            units_.units.back().end = at + 1;   // CR LF of the source is one break
            crBefore_ = false;
            return;
        }
        crBefore_ = c == u'\r';
        if (c == u'\r' || c == u'\n')
            Add(UnitKind::LineBreak, 0, at, at + 1);
        else
            Add(UnitKind::Character, c, at, at + 1);
    }

private:
    static bool IsCollapsible(char16_t c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
    }
    bool AfterLineBreak() const { return units_.Size() > 0 && units_.units.back().kind == UnitKind::LineBreak; }
    void Add(UnitKind kind, char16_t c, long start, long end)
    {
        units_.units.push_back({start, end, c, kind});
    }
    void WriteSpace()
    {
        if (spacePending_)
            Add(UnitKind::Character, u' ', spaceAt_, spaceAt_ + 1);
        spacePending_ = false;
    }
    void WriteBreak()
    {
        if (breakPending_) {
            Add(UnitKind::LineBreak, 0, breakAt_, breakAt_ + 1);
            spacePending_ = false;
        }
        breakPending_ = false;
    }

    BodyUnits& units_;
    bool spacePending_ = false;
    bool breakPending_ = false;
    bool crBefore_ = false;
    long spaceAt_ = 0;
    long breakAt_ = 0;
};

} // namespace

void ReadBodyUnits(const HtmlElementPtr& body, long contentStart, BodyUnits& units)
{
    units.units.clear();
    units.texts.clear();
    units.contentEnd = -1;
    if (!body)
        return;
    UnitSink sink(units);
    TagKinds tags;
    int preformatted = 0;
    for (HtmlElementPtr element = body; element; element = element->ParentElement())
        preformatted += tags.Of(element->TagName()).preformatted ? 1 : 0;
    struct Open {
        HtmlNode* node;
        size_t next;
        bool block;
        bool preformatted;
    };
    long position = contentStart;
    std::vector<Open> open{{body.get(), 0, false, false}};
    while (!open.empty()) {
        Open& top = open.back();
        const auto& children = top.node->ChildNodes();
        if (top.next == children.size()) {
            if (open.size() > 1) {   // the end of an element inside the body
                if (top.preformatted)
                    --preformatted;
                if (top.block)
                    sink.Edge(position);
                ++position;
            }
            open.pop_back();
            continue;
        }
        const size_t index = top.next++;
        HtmlNode* const child = children[index].get();
        if (child->Kind() == HtmlNodeKind::Text) {
            const std::u16string& text = child->Data();
            const bool afterEmpty = index > 0 && children[index - 1]->Kind() == HtmlNodeKind::Text &&
                                    children[index - 1]->Data().empty();
            units.texts.push_back({position, child, top.node, index, afterEmpty});
            sink.Text(text, position, preformatted > 0);
            position += static_cast<long>(text.size());
            continue;
        }
        // An element with content is never one without (the test of the tag is the longer one).
        if (child->ChildNodes().empty() && IsNoScope(*child)) {
            if (child->IsElement()) {
                const std::u16string& tag = static_cast<const HtmlElement&>(*child).TagName();
                if (tag == u"BR") {
                    sink.LineBreak(position, position + 2);
                } else if (tag == u"IMG") {
                    sink.Image(position, position + 2);
                } else if (const TagKinds::Kind& kind = tags.Of(tag); kind.block && !kind.hidden) {
                    sink.Edge(position);
                    sink.Edge(position + 1);
                }
            }
            position += 2;
            continue;
        }
        if (!child->IsElement())
            continue;
        const TagKinds::Kind& kind = tags.Of(static_cast<const HtmlElement&>(*child).TagName());
        if (kind.hidden) {
            position += static_cast<long>(MarkupSize(*child));
            continue;
        }
        if (kind.block)
            sink.Edge(position);
        if (kind.preformatted)
            ++preformatted;
        ++position;
        open.push_back({child, 0, kind.block, kind.preformatted});
    }
    units.contentEnd = position;
}

} // namespace htmledit
