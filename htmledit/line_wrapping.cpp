#include "htmledit/line_wrapping.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/element_operations.h"
#include "htmledit/fillers.h"
#include "htmledit/html_constants.h"
#include "htmledit/markup_text.h"
#include "htmledit/selected_lines.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// How an emoji image starts its markup.
constexpr std::u16string_view kEmojiMarkup = u"<?xml:namespace prefix = \"emoji\" />";

struct WrapTags {
    std::u16string wrapper, wrapperEnd, inner, innerEnd, second, secondEnd;
    std::u16string name;   // the wrapper's tag name, upper case
};

WrapTags ReadTags(const STR_LINE_WRAP& wrap)
{
    WrapTags tags;
    tags.wrapper = wrap.wrapper;
    tags.name = UpperTagName(GetTagNameOfMarkup(wrap.wrapper));
    tags.wrapperEnd = MakeEndTag(tags.name);
    if (!wrap.inner.empty()) {
        tags.inner = wrap.inner;
        tags.innerEnd = MakeEndTag(GetTagNameOfMarkup(wrap.inner));
    }
    if (!wrap.second.empty()) {
        tags.second = wrap.second;
        tags.secondEnd = MakeEndTag(GetTagNameOfMarkup(wrap.second));
    }
    return tags;
}

bool IsEmojiElement(const HtmlElementPtr& element)
{
    // The markup opens with "<" and the tag name: only a name that starts as the emoji markup
    // does after its "<" can match, and for any other the element (with all it holds, which
    // at a deep quote is the whole nest) need not be written out.
    const std::u16string& name = element->TagName();
    if (name.empty() || name.front() != kEmojiMarkup[1])
        return false;
    const std::u16string markup = GetElementOuterHtml(element);
    return markup.size() >= kEmojiMarkup.size() && EqualsNoCaseW(markup.substr(0, kEmojiMarkup.size()), kEmojiMarkup);
}

// How much of the line is already wrapped: its quote depth for BLOCKQUOTE, 1 when a list or
// CODE element ends in it.
int WrappedCount(const STR_HTML_BLOCK& line, const std::u16string& name)
{
    if (name == u"BLOCKQUOTE")
        return static_cast<int>(line.quotedBlocks.size());
    for (const char16_t* tag : {u"UL", u"OL", u"DL", u"CODE"}) {
        if (name == tag)
            return FindNoCase(line.innerHtml, MakeEndTag(tag), 0) >= 0 ? 1 : 0;
    }
    return 0;
}

// Where the line's content starts and ends in its markup. The quotes of lines inside the line
// are no quotes of its own: when not every quote opens the markup, only those that open it
// (and close it) are passed.
void LocateContent(const STR_HTML_BLOCK& line, const std::u16string& html, int& contentStart, int& contentEnd)
{
    size_t start = 0;
    size_t opening = 0;
    for (const STR_HTML_ELEMENT& quote : line.quotedBlocks) {
        if (quote.startTag.empty() || html.compare(start, quote.startTag.size(), quote.startTag) != 0)
            break;
        start += quote.startTag.size();
        ++opening;
    }
    if (opening == line.quotedBlocks.size()) {
        LocateBlockBoundaries(line, contentStart, contentEnd);
        return;
    }
    const std::u16string close = MakeEndTag(u"BLOCKQUOTE");
    size_t end = html.size();
    for (size_t i = 0; i < opening && end >= start + close.size() &&
                       html.compare(end - close.size(), close.size(), close) == 0;
         ++i)
        end -= close.size();
    contentStart = static_cast<int>(start);
    contentEnd = static_cast<int>(end);
}

// The wrapper element as its start tag reads (its attributes included); null when the tag
// gives none.
HtmlElementPtr ParseWrapper(const WrapTags& tags)
{
    std::vector<HtmlNodePtr> nodes;
    if (!ParseHtmlFragment(tags.wrapper + tags.wrapperEnd, std::u16string(htmltext::kDiv), nodes))
        return nullptr;
    for (const HtmlNodePtr& node : nodes) {
        if (node->IsElement() && static_cast<const HtmlElement&>(*node).TagName() == tags.name)
            return std::static_pointer_cast<HtmlElement>(node);
    }
    return nullptr;
}

