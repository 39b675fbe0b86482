#include "htmledit/editor_line_tools.h"

#include "htmledit/fillers.h"
#include "htmledit/html_constants.h"
#include "htmledit/markup_text.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_layout.h"
#include "platform/mshtml/html_rendered_walk.h"
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/markup_tokens.h"
#include "text/char_classes.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

HtmlTextRangePtr RangeAtStartOf(const HtmlTextRange* range)
{
    if (range == nullptr)
        return nullptr;
    HtmlTextRangePtr copy = range->Duplicate();
    copy->Collapse(true);
    return copy;
}

HtmlElementPtr StartElement(const HtmlTextRange* range, const HtmlElementPtr& element)
{
    if (element)
        return element;
    const HtmlTextRangePtr start = RangeAtStartOf(range);
    return start ? start->ParentElement() : nullptr;
}

void RecordElement(const HtmlTextRange* range, const HtmlElementPtr& element, STR_HTML_ELEMENT& record)
{
    record.element = element;
    HtmlTextRangePtr text = range != nullptr ? range->Duplicate() : HtmlTextRange::Create(element->OwnerDocument());
    if (text && text->MoveToElementText(element)) {
        record.value1 = static_cast<std::int32_t>(text->StartOffset());
        record.value2 = static_cast<std::int32_t>(text->EndOffset());
    }
}

bool IsTag(const HtmlElementPtr& element, const std::u16string& tag)
{
    return EqualsNoCaseW(GetElementTagName(element), tag);
}

// A line whose content is only a filler counts as empty.
bool IsBlankLine(const STR_HTML_BLOCK& line)
{
    const std::u16string content = TrimHtmlSpace(line.innerHtml);
    return IsEmptyOrLrm(content) || EqualsNoCaseW(content, htmltext::kNbsp);
}

const STR_HTML_BLOCK* LineNumbered(const std::vector<STR_HTML_BLOCK>& lines, int number)
{
    for (const STR_HTML_BLOCK& line : lines) {
        if (line.index == number)
            return &line;
    }
    return nullptr;
}

int LastLineNumber(const std::vector<STR_HTML_BLOCK>& lines)
{
    return lines.empty() ? -1 : lines.back().index;
}

} // namespace

TextOffsets NoteTextOffsets(const HtmlTextRange* range)
{
    if (range == nullptr)
        return {};
    return {range->StartOffset(), range->EndOffset()};
}

void MoveRangeToTextOffsets(HtmlTextRange& range, TextOffsets offsets)
{
    range.MoveToOffsets(offsets.start, offsets.end);
}

int GetTextLength(const HtmlTextRange* range)
{
    return range != nullptr ? static_cast<int>(range->Text().size()) : 0;
}

// Whether the first thing from the range's start on, past tags alone, is a printable ASCII
// character other than a blank, in shown text of the body. Its rendered unit is then that
// character alone at its own position, and no rendered unit between the start and it can be a
// blank: the body's rendered text need not be worked out to tell either. The pointer is put
// after the character.
bool PlainCharacterFirst(const HtmlTextRange& range, HtmlMarkupPointer& after)
{
    const HtmlDocumentPtr& document = range.Document();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || !after.MoveToPointer(range.Start()))
        return false;
    constexpr int kStepsLookedAt = 8;
    for (int i = 0; i < kStepsLookedAt; ++i) {
        const HtmlMarkupStep step = after.Right(true, 1);
        if (step.context == HtmlMarkupContext::EnterScope || step.context == HtmlMarkupContext::ExitScope) {
            if (!step.element || step.element == body)
                return false;
            continue;
        }
        if (step.context != HtmlMarkupContext::Text || step.text.size() != 1 || step.text[0] <= u' ' ||
            step.text[0] >= 0x7F)
            return false;
        for (const HtmlNode* up = after.Node()->ParentNode(); up != nullptr && up->IsElement(); up = up->ParentNode()) {
            if (up == body.get())
                return true;
            if (html_rendering::IsHiddenTag(static_cast<const HtmlElement&>(*up).TagName()))
                return false;
        }
        return false;
    }
    return false;
}

// Whether the range holds rendered text (GetTextLength above 0), told from its first character
// where that is plain.
bool HoldsRenderedText(const HtmlTextRange& range)
{
    const HtmlMarkupPointerPtr after = HtmlMarkupPointer::Create();
    if (PlainCharacterFirst(range, *after) && !after->IsRightOf(range.End()))
        return true;
    return GetTextLength(&range) > 0;
}

bool TextStartsWithBlank(const HtmlTextRange& range)
{
    if (const HtmlMarkupPointerPtr after = HtmlMarkupPointer::Create(); PlainCharacterFirst(range, *after))
        return false;
    constexpr int kMarksLookedAt = 16;
    const HtmlTextRangePtr head = range.Duplicate();
    head->Collapse(true);
    for (int i = 0; i <= kMarksLookedAt; ++i) {
        if (head->MoveEnd(HtmlTextUnit::Character, 1) == 0 || head->End().IsRightOf(range.End()))
            return false;
        for (const char16_t c : head->Text()) {
            if (c != htmltext::kLrmChar)
                return c == u' ' || c == htmltext::kNbspChar[0];
        }
    }
    return true;
}

bool HasWordCharacterBefore(const HtmlTextRange* range)
{
    if (range == nullptr)
        return false;
    const HtmlTextRangePtr copy = range->Duplicate();
    const size_t length = copy->Text().size();
    copy->Collapse(true);
    if (copy->Move(HtmlTextUnit::Character, -1) == 0)
        return false;
    copy->MoveEnd(HtmlTextUnit::Character, 1);
    const std::u16string before = copy->Text();
    if (before.empty())
        return false;
    return IsAllLetters(before) || IsAllDigits(before) || (length == 0 && before == u" ");
}

