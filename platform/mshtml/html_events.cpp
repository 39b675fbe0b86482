#include "platform/mshtml/html_events.h"

#include "platform/mshtml/html_tags.h"

#include <algorithm>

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

} // namespace

HtmlEditView::HtmlEditView(HtmlDocumentPtr document, HtmlHostWindow& host)
    : document_(std::move(document)), host_(host), commands_(document_)
{
}

HtmlTextRangePtr HtmlEditView::Caret()
{
    HtmlTextRangePtr range = selection_.CreateRange();
    if (!range)
        return nullptr;
    return range;
}

bool HtmlEditView::KeyDown(int virtualKey, bool shift, bool ctrl)
{
    HtmlTextRangePtr range = Caret();
    HtmlEvent event;
    event.type = u"keydown";
    event.keyCode = virtualKey;
    event.shiftKey = shift;
    event.ctrlKey = ctrl;
    const HtmlElementPtr target = range ? range->ParentElement() : document_->Body();
    if (!events_.FireEvent(target, event))
        return false;
    if (!range)
        return true;
    switch (virtualKey) {
    case VkBack:
        if (range->IsEmpty() && range->MoveStart(HtmlTextUnit::Character, -1) == 0)
            break;
        commands_.Exec(*range, u"Delete");
        break;
    case VkDelete:
        commands_.Exec(*range, u"Delete");
        break;
    case VkEnter:
        SplitBlockAt(*range);
        break;
    case VkLeft:
    case VkRight:
        range->Move(HtmlTextUnit::Character, virtualKey == VkLeft ? -1 : 1);
        break;
    case VkUp:
    case VkDown: {
        // A line up or down at the caret's column; with Shift the selection grows that way.
        HtmlLayoutBox line;
        if (!CaretLine(line))
            break;
        const std::int32_t y = virtualKey == VkDown ? line.bottom + kLineHeight / 2 : line.top - kLineHeight / 2;
        const HtmlTextRangePtr next = range->Duplicate();
        if (!MoveToPoint(*next, line.left, y))
            break;
        if (!shift)
            range = next;
        else
            range->SetEndPoint(virtualKey == VkDown ? u"EndToEnd" : u"StartToStart", *next);
        break;
    }
    default:
        return true;
    }
    selection_.SelectText(*range);
    UpdateCaret();
    return true;
}

void HtmlEditView::SplitBlockAt(HtmlTextRange& range)
{
    HtmlChangeBatch batch(document_.get(), u"Typing");
    if (!range.IsEmpty())
        range.PasteHtml(std::u16string());
    const HtmlElementPtr block = BlockOrBody(document_, range.Start().CurrentScope());
    const HtmlNodePtr parent = block ? block->Parent() : nullptr;
    if (!block || block == document_->Body() || !parent) {
        range.PasteHtml(u"<BR>");
        return;
    }
    // The rest of the block, with the inline elements it lies in, goes to a copy of the block.
    auto end = HtmlMarkupPointer::Create();
    const HtmlTextRangePtr rest = range.Duplicate();
    if (!end->MoveToContent(block, false) || !rest->MoveToPointers(range.Start(), *end))
        return;
    const std::u16string markup = rest->HtmlText();
    if (!rest->IsEmpty())
        rest->PasteHtml(std::u16string());
    const HtmlElementPtr copy = HtmlElement::Create(block->TagName());
    for (const HtmlAttribute& attribute : block->Attributes()) {
        if (attribute.name != u"id")
            copy->AddParsedAttribute(attribute);
    }
    if (!parent->InsertChild(block->IndexInParent() + 1, copy))
        return;
    copy->PutInnerHtml(markup);
    // The caret goes into the inline elements the rest starts with, so typing keeps their format.
    auto caret = HtmlMarkupPointer::Create();
    if (!caret->MoveToContent(copy, true))
        return;
    for (HtmlMarkupStep step = caret->Right(false, 1);
         step.context == HtmlMarkupContext::EnterScope && step.element && !IsBlockTagName(step.element->TagName()) &&
         !step.element->IsVoid();
         step = caret->Right(false, 1))
        caret->Right(true, 1);
    range.MoveToPointers(*caret, *caret);
}

bool HtmlEditView::KeyPress(char16_t character)
{
    HtmlTextRangePtr range = Caret();
    HtmlEvent event;
    event.type = u"keypress";
    event.keyCode = character;
    const HtmlElementPtr target = range ? range->ParentElement() : document_->Body();
    if (!events_.FireEvent(target, event))
        return false;
    if (!range || character < 0x20)
        return true;
    commands_.InsertText(*range, std::u16string(1, character));
    selection_.SelectText(*range);
    UpdateCaret();
    return true;
}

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
        HtmlElementPtr next;
        const auto children = at->Children();
        for (size_t i = 0; i < children.Length(); ++i) {
            HtmlLayoutBox childBox;
            const HtmlElementPtr child = children.Item(i);
            if (LayoutBoxOf(child, childBox) && x >= childBox.left && x < childBox.right && y >= childBox.top &&
                y < childBox.bottom)
                next = child;
        }
        at = next;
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

bool HtmlEditView::CaretLine(HtmlLayoutBox& line) const
{
    HtmlTextRangePtr range = selection_.CreateRange();
    return range && LineAt(range->End(), line);
}

bool HtmlEditView::LineAt(const HtmlMarkupPointer& place, HtmlLayoutBox& line) const
{
    if (!place.IsPositioned() || place.Container() != document_)
        return false;
    HtmlElementPtr scope = place.CurrentScope();
    const HtmlElementPtr block = BlockOrBody(document_, scope);
    HtmlLayoutBox box;
    if (!block || !LayoutBoxOf(block, box))
        return false;
    const long position = place.MarkupPosition();
    std::int32_t row = 0;
    std::int32_t column = 0;
    const HtmlRenderedTextPtr rendered = RenderedTextOf(block);
    for (const auto& unit : rendered->units) {
        if (unit.end > position)
            break;
        if (unit.text == u"\r\n") {
            ++row;
            column = 0;
        } else {
            ++column;
        }
    }
    line.left = box.left + column * kCharWidth;
    line.right = line.left + 1;
    line.top = box.top + row * kLineHeight - scrollTop_;
    line.bottom = line.top + kLineHeight;
    return true;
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