// The line's content moves into a new quote made like the wrapper: no markup is written or
// read again, so the elements inside the line (a line inside it, too) stay as they are.
bool MoveIntoQuote(const STR_HTML_BLOCK& line, const HtmlElement& wrapper)
{
    const HtmlElementPtr quote = HtmlElement::Create(wrapper.TagName());
    if (!quote)
        return false;
    for (const HtmlAttribute& attribute : wrapper.Attributes())
        quote->AddParsedAttribute(attribute);
    const std::vector<HtmlNodePtr> content = line.element->ChildNodes();
    if (!line.element->AppendChild(quote))
        return false;
    return quote->InsertChildren(0, content);
}

// The depth of the deepest element at or below the element, counted from the document.
size_t NestingDepthWithin(const HtmlElement& element)
{
    size_t depth = 0;
    for (HtmlNodePtr up = element.Parent(); up; up = up->Parent())
        ++depth;
    size_t deepest = 0;
    std::vector<std::pair<const HtmlNode*, size_t>> pending = {{&element, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const HtmlNodePtr& child : node->ChildNodes()) {
            if (child->IsElement())
                pending.emplace_back(child.get(), level + 1);
        }
    }
    return depth + deepest;
}

void WrapLine(STR_HTML_BLOCK& line, const WrapTags& tags, const STR_LINE_WRAP& wrap, int documentMode,
              const HtmlElement* quoteWrapper)
{
    std::u16string html = line.innerHtml;
    if (tags.name == u"BLOCKQUOTE") {
        // The markup of a line with text is read only when its content cannot move.
        const bool markupRead = !line.innerHtml.empty() || line.innerText.empty();
        if (line.innerText.empty() && html.empty())
            html = GetElementInnerHtml(line.element, 1);
        if (documentMode < 8 && line.innerText.empty() && !IsWrappedInTag(html, u"BLOCKQUOTE") &&
            !IsWrappedInTag(html, u"P") && !StartsWithTag(html, u"IMG")) {
            html = std::u16string(htmltext::kLrm);
        } else if (quoteWrapper != nullptr && MoveIntoQuote(line, *quoteWrapper)) {
            return;
        } else if (!markupRead) {
            html = GetElementInnerHtml(line.element, 1);
        }
        html = tags.wrapper + html + tags.wrapperEnd;
    } else {
        int contentStart = 0, contentEnd = 0;
        LocateContent(line, html, contentStart, contentEnd);
        const auto end = static_cast<size_t>(std::clamp(contentEnd, 0, static_cast<int>(html.size())));
        const auto start = static_cast<size_t>(std::clamp(contentStart, 0, static_cast<int>(end)));
        // The end first, so that the start stays where it was found.
        if (tags.name == u"UL" || tags.name == u"OL") {
            html.insert(end, tags.innerEnd + tags.wrapperEnd);
            html.insert(start, tags.wrapper + tags.inner);
        } else if (tags.name == u"DL") {
            html.insert(end, tags.secondEnd + tags.wrapperEnd);
            html.insert(start, tags.wrapper + tags.inner + wrap.middle + tags.innerEnd + tags.second);
        } else {
            html.insert(end, tags.wrapperEnd);
            html.insert(start, tags.wrapper);
        }
    }
    line.element->PutInnerHtml(html);
}

// Whether an attribute reads back as it is written: a plain lower-case name with a value that
// needs no escape and holds no line break (which writing the content drops).
bool IsPlainAttribute(const HtmlAttribute& attribute)
{
    if (attribute.name.empty() || !attribute.hasValue)
        return false;
    for (char16_t c : attribute.name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'))
            return false;
    }
    return std::none_of(attribute.value.begin(), attribute.value.end(), [](char16_t c) {
        return c < 0x20 || c == u'"' || c == u'\'' || c == u'&' || c == u'<' || c == u'>' || c == u'`';
    });
}