namespace {

// What the elements around a text make of it: hidden (script, style and the like) or
// preformatted. Each element's answer is kept once worked out, so that a walk through a deep
// nest looks at each element once, not once for every text below it.
class ScopeKinds {
public:
    static constexpr unsigned char kHidden = 1;
    static constexpr unsigned char kPreformatted = 2;

    // The kinds of the scope and every element above it.
    unsigned char Of(const HtmlElementPtr& scope)
    {
        std::vector<HtmlElementPtr> unknown;   // from the scope up to the first known element
        unsigned char kinds = 0;
        for (HtmlElementPtr at = scope; at; at = at->ParentElement()) {
            if (const auto known = known_.find(at.get()); known != known_.end()) {
                kinds = known->second;
                break;
            }
            unknown.push_back(at);
        }
        for (auto at = unknown.rbegin(); at != unknown.rend(); ++at) {
            kinds |= OwnKinds((*at)->TagName());
            known_.emplace(at->get(), kinds);
        }
        return kinds;
    }

private:
    static unsigned char OwnKinds(std::u16string_view tag)
    {
        static constexpr std::u16string_view kHiddenTags[] = {u"SCRIPT",   u"STYLE",   u"HEAD",    u"TITLE",
                                                              u"NOSCRIPT", u"TEMPLATE", u"NOEMBED", u"NOFRAMES"};
        static constexpr std::u16string_view kPreformattedTags[] = {u"PRE", u"XMP", u"LISTING", u"PLAINTEXT",
                                                                    u"TEXTAREA"};
        unsigned char kinds = 0;
        if (std::find(std::begin(kHiddenTags), std::end(kHiddenTags), tag) != std::end(kHiddenTags))
            kinds |= kHidden;
        if (std::find(std::begin(kPreformattedTags), std::end(kPreformattedTags), tag) != std::end(kPreformattedTags))
            kinds |= kPreformatted;
        return kinds;
    }

    std::unordered_map<const HtmlElement*, unsigned char> known_;
};

// Whether something shows after the pointer in the body: a character that does not collapse
// (any in preformatted text), a BR or an image.
bool RendersAfter(const HtmlMarkupPointer& pointer)
{
    auto walker = HtmlMarkupPointer::Create();
    if (!walker->MoveToPointer(pointer))
        return false;
    ScopeKinds scopes;
    for (;;) {
        // A long text is read a piece at a time: its first piece usually tells.
        const HtmlMarkupStep next = walker->Right(true, 64);
        if (next.context == HtmlMarkupContext::None ||
            (next.context == HtmlMarkupContext::ExitScope && next.element && next.element->TagName() == u"BODY"))
            return false;
        if (next.context == HtmlMarkupContext::Text) {
            const unsigned char kinds = scopes.Of(walker->CurrentScope());
            if ((kinds & ScopeKinds::kHidden) != 0)
                continue;
            const bool blanksOnly = std::all_of(next.text.begin(), next.text.end(), [](char16_t c) {
                return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
            });
            if (!blanksOnly || (kinds & ScopeKinds::kPreformatted) != 0)
                return true;
        } else if (next.context == HtmlMarkupContext::NoScope && next.element &&
                   (next.element->TagName() == u"BR" || next.element->TagName() == u"IMG")) {
            return true;
        }
    }
}

} // namespace

void KeepRangeInText(HtmlTextRange& range)
{
    // An end with something shown after it lies before the last rendered character; the
    // start lies before the end. (Neither the text nor markup positions are worked out.)
    if (RendersAfter(range.End()))
        return;
    const HtmlElementPtr body = range.Document() ? range.Document()->Body() : nullptr;
    auto place = HtmlMarkupPointer::Create();
    if (!body || !MoveAfterLastRenderedUnit(body, *place))
        return;
    range.End().MoveToPointer(*place);
    if (!RendersAfter(range.Start()))
        range.Start().MoveToPointer(*place);
}

void SetBlockMarkupPositions(STR_HTML_BLOCK& block)
{
    if (!block.element)
        return;
    auto before = HtmlMarkupPointer::Create();
    auto after = HtmlMarkupPointer::Create();
    if (!before->MoveAdjacentToElement(block.element, HtmlAdjacency::BeforeBegin) ||
        !after->MoveAdjacentToElement(block.element, HtmlAdjacency::AfterEnd))
        return;
    const auto depth = static_cast<std::int32_t>(block.quotedBlocks.size());
    block.markupPositions[0] = static_cast<std::int32_t>(before->MarkupPosition());
    block.markupPositions[1] = static_cast<std::int32_t>(after->MarkupPosition());
    block.markupPositions[2] = block.markupPositions[0] + depth;
    block.markupPositions[3] = block.markupPositions[1] - depth;
}

namespace {

// The DIV lines the range overlaps, first to last, without reading their records.
std::vector<HtmlElementPtr> OverlappingLines(const HtmlDocumentPtr& document, const HtmlTextRange& range)
{
    if (!document || range.Document() != document)
        return {};
    return ElementsOverlappingRange(range, std::u16string(htmltext::kDiv));
}

} // namespace

