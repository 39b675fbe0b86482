#include "htmledit/line_editing.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/fillers.h"
#include "htmledit/html_constants.h"
#include "htmledit/inline_style.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_style.h"
#include "text/trim.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kAlignNames[] = {u"", u"left", u"center", u"right"};

// The element the markup put at the index of the parent became, or null.
HtmlElementPtr ElementAt(const HtmlNodePtr& parent, size_t index)
{
    const auto& children = parent->ChildNodes();
    for (size_t i = index; i < children.size(); ++i) {
        if (children[i]->IsElement())
            return std::static_pointer_cast<HtmlElement>(children[i]);
    }
    return nullptr;
}

// Puts the markup at the index of the parent through a placeholder; the first element it gave.
HtmlElementPtr InsertMarkupAt(const HtmlNodePtr& parent, size_t index, const std::u16string& html)
{
    const HtmlElementPtr placeholder = HtmlElement::Create(std::u16string(htmltext::kDiv));
    if (!placeholder || !parent->InsertChild(index, placeholder))
        return nullptr;
    if (!placeholder->PutOuterHtml(html)) {
        parent->RemoveChild(placeholder);
        return nullptr;
    }
    return ElementAt(parent, index);
}

} // namespace

bool IsEmptyLine(const STR_HTML_BLOCK& line)
{
    if (line.noText)
        return true;
    std::u16string text = RemoveCharacter(line.outerText, htmltext::kLrmChar);
    for (char16_t& c : text) {
        if (c == u'\u00A0')
            c = u' ';
    }
    return TrimWhiteSpace(text).empty();
}

namespace {

// An id no element of the document has and the markup does not hold.
std::u16string UnusedId(const HtmlDocumentPtr& document, const std::u16string& html)
{
    for (int n = 0;; ++n) {
        const std::u16string id = u"prvx-caret-" + std::u16string(1, static_cast<char16_t>(u'a' + n % 26)) +
                                  (n >= 26 ? std::u16string(static_cast<size_t>(n / 26), u'x') : std::u16string());
        if (html.find(id) != std::u16string::npos)
            continue;
        bool used = false;
        for (const HtmlElementPtr& element : document->All()) {
            if (element->Id() == id) {
                used = true;
                break;
            }
        }
        if (!used)
            return id;
    }
}

} // namespace

HtmlElementPtr InsertAdjacentMarkup(const HtmlElementPtr& element, int where, const std::u16string& html)
{
    if (!element)
        return nullptr;
    if (where == MarkupBeforeEnd) {
        if (element->IsVoid())
            return nullptr;
        return InsertMarkupAt(element, element->ChildNodes().size(), html);
    }
    const HtmlNodePtr parent = element->Parent();
    return parent ? InsertMarkupAt(parent, element->IndexInParent() + 1, html) : nullptr;
}

namespace {

// The innermost BLOCKQUOTE of a line that holds its text, or the line itself.
HtmlElementPtr LineContent(const HtmlElementPtr& line)
{
    HtmlElementPtr content = line;
    for (;;) {
        HtmlElementPtr quote;
        for (const HtmlElementPtr& child : content->Children()) {
            if (child->TagName() == u"BLOCKQUOTE")
                quote = child;
        }
        if (!quote)
            return content;
        content = quote;
    }
}

// Where text appended to the line reads last: inside the quote the line ends with (down to the
// innermost), not inside a quote that text after it follows.
HtmlElementPtr LineEnd(const HtmlElementPtr& line)
{
    HtmlElementPtr content = line;
    for (;;) {
        HtmlNodePtr last;
        for (const HtmlNodePtr& child : content->ChildNodes()) {
            if (child->IsElement() || (child->Kind() == HtmlNodeKind::Text && !TrimHtmlSpace(child->Data()).empty()))
                last = child;
        }
        if (!last || !last->IsElement() || static_cast<const HtmlElement&>(*last).TagName() != u"BLOCKQUOTE")
            return content;
        content = std::static_pointer_cast<HtmlElement>(last);
    }
}

} // namespace

namespace {

bool IsInside(const HtmlElementPtr& inner, const HtmlElementPtr& outer)
{
    for (HtmlNodePtr up = inner->Parent(); up; up = up->Parent()) {
        if (up == outer)
            return true;
    }
    return false;
}

} // namespace

