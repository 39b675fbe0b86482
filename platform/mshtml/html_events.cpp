#include "platform/mshtml/html_events.h"

#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text.h"

#include <algorithm>
#include <utility>

int HtmlEventTarget::AttachEvent(const HtmlElementPtr& element, const std::u16string& type, HtmlEventHandler handler)
{
    if (!element || !handler)
        return 0;
    entries_.push_back({nextId_, element, type, std::move(handler)});
    return nextId_++;
}

bool HtmlEventTarget::DetachEvent(int id)
{
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& entry) { return entry.id == id; });
    return entries_.size() != before;
}

bool HtmlEventTarget::FireEvent(const HtmlElementPtr& element, HtmlEvent& event) const
{
    event.srcElement = element;
    // A copy: handlers may attach or detach while the event runs.
    const std::vector<Entry> entries = entries_;
    for (HtmlElementPtr at = element; at && !event.cancelBubble; at = at->ParentElement()) {
        event.current = at;
        for (const auto& entry : entries) {
            if (entry.type == event.type && entry.element.lock() == at) {
                entry.handler(event);
                if (event.cancelBubble)
                    break;
            }
        }
    }
    event.current = nullptr;
    return event.returnValue;
}

namespace {

HtmlElementPtr BlockOrBody(const HtmlDocumentPtr& document, HtmlElementPtr element)
{
    for (; element && element != document->Body(); element = element->ParentElement()) {
        if (IsBlockTagName(element->TagName()))
            return element;
    }
    return document->Body();
}

// Takes the id off an element that got it as the copy of one before it.
void DropCopiedId(const HtmlDocumentPtr& document, const HtmlElementPtr& element)
{
    std::u16string id;
    if (!element->GetAttribute(u"id", id) || id.empty())
        return;
    for (const HtmlElementPtr& each : document->All()) {
        std::u16string other;
        if (each == element)
            return;
        if (each->GetAttribute(u"id", other) && other == id)
            break;
    }
    element->RemoveAttribute(u"id");
}

// Whether the unit is one half of a surrogate pair: the high one (first 0xD800) or the low one
// (first 0xDC00).
bool IsSurrogateHalf(const std::u16string& unit, char16_t first)
{
    return unit.size() == 1 && unit[0] >= first && unit[0] < first + 0x400;
}

// Blocks that Enter splits in two; in any other (a table cell, a list) it breaks the line.
bool IsSplitBlock(const std::u16string& tag)
{
    static const char16_t* const kTags[] = {u"P",  u"DIV", u"H1", u"H2", u"H3",      u"H4",         u"H5",
                                            u"H6", u"LI",  u"DT", u"DD", u"ADDRESS", u"BLOCKQUOTE", u"PRE"};
    return std::find_if(std::begin(kTags), std::end(kTags), [&](const char16_t* each) { return tag == each; }) !=
           std::end(kTags);
}

} // namespace

HtmlEditView::HtmlEditView(HtmlDocumentPtr document, HtmlHostWindow& host)
    : document_(std::move(document)), host_(host), commands_(document_), anchor_(HtmlMarkupPointer::Create())
{
}

HtmlTextRangePtr HtmlEditView::Caret()
{
    HtmlTextRangePtr range = selection_.CreateRange();
    if (!range)
        return nullptr;
    range->MoveCaretIntoText();   // not between lines, where a new line break would land
    return range;
}