int CollectLineBlocks(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, int mode,
                      const HtmlTextRange* range, bool withPositions)
{
    if (!document)
        return static_cast<int>(list.size());
    // Every line's height comes from one layout of the whole document, not one for each line.
    std::optional<HtmlLayoutBoxes> boxes;
    const auto add = [&](const HtmlElementPtr& div, int number, bool overlaps) {
        STR_HTML_BLOCK block;
        ReadBlockElement(div, block, number, boxes ? &*boxes : nullptr);
        block.overlaps = overlaps;
        if (withPositions)
            SetBlockMarkupPositions(block);
        list.push_back(std::move(block));
    };
    if (mode != LinesAll) {
        if (range == nullptr)
            return static_cast<int>(list.size());
        // The lines around the range only, each numbered by the lines before it.
        for (const HtmlElementPtr& div : OverlappingLines(document, *range))
            add(div, static_cast<int>(LineNumberOf(*div)), true);
        return static_cast<int>(list.size());
    }
    int number = -1;
    boxes.emplace(document);
    const HtmlElementCollection divs = document->GetElementsByTagName(std::u16string(htmltext::kDiv));
    list.reserve(list.size() + divs.Length());
    for (const HtmlElementPtr& div : divs)
        add(div, ++number, range != nullptr && RangeOverlapsElement(*range, div));
    return static_cast<int>(list.size());
}

namespace {

enum class LineRecordParts { Elements, Text, MarkupAndText };

int CollectLineRecords(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list, LineRecordParts parts)
{
    const HtmlDocumentPtr& document = range.Document();
    if (!document)
        return static_cast<int>(list.size());
    for (const HtmlElementPtr& div : OverlappingLines(document, range)) {
        STR_HTML_BLOCK block;
        block.quotedBlockCount = CollectElementsByTag(div, block.quotedBlocks, HtmlTagBlockquote);
        if (parts == LineRecordParts::MarkupAndText)
            block.innerHtml = GetElementInnerHtml(div, 1);
        if (parts != LineRecordParts::Elements) {
            block.innerText = GetElementInnerText(div);
            block.noText = block.innerText.empty();   // an element's outer text is its inner text
        }
        block.element = div;
        block.index = static_cast<std::int32_t>(LineNumberOf(*div));
        block.overlaps = true;
        list.push_back(std::move(block));
    }
    return static_cast<int>(list.size());
}

} // namespace

int CollectLinesToRewrite(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list, bool withMarkup)
{
    return CollectLineRecords(range, list, withMarkup ? LineRecordParts::MarkupAndText : LineRecordParts::Text);
}

int CollectLineElements(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list)
{
    return CollectLineRecords(range, list, LineRecordParts::Elements);
}

void FindEnclosingContainer(const HtmlTextRange* range, STR_HTML_ELEMENT& record, HtmlElementPtr element,
                            bool withOffsets)
{
    for (element = StartElement(range, element); element; element = element->ParentElement()) {
        if (IsTag(element, u"BODY")) {
            record.code = HtmlTagBody;
            return;
        }
        if (IsTag(element, u"DIV")) {
            if (record.code == HtmlTagBody)
                record.code = HtmlTagDiv;
            return;
        }
        const HtmlTagCode code = TagNameToCode(GetElementTagName(element));
        if (record.code == HtmlTagBody && IsContainerTagCode(code)) {
            record.code = code;
            if (withOffsets) {
                RecordElement(range, element, record);
            } else {
                record.element = element;
            }
            return;
        }
    }
}

void FindEnclosingTag(const HtmlTextRange* range, STR_HTML_ELEMENT& record, const std::u16string& tag,
                      HtmlElementPtr element)
{
    for (element = StartElement(range, element); element; element = element->ParentElement()) {
        if (IsTag(element, u"BODY")) {
            record.code = HtmlTagBody;
            return;
        }
        if (IsTag(element, tag)) {
            record.code = TagNameToCode(tag);
            if (record.code != HtmlTagBody)
                RecordElement(range, element, record);
            return;
        }
    }
}

int CountEnclosingTags(const HtmlTextRange* range, const std::u16string& tag, HtmlElementPtr element)
{
    int count = 0;
    for (element = StartElement(range, element); element; element = element->ParentElement()) {
        if (IsTag(element, u"DIV") || IsTag(element, u"BODY"))
            break;
        if (IsTag(element, tag))
            ++count;
    }
    return count;
}

void FlattenNestedDivs(HtmlElementPtr element, int level)
{
    while (element && !IsTag(element, u"BODY")) {
        HtmlElementPtr parent = element->ParentElement();
        if (IsTag(element, u"DIV") && ++level >= 2)
            element->PutOuterHtml(GetElementInnerHtml(element, 0));
        element = parent;
    }
}

namespace {

bool IsTextBlank(char16_t c)
{
    return c == u' ' || c == 0x00A0;   // a range's text shows a no-break space as a blank
}

// Whether the markup starts with a blank that shows (before text or an inline element), which
// the text leaves out when the blank just before the range took its place.
bool StartsWithShownBlank(const std::u16string& raw)
{
    size_t at = 0;
    bool blank = false;
    for (; at < raw.size() && IsWhiteSpaceChar(raw[at]); ++at)
        blank = blank || raw[at] == u' ' || raw[at] == u'\t';
    if (!blank || at == raw.size())
        return false;
    MarkupReader reader(raw, at);
    MarkupToken token;
    return !reader.Next(token) || token.kind != MarkupTokenKind::StartTag ||
           !IsBlockTagName(UpperTagName(std::u16string(token.Name(raw))));
}

// Blanks at an edge of the range's text that trimming its markup dropped come back as
// "&nbsp;", as many as the text has there (with the no-break spaces the markup kept there).
void RestoreEdgeBlanks(std::u16string& html, const std::u16string& raw, const std::u16string& text)
{
    size_t leading = 0;
    while (leading < text.size() && IsTextBlank(text[leading]))
        ++leading;
    if (leading == text.size())
        return;   // blanks only: the markup stays as it was
    size_t trailing = 0;
    while (trailing < text.size() && IsTextBlank(text[text.size() - 1 - trailing]))
        ++trailing;
    const bool trimmedStart = !raw.starts_with(html);
    // A blank the text shows before the range (two blanks collapse into one) still starts
    // this markup.
    if (leading == 0 && trimmedStart && StartsWithShownBlank(raw))
        leading = 1;
    const bool trimmedEnd = !raw.ends_with(html);
    const std::u16string nbsp(htmltext::kNbsp);
    if (leading > 0 && trimmedStart) {
        size_t at = 0;
        while (html.compare(at, nbsp.size(), nbsp) == 0)
            at += nbsp.size();
        std::u16string fill;
        for (size_t i = 0; i < leading; ++i)
            fill += nbsp;
        html = fill + html.substr(at);
    }
    if (trailing > 0 && trimmedEnd) {
        size_t end = html.size();
        while (end >= nbsp.size() && html.compare(end - nbsp.size(), nbsp.size(), nbsp) == 0)
            end -= nbsp.size();
        html.erase(end);
        for (size_t i = 0; i < trailing; ++i)
            html += nbsp;
    }
}

} // namespace