void JoinLines(const HtmlElementPtr& first, const HtmlElementPtr& second)
{
    // A line the deletion took away (with the lines around it) has nothing left to join; of a
    // line inside the other the deletion has joined what it had to.
    if (!first || !second || first == second || !first->OwnerDocument() || !second->OwnerDocument() ||
        IsInside(first, second) || IsInside(second, first))
        return;
    const HtmlElementPtr target = LineEnd(first);
    // The second line's content in reading order: what stands beside its quotes (before and
    // after them) goes along with what is inside them.
    const HtmlElementPtr content = LineContent(second);
    std::vector<HtmlElementPtr> levels;   // the quotes from the line down to its content
    for (HtmlElementPtr at = content; at && at != second; at = at->ParentElement())
        levels.insert(levels.begin(), at);
    std::vector<HtmlNodePtr> moved;
    HtmlElementPtr parent = second;
    for (const HtmlElementPtr& level : levels) {
        for (const HtmlNodePtr& child : parent->ChildNodes()) {
            if (child == level)
                break;
            moved.push_back(child);
        }
        parent = level;
    }
    const std::vector<HtmlNodePtr>& inside = content->ChildNodes();
    moved.insert(moved.end(), inside.begin(), inside.end());
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        const auto& siblings = (*level)->Parent()->ChildNodes();
        moved.insert(moved.end(), siblings.begin() + static_cast<std::ptrdiff_t>((*level)->IndexInParent()) + 1,
                     siblings.end());
    }
    HtmlChangeBatch batch(first.get());
    for (const HtmlNodePtr& node : moved)
        target->AppendChild(node);
    second->Parent()->RemoveChild(second);
}

void DeleteRangeContent(HtmlTextRange& range, RangeDeleteWay way)
{
    switch (way) {
    case DeleteByMarkup:
        if (!range.IsEmpty())
            HtmlMarkupServices::Remove(range.Start(), range.End());
        range.Collapse(true);
        break;
    case DeleteByPaste:
        range.PasteHtml(std::u16string());
        break;
    case DeleteAsText:
        range.PutText(std::u16string());
        break;
    }
}

std::u16string BuildLineMarkup(std::u16string html, const STR_HTML_FORMAT* format)
{
    const HtmlElementPtr line = HtmlElement::Create(std::u16string(htmltext::kDiv));
    FillBlankContent(html, std::u16string(htmltext::kNbsp));
    line->PutInnerHtml(html);
    ApplyLineFormat(line, format);
    return GetElementOuterHtml(line);
}

void ApplyLineFormat(const HtmlElementPtr& line, const STR_HTML_FORMAT* format)
{
    if (format != nullptr) {
        if (format->alignment != 0) {
            const bool named = format->alignment > 0 && format->alignment < 4;
            line->SetAttribute(u"align", named ? std::u16string(kAlignNames[format->alignment]) : std::u16string());
        }
        if (!format->className.empty())
            line->SetClassName(format->className);
        InlineStyleOf(line)->PutCssText(format->styleText);
    }
}

namespace {

// Whether removing the line would leave the document without a line.
bool HoldsEveryLine(const HtmlDocumentPtr& document, const HtmlElementPtr& line)
{
    const size_t all = document->GetElementsByTagName(std::u16string(htmltext::kDiv)).Length();
    return all == line->GetElementsByTagName(std::u16string(htmltext::kDiv)).Length() + 1;
}

// Empties the line to the empty line's filler.
bool EmptyToFiller(const HtmlElementPtr& line)
{
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    return start->MoveAdjacentToElement(line, HtmlAdjacency::AfterBegin) &&
           end->MoveAdjacentToElement(line, HtmlAdjacency::BeforeEnd) &&
           (start->IsEqualTo(*end) || HtmlMarkupServices::Remove(*start, *end)) &&
           HtmlMarkupServices::InsertText(std::u16string(htmltext::kNbspChar), *start);
}

} // namespace