bool HtmlEditView::KeyDown(int virtualKey, bool shift, bool ctrl)
{
    pendingHigh_ = 0;
    // One key is one undo unit: what its handlers change and what its own action then does
    // (a handler that takes the selection away before the view splits the line, say). The unit
    // is named by the first change that names its own.
    HtmlMarkupServices::BeginUndoUnit(document_, std::u16string());
    struct UnitEnd {
        const HtmlDocumentPtr& document;
        ~UnitEnd() { HtmlMarkupServices::EndUndoUnit(document); }
    } unitEnd{document_};
    HtmlTextRangePtr range = Caret();
    if (range && (virtualKey == VkBack || virtualKey == VkDelete) && range->HoldsTagsOnly()) {
        // A selection of tags alone (around or beside an empty element) holds no character: to
        // these keys it is the caret, so that they take the character beside it.
        range->Collapse(true);
        selection_.SelectText(*range);
    }
    HtmlEvent event;
    event.type = u"keydown";
    event.keyCode = virtualKey;
    event.shiftKey = shift;
    event.ctrlKey = ctrl;
    const HtmlElementPtr target = range ? range->ParentElement() : document_->Body();
    if (!events_.FireEvent(target, event))
        return false;
    range = Caret();   // the selection as the handlers left it
    if (!range)
        return true;
    const bool vertical = virtualKey == VkUp || virtualKey == VkDown;
    if (!vertical)
        goalX_.reset();
    if (!shift || !(virtualKey == VkLeft || virtualKey == VkRight || vertical))
        anchor_->Unposition();
    switch (virtualKey) {
    case VkBack:
        if (range->IsEmpty() && !range->ExtendOverClusterToDelete(false))
            break;   // the caret stays, in a table cell too
        commands_.Exec(*range, u"Delete");
        break;
    case VkDelete:
        if (range->IsEmpty() && !range->ExtendOverClusterToDelete(true))
            break;
        commands_.Exec(*range, u"Delete");
        break;
    case VkEnter:
        SplitBlock(*range);
        break;
    case VkLeft:
    case VkRight:
    case VkUp:
    case VkDown:
        MoveByArrow(*range, virtualKey, shift);
        break;
    default:
        return true;
    }
    selection_.SelectText(*range);
    UpdateCaret();
    return true;
}

bool HtmlEditView::KeyPress(char16_t character)
{
    const char16_t high = std::exchange(pendingHigh_, char16_t{0});
    HtmlTextRangePtr range = Caret();
    HtmlEvent event;
    event.type = u"keypress";
    event.keyCode = character;
    const HtmlElementPtr target = range ? range->ParentElement() : document_->Body();
    if (!events_.FireEvent(target, event))
        return false;
    range = Caret();   // the selection as the handlers left it
    // A character beyond the BMP comes as its two halves: the first waits for the second, and
    // both go in as one character. A half without its partner is no character and goes nowhere.
    if (IsSurrogateHalf(std::u16string(1, character), 0xD800)) {
        pendingHigh_ = range ? character : char16_t{0};
        return true;
    }
    const bool low = IsSurrogateHalf(std::u16string(1, character), 0xDC00);
    if (!range || character < 0x20 || (low && high == 0))
        return true;
    goalX_.reset();
    anchor_->Unposition();
    std::u16string text(1, character);
    if (low)
        text.insert(text.begin(), high);
    commands_.InsertText(*range, text);
    selection_.SelectText(*range);
    UpdateCaret();
    return true;
}

namespace {

// The last child element of the parent whose box holds the point (document pixels), or null.
// Children laid out one after another have boxes whose tops and bottoms never go up (each starts
// where the one before ended), so those that reach down past y come after those that do not,
// and those that hold y make one run: it is found by halving, without the box of every child.
HtmlElementPtr ChildAtPoint(const HtmlElement& parent, std::int32_t x, std::int32_t y)
{
    const auto& children = parent.ChildNodes();
    // The first child from `from` on that is an element with a box (and that box), else the end.
    const auto boxedFrom = [&](size_t from, HtmlLayoutBox& box) {
        for (; from < children.size(); ++from) {
            if (children[from]->IsElement() &&
                LayoutBoxOf(std::static_pointer_cast<HtmlElement>(children[from]), box))
                break;
        }
        return from;
    };
    size_t low = 0;
    size_t high = children.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        HtmlLayoutBox box;
        if (boxedFrom(middle, box) < children.size() && box.bottom > y)
            high = middle;
        else
            low = middle + 1;
    }
    HtmlElementPtr found;
    HtmlLayoutBox box;
    for (size_t at = boxedFrom(low, box); at < children.size() && box.top <= y; at = boxedFrom(at + 1, box)) {
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
            found = std::static_pointer_cast<HtmlElement>(children[at]);
    }
    return found;
}

} // namespace