namespace {

bool IsPreformattedScope(const HtmlElementPtr& scope)
{
    for (HtmlElementPtr at = scope; at; at = at->ParentElement()) {
        for (const char16_t* tag : {u"PRE", u"XMP", u"LISTING", u"PLAINTEXT", u"TEXTAREA"}) {
            if (at->TagName() == tag)
                return true;
        }
    }
    return false;
}

// Whether the text is only blanks that collapse between tags (outside preformatted text).
bool IsCollapsingBlanks(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; });
}

// Whether the range starts with a whole line inside it: its markup then starts with that
// line's tag, which is no tag of a line the range cuts (nothing to strip). The source's line
// break before the line's tag shows nothing and does not count.
bool StartsWithWholeLine(const HtmlTextRange& range)
{
    auto at = HtmlMarkupPointer::Create();
    if (!at->MoveToPointer(range.Start()))
        return false;
    HtmlMarkupStep step = at->Right(false);
    while (step.context == HtmlMarkupContext::Text && IsCollapsingBlanks(step.text) &&
           !IsPreformattedScope(at->CurrentScope())) {
        at->Right(true);
        step = at->Right(false);
    }
    if (step.context != HtmlMarkupContext::EnterScope || !step.element || step.element->TagName() != htmltext::kDiv)
        return false;
    auto after = HtmlMarkupPointer::Create();
    return after->MoveAdjacentToElement(step.element, HtmlAdjacency::AfterEnd) && after->IsLeftOfOrEqualTo(range.End());
}

} // namespace

void ReadRangeContent(const HtmlTextRange& range, bool stripDiv, bool stripBlockquote, std::u16string& html,
                      std::u16string& text)
{
    stripDiv = stripDiv && !StartsWithWholeLine(range);
    const std::u16string raw = range.HtmlText();
    html = TrimHtmlSpace(raw);
    text = range.Text();
    if (html.empty())
        return;
    RestoreEdgeBlanks(html, raw, text);
    html = RemoveCharacter(html, htmltext::kLrmChar);
    if (stripDiv)
        html = StripOuterTag(html, std::u16string(htmltext::kDiv));
    if (stripBlockquote)
        html = StripOuterTagRepeatedly(html, u"BLOCKQUOTE");
}

