#include "platform/mshtml/html_layout.h"

#include "platform/mshtml/gap_vector.h"
#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_tags.h"

#include <algorithm>
#include <functional>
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

// Whether the text takes any space (TextWidth above 0), read only as far as its first such
// character.
bool TakesSpace(const std::u16string& text, bool atLineStart)
{
    if (!atLineStart)
        return !text.empty();
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return !(c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f');
    });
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
    // A walk of one block's content alone, laid out from the start of a line. For the lines
    // alone, a text counts as one character when it takes any space: the widths of the boxes
    // inside are then not their own, but every line and every box's top and bottom are.
    LayoutWalker(const HtmlElementPtr& block, std::vector<HtmlStyleRule> rules, bool linesOnly = false)
        : rules_(std::move(rules)), linesOnly_(linesOnly)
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
                if (!linesOnly_)
                    cursor_.x += TextWidth(child.Data(), cursor_.x == 0);
                else if (TakesSpace(child.Data(), cursor_.x == 0))
                    cursor_.x += kCharWidth;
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
    bool linesOnly_ = false;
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

// The height of a block laid out by itself from the start of a line (what it takes wherever it
// stands), without style rules.
std::int32_t OwnHeight(const HtmlElementPtr& block)
{
    std::int32_t height = 0;
    LayoutWalker walker(block, {}, true);
    walker.WalkUntil([&](const HtmlNode* node, const HtmlLayoutBox& laidOut) {
        if (node != block.get())
            return false;
        height = laidOut.bottom - laidOut.top;
        return true;
    });
    return height;
}

// Text that takes no space at the start of a line.
bool IsBlankText(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; });
}

bool SetsDisplay(const std::vector<HtmlStyleRule>& rules)
{
    return std::any_of(rules.begin(), rules.end(), [](const HtmlStyleRule& rule) {
        return std::any_of(rule.declarations.begin(), rule.declarations.end(),
                           [](const CssDeclaration& declaration) { return declaration.name == u"display"; });
    });
}

// The body's lines kept across changes, for a body that holds blocks one under the other (with
// blanks, comments and hidden elements between them), as the editor's lines are: each block
// starts a line at the left, so its box is its own layout moved down by the lines of the blocks
// before it, and what lies inside it is found by laying out that block alone. A block's height is
// worked out again only after a change inside it, and the tops are added up from the heights, so
// a change in one line does not lay out the lines above it. Other bodies, and style rules that
// set a display, are left to the whole layout (Unknown).
class BodyLinesLayout : public HtmlTreeCache {
public:
    enum class Answer { Box, NoBox, Unknown };

    explicit BodyLinesLayout(const HtmlElementPtr& body) : body_(body.get()) {}
    bool FollowsChanges() const override { return true; }
    bool Fits(const HtmlElementPtr& body) const { return body.get() == body_; }

    void Follow(const HtmlChange& change) override
    {
        fresh_ = false;
        // Style rules come from STYLE elements: one that comes or goes makes them read again.
        if (change.kind != HtmlChange::Kind::Data && change.kind != HtmlChange::Kind::Attributes && change.node &&
            MayHoldTag(*change.node, kStyleTag))
            rulesRead_ = false;
        switch (change.kind) {
        case HtmlChange::Kind::Insert:
            Touched(change.parent.get(), change.node.get(), change.index);
            break;
        case HtmlChange::Kind::Remove:
            Left(change.parent.get(), change.node.get(), change.index);
            break;
        case HtmlChange::Kind::Move:
            Left(change.parent.get(), change.node.get(), change.index);
            Touched(change.toParent.get(), change.node.get(), change.toIndex);
            break;
        case HtmlChange::Kind::Wrap:
            // The element's insert, then each child's move into it.
            Touched(change.parent.get(), change.node.get(), change.index);
            for (size_t moved = 0; moved < change.toIndex && moved < change.node->ChildNodes().size(); ++moved) {
                Left(change.parent.get(), change.node->ChildNodes()[moved].get(), change.index + 1);
                Touched(change.node.get(), change.node->ChildNodes()[moved].get(), moved);
            }
            break;
        case HtmlChange::Kind::MoveTail: {
            // Each child's move, the last first; between lines below the body, one note of each.
            const HtmlNode* container = change.node.get();
            const size_t count = std::min(change.toIndex, container->ChildNodes().size());
            const size_t at = container->ChildNodes().size() - count;
            if (change.parent.get() != body_ && container != body_) {
                Touched(change.parent.get(), nullptr);
                Touched(container, nullptr);
                break;
            }
            for (size_t moved = count; moved > 0; --moved) {
                const HtmlNode* node = container->ChildNodes()[at + moved - 1].get();
                Left(change.parent.get(), node, change.index + moved - 1);
                Touched(container, node, at);
            }
            break;
        }
        case HtmlChange::Kind::Data:
        case HtmlChange::Kind::Attributes:
            Touched(change.node.get(), nullptr);
            break;
        }
    }

