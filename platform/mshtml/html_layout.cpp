#include "platform/mshtml/html_layout.h"

#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

bool IsIndenting(const std::u16string& tag)
{
    return tag == u"BLOCKQUOTE" || tag == u"UL" || tag == u"OL" || tag == u"DD" || tag == u"DIR" || tag == u"MENU";
}

std::int32_t TextWidth(const std::u16string& text, bool atLineStart)
{
    std::int32_t count = 0;
    bool blank = atLineStart;
    for (char16_t c : text) {
        const bool space = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
        if (space && blank)
            continue;
        blank = space;
        ++count;
    }
    return count * kCharWidth;
}

std::int32_t ImageWidth(const HtmlElement& image)
{
    std::u16string width;
    std::int32_t value = 0;
    if (image.GetAttribute(u"width", width)) {
        for (char16_t c : width) {
            if (c < u'0' || c > u'9' || value > 100000)
                break;
            value = value * 10 + (c - u'0');
        }
    }
    return value > 0 ? value : kLineHeight;
}

struct Cursor {
    std::int32_t x = 0;
    std::int32_t line = 0;
    void NewLine()
    {
        ++line;
        x = 0;
    }
};

struct Frame {
    const HtmlNode* node;
    size_t next;
    bool block;
    std::int32_t indent;
    std::int32_t startX;
    std::int32_t startLine;
};

// Lays out the body's content in document order, handing each element's box on when the
// element is done (a BR at once); elements whose display is "none", and what they hold, get
// none. The walk can stop after any element and go on later, as long as the tree is unchanged.
class LayoutWalker {
public:
    explicit LayoutWalker(const HtmlElementPtr& body) : rules_(DocumentStyleRules(body))
    {
        stack_.push_back({body.get(), 0, true, 0, 0, 0});
    }
    // A walk of one block's content alone, laid out from the start of a line.
    LayoutWalker(const HtmlElementPtr& block, std::vector<HtmlStyleRule> rules) : rules_(std::move(rules))
    {
        stack_.push_back({block.get(), 0, true, 0, 0, 0});
    }

    const std::vector<HtmlStyleRule>& Rules() const { return rules_; }

    // Walks on until found(node, box) returns true (true) or the body is done (false).
    template <class Found>
    bool WalkUntil(Found found)
    {
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            const auto& children = frame.node->ChildNodes();
            if (frame.next >= children.size()) {
                const Frame done = frame;
                stack_.pop_back();
                if (found(done.node, Finish(done)))
                    return true;
                continue;
            }
            const HtmlNode& child = *children[frame.next++];
            if (child.Kind() == HtmlNodeKind::Text) {
                cursor_.x += TextWidth(child.Data(), cursor_.x == 0);
                continue;
            }
            if (!child.IsElement())
                continue;
            const auto& childElement = static_cast<const HtmlElement&>(child);
            const HtmlElementPtr shared = std::static_pointer_cast<HtmlElement>(children[frame.next - 1]);
            const std::u16string& display = Display(shared);
            if (display == u"none")
                continue;
            const bool block = display != u"inline" && display != u"inline-block";
            const std::int32_t indent =
                frame.indent + (IsIndenting(frame.node->IsElement() ? static_cast<const HtmlElement*>(frame.node)->TagName()
                                                                    : std::u16string())
                                    ? kIndent
                                    : 0);
            if (block && cursor_.x > 0)
                cursor_.NewLine();
            const Frame entered{&child, 0, block, indent, cursor_.x, cursor_.line};
            if (childElement.TagName() == u"BR") {
                cursor_.NewLine();
                if (found(&child, {entered.startX, entered.startLine * kLineHeight, entered.startX,
                                   cursor_.line * kLineHeight}))
                    return true;
                continue;
            }
            if (childElement.TagName() == u"IMG")
                cursor_.x += ImageWidth(childElement);
            stack_.push_back(entered);
        }
        return false;
    }

    // Without style rules, an HTML element with no style of its own shows as every such element
    // of its tag does: worked out once per tag.
    const std::u16string& Display(const HtmlElementPtr& element)
    {
        if (!rules_.empty() || element->Namespace() != HtmlNamespace::Html || !element->RuntimeCssText().empty() ||
            element->HasAttribute(u"style")) {
            styledDisplay_ = ComputedStyleValueWithRules(element, u"display", rules_);
            return styledDisplay_;
        }
        const auto found = tagDisplays_.find(element->TagName());
        if (found != tagDisplays_.end())
            return found->second;
        return tagDisplays_.emplace(element->TagName(), ComputedStyleValueWithRules(element, u"display", rules_))
            .first->second;
    }

private:
    HtmlLayoutBox Finish(const Frame& frame)
    {
        if (frame.block) {
            if (cursor_.x > 0 || cursor_.line == frame.startLine)
                cursor_.NewLine();
            return {frame.indent, frame.startLine * kLineHeight, kViewWidth, cursor_.line * kLineHeight};
        }
        if (cursor_.line == frame.startLine)
            return {frame.startX, frame.startLine * kLineHeight, std::max(frame.startX, cursor_.x),
                    (frame.startLine + 1) * kLineHeight};
        return {0, frame.startLine * kLineHeight, kViewWidth, (cursor_.line + (cursor_.x > 0 ? 1 : 0)) * kLineHeight};
    }

    std::vector<HtmlStyleRule> rules_;
    std::unordered_map<std::u16string, std::u16string> tagDisplays_;
    std::u16string styledDisplay_;
    Cursor cursor_;
    std::vector<Frame> stack_;
};