namespace {

// Whether the unit is a line break that a block's edge makes (not a BR, not preformatted text).
bool IsBlockEdgeBreak(const HtmlDocumentPtr& document, const HtmlRenderedUnit& unit)
{
    if (unit.text != htmltext::kLineBreak)
        return false;
    auto at = HtmlMarkupPointer::Create();
    if (!at->MoveToMarkupPosition(document, unit.start))
        return true;
    const HtmlMarkupStep step = at->Right(false);
    return step.context != HtmlMarkupContext::Text &&
           !(step.context == HtmlMarkupContext::NoScope && step.element && step.element->TagName() == u"BR");
}

bool IsHighSurrogateUnit(const HtmlRenderedUnit& unit)
{
    return unit.text.size() == 1 && unit.text[0] >= 0xD800 && unit.text[0] <= 0xDBFF;
}

bool IsLowSurrogateUnit(const HtmlRenderedUnit& unit)
{
    return unit.text.size() == 1 && unit.text[0] >= 0xDC00 && unit.text[0] <= 0xDFFF;
}

// Whether anything shows between the part's ends: a character that does not collapse (any in
// preformatted text), a BR or an image. When unsure (an end inside a text, a long walk) it does.
bool HoldsRenderedContent(const HtmlTextRange& part)
{
    constexpr int kMostSteps = 64;
    const HtmlMarkupPointer& end = part.End();
    if (!end.Node() || end.Node()->Kind() == HtmlNodeKind::Text)
        return true;
    auto walker = HtmlMarkupPointer::Create();
    walker->MoveToPointer(part.Start());
    for (int step = 0; step < kMostSteps; ++step) {
        if (walker->Node() == end.Node() && walker->Offset() == end.Offset())
            return false;
        const HtmlMarkupStep next = walker->Right(true);
        if (next.context == HtmlMarkupContext::None)
            return false;
        if (next.context == HtmlMarkupContext::Text) {
            if (!IsCollapsingBlanks(next.text) || IsPreformattedScope(walker->CurrentScope()))
                return true;
        } else if (next.context == HtmlMarkupContext::NoScope && next.element &&
                   (next.element->TagName() == u"BR" || next.element->TagName() == u"IMG")) {
            return true;
        }
    }
    return true;
}

// One side of the range within its lines: its markup and text, and its length as moves count
// it from the range (a line break, an image or a character beyond the BMP one character).
// Block edges inside a line (its BLOCKQUOTEs) show as line breaks at the side's ends; they are
// no characters of the line, but a move from the range passes those on the range's side.
void ReadSide(const HtmlTextRange& part, const std::u16string& outerTag, bool after, std::u16string& html,
              std::u16string& text, int& length)
{
    const bool line = outerTag == htmltext::kDiv;
    if (!HoldsRenderedContent(part)) {
        // Tags only: the markup as it reads, no text (nor the document's text worked out).
        html = RemoveCharacter(TrimHtmlSpace(part.HtmlText()), htmltext::kLrmChar);
        if (!line)
            html = StripOuterTag(html, outerTag);
        else if (!StartsWithWholeLine(part))
            html = StripOuterTagRepeatedly(StripOuterTag(html, std::u16string(htmltext::kDiv)), u"BLOCKQUOTE");
        text.clear();
        length = 0;
        return;
    }
    ReadRangeContent(part, line, line, html, text);
    if (!line)
        html = StripOuterTag(html, outerTag);
    const HtmlDocumentPtr& document = part.Document();
    const HtmlRenderedTextPtr rendered = RenderedTextAround(part.Start(), part.End());
    const std::vector<HtmlRenderedUnit>& units = rendered->units;
    const long first = part.Start().MarkupPosition();
    const long last = part.End().MarkupPosition();
    // The units of the side's text.
    auto begin = std::partition_point(units.begin(), units.end(),
                                      [first](const HtmlRenderedUnit& unit) { return unit.start < first; });
    auto end = begin;
    while (end != units.end() && end->end <= last)
        ++end;
    // The side's characters without its edge breaks: [textBegin, textEnd).
    auto textBegin = begin;
    auto textEnd = end;
    while (textBegin != textEnd && IsBlockEdgeBreak(document, *textBegin) && text.starts_with(htmltext::kLineBreak)) {
        text.erase(0, htmltext::kLineBreak.size());
        ++textBegin;
    }
    while (textBegin != textEnd && IsBlockEdgeBreak(document, *(textEnd - 1)) &&
           text.ends_with(htmltext::kLineBreak)) {
        text.resize(text.size() - htmltext::kLineBreak.size());
        --textEnd;
    }
    if (textBegin == textEnd) {
        length = 0;
        return;
    }
    // A character beyond the BMP is two units and one step.
    const auto from = after ? begin : textBegin;
    const auto to = after ? textEnd : end;
    length = static_cast<int>(to - from);
    for (auto unit = from; unit != to; ++unit) {
        if (unit != from && IsLowSurrogateUnit(*unit) && IsHighSurrogateUnit(*(unit - 1)))
            --length;
    }
}

// The context between the range and the inner edges of first and last. A range that starts
// before first has nothing before it there, and one that ends after last nothing after it (read
// the other way round, the side would be what the range itself holds past the edge).
void ReadContextBetween(const HtmlTextRange& range, const HtmlMarkupPointer& first, const HtmlMarkupPointer& last,
                        const std::u16string& outerTag, STR_LINE_CONTEXT& context,
                        LineContextSides sides = LineContextSides::Both)
{
    const HtmlTextRangePtr part = range.Duplicate();
    if (sides == LineContextSides::Both && first.IsLeftOf(range.Start()) && part->MoveToPointers(first, range.Start()))
        ReadSide(*part, outerTag, false, context.beforeHtml, context.beforeText, context.beforeLength);
    if (range.End().IsLeftOf(last) && part->MoveToPointers(range.End(), last))
        ReadSide(*part, outerTag, true, context.afterHtml, context.afterText, context.afterLength);
}

} // namespace

bool ReadLineContext(const HtmlTextRange& range, STR_LINE_CONTEXT& context, HtmlMarkupPointer* first,
                     HtmlMarkupPointer* last, LineContextSides sides)
{
    context = STR_LINE_CONTEXT();
    const std::vector<HtmlElementPtr> lines = OverlappingLines(range.Document(), range);
    if (lines.empty())
        return false;
    // A selection (or a caret) can end in the rest of an outer line, after a line inside it: its
    // last line is then the innermost line that holds the end, not the inner line before it.
    HtmlElementPtr back = lines.back();
    {
        const auto holdsEnd = [&range](const HtmlElementPtr& line) {
            auto inner = HtmlMarkupPointer::Create();
            if (!inner->MoveAdjacentToElement(line, HtmlAdjacency::AfterBegin) || !inner->IsLeftOfOrEqualTo(range.End()))
                return false;
            return inner->MoveAdjacentToElement(line, HtmlAdjacency::BeforeEnd) && inner->IsRightOfOrEqualTo(range.End());
        };
        const auto holder = std::find_if(lines.rbegin(), lines.rend(), holdsEnd);
        if (holder != lines.rend())
            back = *holder;
    }
    // A caret in a line inside another is in the inner line only (the last that holds it).
    const HtmlElementPtr& front = range.IsEmpty() ? back : lines.front();
    ReadContextAcross(range, front, back, context, sides);
    if (first != nullptr)
        first->MoveAdjacentToElement(front, HtmlAdjacency::BeforeBegin);
    if (last != nullptr)
        last->MoveAdjacentToElement(back, HtmlAdjacency::AfterEnd);
    return true;
}

void ReadLinesContext(const HtmlTextRange& range, const HtmlElementPtr& firstLine, const HtmlElementPtr& lastLine,
                      STR_LINE_CONTEXT& context)
{
    // A caret in a line inside another is in the inner line only (the last that holds it).
    ReadContextAcross(range, range.IsEmpty() ? lastLine : firstLine, lastLine, context);
}