// Whether the quote's content, written out without line breaks and read in again in its parent,
// gives back the same nodes: texts without line breaks or control characters, never two side
// by side nor empty, and inline formats, links, line breaks, images and quotes with plain
// attributes, no quote inside an inline element and no link inside a link. Such content moves
// out of the quote as it is.
bool ContentReadsBackAsItIs(const HtmlElement& quote)
{
    static const std::u16string_view kInline[] = {u"B",   u"I",   u"U",    u"S",    u"STRIKE", u"STRONG", u"EM",
                                                  u"SPAN", u"FONT", u"A",  u"SUB",  u"SUP",    u"BR",     u"IMG"};
    const HtmlNodePtr parent = quote.Parent();
    if (!parent || !parent->IsElement())
        return false;
    const std::u16string& context = static_cast<const HtmlElement&>(*parent).TagName();
    if (context != htmltext::kDiv && context != u"BLOCKQUOTE")
        return false;
    const auto& top = quote.ChildNodes();
    if (top.size() == 1 && top.front()->Kind() == HtmlNodeKind::Text &&
        top.front()->Data() == std::u16string(1, htmltext::kLrmChar))
        return false;   // the filler alone goes with the quote
    struct Place {
        const HtmlNode* node;
        bool inInline;
        bool inLink;
    };
    std::vector<Place> stack{{&quote, false, false}};
    while (!stack.empty()) {
        const Place place = stack.back();
        stack.pop_back();
        bool textBefore = false;
        for (const HtmlNodePtr& child : place.node->ChildNodes()) {
            if (child->Kind() == HtmlNodeKind::Text) {
                const std::u16string& data = child->Data();
                if (textBefore || data.empty() ||
                    std::any_of(data.begin(), data.end(), [](char16_t c) { return c < 0x20 && c != u'\t'; }))
                    return false;
                textBefore = true;
                continue;
            }
            textBefore = false;
            if (!child->IsElement())
                return false;
            const auto& element = static_cast<const HtmlElement&>(*child);
            const std::u16string& tag = element.TagName();
            const bool quoteTag = tag == u"BLOCKQUOTE";
            if (element.Namespace() != HtmlNamespace::Html || (quoteTag && place.inInline) ||
                (tag == u"A" && place.inLink) ||
                (!quoteTag && std::find(std::begin(kInline), std::end(kInline), tag) == std::end(kInline)))
                return false;
            const auto& attributes = element.Attributes();
            for (size_t a = 0; a < attributes.size(); ++a) {
                if (!IsPlainAttribute(attributes[a]))
                    return false;
                for (size_t b = 0; b < a; ++b) {
                    if (attributes[b].name == attributes[a].name)
                        return false;
                }
            }
            if (!child->ChildNodes().empty())
                stack.push_back({child.get(), place.inInline || !quoteTag, place.inLink || tag == u"A"});
        }
    }
    return true;
}

// Whether a node is one of the moved ones or inside one. A node found inside one joins them: it
// stays inside (nothing inside a moved node is moved again), and the quotes nested in it are
// then told in a step each, not by a walk up to the moved node.
bool IsMovedOrInside(const HtmlNodePtr& node, std::unordered_set<const HtmlNode*>& moved)
{
    for (HtmlNodePtr at = node; at; at = at->Parent()) {
        if (moved.contains(at.get())) {
            moved.insert(node.get());
            return true;
        }
    }
    return false;
}

void UnwrapLine(STR_HTML_BLOCK& line, const WrapTags& tags)
{
    // The nodes moved out of quotes (and quotes found inside them): quotes inside them went with
    // their outer quote.
    std::unordered_set<const HtmlNode*> moved;
    for (const STR_HTML_ELEMENT& quote : line.quotedBlocks) {
        // An inner quote went with the content of an outer one: the element left the document
        // (the undo log keeps it as it was, so it must not be touched), or moved with it.
        if (!quote.element || !quote.element->OwnerDocument() ||
            (!moved.empty() && IsMovedOrInside(quote.element, moved)))
            continue;
        if (!tags.inner.empty())
            UnwrapElementsByTag(quote.element, GetTagNameOfMarkup(tags.inner));
        if (!tags.second.empty())
            UnwrapElementsByTag(quote.element, GetTagNameOfMarkup(tags.second));
        if (ContentReadsBackAsItIs(*quote.element)) {
            // What writing the content and reading it in again would give: the content itself.
            const std::vector<HtmlNodePtr> content = quote.element->ChildNodes();
            const HtmlNodePtr parent = quote.element->Parent();
            HtmlChangeBatch batch(quote.element.get());
            if (parent->InsertChildren(quote.element->IndexInParent(), content)) {
                quote.element->Detach();
                for (const HtmlNodePtr& node : content)
                    moved.insert(node.get());
                continue;
            }
        }
        std::u16string content = GetElementInnerHtml(quote.element, 1);
        if (content == std::u16string(1, htmltext::kLrmChar))
            content.clear();
        quote.element->PutOuterHtml(content);
    }
}

