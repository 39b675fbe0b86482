#include "platform/mshtml/html_layout.h"

#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <functional>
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

// Lays out the BODY in document order and reports every element that takes space with its
// box once the element is done (a BR at once); report returns true to stop the walk. With a
// target, the walk stops without a box when the target takes no space. True when report
// stopped it.
bool LayOut(const HtmlElementPtr& body, const HtmlNode* target,
            const std::function<bool(const HtmlNode&, const HtmlLayoutBox&)>& report)
{
    const std::vector<HtmlStyleRule> rules = DocumentStyleRules(body);
    Cursor cursor;
    std::vector<Frame> stack;
    stack.push_back({body.get(), 0, true, 0, 0, 0});
    auto finish = [&](const Frame& frame) -> bool {
        if (frame.block) {
            if (cursor.x > 0 || cursor.line == frame.startLine)
                cursor.NewLine();
        }
        HtmlLayoutBox box;
        if (frame.block) {
            box = {frame.indent, frame.startLine * kLineHeight, kViewWidth, cursor.line * kLineHeight};
        } else if (cursor.line == frame.startLine) {
            box = {frame.startX, frame.startLine * kLineHeight, std::max(frame.startX, cursor.x),
                   (frame.startLine + 1) * kLineHeight};
        } else {
            box = {0, frame.startLine * kLineHeight, kViewWidth, (cursor.line + (cursor.x > 0 ? 1 : 0)) * kLineHeight};
        }
        return report(*frame.node, box);
    };
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.node->ChildNodes();
        if (frame.next >= children.size()) {
            const Frame done = frame;
            stack.pop_back();
            if (finish(done))
                return true;
            continue;
        }
        const HtmlNode& child = *children[frame.next++];
        if (child.Kind() == HtmlNodeKind::Text) {
            cursor.x += TextWidth(child.Data(), cursor.x == 0);
            continue;
        }
        if (!child.IsElement())
            continue;
        const auto& childElement = static_cast<const HtmlElement&>(child);
        const HtmlElementPtr shared = std::static_pointer_cast<HtmlElement>(children[frame.next - 1]);
        const std::u16string display = ComputedStyleValueWithRules(shared, u"display", rules);
        if (display == u"none") {
            if (&child == target)
                return false;
            continue;
        }
        const bool block = display != u"inline" && display != u"inline-block";
        const std::int32_t indent = frame.indent + (IsIndenting(frame.node->IsElement()
                                                                    ? static_cast<const HtmlElement*>(frame.node)->TagName()
                                                                    : std::u16string())
                                                        ? kIndent
                                                        : 0);
        if (block && cursor.x > 0)
            cursor.NewLine();
        Frame entered{&child, 0, block, indent, cursor.x, cursor.line};
        if (childElement.TagName() == u"BR") {
            cursor.NewLine();
            if (report(child, {entered.startX, entered.startLine * kLineHeight, entered.startX,
                               cursor.line * kLineHeight}))
                return true;
            continue;
        }
        if (childElement.TagName() == u"IMG")
            cursor.x += ImageWidth(childElement);
        stack.push_back(entered);
    }
    return false;
}

} // namespace

bool LayoutBoxOf(const HtmlElementPtr& element, HtmlLayoutBox& box)
{
    box = HtmlLayoutBox();
    if (!element)
        return false;
    HtmlElementPtr body;
    for (HtmlElementPtr at = element; at; at = at->ParentElement()) {
        if (at->TagName() == u"BODY" && at->Namespace() == HtmlNamespace::Html)
            body = at;
    }
    if (!body)
        return false;
    return LayOut(body, element.get(), [&](const HtmlNode& node, const HtmlLayoutBox& found) {
        if (&node != element.get())
            return false;
        box = found;
        return true;
    });
}

HtmlLayoutBoxes::HtmlLayoutBoxes(const HtmlDocumentPtr& document)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || body->Namespace() != HtmlNamespace::Html)
        return;
    document_ = document;
    LayOut(body, nullptr, [this](const HtmlNode& node, const HtmlLayoutBox& box) {
        boxes_.emplace(&node, box);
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