void ReadContextAcross(const HtmlTextRange& range, const HtmlElementPtr& firstLine, const HtmlElementPtr& lastLine,
                       STR_LINE_CONTEXT& context, LineContextSides sides)
{
    context = STR_LINE_CONTEXT();
    // The texts run to the lines' inner edges, so that no line break of the DIVs is counted.
    auto innerFirst = HtmlMarkupPointer::Create();
    auto innerLast = HtmlMarkupPointer::Create();
    if (!firstLine || !lastLine || !innerFirst->MoveAdjacentToElement(firstLine, HtmlAdjacency::AfterBegin) ||
        !innerLast->MoveAdjacentToElement(lastLine, HtmlAdjacency::BeforeEnd))
        return;
    ReadContextBetween(range, *innerFirst, *innerLast, std::u16string(htmltext::kDiv), context, sides);
}

bool ReadElementContext(const HtmlTextRange& range, const HtmlElementPtr& element, STR_LINE_CONTEXT& context)
{
    context = STR_LINE_CONTEXT();
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    if (!element || !first->MoveAdjacentToElement(element, HtmlAdjacency::AfterBegin) ||
        !last->MoveAdjacentToElement(element, HtmlAdjacency::BeforeEnd))
        return false;
    ReadContextBetween(range, *first, *last, GetElementTagName(element), context);
    return true;
}

int FindPreviousEmptyUnquotedLine(const std::vector<STR_HTML_BLOCK>& lines, int from)
{
    for (int number = from; number >= 0; --number) {
        const STR_HTML_BLOCK* line = LineNumbered(lines, number);
        if (line == nullptr || !line->quotedBlocks.empty())
            continue;
        return IsBlankLine(*line) ? number : -1;
    }
    return -1;
}

int FindNextUnquotedLine(const std::vector<STR_HTML_BLOCK>& lines, int from)
{
    for (const STR_HTML_BLOCK& line : lines) {
        if (line.index < from || !line.quotedBlocks.empty())
            continue;
        const int before = line.index - 1;
        return before == -1 ? LastLineNumber(lines) : before;
    }
    return LastLineNumber(lines);
}

int FindPreviousUnquotedLinePlusOne(const std::vector<STR_HTML_BLOCK>& lines, int from)
{
    for (int number = from; number >= 0; --number) {
        const STR_HTML_BLOCK* line = LineNumbered(lines, number);
        if (line != nullptr && line->quotedBlocks.empty())
            return number + 1;
    }
    return 0;
}

int FirstSelectedLine(const std::vector<STR_HTML_BLOCK>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].overlaps)
            return static_cast<int>(i);
    }
    return -1;
}

int LastSelectedLine(const std::vector<STR_HTML_BLOCK>& lines)
{
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].overlaps)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

bool IsTableGroup(const std::u16string& tag)
{
    return tag == u"TBODY" || tag == u"THEAD" || tag == u"TFOOT";
}

bool IsTableCell(const std::u16string& tag)
{
    return tag == u"TD" || tag == u"TH";
}

// Whether the node may stand where it is, directly in the table part of the given tag.
bool KeptInTablePart(const std::u16string& partTag, const HtmlNode& node)
{
    if (node.Kind() == HtmlNodeKind::Comment)
        return true;
    if (node.Kind() == HtmlNodeKind::Text) {
        const std::u16string& data = node.Data();
        return std::all_of(data.begin(), data.end(),
                           [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; });
    }
    if (!node.IsElement())
        return true;
    const std::u16string& tag = static_cast<const HtmlElement&>(node).TagName();
    if (partTag == u"TABLE")
        return IsTableGroup(tag) || tag == u"TR" || tag == u"CAPTION" || tag == u"COLGROUP" || tag == u"COL";
    if (IsTableGroup(partTag))
        return tag == u"TR";
    return IsTableCell(tag);   // in a row
}

// The table parts' content that the parser would not keep, in document order.
void CollectStrayTableContent(const HtmlElementPtr& part, std::vector<HtmlNodePtr>& strays)
{
    for (const HtmlNodePtr& child : part->ChildNodes()) {
        if (!KeptInTablePart(part->TagName(), *child)) {
            strays.push_back(child);
            continue;
        }
        if (!child->IsElement())
            continue;
        const auto element = std::static_pointer_cast<HtmlElement>(child);
        if (IsTableGroup(element->TagName()) || element->TagName() == u"TR")
            CollectStrayTableContent(element, strays);
    }
}

// The first (last) cell inside a table part, through rows and row groups only.
HtmlElementPtr EdgeCell(const HtmlNodePtr& node, bool last)
{
    if (!node->IsElement())
        return nullptr;
    const auto element = std::static_pointer_cast<HtmlElement>(node);
    const std::u16string& tag = element->TagName();
    if (IsTableCell(tag))
        return element;
    if (!IsTableGroup(tag) && tag != u"TR")
        return nullptr;
    const auto& children = element->ChildNodes();
    for (size_t i = 0; i < children.size(); ++i) {
        if (HtmlElementPtr cell = EdgeCell(children[last ? children.size() - 1 - i : i], last))
            return cell;
    }
    return nullptr;
}

// The nearest cell of the table before (after) the node, which stands in one of its parts.
HtmlElementPtr NearestCell(const HtmlElementPtr& table, const HtmlNodePtr& node, bool before)
{
    for (HtmlNodePtr at = node; at && at != table;) {
        const HtmlNodePtr parent = at->Parent();
        if (!parent)
            break;
        const auto& siblings = parent->ChildNodes();
        const size_t index = at->IndexInParent();
        for (size_t i = 1; before ? i <= index : index + i < siblings.size(); ++i) {
            if (HtmlElementPtr cell = EdgeCell(siblings[before ? index - i : index + i], before))
                return cell;
        }
        at = parent;
    }
    return nullptr;
}

} // namespace