// The characters, images and emoji images of the text and markup.
long CountSteps(const std::u16string& text, const std::u16string& html)
{
    std::u16string plain = RemoveCharacter(RemoveCharacter(text, u'\r'), u'\n');
    return static_cast<long>(plain.size()) + CountTagOccurrences(html, u"IMG") + CountTagOccurrences(html, u"emoji:");
}

// Walks the pointer, standing at the markup position, over count steps of text and images,
// forward or back, not past the limit's position; the position it reaches. A character of a
// text is a step only where the line shows it (its rendered units), as the text the count was
// read from does: a blank that collapses into the one before it, or that the line's edge drops,
// is passed over uncounted.
long WalkSteps(HtmlMarkupPointer& pointer, long position, long count, bool forward, long limit,
               const std::vector<HtmlRenderedUnit>& units)
{
    // The markup positions from the pointer to the limit, counted down along the walk.
    long left = forward ? limit - position : position - limit;
    const auto shown = [&units](long at) {
        const auto unit = std::lower_bound(units.begin(), units.end(), at,
                                           [](const HtmlRenderedUnit& u, long where) { return u.start < where; });
        return unit != units.end() && unit->start == at && !unit->text.empty() && !unit->text.IsLineBreak();
    };
    long steps = 0;
    while (steps < count) {
        const HtmlMarkupStep step = forward ? pointer.Right(true, 1) : pointer.Left(true, 1);
        if (step.context == HtmlMarkupContext::None)
            break;
        const long moved = step.context == HtmlMarkupContext::Text      ? static_cast<long>(step.characters)
                           : step.context == HtmlMarkupContext::NoScope ? 2
                                                                         : 1;
        left -= moved;
        position += forward ? moved : -moved;
        if (left < 0)
            break;
        const HtmlMarkupContext emojiEdge = forward ? HtmlMarkupContext::ExitScope : HtmlMarkupContext::EnterScope;
        if ((step.context == HtmlMarkupContext::Text && shown(forward ? position - 1 : position)) ||
            (step.context == emojiEdge && step.element && IsEmojiElement(step.element)) ||
            (step.context == HtmlMarkupContext::NoScope && step.element && step.element->TagName() == u"IMG"))
            ++steps;
    }
    return position;
}

// Puts the selection's ends back into the rewritten lines: first, at the first line's start,
// walks `before` steps forward, then last, at the last line's end, `after` steps back, neither
// past the other. The ends' markup positions and each line's rendered text are read once.
void WalkBackIntoLines(HtmlMarkupPointer& first, long before, const HtmlElementPtr& firstLine, HtmlMarkupPointer& last,
                       long after, const HtmlElementPtr& lastLine)
{
    if (before <= 0 && after <= 0)
        return;
    long firstPosition = first.MarkupPosition();
    const long lastPosition = last.MarkupPosition();
    if (firstPosition < 0 || lastPosition < 0 || first.Container() != last.Container())
        return;
    HtmlRenderedTextPtr rendered;
    if (before > 0) {
        rendered = RenderedTextOf(firstLine);
        firstPosition = WalkSteps(first, firstPosition, before, true, lastPosition, rendered->units);
    }
    if (after > 0) {
        if (!rendered || lastLine != firstLine)
            rendered = RenderedTextOf(lastLine);
        WalkSteps(last, lastPosition, after, false, firstPosition, rendered->units);
    }
}

// Whether one of the elements holds the node.
bool IsInside(const HtmlElementPtr& node, const std::unordered_set<const HtmlNode*>& elements)
{
    if (elements.empty())
        return false;
    for (HtmlNodePtr up = node->Parent(); up; up = up->Parent()) {
        if (elements.contains(up.get()))
            return true;
    }
    return false;
}