HtmlElementPtr HtmlEditView::ElementFromPoint(std::int32_t x, std::int32_t y) const
{
    const HtmlElementPtr body = document_->Body();
    if (!body)
        return nullptr;
    y += scrollTop_;
    HtmlElementPtr found;
    HtmlElementPtr at = body;
    // Down from the body: the last child holding the point, as long as one does.
    while (at) {
        HtmlLayoutBox box;
        if (!LayoutBoxOf(at, box) || x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            break;
        found = at;
        at = ChildAtPoint(*at, x, y);
    }
    return found;
}

bool HtmlEditView::MoveToPoint(HtmlTextRange& range, std::int32_t x, std::int32_t y) const
{
    const HtmlElementPtr element = ElementFromPoint(x, y);
    if (!element || range.Document() != document_)
        return false;
    const HtmlElementPtr block = BlockOrBody(document_, element);
    HtmlLayoutBox box;
    if (!LayoutBoxOf(block, box))
        return false;
    long line = (y + scrollTop_ - box.top) / kLineHeight;
    long column = std::max<long>(0, (x - box.left + kCharWidth / 2) / kCharWidth);
    const HtmlRenderedTextPtr rendered = RenderedTextOf(block);
    const auto& units = rendered->units;
    size_t index = 0;
    while (index < units.size() && line > 0) {
        if (units[index].text == u"\r\n")
            --line;
        ++index;
    }
    while (index < units.size() && column > 0 && units[index].text != u"\r\n") {
        --column;
        ++index;
    }
    // A column may fall inside what a reader sees as one character (a letter and its marks, the
    // halves of a character beyond the BMP, an emoji sequence): the caret goes before it.
    index = ClusterStartAt(*rendered, index);
    auto place = HtmlMarkupPointer::Create();
    bool placed = false;
    if (index < units.size())
        placed = place->MoveToMarkupPosition(document_, units[index].start);
    else if (!units.empty())
        placed = place->MoveToMarkupPosition(document_, units.back().end);
    else
        placed = place->MoveToContent(block, true);
    return placed && range.MoveToPointers(*place, *place);
}

bool HtmlEditView::ActiveAtStart(const HtmlTextRange& range) const
{
    return anchor_->IsPositioned() && !range.IsEmpty() && anchor_->IsEqualTo(range.End());
}

bool HtmlEditView::CaretLine(HtmlLayoutBox& line) const
{
    HtmlTextRangePtr range = selection_.CreateRange();
    return range && LineAt(ActiveAtStart(*range) ? range->Start() : range->End(), line);
}

bool HtmlEditView::LineAt(const HtmlMarkupPointer& place, HtmlLayoutBox& line) const
{
    if (place.Container() != document_ || !LayoutBoxOfPlace(place, line))
        return false;
    line.top -= scrollTop_;
    line.bottom -= scrollTop_;
    return true;
}

bool LayoutBoxOfPlace(const HtmlMarkupPointer& place, HtmlLayoutBox& line)
{
    const HtmlDocumentPtr document = place.Container();
    if (!place.IsPositioned() || !document)
        return false;
    const HtmlElementPtr block = BlockOrBody(document, place.CurrentScope());
    HtmlLayoutBox box;
    if (!block || !LayoutBoxOf(block, box))
        return false;
    std::int32_t row = 0;
    std::int32_t column = 0;
    RenderedLineAndColumn(block, place.MarkupPosition(), row, column);
    line.left = box.left + column * kCharWidth;
    line.right = line.left + 1;
    line.top = box.top + row * kLineHeight;
    line.bottom = line.top + kLineHeight;
    return true;
}

bool LayoutBoxOfRange(const HtmlTextRange& range, HtmlLayoutBox& box)
{
    const HtmlDocumentPtr document = range.Document();
    if (!document || !document->Body() || !LayoutBoxOfPlace(range.Start(), box))
        return false;
    if (range.IsEmpty())
        return true;
    const long start = range.Start().MarkupPosition();
    const long end = range.End().MarkupPosition();
    bool any = false;
    auto place = HtmlMarkupPointer::Create();
    // The text is held here: a large one is not kept by the cache.
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document->Body());
    for (const HtmlRenderedUnit& unit : rendered->units) {
        if (unit.start < start || unit.text == u"\r\n")
            continue;
        if (unit.end > end)
            break;
        HtmlLayoutBox character;
        if (!place->MoveToMarkupPosition(document, unit.start) || !LayoutBoxOfPlace(*place, character))
            continue;
        character.right = character.left + kCharWidth;
        if (!any) {
            box = character;
            any = true;
        } else {
            box.left = std::min(box.left, character.left);
            box.top = std::min(box.top, character.top);
            box.right = std::max(box.right, character.right);
            box.bottom = std::max(box.bottom, character.bottom);
        }
    }
    return true;
}