int MoveContentOutOfTableParts(const std::vector<HtmlNodePtr>& around, HtmlNodePtr* lastMoved)
{
    std::vector<HtmlElementPtr> tables;
    for (const HtmlNodePtr& node : around) {
        for (HtmlNodePtr at = node; at; at = at->Parent()) {
            if (at->IsElement() && static_cast<const HtmlElement&>(*at).TagName() == u"TABLE") {
                const auto table = std::static_pointer_cast<HtmlElement>(at);
                if (std::find(tables.begin(), tables.end(), table) == tables.end())
                    tables.push_back(table);
            }
        }
    }
    int moved = 0;
    for (const HtmlElementPtr& table : tables) {
        std::vector<HtmlNodePtr> strays;
        CollectStrayTableContent(table, strays);
        size_t afterTable = 0;
        std::vector<std::pair<HtmlElementPtr, size_t>> prepended;
        for (const HtmlNodePtr& stray : strays) {
            const HtmlElementPtr next = NearestCell(table, stray, false);
            const HtmlElementPtr previous = next ? NearestCell(table, stray, true) : nullptr;
            const HtmlNodePtr holder = table->Parent();
            bool done = false;
            if (previous) {
                done = HtmlMutation::Insert(previous, previous->ChildNodes().size(), stray);
            } else if (next) {
                auto entry = std::find_if(prepended.begin(), prepended.end(),
                                          [&](const auto& each) { return each.first == next; });
                if (entry == prepended.end())
                    entry = prepended.insert(prepended.end(), {next, 0});
                done = HtmlMutation::Insert(next, entry->second++, stray);
            } else if (holder) {
                done = HtmlMutation::Insert(holder, table->IndexInParent() + 1 + afterTable++, stray);
            }
            if (done) {
                ++moved;
                if (lastMoved != nullptr)
                    *lastMoved = stray;
            }
        }
    }
    return moved;
}

int MoveContentOutOfTableParts(HtmlTextRange& range, const HtmlNodePtr& also)
{
    std::vector<HtmlNodePtr> around = {range.Start().Node(), range.End().Node()};
    if (also)
        around.push_back(also);
    around.erase(std::remove(around.begin(), around.end(), nullptr), around.end());
    HtmlNodePtr last;
    const int moved = MoveContentOutOfTableParts(around, &last);
    const HtmlElementPtr scope = range.Start().CurrentScope();
    if (moved > 0 && last && last->Parent() && range.IsEmpty() && scope &&
        (scope->TagName() == u"TABLE" || scope->TagName() == u"TR" || IsTableGroup(scope->TagName()))) {
        auto after = HtmlMarkupPointer::Create();
        if (after->MoveTo(last->Parent(), last->IndexInParent() + 1))
            range.MoveToPointers(*after, *after);
    }
    return moved;
}

namespace {

// A place of the walk below, on the node itself: no share of it is taken at each step.
struct WalkPlace {
    const HtmlNode* node = nullptr;
    size_t offset = 0;
};

// What one step right passes: as HtmlMarkupPointer::Right(true) steps, told without a copy of
// the characters passed (they are [from, from + characters) of the text the place ends in).
struct WalkStep {
    HtmlMarkupContext context = HtmlMarkupContext::None;
    const HtmlElement* element = nullptr;   // entered, left or passed
    size_t characters = 0;
};

const HtmlElement* AsElementNode(const HtmlNode* node)
{
    return node != nullptr && node->IsElement() ? static_cast<const HtmlElement*>(node) : nullptr;
}

// One step right from the place, as a markup pointer takes it: a text's characters up to its
// end, an element entered, passed (void elements, comments) or left; None at the end of the
// tree.
WalkStep StepRight(WalkPlace& place)
{
    WalkStep step;
    // The end of a text stands as the place after it in its parent.
    if (place.node->Kind() == HtmlNodeKind::Text && place.node->ParentNode() != nullptr &&
        place.offset >= place.node->Data().size())
        place = {place.node->ParentNode(), place.node->IndexInParent() + 1};
    while (true) {
        const HtmlNode& node = *place.node;
        if (node.Kind() == HtmlNodeKind::Text) {
            step.context = HtmlMarkupContext::Text;
            step.characters = node.Data().size() - std::min(place.offset, node.Data().size());
            place.offset += step.characters;
            return step;
        }
        const auto& children = node.ChildNodes();
        const size_t index = std::min(place.offset, children.size());
        if (index < children.size()) {
            const HtmlNode* child = children[index].get();
            if (child->Kind() == HtmlNodeKind::Text) {
                if (child->Data().empty())
                    place.offset = index + 1;
                else
                    place = {child, 0};
                continue;
            }
            step.element = AsElementNode(child);
            if (IsNoScope(*child)) {
                step.context = HtmlMarkupContext::NoScope;
                place.offset = index + 1;
            } else {
                step.context = HtmlMarkupContext::EnterScope;
                place = {child, 0};
            }
            return step;
        }
        const HtmlNode* parent = node.ParentNode();
        if (node.Kind() == HtmlNodeKind::Document || parent == nullptr)
            return step;   // None
        step.element = AsElementNode(&node);
        step.context = HtmlMarkupContext::ExitScope;
        place = {parent, node.IndexInParent() + 1};
        return step;
    }
}

// A new pointer at the place.
HtmlMarkupPointerPtr PointerAt(const WalkPlace& place)
{
    auto pointer = HtmlMarkupPointer::Create();
    pointer->MoveTo(std::const_pointer_cast<HtmlNode>(place.node->shared_from_this()), place.offset);
    return pointer;
}

} // namespace