// Moves the pointer into the elements beside it (rightwards, or leftwards), passing no
// character: into the line's new quote rather than before or after it.
void MoveIntoContent(HtmlMarkupPointer& pointer, bool right)
{
    for (;;) {
        const HtmlMarkupStep step = right ? pointer.Right(false) : pointer.Left(false);
        if (step.context != HtmlMarkupContext::EnterScope || !step.element || step.element->IsVoid())
            return;
        right ? pointer.Right(true) : pointer.Left(true);
    }
}

} // namespace

namespace {

// Whether the line shows its text as written, and then how long it is: no blank collapses and
// nothing but line breaks is added, so that a number of characters counted in the shown text
// is walked again in the markup's texts. A line inside the line does not count as such.
bool TextShowsAsWritten(const HtmlElementPtr& line, size_t& length)
{
    length = 0;
    std::vector<const HtmlNode*> stack{line.get()};
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        for (const HtmlNodePtr& child : node->ChildNodes()) {
            if (child->IsElement()) {
                if (static_cast<const HtmlElement&>(*child).TagName() == htmltext::kDiv)
                    return false;
                stack.push_back(child.get());
            } else if (child->Kind() == HtmlNodeKind::Text) {
                length += child->Data().size();
            }
        }
    }
    const std::u16string shown = GetElementInnerText(line);
    const auto breaks = std::count_if(shown.begin(), shown.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; });
    return shown.size() - static_cast<size_t>(breaks) == length;
}

// Whether the next level of an unwrapping may go on in the same rewrite: every line is still in
// the document and shows its text as written, as long as the level before left it.
bool LinesKeepTheirText(const std::vector<STR_HTML_BLOCK>& lines, std::vector<size_t>& lengths)
{
    std::vector<size_t> now;
    for (const STR_HTML_BLOCK& line : lines) {
        size_t length = 0;
        if (!line.overlaps || !line.element->OwnerDocument() || !TextShowsAsWritten(line.element, length))
            return false;
        now.push_back(length);
    }
    const bool same = lengths.empty() || lengths == now;
    lengths = std::move(now);
    return same;
}

} // namespace