    Answer Find(const HtmlElementPtr& body, const HtmlElementPtr& element, HtmlLayoutBox& box)
    {
        if (!rulesRead_) {
            rulesSetDisplay_ = SetsDisplay(DocumentStyleRules(body));
            rulesRead_ = true;
        }
        if (rulesSetDisplay_ || !Update(body))
            return Answer::Unknown;
        if (element == body) {
            box = {0, 0, kViewWidth, std::max<std::int32_t>(TopOf(lines_.size()), 1) * kLineHeight};
            return Answer::Box;
        }
        // The block at the body's level that holds the element.
        HtmlElementPtr line = element;
        for (HtmlElementPtr up = line->ParentElement(); up && up != body; up = up->ParentElement())
            line = up;
        const size_t index = line->IndexInParent();
        if (line->ParentElement() != body || index >= lines_.size() || lines_[index].node != line.get())
            return Answer::Unknown;
        if (lines_[index].hidden)
            return Answer::NoBox;
        const std::int32_t top = TopOf(index) * kLineHeight;
        if (element == line) {
            box = {0, top, kViewWidth, top + lines_[index].lines * kLineHeight};
            return Answer::Box;
        }
        LayoutWalker walker(line, {});
        const bool reached = walker.WalkUntil([&](const HtmlNode* node, const HtmlLayoutBox& laidOut) {
            if (node != element.get())
                return false;
            box = laidOut;
            return true;
        });
        if (!reached)
            return Answer::NoBox;
        box.top += top;
        box.bottom += top;
        return Answer::Box;
    }

private:
    struct Line {
        const HtmlNode* node = nullptr;
        std::int32_t lines = 0;
        bool hidden = false;
    };

    // The content of the container changed (or its own data or attributes); an inserted node is
    // new wherever it comes from. A line put into the body while the records follow its
    // children gets a record of its own there, read at the next update.
    void Touched(const HtmlNode* container, const HtmlNode* inserted, size_t index = 0)
    {
        if (container == body_) {
            if (inserted != nullptr && Following() && index <= lines_.size()) {
                lines_.insert(index, Line{inserted});
                topsValid_ = std::min(topsValid_, index);
            } else {
                children_ = true;
            }
            if (inserted != nullptr)
                Dirty(inserted);
            return;
        }
        HtmlNodePtr parent;
        for (const HtmlNode* at = container; at != nullptr; at = parent.get()) {
            if (at->IsElement() && static_cast<const HtmlElement*>(at)->TagName() == kStyleTag)
                rulesRead_ = false;
            parent = at->Parent();
            if (parent.get() == body_) {
                Dirty(at);
                return;
            }
        }
        every_ = true;   // outside the body (or no longer in it)
        rulesRead_ = false;
    }
    // The node left the container: a line that leaves the body takes its record along.
    void Left(const HtmlNode* container, const HtmlNode* node, size_t index)
    {
        if (container != body_) {
            Touched(container, nullptr);
            return;
        }
        std::erase(dirty_, node);   // it may go for good: nothing may read it at the next update
        if (Following() && index < lines_.size() && lines_[index].node == node) {
            lines_.erase(index);
            topsValid_ = std::min(topsValid_, index);
        } else {
            children_ = true;
        }
    }
    // The records stand for the body's children one for one, each change since followed.
    bool Following() const { return supported_ && !every_ && !children_; }
    void Dirty(const HtmlNode* line)
    {
        constexpr size_t kDirtyLines = 64;
        if (dirty_.size() < kDirtyLines)
            dirty_.push_back(line);
        else
            every_ = true;
    }
    // Once the list is sorted.
    bool IsDirty(const HtmlNode* line) const { return std::binary_search(dirty_.begin(), dirty_.end(), line, std::less<>()); }

    // The line record of a child of the body; false for content at the body's level that is
    // laid out otherwise than as a block of its own.
    bool Read(const HtmlNodePtr& node, LayoutWalker& styles, Line& line)
    {
        line = Line{node.get()};
        if (node->Kind() == HtmlNodeKind::Text)
            return IsBlankText(node->Data());
        if (!node->IsElement())
            return true;
        const HtmlElementPtr element = std::static_pointer_cast<HtmlElement>(node);
        const std::u16string& display = styles.Display(element);
        if (display == u"none") {
            line.hidden = true;
            return true;
        }
        if (display == u"inline" || display == u"inline-block" || element->TagName() == u"BR")
            return false;
        line.lines = OwnHeight(element) / kLineHeight;
        return true;
    }

