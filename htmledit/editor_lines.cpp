// The editor's lines (one DIV per line, quotes as BLOCKQUOTEs inside it): finding them and the
// elements around the selection, the text between the selection and the edges of its lines,
// line numbers, going to a line; and inserting, replacing, removing and splitting lines.
#include "htmledit/editor_line_tools.h"
#include "htmledit/html_constants.h"
#include "htmledit/html_editor.h"
#include "htmledit/line_editing.h"
#include "htmledit/markup_text.h"
#include "htmledit/paragraph_format.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_markup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_set>

namespace {

// The character formats a split line carries on, in this order, with their commands.
struct CarriedFormat {
    std::int16_t STR_HTML_FORMAT::*flag;
    int command;
};
constexpr CarriedFormat kCarriedFormats[] = {
    {&STR_HTML_FORMAT::bold, EditCommandBold},
    {&STR_HTML_FORMAT::italic, EditCommandItalic},
    {&STR_HTML_FORMAT::underline, EditCommandUnderline},
    {&STR_HTML_FORMAT::strikeThrough, EditCommandStrikeThrough},
    {&STR_HTML_FORMAT::subscript, EditCommandSubscript},
    {&STR_HTML_FORMAT::superscript, EditCommandSuperscript},
};

// Nonzero for a character that does not read back from markup as it was (see MovesAsItsMarkup).
inline std::uint16_t OddInMarkup(std::uint16_t c)
{
    return static_cast<std::uint16_t>(((c < 0x20u) & (c != 0x09u)) | (static_cast<std::uint16_t>(c - 0x7Fu) < 0x21u) |
                                      (static_cast<std::uint16_t>(c - 0x2000u) < 0x1000u) | (c >= 0xD800u));
}

// Reads the text from `at` on in blocks of kBlock characters, as far as whole blocks go and no
// odd character is found; nonzero when one is.
template <size_t kBlock>
std::uint16_t OddInBlocks(const char16_t* data, size_t size, size_t& at)
{
    std::uint16_t found = 0;
    for (; at + kBlock <= size && found == 0; at += kBlock) {
        // Printable ASCII (as signed numbers a character from U+8000 on is negative) first.
        std::int16_t low = INT16_MAX, high = INT16_MIN;
        for (size_t k = 0; k < kBlock; ++k) {
            const auto c = static_cast<std::int16_t>(data[at + k]);
            low = std::min(low, c);
            high = std::max(high, c);
        }
        if (low >= 0x20 && high < 0x7F)
            continue;
        for (size_t k = 0; k < kBlock; ++k)
            found |= OddInMarkup(data[at + k]);
    }
    return found;
}

// Whether the text moves to a new line as its nodes exactly as its markup, read and parsed back,
// would, wherever it stands in the moved rest: no control but the tab, no character from DEL up
// to (not with) the no-break space, nothing from the general punctuation's invisibles (the
// left-to-right mark is taken out of the markup) to U+2FFF, no surrogate. Blanks, tabs and
// no-break spaces read back as they are. The rest's edges are checked by the caller. Read in
// blocks of fixed lengths without branches, which the compiler turns into vector instructions:
// a long text is read in a fraction of a millisecond, the short texts of a line of many
// formats in a few instructions a character.
bool MovesAsItsMarkup(std::u16string_view text)
{
    const size_t size = text.size();
    if (size == 0)
        return false;
    const char16_t* data = text.data();
    size_t at = 0;
    std::uint16_t found = OddInBlocks<256>(data, size, at);
    if (found == 0)
        found = OddInBlocks<32>(data, size, at);
    if (found == 0)
        found = OddInBlocks<8>(data, size, at);
    for (; at < size && found == 0; ++at)
        found |= OddInMarkup(data[at]);
    return found == 0;
}

// The simple inline formats whose markup parses back as the element was.
bool IsSimpleFormat(const HtmlElement& element)
{
    static const std::u16string kInline[] = {u"B", u"I", u"U", u"FONT", u"SPAN", u"A", u"STRONG", u"EM"};
    return std::find(std::begin(kInline), std::end(kInline), element.TagName()) != std::end(kInline);
}

// Whether the node and what it holds move as their markup would: a text (MovesAsItsMarkup), a
// line break, or a simple inline format holding such nodes, nothing empty.
bool SubtreeMovesAsItsMarkup(const HtmlNode& node)
{
    if (!node.IsElement())
        return node.Kind() == HtmlNodeKind::Text && MovesAsItsMarkup(node.Data());
    const auto& element = static_cast<const HtmlElement&>(node);
    if (element.TagName() == u"BR")
        return element.ChildNodes().size() == 0;
    if (!IsSimpleFormat(element) || element.ChildNodes().size() == 0)
        return false;
    return std::all_of(element.ChildNodes().begin(), element.ChildNodes().end(),
                       [](const HtmlNodePtr& child) { return child && SubtreeMovesAsItsMarkup(*child); });
}

// Whether the siblings of the text and of each format that holds it (innermost first) move as
// their markup: those after each one (afterOnly), or all of them.
bool SiblingsMoveAsTheirMarkup(const HtmlNodePtr& text, const std::vector<HtmlElementPtr>& formats, bool afterOnly)
{
    HtmlNodePtr node = text;
    for (size_t level = 0; level <= formats.size(); ++level) {
        const HtmlChildList& children = node->Parent()->ChildNodes();
        for (size_t i = afterOnly ? node->IndexInParent() + 1 : 0; i < children.size(); ++i) {
            if (children[i] != node && (!children[i] || !SubtreeMovesAsItsMarkup(*children[i])))
                return false;
        }
        if (level < formats.size())
            node = formats[level];
    }
    return true;
}

// Moves the children of the parent from the index on to the end of the container, the last
// first (each leaves the end of its list, so that none is looked for among places that moved),
// recorded as one change.
bool MoveChildrenFrom(const HtmlNodePtr& parent, size_t index, const HtmlNodePtr& container)
{
    return HtmlMutation::MoveChildrenTo(parent, index, container);
}

// Moves what follows the text (cut at the caret already) up to the end of the element that holds
// the formats it stands in (innermost first) to the end of the container: from the outermost
// format in, its copy, then what follows it; the text's own followers go into the innermost copy.
bool MoveRestInto(const HtmlNodePtr& text, const std::vector<HtmlElementPtr>& formats, const HtmlNodePtr& container)
{
    HtmlNodePtr into = container;
    for (size_t level = formats.size(); level-- > 0;) {
        const HtmlElementPtr copy = formats[level]->ShallowCopy();
        if (!copy || !HtmlMutation::Insert(into, into->ChildNodes().size(), copy) ||
            !MoveChildrenFrom(formats[level]->Parent(), formats[level]->IndexInParent() + 1, into))
            return false;
        into = copy;
    }
    return MoveChildrenFrom(text->Parent(), text->IndexInParent() + 1, into);
}

// The characters the line splits between, as the markup of both sides reads them back: a letter,
// digit or sign below the combining marks (no control, no DEL up to the no-break space).
bool IsSolidAtCut(char16_t c)
{
    return c > u' ' && c < 0x300 && c != 0x7F && (c < 0x80 || c >= 0xA0);
}
bool IsBlankOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Splits the line at the caret by moving the nodes of its rest into a new line after it, where
// that gives exactly what moving the rest as markup gives (its deletion from the caret to the end
// of the line's last text, then the markup parsed into a new line):
// - the caret inside a text of a line that no other line holds, in simple formats (each goes on
//   in the new line as a copy), with a character that is no mark or half of a pair on its
//   right and no half of a pair on its left; a single blank on its right, before another
//   character, the markup makes a no-break space (its edge blank would collapse);
// - after it, to the line's end, only texts (see MovesAsItsMarkup), line breaks and simple
//   formats that hold something; the line's last text ends it, no blank at its end. The formats
//   that hold that text and not the caret stay behind empty, as the deletion leaves them.
// The new line gets the format (none without). Returns it, or null (and nothing changed)
// elsewhere.
HtmlElementPtr SplitLineByNodes(const HtmlTextRange& caret, const STR_HTML_FORMAT* format)
{
    if (!caret.IsEmpty())
        return nullptr;
    const HtmlNodePtr& text = caret.Start().Node();
    const size_t offset = caret.Start().Offset();
    if (!text || text->Kind() != HtmlNodeKind::Text || offset == 0 || offset >= text->Data().size())
        return nullptr;
    // The formats the caret stands in, innermost first, and its line.
    std::vector<HtmlElementPtr> formats;
    HtmlElementPtr line = text->ParentElement();
    for (; line && IsSimpleFormat(*line); line = line->ParentElement())
        formats.push_back(line);
    if (!line || line->TagName() != htmltext::kDiv || !line->Parent())
        return nullptr;
    for (HtmlElementPtr above = line->ParentElement(); above; above = above->ParentElement()) {
        if (above->TagName() == htmltext::kDiv)
            return nullptr;
    }
    const std::u16string& data = text->Data();
    // (In a format the markup keeps the blank, and the caret goes after it: not here.)
    const bool blankFirst = data[offset] == u' ';
    if (blankFirst && !formats.empty())
        return nullptr;
    const char16_t left = data[offset - 1];
    if (!(IsSolidAtCut(left) || IsBlankOrTab(left)) ||
        !(blankFirst ? offset + 1 < data.size() && IsSolidAtCut(data[offset + 1]) : IsSolidAtCut(data[offset])))
        return nullptr;
    // The line's last text ends the line and the rest, in simple formats.
    HtmlNodePtr last = line;
    while (last->IsElement() && last->ChildNodes().size() > 0) {
        last = last->ChildNodes()[last->ChildNodes().size() - 1];
        if (!last || (last->IsElement() && !IsSimpleFormat(static_cast<const HtmlElement&>(*last))))
            return nullptr;
    }
    if (last->Kind() != HtmlNodeKind::Text || last->Data().empty() || IsBlankOrTab(last->Data().back()))
        return nullptr;
    // Everything after the caret moves as its markup.
    if (!MovesAsItsMarkup(std::u16string_view(data).substr(blankFirst ? offset + 1 : offset)))
        return nullptr;
    if (!SiblingsMoveAsTheirMarkup(text, formats, true))
        return nullptr;
    // The formats that hold the last text below the innermost element that also holds the
    // caret, outermost first: their empty copies stay behind.
    std::vector<const HtmlElement*> emptied;
    HtmlNodePtr keeper = line;   // where they stay: the last element that holds both
    for (HtmlElementPtr up = last->ParentElement(); up && up != line; up = up->ParentElement()) {
        if (std::find(formats.begin(), formats.end(), up) != formats.end()) {
            keeper = up;
            break;
        }
        emptied.insert(emptied.begin(), up.get());
    }
    const HtmlNodePtr parent = line->Parent();
    const size_t lineIndex = line->IndexInParent();
    HtmlChangeBatch batch(line.get());
    if (blankFirst)
        HtmlMutation::SpliceData(text, offset, 1, std::u16string(htmltext::kNbspChar));
    if (!HtmlMutation::SplitText(text, offset))
        return nullptr;
    const HtmlElementPtr added = HtmlElement::Create(std::u16string(htmltext::kDiv));
    if (!added)
        return nullptr;
    ApplyLineFormat(added, format);
    if (!HtmlMutation::Insert(parent, lineIndex + 1, added))
        return nullptr;
    if (!MoveRestInto(text, formats, added))
        return nullptr;
    HtmlNodePtr shell = keeper;
    for (const HtmlElement* emptiedFormat : emptied) {
        const HtmlElementPtr copy = emptiedFormat->ShallowCopy();
        if (!copy || !shell->AppendChild(copy))
            return nullptr;
        shell = copy;
    }
    return added;
}

// A line split at the caret: the line, the quotes in it (outermost first), the formats the
// caret's text stands in (innermost first), the text and where the caret is in it.
struct LineCut {
    enum Place { Inside, AtStart, AtEnd };
    HtmlElementPtr line;
    std::vector<HtmlElementPtr> quotes;
    std::vector<HtmlElementPtr> formats;
    HtmlNodePtr text;
    size_t offset = 0;
    Place place = Inside;
};

// The cut at the caret in a text of a quoted line whose markup, read on both sides of the caret
// and parsed back into the line and into a quoted line after it, gives back the same nodes: the
// line (no other line around it) holds one quote, each quote one more down to the innermost;
// that holds texts (see MovesAsItsMarkup), line breaks and simple formats holding something.
// The caret stands inside one of its texts, in simple formats, between characters that stay as
// they are (IsSolidAtCut, a blank or a tab), or at the start of the quote's first text or the
// end of its last, in no format. The quote's first text starts with no blank and its last ends
// it with no blank (the markup's edges are trimmed). False elsewhere.
bool FindQuotedLineCut(const HtmlTextRange& caret, LineCut& cut)
{
    if (!caret.IsEmpty())
        return false;
    cut.text = caret.Start().Node();
    cut.offset = caret.Start().Offset();
    if (cut.text && cut.text->IsElement()) {
        // Beside a text: at the same place in the text.
        const HtmlChildList& children = cut.text->ChildNodes();
        if (cut.offset < children.size() && children[cut.offset] && children[cut.offset]->Kind() == HtmlNodeKind::Text) {
            cut.text = children[cut.offset];
            cut.offset = 0;
        } else if (cut.offset > 0 && cut.offset <= children.size() && children[cut.offset - 1] &&
                   children[cut.offset - 1]->Kind() == HtmlNodeKind::Text) {
            cut.text = children[cut.offset - 1];
            cut.offset = cut.text->Data().size();
        }
    }
    if (!cut.text || cut.text->Kind() != HtmlNodeKind::Text || cut.text->Data().empty())
        return false;
    HtmlElementPtr up = cut.text->ParentElement();
    for (; up && IsSimpleFormat(*up); up = up->ParentElement())
        cut.formats.push_back(up);
    if (!up || up->TagName() != u"BLOCKQUOTE")
        return false;
    const HtmlElementPtr innermost = up;
    for (; up && up->TagName() == u"BLOCKQUOTE"; up = up->ParentElement()) {
        if (up->ChildNodes().size() != 1 && up != innermost)
            return false;
        cut.quotes.insert(cut.quotes.begin(), up);
    }
    if (!up || up->TagName() != htmltext::kDiv || !up->Parent() || up->ChildNodes().size() != 1)
        return false;
    cut.line = up;
    for (HtmlElementPtr above = cut.line->ParentElement(); above; above = above->ParentElement()) {
        if (above->TagName() == htmltext::kDiv || above->TagName() == u"BLOCKQUOTE")
            return false;
    }
    const std::u16string& data = cut.text->Data();
    const HtmlChildList& inQuote = innermost->ChildNodes();
    if (cut.offset == 0 || cut.offset == data.size()) {
        // At an edge: of the quote's text, outside formats.
        cut.place = cut.offset == 0 ? LineCut::AtStart : LineCut::AtEnd;
        if (!cut.formats.empty() || (cut.place == LineCut::AtStart ? inQuote.front() : inQuote.back()) != cut.text)
            return false;
    } else {
        const char16_t left = data[cut.offset - 1];
        const char16_t right = data[cut.offset];
        if (!(IsSolidAtCut(left) || IsBlankOrTab(left)) || !(IsSolidAtCut(right) || IsBlankOrTab(right)))
            return false;
    }
    if (!MovesAsItsMarkup(data))
        return false;
    // Everything else in the quote stays or moves as its markup.
    if (!SiblingsMoveAsTheirMarkup(cut.text, cut.formats, false))
        return false;
    // The quote's first and last texts.
    HtmlNodePtr first = innermost;
    while (first->IsElement() && first->ChildNodes().size() > 0)
        first = first->ChildNodes()[0];
    HtmlNodePtr last = innermost;
    while (last->IsElement() && last->ChildNodes().size() > 0)
        last = last->ChildNodes()[last->ChildNodes().size() - 1];
    return first->Kind() == HtmlNodeKind::Text && !first->Data().empty() && !IsBlankOrTab(first->Data().front()) &&
           last->Kind() == HtmlNodeKind::Text && !last->Data().empty() && !IsBlankOrTab(last->Data().back());
}

// A copy of each quote, each inside the one before, in the container; the innermost copy.
HtmlNodePtr CopyQuotesInto(const std::vector<HtmlElementPtr>& quotes, HtmlNodePtr container)
{
    for (const HtmlElementPtr& quote : quotes) {
        const HtmlElementPtr copy = quote->ShallowCopy();
        if (!copy || !container->AppendChild(copy))
            return nullptr;
        container = copy;
    }
    return container;
}

// An empty line (the empty line's filler), in copies of the quotes when told.
HtmlElementPtr CreateEmptyLine(const std::vector<HtmlElementPtr>& quotes, bool quoted)
{
    const HtmlElementPtr line = HtmlElement::Create(std::u16string(htmltext::kDiv));
    const HtmlNodePtr filler = !line ? nullptr : quoted ? CopyQuotesInto(quotes, line) : line;
    if (!filler || !filler->AppendChild(HtmlNode::CreateText(std::u16string(htmltext::kNbspChar))))
        return nullptr;
    return line;
}

// Splits the quoted line at the cut (FindQuotedLineCut) as Enter does: the nodes after the caret
// move into a new line after it, with the line's format and copies of its quotes, and an empty
// line goes between, quoted too with Shift. At the quote's end only the empty line comes (its
// quotes with Shift); at its start everything moves, the emptied quote keeps a left-to-right
// mark (when told) and, with Shift, no empty line comes. Returns the line where the caret goes
// (to its first character), or null.
HtmlElementPtr SplitQuotedLineAt(const LineCut& cut, const STR_HTML_FORMAT& format, bool shift, bool markEmptied)
{
    const HtmlNodePtr parent = cut.line->Parent();
    const size_t lineIndex = cut.line->IndexInParent();
    const bool between = cut.place != LineCut::AtStart || !shift;
    const HtmlElementPtr empty = between ? CreateEmptyLine(cut.quotes, shift) : nullptr;
    if (between && !empty)
        return nullptr;
    HtmlChangeBatch batch(cut.line.get());
    if (cut.place == LineCut::AtEnd)
        return HtmlMutation::Insert(parent, lineIndex + 1, empty) ? empty : nullptr;
    const HtmlElementPtr added = HtmlElement::Create(std::u16string(htmltext::kDiv));
    if (!added)
        return nullptr;
    ApplyLineFormat(added, &format);
    const HtmlNodePtr content = CopyQuotesInto(cut.quotes, added);
    if (!content)
        return nullptr;
    if (cut.place == LineCut::AtStart) {
        const HtmlNodePtr quote = cut.quotes.back();
        if (!HtmlMutation::Insert(parent, lineIndex + 1, added) || !MoveChildrenFrom(quote, 0, content) ||
            (markEmptied && !HtmlMutation::Insert(quote, 0, HtmlNode::CreateText(std::u16string(1, htmltext::kLrmChar)))))
            return nullptr;
    } else if (!HtmlMutation::SplitText(cut.text, cut.offset) || !HtmlMutation::Insert(parent, lineIndex + 1, added) ||
               !MoveRestInto(cut.text, cut.formats, content)) {
        return nullptr;
    }
    if (!between)
        return added;
    return HtmlMutation::Insert(parent, lineIndex + 1, empty) ? empty : nullptr;
}

// Whether nothing in the element shows: its texts hold only collapsing blanks, and it holds no
// line break, image or other object. Stops at the first character shown.
bool ShowsNothing(const HtmlNode& node)
{
    if (node.Kind() == HtmlNodeKind::Text)
        return std::all_of(node.Data().begin(), node.Data().end(),
                           [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    if (!node.IsElement())
        return true;
    const auto& element = static_cast<const HtmlElement&>(node);
    if (element.IsVoid() || element.TagName() == u"TABLE")
        return false;
    return std::all_of(element.ChildNodes().begin(), element.ChildNodes().end(),
                       [](const HtmlNodePtr& child) { return !child || ShowsNothing(*child); });
}

// The line (DIV) the range's start lies in, or null.
HtmlElementPtr LineAt(const HtmlTextRange& range)
{
    const HtmlElementPtr inside = range.ParentElement();
    return !inside || inside->TagName() == htmltext::kDiv ? inside : inside->Closest(std::u16string(htmltext::kDiv));
}

// The line that holds the caret, if it shows nothing now, gets the empty line's filler at its end.
void KeepEmptiedLineShown(const HtmlTextRange& caret)
{
    const HtmlElementPtr line = LineAt(caret);
    if (!line || !line->Parent() || !ShowsNothing(*line))
        return;
    auto end = HtmlMarkupPointer::Create();
    if (end->MoveToContent(line, false))
        HtmlMarkupServices::InsertText(std::u16string(htmltext::kNbspChar), *end);
}

// A lookup over a fresh list of every line of the document.
template <class Lookup>
int OverAllLines(const HtmlDocumentPtr& document, Lookup lookup)
{
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(document, lines, LinesAll, nullptr, false);
    const int result = lookup(lines);
    ReleaseBlockList(lines);
    return result;
}

// Whether the document has a line at all.
bool HoldsLines(const HtmlDocument& document)
{
    return MayHoldTag(document, std::u16string(htmltext::kDiv)) &&
           document.GetElementsByTagName(std::u16string(htmltext::kDiv)).Length() > 0;
}

// Adds to the records (in line order) those of the lines the range overlaps that they lack.
void AddReachedLines(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& lines)
{
    std::unordered_set<const HtmlElement*> held;
    for (const STR_HTML_BLOCK& line : lines)
        held.insert(line.element.get());
    for (const HtmlElementPtr& div : ElementsOverlappingRange(range, std::u16string(htmltext::kDiv))) {
        if (held.contains(div.get()))
            continue;
        STR_HTML_BLOCK block;
        ReadBlockElement(div, block, static_cast<int>(LineNumberOf(*div)));
        block.overlaps = true;
        const auto at = std::upper_bound(lines.begin(), lines.end(), block.index,
                                         [](int index, const STR_HTML_BLOCK& line) { return index < line.index; });
        lines.insert(at, std::move(block));
    }
}

} // namespace

void HtmlEditor::FindEnclosingBlock(HtmlTextRange* range, STR_HTML_ELEMENT& record, HtmlElementPtr element)
{
    FindEnclosingContainer(range, record, std::move(element));
}

void HtmlEditor::FindAncestorByTag(HtmlTextRange* range, STR_HTML_ELEMENT& record, const std::u16string& tag,
                                   HtmlElementPtr element)
{
    FindEnclosingTag(range, record, tag, std::move(element));
}

void HtmlEditor::CountAncestorsByTag(HtmlTextRange* range, const std::u16string& tag, int& count,
                                     HtmlElementPtr element)
{
    count = CountEnclosingTags(range, tag, std::move(element));
}

void HtmlEditor::UnwrapNestedDivs(HtmlElementPtr element, int level)
{
    FlattenNestedDivs(std::move(element), level);
}

int HtmlEditor::GetEnclosingDivTextLength(bool atEnd)
{
    RefreshSelectionInText();
    if (!m_selectionRange)
        return 0;
    const HtmlTextRangePtr copy = m_selectionRange->Duplicate();
    copy->Collapse(!atEnd);
    if (const HtmlElementPtr div = LineAt(*copy))
        copy->MoveToElementText(div);
    return GetTextLength(copy.get());
}

bool HtmlEditor::IsRangeQuoted(HtmlMarkupPointer* start, HtmlMarkupPointer* end)
{
    if (start == nullptr || end == nullptr || !GetHtmlDocument())
        return false;
    const HtmlTextRangePtr range = HtmlTextRange::Create(m_document);
    return range && range->MoveToPointers(*start, *end) && CountEnclosingTags(range.get(), u"BLOCKQUOTE") > 0;
}

void HtmlEditor::GetTextAroundDivs(int& beforeLength, std::u16string& beforeHtml, int& afterLength,
                                   std::u16string& afterHtml, const bool& refresh)
{
    beforeLength = afterLength = 0;
    if (refresh || !m_selectionRange)
        RefreshSelectionInText();
    STR_LINE_CONTEXT context;
    if (!m_selectionRange || !ReadLineContext(*m_selectionRange, context))
        return;
    beforeLength = context.beforeLength;
    beforeHtml = context.beforeHtml;
    afterLength = context.afterLength;
    afterHtml = context.afterHtml;
}

void HtmlEditor::GetTextAroundPointers(HtmlMarkupPointer* first, std::u16string& beforeHtml, std::u16string& beforeText,
                                       HtmlMarkupPointer* last, std::u16string& afterHtml, std::u16string& afterText)
{
    if (!m_selectionRange)
        RefreshSelectionInText();
    STR_LINE_CONTEXT context;
    if (!m_selectionRange || !ReadLineContext(*m_selectionRange, context, first, last))
        return;
    beforeHtml = context.beforeHtml;
    beforeText = context.beforeText;
    afterHtml = context.afterHtml;
    afterText = context.afterText;
}

void HtmlEditor::GetTextAroundEnclosingBlock(int& beforeLength, std::u16string& beforeHtml, int& afterLength,
                                             std::u16string& afterHtml, const bool& refresh)
{
    beforeLength = afterLength = 0;
    if (refresh || !m_selectionRange)
        RefreshSelectionInText();
    if (!m_selectionRange)
        return;
    STR_HTML_ELEMENT block;
    FindEnclosingContainer(m_selectionRange.get(), block);
    STR_LINE_CONTEXT context;
    if (!block.element || !ReadElementContext(*m_selectionRange, block.element, context))
        return;
    beforeLength = context.beforeLength;
    beforeHtml = context.beforeHtml;
    afterLength = context.afterLength;
    afterHtml = context.afterHtml;
}

int HtmlEditor::GetDivIndexBeforeSelection(const bool& requireEmpty)
{
    RefreshSelectionInText();
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(GetHtmlDocument(), lines, LinesAll, m_selectionRange.get(), false);
    int result = -1;
    const int first = FirstSelectedLine(lines);
    if (first >= 1) {
        result = lines[static_cast<size_t>(first)].index - 1;
        if (requireEmpty && !lines[static_cast<size_t>(result)].innerHtml.empty())
            result = -1;
    }
    ReleaseBlockList(lines);
    return result;
}

int HtmlEditor::FindPrevEmptyUnquotedDiv(const int& from)
{
    return OverAllLines(GetHtmlDocument(), [&](const auto& lines) { return FindPreviousEmptyUnquotedLine(lines, from); });
}

int HtmlEditor::FindNextUnquotedDiv(const int& from)
{
    return OverAllLines(GetHtmlDocument(), [&](const auto& lines) { return FindNextUnquotedLine(lines, from); });
}

int HtmlEditor::FindPrevUnquotedDivPlusOne(const int& from)
{
    return OverAllLines(GetHtmlDocument(), [&](const auto& lines) { return FindPreviousUnquotedLinePlusOne(lines, from); });
}

int HtmlEditor::GetFirstDivIndex(HtmlTextRange* range)
{
    if (range == nullptr)
        return -1;
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(GetHtmlDocument(), lines, LinesOverlapping, range, false);
    const int result = lines.empty() ? -1 : lines.front().index;
    ReleaseBlockList(lines);
    return result;
}

void HtmlEditor::RefreshSelectedDivs(const bool& withPositions)
{
    ReleaseBlockList(m_blocks);
    m_blocksPartial = 0;
    RefreshSelectionInText();
    if (CollectLineBlocks(GetHtmlDocument(), m_blocks, LinesAll, m_selectionRange.get(), withPositions) > 0)
        ComputeSelectedDivSpan(m_blockSelection, false);
}

void HtmlEditor::RefreshSelectedDivsAround()
{
    ReleaseBlockList(m_blocks);
    m_blocksPartial = 0;
    RefreshSelectionInText();
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document || !m_selectionRange) {
        RefreshSelectedDivs(false);
        return;
    }
    m_blocksPartial = 1;
    m_blocksChangeCount = document->Watch().ChangeCount();
    if (CollectLineBlocks(document, m_blocks, LinesOverlapping, m_selectionRange.get(), false) > 0 ||
        HoldsLines(*document))
        ComputeSelectedDivSpan(m_blockSelection, false);
}

void HtmlEditor::ComputeSelectedDivSpan(BlockSelection& span, const bool& recompute)
{
    if (recompute && m_blocksPartial == 1) {
        // The lines the selection has reached since are read now; after a change of the tree
        // every line is read again.
        RefreshSelectionInText();
        const HtmlDocumentPtr document = GetHtmlDocument();
        if (!document || document->Watch().ChangeCount() != m_blocksChangeCount) {
            RefreshSelectedDivs(false);
        } else if (m_selectionRange) {
            AddReachedLines(*m_selectionRange, m_blocks);
        }
    }
    span = BlockSelection();
    if (m_blocks.empty())
        return;
    if (recompute) {
        RefreshSelectionInText();
        for (STR_HTML_BLOCK& block : m_blocks)
            block.overlaps = m_selectionRange && RangeOverlapsElement(*m_selectionRange, block.element);
    }
    for (const STR_HTML_BLOCK& block : m_blocks) {
        if (!block.overlaps)
            continue;
        ++span.count;
        if (span.first < 0)
            span.first = block.index;
        span.last = block.index;
    }
}

void HtmlEditor::DropUnselectedDivs()
{
    std::erase_if(m_blocks, [](const STR_HTML_BLOCK& block) { return !block.overlaps; });
}

int HtmlEditor::FirstSelectedBlock(const std::vector<STR_HTML_BLOCK>& blocks)
{
    return FirstSelectedLine(blocks);
}

int HtmlEditor::LastSelectedBlock(const std::vector<STR_HTML_BLOCK>& blocks)
{
    return LastSelectedLine(blocks);
}

void HtmlEditor::GoToDiv(const int& line, const int& mode, const int& count, HtmlTextRange* range)
{
    HtmlTextRangePtr own;
    if (range == nullptr) {
        RefreshSelectionInText();
        if (!m_selectionRange)
            return;
        own = m_selectionRange->Duplicate();
        range = own.get();
    }
    if (line < 0 || !GetHtmlDocument())
        return;
    const HtmlElementPtr div =
        m_document->GetElementsByTagName(std::u16string(htmltext::kDiv)).Item(static_cast<size_t>(line));
    if (!div)
        return;
    if (m_editMode == 1 || m_caretMode != 1) {
        range->MoveToElementText(div);
        if (mode == kCaretToLineStart || mode == kCaretToLineEnd)
            range->Collapse(mode == kCaretToLineStart);
        SelectRange(*range);
        NudgeCaret(*range);
        if (count != 0) {
            range->Move(HtmlTextUnit::Character, count);
            SelectRange(*range);
        }
    } else {
        // Caret browsing: the caret goes to the line's place in the view.
        HtmlLayoutBox box;
        if (LayoutBoxOf(div, box) && range->Document() && m_view->MoveToPoint(*range, 0, box.top - m_view->ScrollTop()))
            SelectRange(*range);
    }
}

void HtmlEditor::SelectDivByIndex(int line)
{
    if (!GetHtmlDocument() || line < 0)
        return;
    const HtmlElementPtr div =
        m_document->GetElementsByTagName(std::u16string(htmltext::kDiv)).Item(static_cast<size_t>(line));
    HtmlTextRangePtr range = HtmlTextRange::Create(m_document);
    if (!div || !range || !range->MoveToElementText(div))
        return;
    range->Collapse(true);
    SelectRange(*range, true);
}

void HtmlEditor::CaretToFirstVisibleLine(const int& mode)
{
    RefreshSelectedDivs(false);
    if (mode != kSelectCaretAtStart)
        return;
    for (const STR_HTML_BLOCK& block : m_blocks) {
        const HtmlRect box = GetElementBoundingRect(block.element);
        if (box.top - m_view->ScrollTop() < 0)
            continue;
        HtmlTextRangePtr range = HtmlTextRange::Create(m_document);
        if (range && range->MoveToElementText(block.element)) {
            range->Collapse(true);
            SelectRange(*range);
        }
        return;
    }
}

std::u16string HtmlEditor::CreateDivElement(std::u16string html, const STR_HTML_FORMAT* format)
{
    if (!GetHtmlDocument())
        return {};
    return BuildLineMarkup(std::move(html), format);
}

void HtmlEditor::InsertDivBlock(const int& position, const std::u16string& html, std::vector<STR_HTML_BLOCK>& lines,
                                const STR_HTML_FORMAT* format, const bool& copyQuotes, const bool& refresh,
                                const int& count)
{
    if (!GetHtmlDocument())
        return;
    if (refresh)
        RefreshSelectionInText();
    if (lines.empty())
        return;
    if (!m_selectionRange)
        RefreshSelectionInText();
    if (!m_selectionRange)
        return;
    if (!InsertLineBlock(*m_selectionRange, position, html, lines.back(), format, copyQuotes, count))
        return;
    if (position == LineRemoved)
        NudgeCaret(*m_selectionRange);
    SelectRange(*m_selectionRange, true);
    ReleaseBlockList(lines);
    CollectLineBlocks(m_document, lines, LinesOverlapping, m_selectionRange.get(), false);
    m_modified = 1;
}

void HtmlEditor::RemoveDivAt(const int& line)
{
    if (RemoveLineNumbered(GetHtmlDocument(), line))
        m_modified = 1;
}

void HtmlEditor::ModifyLastDivHtml(const int& mode, const std::u16string& html, std::vector<STR_HTML_BLOCK>& lines,
                                   HtmlTextRange* range, const int& shift)
{
    if (lines.empty() || !GetHtmlDocument())
        return;
    HtmlTextRangePtr own;
    if (range == nullptr) {
        RefreshSelectionInText();
        if (!m_selectionRange)
            return;
        own = m_selectionRange->Duplicate();
        range = own.get();
    }
    if (ModifyLastLineMarkup(mode, html, lines, *range, shift))
        SelectRange(*range);
    m_modified = 1;
}

bool HtmlEditor::SplitLineAtCaret(bool byMarkupOnly)
{
    if (!GetHtmlDocument())
        return false;
    // Over a selection the selected part goes first, as a deletion takes it (joining the lines
    // it crosses, also a line inside a line and the outer line's rest): the line is then split
    // at the caret left behind, so no line's text goes with the selection or stays twice.
    RefreshSelectionInText();
    if (m_selectionKind != 2 && m_selectionRange && !m_selectionRange->IsEmpty()) {
        DeleteRangeContent(*m_selectionRange, DeleteByPaste);
        m_selectionRange->Collapse(true);
        SelectRange(*m_selectionRange);
    }
    // Only the rest after the caret moves: the markup before it is not read.
    RefreshSelectionInText();
    if (!m_selectionRange)
        return false;
    // Shift+Enter or Ctrl+Enter, where the rest's nodes can move as they are, with no format
    // to carry on (the rest holds a character): the new line gets the line's format with Ctrl,
    // none with Shift, as the markup's line would.
    const bool shiftOnly = m_shiftKey == -1 && m_ctrlKey != -1;
    const bool ctrlOnly = m_ctrlKey == -1 && m_shiftKey != -1;
    if (!byMarkupOnly && (shiftOnly || ctrlOnly) && m_selectionKind != 2) {
        STR_HTML_FORMAT lineFormat;
        bool formatRead = true;
        if (ctrlOnly) {
            const HtmlElementPtr line = LineAt(*m_selectionRange);
            formatRead = line && ReadElementFormat(line, lineFormat);
        }
        if (const HtmlElementPtr added =
                formatRead ? SplitLineByNodes(*m_selectionRange, ctrlOnly ? &lineFormat : nullptr) : nullptr) {
            // The character formats at the caret, where the line now ends.
            STR_HTML_FORMAT carried;
            if (ctrlOnly)
                ReadRangeFormat(m_selectionRange.get(), carried, true);
            // At the markup position of the new line's first character, which starts its first
            // text, inside the formats copied there (found without working out the line's
            // rendered text).
            HtmlNodePtr first = added->ChildNodes()[0];
            while (first && first->IsElement() && first->ChildNodes().size() > 0)
                first = first->ChildNodes()[0];
            auto start = HtmlMarkupPointer::Create();
            if (first && start->MoveTo(first, 0) &&
                start->MoveToMarkupPosition(m_document, start->MarkupPosition()))
                m_selectionRange->MoveToPointers(*start, *start);
            SelectRange(*m_selectionRange, true);
            if (ctrlOnly)
                CarryFormatsOn(carried);
            m_modified = 1;
            return true;
        }
    }
    STR_LINE_CONTEXT context;
    ReadLineContext(*m_selectionRange, context, nullptr, nullptr, LineContextSides::AfterOnly);
    const int afterLength = context.afterLength;
    std::u16string afterHtml = std::move(context.afterHtml);
    if (afterLength < 1) {
        afterHtml = std::u16string(htmltext::kNbsp);
    } else {
        m_selectionRange->MoveEnd(HtmlTextUnit::Character, afterLength);
        afterHtml = StripOuterTag(afterHtml, std::u16string(htmltext::kDiv));
    }
    if (m_selectionKind != 2)
        DeleteRangeContent(*m_selectionRange, DeleteByPaste);
    // A line the rest took everything from (the caret was at its start) keeps the empty line's
    // filler, as Enter leaves it, at its end, after the formats it held: it still shows.
    if (afterLength > 0 && m_selectionKind != 2)
        KeepEmptiedLineShown(*m_selectionRange);
    SelectRange(*m_selectionRange);

    // The character formats at the caret, read before the rest of the line moves away.
    STR_HTML_FORMAT carried;
    ReadRangeFormat(m_selectionRange.get(), carried, true);

    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(m_document, lines, LinesOverlapping, m_selectionRange.get(), false);
    if (m_shiftKey == -1) {
        InsertDivBlock(LineAfter, afterHtml, lines, nullptr, false, false, 0);
    } else if (!lines.empty()) {
        STR_HTML_FORMAT format;
        ReadElementFormat(lines.front().element, format);
        InsertDivBlock(LineAfter, afterHtml, lines, &format, false, false, 0);
    }
    ReleaseBlockList(lines);

    const bool ctrl = m_ctrlKey == -1;
    if ((ctrl && afterLength > 0) || (!ctrl && afterLength == 0)) {
        CarryFormatsOn(carried);
    }
    m_modified = 1;
    return false;
}

void HtmlEditor::CarryFormatsOn(const STR_HTML_FORMAT& carried)
{
    // The formats go on for the text typed next; one the caret already stands in stays as it
    // is (toggling it would turn it off).
    RefreshSelectionInText();
    STR_HTML_FORMAT atCaret;
    if (m_selectionRange)
        ReadRangeFormat(m_selectionRange.get(), atCaret, true);
    for (const CarriedFormat& format : kCarriedFormats) {
        if (carried.*format.flag == kFormatOn && atCaret.*format.flag != kFormatOn)
            ToggleCharacterFormat(format.command);
    }
}

bool HtmlEditor::SplitQuotedLineByNodes(bool shift)
{
    LineCut cut;
    STR_HTML_FORMAT format;
    if (m_selectionKind == 2 || !m_selectionRange || !FindQuotedLineCut(*m_selectionRange, cut) ||
        !ReadElementFormat(cut.line, format))
        return false;
    // (An emptied quote keeps a mark where the browser would close it.)
    const HtmlElementPtr target = SplitQuotedLineAt(cut, format, shift, m_documentMode < 8);
    if (!target)
        return false;
    // Where the markup's way puts it: at that line's first character.
    auto start = HtmlMarkupPointer::Create();
    if (MoveToCharacterInBlock(*start, target, 0))
        m_selectionRange->MoveToPointers(*start, *start);
    SelectRange(*m_selectionRange, true);
    m_modified = 1;
    return true;
}