bool InsertLineBlock(HtmlTextRange& caret, int place, const std::u16string& html, const STR_HTML_BLOCK& line,
                     const STR_HTML_FORMAT* format, bool copyQuotes, int count)
{
    const HtmlElementPtr& target = line.element;
    const HtmlNodePtr parent = target ? target->Parent() : nullptr;
    if (!parent)
        return false;
    std::u16string content;
    if (copyQuotes) {
        for (const STR_HTML_ELEMENT& quote : line.quotedBlocks)
            content += quote.startTag;
    }
    content += html;
    if (copyQuotes) {
        for (size_t i = 0; i < line.quotedBlocks.size(); ++i)
            content += htmltext::kBlockquoteEnd;
    }
    const std::u16string markup = BuildLineMarkup(content, format);
    HtmlChangeBatch batch(target.get());
    size_t index = target->IndexInParent();
    if (place == LineRemoved && caret.Document() && HoldsEveryLine(caret.Document(), target)) {
        // The document always keeps a line: the last one is emptied instead.
        if (!EmptyToFiller(target))
            return false;
        caret.MoveToElementText(target);
        caret.Collapse(true);
        return true;
    }
    if (place != LineBefore && place != LineAfter) {
        auto before = HtmlMarkupPointer::Create();
        before->MoveAdjacentToElement(target, HtmlAdjacency::BeforeBegin);
        parent->RemoveChild(target);
        if (place == LineRemoved) {
            caret.MoveToPointers(*before, *before);
            return true;
        }
    } else if (place == LineAfter) {
        ++index;
    }
    const HtmlElementPtr added = InsertMarkupAt(parent, index, markup);
    if (!added)
        return false;
    caret.MoveToElementText(added);
    caret.Collapse(place != LineInPlace);
    if (place != LineInPlace) {
        // Into the element of the line's first character (then count characters on), so that
        // typing continues its format: read from the line's own text where it tells.
        if (MoveToCharacterInBlock(caret.Start(), added, std::max(count, 0))) {
            caret.Collapse(true);
            return true;
        }
        // Else the same from the line's start: count characters on (a character beyond the BMP
        // one step), as the block's own text counts them.
        const long at = caret.StartOffset();
        MoveRangeToTextOffsets(caret, {at, at});
        if (count > 0)
            caret.Move(HtmlTextUnit::Character, count);
    }
    return true;
}

bool RemoveLineNumbered(const HtmlDocumentPtr& document, int number)
{
    if (!document || number < 0)
        return false;
    const HtmlElementCollection lines = document->GetElementsByTagName(std::u16string(htmltext::kDiv));
    const HtmlElementPtr line = lines.Item(static_cast<size_t>(number));
    if (!line || !line->Parent())
        return false;
    // The document always keeps a line: the last one is emptied (to the empty line's filler)
    // rather than removed, so that what is typed next lands in it.
    if (HoldsEveryLine(document, line)) {
        HtmlChangeBatch batch(document->Body().get());
        return EmptyToFiller(line);
    }
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    return start->MoveAdjacentToElement(line, HtmlAdjacency::BeforeBegin) &&
           end->MoveAdjacentToElement(line, HtmlAdjacency::AfterEnd) && HtmlMarkupServices::Remove(*start, *end);
}

bool ModifyLastLineMarkup(int change, const std::u16string& html, const std::vector<STR_HTML_BLOCK>& lines,
                          HtmlTextRange& range, int shift)
{
    if (lines.empty() || !lines.back().element)
        return false;
    const TextOffsets noted = NoteTextOffsets(&range);
    std::u16string outer = GetElementOuterHtml(lines.back().element);
    if (change == MarkupPrepend)
        outer = html + outer;
    else if (change == MarkupAppend)
        outer += html;
    else if (change == MarkupReplace)
        outer = html;
    lines.back().element->PutOuterHtml(outer);
    MoveRangeToTextOffsets(range, noted.Shifted(shift, shift));
    return true;
}