    // Brings the lines up to the tree; false for a body that is not made of lines.
    bool Update(const HtmlElementPtr& body)
    {
        if (runtimeStyles_ != HtmlElement::RuntimeStyleChanges()) {
            runtimeStyles_ = HtmlElement::RuntimeStyleChanges();
            every_ = true;
            fresh_ = false;
        }
        if (fresh_)
            return supported_;
        fresh_ = true;
        LayoutWalker styles(body, {});
        if (supported_ && !every_ && !children_ && UpdateInPlace(body, styles))
            return true;
        // With the body's children changed, the records read before go with the same nodes,
        // found a few places on at most (where lines went).
        constexpr size_t kLookAhead = 4;
        const auto& children = body->ChildNodes();
        GapVector<Line>& lines = spare_;   // its room is kept from one update to the next
        lines.clear();
        lines.reserve(children.size());
        supported_ = true;
        size_t before = 0;
        std::sort(dirty_.begin(), dirty_.end(), std::less<>());   // looked up for every child
        for (const HtmlNodePtr& child : children) {
            const Line* kept = nullptr;
            for (size_t ahead = 0; !every_ && ahead <= kLookAhead; ++ahead) {
                if (before + ahead < lines_.size() && lines_[before + ahead].node == child.get()) {
                    kept = &lines_[before + ahead];
                    before += ahead + 1;
                    break;
                }
            }
            if (kept != nullptr && !IsDirty(child.get())) {
                lines.push_back(*kept);
                continue;
            }
            Line line;
            if (!Read(child, styles, line)) {
                supported_ = false;
                break;
            }
            lines.push_back(line);
        }
        dirty_.clear();
        if (!supported_) {
            lines_.clear();
            tops_.clear();
            topsValid_ = 0;
            every_ = children_ = true;
            return false;
        }
        lines_.swap(lines);
        topsValid_ = 0;
        every_ = children_ = false;
        return true;
    }

    // The body's children stand as they stood: only the changed ones are read again. False
    // (nothing changed here) when one of them is no longer where it was.
    bool UpdateInPlace(const HtmlElementPtr& body, LayoutWalker& styles)
    {
        const auto& children = body->ChildNodes();
        if (children.size() != lines_.size())
            return false;
        for (const HtmlNode* node : dirty_) {
            const size_t index = node->IndexInParent();
            if (index >= lines_.size() || lines_[index].node != node || children[index].get() != node)
                return false;
        }
        for (const HtmlNode* node : dirty_) {
            const size_t index = node->IndexInParent();
            Line line;
            if (!Read(children[index], styles, line))
                return false;   // read again as a whole, which finds the body unsupported
            lines_[index] = line;
            topsValid_ = std::min(topsValid_, index);
        }
        dirty_.clear();
        return true;
    }

    // The lines above the child at `index` (all lines for the child count), added up from the
    // last top still known, so that a change far below a line costs it nothing.
    std::int32_t TopOf(size_t index)
    {
        tops_.resize(lines_.size() + 1);
        for (; topsValid_ < index; ++topsValid_)
            tops_[topsValid_ + 1] = tops_[topsValid_] + lines_[topsValid_].lines;
        return tops_[index];
    }

    static inline const std::u16string kStyleTag = u"STYLE";

    const HtmlNode* body_;
    bool rulesRead_ = false;             // whether rulesSetDisplay_ holds
    bool rulesSetDisplay_ = false;       // the document's style rules set a display
    GapVector<Line> lines_;              // one for each child of the body
    GapVector<Line> spare_;
    std::vector<std::int32_t> tops_;     // the lines above each child; the last, all lines
    size_t topsValid_ = 0;               // the tops known, up to this child's
    std::vector<const HtmlNode*> dirty_; // children of the body changed inside
    bool every_ = true;                  // every record to be read again
    bool children_ = true;               // the body's children changed
    bool fresh_ = false;                 // no change since the last update
    bool supported_ = false;
    unsigned long runtimeStyles_ = HtmlElement::RuntimeStyleChanges();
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
        BodyLinesLayout* lines = watch.FindCache<BodyLinesLayout>();
        if (lines == nullptr || !lines->Fits(body)) {
            watch.KeepCache(std::make_unique<BodyLinesLayout>(body));
            lines = watch.FindCache<BodyLinesLayout>();
        }
        if (lines != nullptr && lines->Fits(body)) {
            const BodyLinesLayout::Answer answer = lines->Find(body, element, box);
            if (answer != BodyLinesLayout::Answer::Unknown)
                return answer == BodyLinesLayout::Answer::Box;
            box = HtmlLayoutBox();
        }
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