std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>> InlineStretches(const HtmlMarkupPointer& start,
                                                                                   const HtmlMarkupPointer& end,
                                                                                   bool* crossesBlock)
{
    if (crossesBlock != nullptr)
        *crossesBlock = false;
    std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>> stretches;
    const auto copyOf = [](const HtmlMarkupPointer& place) {
        auto copy = HtmlMarkupPointer::Create();
        copy->MoveToPointer(place);
        return copy;
    };
    // The walk steps over the nodes themselves; only the stretches' ends become pointers.
    WalkPlace at{start.Node().get(), start.Offset()};
    auto from = copyOf(start);
    bool holds = false;
    // The walk goes on while it is left of the end: the positions to the end, counted down by
    // each step's size, tell that without setting the two places against each other each time.
    long remaining = 0;
    if (!MarkupDistance(start, end, remaining))
        remaining = 0;
    while (remaining > 0 && at.node != nullptr) {
        // Each step is taken at once (a step that finds nothing does not move); the place
        // before it is kept for a stretch that ends at a block.
        const WalkPlace before = at;
        const WalkStep step = StepRight(at);
        if (step.context == HtmlMarkupContext::None)
            break;
        remaining -= step.context == HtmlMarkupContext::Text      ? static_cast<long>(step.characters)
                     : step.context == HtmlMarkupContext::NoScope ? 2
                                                                   : 1;
        const bool block = step.element && step.context != HtmlMarkupContext::Text && step.element->IsBlockTag();
        if (block) {
            if (crossesBlock != nullptr)
                *crossesBlock = true;
            if (holds)
                stretches.emplace_back(from, PointerAt(before));
            from = PointerAt(at);
            holds = false;
            continue;
        }
        if (step.context == HtmlMarkupContext::NoScope) {
            holds = true;
        } else if (step.context == HtmlMarkupContext::Text && !holds) {
            const std::u16string& data = at.node->Data();
            holds = std::any_of(data.begin() + static_cast<std::ptrdiff_t>(at.offset - step.characters),
                                data.begin() + static_cast<std::ptrdiff_t>(at.offset), [](char16_t c) {
                                    return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f';
                                });
        }
    }
    if (holds && from->IsLeftOf(end))
        stretches.emplace_back(from, copyOf(end));
    return stretches;
}

namespace {

bool IsInlineHolder(const HtmlNode& node)
{
    if (!node.IsElement())
        return false;
    const auto& element = static_cast<const HtmlElement&>(node);
    return element.Namespace() == HtmlNamespace::Html && !IsBlockTagName(element.TagName()) &&
           !element.IsVoid() && element.TagName() != u"BODY" && element.TagName() != u"HTML" &&
           element.TagName() != u"TABLE";
}

bool HoldsBlockChild(const HtmlElement& element)
{
    for (const HtmlNodePtr& child : element.ChildNodes()) {
        if (child->IsElement() && IsBlockTagName(static_cast<const HtmlElement&>(*child).TagName()))
            return true;
    }
    return false;
}

HtmlElementPtr ShallowCopyWithoutId(const HtmlElement& element)
{
    HtmlElementPtr copy = HtmlElement::Create(element.TagName());
    std::vector<HtmlAttribute> attributes = element.Attributes();
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [](const HtmlAttribute& each) { return EqualsNoCaseW(each.name, u"id"); }),
                     attributes.end());
    HtmlMutation::SetAttributes(copy, std::move(attributes));
    return copy;
}

int SplitAroundBlocks(const HtmlElementPtr& element)
{
    int split = 0;
    // Inner ones first, so that their blocks come to stand directly in this one.
    const std::vector<HtmlNodePtr> children = element->ChildNodes();
    for (const HtmlNodePtr& child : children) {
        if (child->IsElement())
            split += SplitAroundBlocks(std::static_pointer_cast<HtmlElement>(child));
    }
    if (!IsInlineHolder(*element) || !HoldsBlockChild(*element) || !element->Parent())
        return split;
    const HtmlNodePtr parent = element->Parent();
    size_t at = element->IndexInParent() + 1;
    HtmlElementPtr piece;
    const std::vector<HtmlNodePtr> content = element->ChildNodes();
    for (const HtmlNodePtr& child : content) {
        if (child->IsElement() && IsBlockTagName(static_cast<const HtmlElement&>(*child).TagName())) {
            piece = nullptr;
            const auto block = std::static_pointer_cast<HtmlElement>(child);
            HtmlMutation::Insert(parent, at++, block);
            // A table's or a list's content is rows and items: the format stays out of them.
            const std::u16string& tag = block->TagName();
            if (!block->ChildNodes().empty() && tag != u"TABLE" && tag != u"UL" && tag != u"OL" && tag != u"DL") {
                const HtmlElementPtr inner = ShallowCopyWithoutId(*element);
                while (!block->ChildNodes().empty())
                    HtmlMutation::Insert(inner, inner->ChildNodes().size(), block->ChildNodes().front());
                HtmlMutation::Insert(block, 0, inner);
                SplitAroundBlocks(inner);
            }
            continue;
        }
        if (!piece && child->Kind() == HtmlNodeKind::Text &&
            std::all_of(child->Data().begin(), child->Data().end(),
                        [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; })) {
            HtmlMutation::Insert(parent, at++, child);   // the blanks between blocks
            continue;
        }
        if (!piece) {
            piece = ShallowCopyWithoutId(*element);
            HtmlMutation::Insert(parent, at++, piece);
        }
        HtmlMutation::Insert(piece, piece->ChildNodes().size(), child);
    }
    HtmlMutation::Remove(element);
    return split + 1;
}

} // namespace

int SplitInlineElementsAroundBlocks(const std::vector<HtmlNodePtr>& nodes)
{
    int split = 0;
    for (const HtmlNodePtr& node : nodes) {
        if (node && node->IsElement())
            split += SplitAroundBlocks(std::static_pointer_cast<HtmlElement>(node));
    }
    return split;
}