bool RequoteSelectedLines(HtmlTextRange& selection, std::vector<STR_HTML_BLOCK> records)
{
    const HtmlDocumentPtr& document = selection.Document();
    if (records.empty() || !document)
        return false;
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    STR_LINE_CONTEXT context;
    if (!ReadLineContext(selection, context, first.get(), last.get()))
        return false;
    // Only the lines between the two ends are rebuilt: the record of a line that holds them (a
    // caret in a line inside another is in the inner line only) has no place among them.
    const auto outside = [&first, &last](const STR_HTML_BLOCK& record) {
        auto at = HtmlMarkupPointer::Create();
        return record.element && at->MoveAdjacentToElement(record.element, HtmlAdjacency::BeforeBegin) &&
               (at->IsLeftOf(*first) || (at->MoveAdjacentToElement(record.element, HtmlAdjacency::AfterEnd) &&
                                         at->IsRightOf(*last)));
    };
    records.erase(std::remove_if(records.begin(), records.end(), outside), records.end());
    if (records.empty())
        return false;
    HtmlChangeBatch batch(document->Body().get(), u"Quote");

    std::u16string all;
    for (const STR_HTML_BLOCK& record : records)
        all += record.innerHtml;
    const std::u16string markerId = UnusedId(document, all + context.beforeHtml + context.afterHtml);
    records.front().innerHtml = context.beforeHtml + records.front().innerHtml;
    records.back().innerHtml += u"<SPAN id=" + markerId + u"></SPAN>" + context.afterHtml;

    std::u16string html;
    for (const STR_HTML_BLOCK& record : records) {
        html += u"<DIV>";
        for (const STR_HTML_ELEMENT& quote : record.quotedBlocks)
            html += quote.startTag;
        html += record.innerHtml;
        for (size_t i = 0; i < record.quotedBlocks.size(); ++i)
            html += htmltext::kBlockquoteEnd;
        html += htmltext::kDivEnd;
    }

    const HtmlElementPtr placeholder = HtmlElement::Create(std::u16string(htmltext::kDiv));
    if (!HtmlMarkupServices::InsertElement(placeholder, *first, *last))
        return false;
    if (!placeholder->PutOuterHtml(html)) {
        // The lines stay as they were.
        const HtmlNodePtr parent = placeholder->Parent();
        const std::vector<HtmlNodePtr> lines = placeholder->ChildNodes();
        parent->InsertChildren(placeholder->IndexInParent(), lines);
        parent->RemoveChild(placeholder);
        return false;
    }

    HtmlElementPtr marker;
    for (const HtmlElementPtr& span : document->GetElementsByTagName(u"SPAN")) {
        if (span->Id() == markerId) {
            marker = span;
            break;
        }
    }
    auto caret = HtmlMarkupPointer::Create();
    if (marker && caret->MoveAdjacentToElement(marker, HtmlAdjacency::BeforeBegin)) {
        selection.MoveToPointers(*caret, *caret);
        marker->Parent()->RemoveChild(marker);
    } else {
        selection.MoveToPointers(*last, *last);
    }
    return true;
}

bool MarkEmptySelectedLines(const std::vector<STR_HTML_BLOCK>& lines)
{
    bool shown = false;
    for (const STR_HTML_BLOCK& line : lines) {
        if (!IsEmptyLine(line))
            continue;
        SetRuntimeBackgroundColor(line.element, line.overlaps ? u"black" : u"");
        shown = shown || line.overlaps;
    }
    return shown;
}

void ClearEmptyLineMarks(const std::vector<STR_HTML_BLOCK>& lines)
{
    for (const STR_HTML_BLOCK& line : lines) {
        if (IsEmptyLine(line))
            SetRuntimeBackgroundColor(line.element, u"");
    }
}

bool FindTextWrappingOnce(HtmlTextRange& range, const std::u16string& text, int flags, bool forward, int& origin)
{
    if (text.empty())
        return false;
    const HtmlTextRangePtr body = HtmlTextRange::Create(range.Document());
    const long length = body ? body->EndOffset() : 0;
    range.Collapse(!forward);
    if (range.FindText(text, forward ? length : -length, flags))
        return true;
    if (forward) {
        if (origin < 1)
            return false;
        origin = 0;
        range.Collapse(true);
        range.Move(HtmlTextUnit::Character, -length);
    } else {
        if (origin >= length)
            return false;
        origin = static_cast<int>(length);
        range.Collapse(false);
        range.Move(HtmlTextUnit::Character, length);
    }
    return FindTextWrappingOnce(range, text, flags, forward, origin);
}