// The boxes of a document's body, kept by the document until its tree (or any run-time style)
// changes: the editor asks for the box of every line in turn. The body is laid out only as far
// as the boxes asked for so far.
class LayoutCache : public HtmlTreeCache {
public:
    explicit LayoutCache(const HtmlElementPtr& body)
        : body_(body.get()), runtimeStyles_(HtmlElement::RuntimeStyleChanges()), walker_(body)
    {
    }
    bool Fits(const HtmlElementPtr& body) const
    {
        return body.get() == body_ && runtimeStyles_ == HtmlElement::RuntimeStyleChanges();
    }
    // The box when the layout has reached the element already.
    bool Known(const HtmlElementPtr& element, HtmlLayoutBox& box) const
    {
        const auto found = boxes_.find(element.get());
        if (found == boxes_.end())
            return false;
        box = found->second;
        return true;
    }
    // False for an element that takes no space.
    bool Find(const HtmlElementPtr& element, HtmlLayoutBox& box)
    {
        if (const auto found = boxes_.find(element.get()); found != boxes_.end()) {
            box = found->second;
            return true;
        }
        if (done_)
            return false;
        const bool reached = walker_.WalkUntil([&](const HtmlNode* node, const HtmlLayoutBox& laidOut) {
            boxes_.emplace(node, laidOut);
            return node == element.get();
        });
        if (!reached) {
            done_ = true;
            return false;
        }
        box = boxes_[element.get()];
        return true;
    }

private:
    const HtmlNode* body_;
    unsigned long runtimeStyles_;
    LayoutWalker walker_;
    bool done_ = false;
    std::unordered_map<const HtmlNode*, HtmlLayoutBox> boxes_;
};

} // namespace

namespace {

// The outermost BODY around the element (the element itself included), or null.
HtmlElementPtr LaidOutBody(const HtmlElementPtr& element)
{
    HtmlElementPtr body;
    for (HtmlElementPtr at = element; at; at = at->ParentElement()) {
        if (at->TagName() == u"BODY" && at->Namespace() == HtmlNamespace::Html)
            body = at;
    }
    return body;
}

} // namespace

bool LayoutHeightOf(const HtmlElementPtr& element, std::int32_t& height)
{
    height = 0;
    HtmlLayoutBox box;
    const HtmlElementPtr body = element ? LaidOutBody(element) : nullptr;
    if (!body || body == element)
        return LayoutBoxOf(element, box) && (height = box.bottom - box.top, true);
    if (const HtmlDocumentPtr document = body->OwnerDocument()) {
        LayoutCache* cache = document->Watch().FindCache<LayoutCache>();
        if (cache != nullptr && cache->Fits(body) && cache->Known(element, box)) {
            height = box.bottom - box.top;
            return true;
        }
    }
    // A block starts a line and lays its content out from there, whatever comes before it; one
    // whose place shows nothing, or an element laid out in a line, is left to the whole layout.
    LayoutWalker walker(element, DocumentStyleRules(body));
    const std::u16string& display = walker.Display(element);
    if (display == u"none" || display == u"inline" || display == u"inline-block")
        return LayoutBoxOf(element, box) && (height = box.bottom - box.top, true);
    for (HtmlElementPtr up = element->ParentElement(); up && up != body; up = up->ParentElement()) {
        if (walker.Display(up) == u"none")
            return false;
    }
    return walker.WalkUntil([&](const HtmlNode* node, const HtmlLayoutBox& laidOut) {
        if (node != element.get())
            return false;
        height = laidOut.bottom - laidOut.top;
        return true;
    });
}

bool LayoutBoxOf(const HtmlElementPtr& element, HtmlLayoutBox& box)
{
    box = HtmlLayoutBox();
    if (!element)
        return false;
    const HtmlElementPtr body = LaidOutBody(element);
    if (!body)
        return false;
    if (const HtmlDocumentPtr document = body->OwnerDocument()) {
        HtmlDocumentWatch& watch = document->Watch();
        LayoutCache* cache = watch.FindCache<LayoutCache>();
        if (cache == nullptr || !cache->Fits(body)) {
            watch.KeepCache(std::make_unique<LayoutCache>(body));
            cache = watch.FindCache<LayoutCache>();
        }
        if (cache != nullptr && cache->Fits(body))
            return cache->Find(element, box);
    }
    // Outside a document, or while the document is being rewritten: laid out up to the element.
    LayoutWalker walker(body);
    return walker.WalkUntil([&](const HtmlNode* node, const HtmlLayoutBox& laidOut) {
        if (node != element.get())
            return false;
        box = laidOut;
        return true;
    });
}

HtmlLayoutBoxes::HtmlLayoutBoxes(const HtmlDocumentPtr& document)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || body->Namespace() != HtmlNamespace::Html)
        return;
    document_ = document;
    LayoutWalker walker(body);
    walker.WalkUntil([this](const HtmlNode* node, const HtmlLayoutBox& box) {
        boxes_.emplace(node, box);
        return false;
    });
}

bool HtmlLayoutBoxes::BoxOf(const HtmlElementPtr& element, HtmlLayoutBox& box) const
{
    box = HtmlLayoutBox();
    if (!element || !document_ || element->OwnerDocument() != document_)
        return false;
    const auto found = boxes_.find(element.get());
    if (found == boxes_.end())
        return false;
    box = found->second;
    return true;
}