namespace {

// The records CollectLinesToRewrite gives (but for the lines' numbers, which rewriting does not
// read), the lines found from the selection's ends.
void CollectLinesToWrap(const HtmlTextRange& selection, std::vector<STR_HTML_BLOCK>& lines, bool withMarkup)
{
    std::vector<HtmlElementPtr> elements;
    if (!FindOverlappingLines(selection, elements)) {
        CollectLinesToRewrite(selection, lines, withMarkup);
        return;
    }
    for (HtmlElementPtr& element : elements) {
        STR_HTML_BLOCK block;
        block.quotedBlockCount = CollectElementsByTag(element, block.quotedBlocks, HtmlTagBlockquote);
        if (withMarkup)
            block.innerHtml = GetElementInnerHtml(element, 1);
        block.innerText = GetElementInnerText(element);
        block.noText = block.innerText.empty();
        block.element = std::move(element);
        block.index = -1;
        block.overlaps = true;
        lines.push_back(std::move(block));
    }
}

// Wraps or unwraps the selected lines; an unwrapping takes up to `levels` quote levels away,
// level by level, as long as every line stays in the document (a line inside another goes
// with the outer line's rewritten quote). The levels taken away; -1 when no line overlaps.
int RewriteSelectedLines(HtmlTextRange& selection, int documentMode, const STR_LINE_WRAP& wrap, int levels)
{
    const bool caret = selection.IsEmpty();
    const WrapTags tags = ReadTags(wrap);
    std::vector<STR_HTML_BLOCK> lines;
    // Quoting moves the lines' content and reads their markup only where it cannot; taking
    // quotes away reads only the lines' quotes.
    if (wrap.mode == UnwrapLines && tags.name == u"BLOCKQUOTE")
        CollectSelectedLineElements(selection, lines, true, false);
    else
        CollectLinesToWrap(selection, lines, tags.name != u"BLOCKQUOTE");
    if (lines.empty())
        return -1;
    // The context of a caret in a line inside another is read from the outer line's start: the
    // caret is put back by a walk from there, so the steps before it are counted from there.
    STR_LINE_CONTEXT context;
    ReadContextAcross(selection, lines.front().element, lines.back().element, context);
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();

    int mode = wrap.mode;
    int handled = 0;
    int done = 0;   // the levels rewritten
    const HtmlElementPtr quoteWrapper = tags.name == u"BLOCKQUOTE" ? ParseWrapper(tags) : nullptr;
    std::unordered_set<const HtmlNode*> wrapped;   // the lines wrapped so far
    // A level after the first is what one more call would do only where that call reads the same
    // lines and puts the selection back at the same place: the lines stay in the document, hold
    // no line inside them and keep their text as shown, and the selection is not moved into the
    // text beside a single line it leaves empty.
    std::vector<size_t> lengths;
    const long before = CountSteps(context.beforeText, context.beforeHtml);
    const long after = CountSteps(context.afterText, context.afterHtml);
    bool again = levels > 1 && wrap.mode == UnwrapLines && (lines.size() > 1 || (before > 0 && after > 0)) &&
                 LinesKeepTheirText(lines, lengths);
    for (bool firstLevel = true; firstLevel || (again && done < levels); firstLevel = false) {
        int unwrapped = 0;
        for (STR_HTML_BLOCK& line : lines) {
            // A line inside an earlier one went with that line's rewritten content (and is
            // wrapped with it): the element left the document (the undo log keeps it as it
            // was), or it is inside the quote the earlier line's content moved into.
            if (!line.element->OwnerDocument() || IsInside(line.element, wrapped)) {
                line.overlaps = false;
                continue;
            }
            if (done > 0) {
                // The quotes of the line as the level before left it.
                ReleaseElementList(line.quotedBlocks);
                line.quotedBlockCount = CollectElementsByTag(line.element, line.quotedBlocks, HtmlTagBlockquote);
            }
            const int found = WrappedCount(line, tags.name);
            if (mode == WrapDecideByFirstLine)
                mode = found < 1 ? WrapLines : UnwrapLines;
            if (mode == WrapLines) {
                // A line already as deep as a reparse keeps elements gets no more quotes: the
                // parser would drop the innermost and their text would change its place.
                if (tags.name == u"BLOCKQUOTE" && NestingDepthWithin(*line.element) + 1 > HtmlParseLimits::kMaxDepth)
                    continue;
                WrapLine(line, tags, wrap, documentMode, quoteWrapper.get());
                wrapped.insert(line.element.get());
            } else if (mode == UnwrapLines && found > 0) {
                ++unwrapped;
                if (TagNameToCode(tags.name) == HtmlTagBlockquote)
                    UnwrapLine(line, tags);
            }
        }
        handled += unwrapped;
        ++done;
        again = again && unwrapped > 0 && LinesKeepTheirText(lines, lengths);
    }

    if (mode != UnwrapLines || handled > 0) {
        // The last line still in the document ends the selection: an inner line rewritten with
        // an outer one is found again in the outer's end.
        HtmlElementPtr lastLine = lines.front().element;
        for (const STR_HTML_BLOCK& line : lines) {
            if (line.overlaps && line.element->OwnerDocument())
                lastLine = line.element;
        }
        first->MoveAdjacentToElement(lines.front().element, HtmlAdjacency::AfterBegin);
        last->MoveAdjacentToElement(lastLine, HtmlAdjacency::BeforeEnd);
        WalkBackIntoLines(*first, before, lines.front().element, *last, after, lastLine);
        // The ends go into the lines' content, so that text typed at a line's edge lands
        // inside the new quote; a caret stays a caret.
        MoveIntoContent(*first, true);
        MoveIntoContent(*last, false);
        if (caret)
            last->MoveToPointer(*first);
        selection.MoveToPointers(*first, *last);
        selection.MoveEndsIntoText();   // never between the halves of a character
        if (lines.size() == 1 && (before == 0 || after == 0) && GetTextLength(&selection) == 0)
            selection.Move(HtmlTextUnit::Character, 0);
    }
    ReleaseBlockList(lines);
    return done;
}

} // namespace

bool WrapSelectedLines(HtmlTextRange& selection, int documentMode, const STR_LINE_WRAP& wrap)
{
    return RewriteSelectedLines(selection, documentMode, wrap, 1) >= 0;
}

int UnwrapSelectedQuotes(HtmlTextRange& selection, int documentMode, int levels)
{
    const STR_LINE_WRAP unquote{std::u16string(u"<BLOCKQUOTE>"), UnwrapLines, {}, {}, {}};
    return RewriteSelectedLines(selection, documentMode, unquote, std::max(levels, 1));
}