void HtmlEditView::MoveByArrow(HtmlTextRange& range, int virtualKey, bool shift)
{
    const bool back = virtualKey == VkLeft || virtualKey == VkUp;
    if (shift) {
        // A selection made otherwise is extended from its start.
        if (!anchor_->IsPositioned() || !(anchor_->IsEqualTo(range.Start()) || anchor_->IsEqualTo(range.End())))
            anchor_->MoveToPointer(range.Start());
    }
    HtmlTextRangePtr caret = range.Duplicate();
    if (shift)
        caret->Collapse(ActiveAtStart(range));
    else
        caret->Collapse(back);
    // Without Shift, an arrow across a selection only collapses it to that side.
    const bool collapseOnly = !shift && !range.IsEmpty() && (virtualKey == VkLeft || virtualKey == VkRight);
    if (virtualKey == VkLeft || virtualKey == VkRight) {
        if (!collapseOnly)
            caret->Move(HtmlTextUnit::Cluster, back ? -1 : 1);
    } else {
        MoveLine(*caret, back);
    }
    if (shift)
        range.MoveToPointers(*anchor_, caret->Start());
    else
        range.MoveToPointers(caret->Start(), caret->End());
}

bool HtmlEditView::MoveLine(HtmlTextRange& caret, bool up)
{
    HtmlLayoutBox line;
    if (!LineAt(caret.Start(), line))
        return false;
    if (!goalX_)
        goalX_ = line.left;
    const std::int32_t y = line.top + (up ? -kLineHeight : kLineHeight) + kLineHeight / 2;
    HtmlTextRangePtr target = caret.Duplicate();
    if (!MoveToPoint(*target, *goalX_, y))
        return false;   // no line there: the caret stays
    return caret.MoveToPointers(target->Start(), target->End());
}

namespace {

// Whether the element holds text or an object that gives it a line of its own.
bool ShowsSomething(const HtmlElement& element)
{
    if (RendersText(element))
        return true;
    for (const char16_t* tag : {u"IMG", u"BR", u"HR", u"TABLE", u"INPUT"}) {
        if (!element.GetElementsByTagName(tag).Items().empty())
            return true;
    }
    return false;
}

} // namespace

void HtmlEditView::SplitBlock(HtmlTextRange& range)
{
    HtmlMarkupServices::BeginUndoUnit(document_, u"Typing");
    if (!range.IsEmpty())
        commands_.Exec(range, u"Delete");
    const HtmlElementPtr block = BlockOrBody(document_, range.Start().CurrentScope());
    if (block != document_->Body() && IsSplitBlock(block->TagName())) {
        auto at = HtmlMarkupPointer::Create();
        at->MoveToPointer(range.Start());
        if (const HtmlElementPtr copy = HtmlMarkupServices::SplitElement(block, *at)) {
            // An id names one element: the copies of the split elements go without it.
            DropCopiedId(document_, copy);

            // Into the inline elements the new block starts with, so that typing keeps their format.
            while (true) {
                const HtmlMarkupStep next = at->Right(false, 1);
                if (next.context != HtmlMarkupContext::EnterScope || !next.element ||
                    IsBlockTagName(next.element->TagName()))
                    break;
                DropCopiedId(document_, next.element);
                at->Right(true);
            }
            // An empty line shows nothing, in the body or inside another line: a no-break space
            // keeps it a line (in the new line, after the caret, inside the formats it starts with).
            for (const HtmlElementPtr& half : {block, copy}) {
                if (half->TagName() != u"DIV" || !half->Parent() || ShowsSomething(*half))
                    continue;
                auto inside = HtmlMarkupPointer::Create();
                if (half == copy)
                    inside->MoveToPointer(*at);
                else
                    inside->MoveToContent(half, false);
                HtmlMarkupServices::InsertText(u"\u00A0", *inside);
            }
            range.MoveToPointers(*at, *at);
            HtmlMarkupServices::EndUndoUnit(document_);
            return;
        }
    }
    MoveOutOfTableParts(range);   // a break beside a table's rows would leave the table
    range.PasteHtml(u"<BR>");
    HtmlMarkupServices::EndUndoUnit(document_);
}

void HtmlEditView::UpdateCaret()
{
    HtmlLayoutBox line;
    const bool shown = CaretLine(line);
    host_.ShowCaret(line, shown);
    host_.Invalidate();
}

std::int32_t HtmlEditView::DocumentHeight() const
{
    HtmlLayoutBox box;
    return LayoutBoxOf(document_->Body(), box) ? box.bottom : 0;
}

void HtmlEditView::ScrollTo(std::int32_t position)
{
    const std::int32_t height = DocumentHeight();
    scrollTop_ = std::clamp(position, 0, std::max(0, height - kLineHeight));
    host_.SetScrollInfo(scrollTop_, height, kLineHeight);
    host_.Invalidate();
}
