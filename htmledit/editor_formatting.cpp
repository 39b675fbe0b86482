// Paragraph, list and character formatting. Every DIV of the body is one line of the editor:
// paragraph properties and list styles go to each line the selection overlaps, in one undo
// unit per operation; character formats go through the selection range.
#include "htmledit/html_editor.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/fillers.h"
#include "htmledit/font_info.h"
#include "htmledit/html_constants.h"
#include "htmledit/inline_style.h"
#include "htmledit/kept_character_range.h"
#include "htmledit/line_wrapping.h"
#include "htmledit/list_styles.h"
#include "htmledit/selected_lines.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_style.h"
#include "system/text_size.h"
#include "text/nocase.h"

#include <algorithm>

namespace {

constexpr int kIndentStep = 20;
constexpr int kIndentLimit = 300;

enum ListKind : int { ListNone = 0, ListNumbered = 11, ListBullet = 12, ListCustom = 14 };

// The fields of the list records the editor reads beyond those the list helpers use: whether
// the quoting goes first, and the colour and style of a custom marker.
bool UnquoteFirst(const STR_LIST_BULLET& record)
{
    return record.further != 0;
}
bool UnquoteFirst(const STR_LIST_NUMBERING& record)
{
    return record.further != 0;
}
bool UnquoteFirst(const STR_LIST_CUSTOM& record)
{
    return record.flag != 0;
}

// The line (DIV) the element lies in: its nearest DIV ancestor, or null.
HtmlElementPtr LineHolding(const HtmlElement& element)
{
    return element.Closest(std::u16string(htmltext::kDiv));
}

// The element that holds a line's text: its innermost BLOCKQUOTE, else the DIV. A quote of a
// line inside this one belongs to that line.
HtmlElementPtr ContentContainer(const STR_HTML_BLOCK& line)
{
    for (auto quote = line.quotedBlocks.rbegin(); quote != line.quotedBlocks.rend(); ++quote) {
        if (quote->element && LineHolding(*quote->element) == line.element)
            return quote->element;
    }
    return line.element;
}

// The lines inside the container that belong to no line of their own within the line, in
// document order: they cut the line's text into its parts.
std::vector<HtmlElementPtr> LinesCuttingTheLine(const HtmlElementPtr& line, const HtmlElementPtr& container)
{
    std::vector<HtmlElementPtr> cuts;
    // Most lines hold no line: told by the children's tag marks, without a search.
    static const std::uint64_t kDivMark = TagMark(std::u16string(htmltext::kDiv));
    const auto& children = container->ChildNodes();
    if (std::none_of(children.begin(), children.end(),
                     [](const HtmlNodePtr& child) { return child->IsElement() && MayHoldTagMark(*child, kDivMark); }))
        return cuts;
    for (const HtmlElementPtr& div : container->GetElementsByTagName(std::u16string(htmltext::kDiv))) {
        if (LineHolding(*div) == line)
            cuts.push_back(div);
    }
    return cuts;
}

// A range within a line inside other lines overlaps them all, yet sizes only the inner line's
// text: the outer lines go from the records, so that the range is sized as in a line of its
// own rather than from its start to each outer line's end.
void KeepOnlyTheInnerLineHoldingTheRange(std::vector<STR_HTML_BLOCK>& lines, const HtmlTextRange& range)
{
    if (lines.size() < 2)
        return;
    const HtmlElementPtr inner = lines.back().element;
    const HtmlMarkupPointerPtr contentStart = HtmlMarkupServices::CreateMarkupPointer();
    const HtmlMarkupPointerPtr contentEnd = HtmlMarkupServices::CreateMarkupPointer();
    if (!inner || !contentStart->MoveAdjacentToElement(inner, HtmlAdjacency::AfterBegin) ||
        !contentEnd->MoveAdjacentToElement(inner, HtmlAdjacency::BeforeEnd) ||
        range.Start().IsLeftOf(*contentStart) || range.End().IsRightOf(*contentEnd))
        return;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].element || !IsInclusiveAncestor(lines[i].element.get(), inner.get()))
            return;
    }
    STR_HTML_BLOCK kept = std::move(lines.back());
    lines.pop_back();
    ReleaseBlockList(lines);
    lines.push_back(std::move(kept));
}

// The line (DIV) at the index among the document's lines, or null.
HtmlElementPtr LineAt(const HtmlDocumentPtr& document, int index)
{
    if (!document || index < 0)
        return nullptr;
    const std::vector<HtmlElementPtr> divs = document->GetElementsByTagName(std::u16string(htmltext::kDiv)).Items();
    return static_cast<size_t>(index) < divs.size() ? divs[static_cast<size_t>(index)] : nullptr;
}

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The class of a custom marker: its text with blanks as "-", lower-cased.
std::u16string MarkerClassName(const std::u16string& marker)
{
    std::u16string name = marker;
    std::replace(name.begin(), name.end(), u' ', u'-');
    return ToLowerW(name);
}

} // namespace

void HtmlEditor::ChangeSelectedLines(EditorUndoTitle title,
                                     const std::function<void(std::vector<STR_HTML_BLOCK>& lines, size_t index)>& change,
                                     bool withQuotes)
{
    if (!GetHtmlDocument())
        return;
    RefreshSelectionRange();
    EditorUndoUnit unit(*this, title);
    std::vector<STR_HTML_BLOCK> lines;
    if (m_selectionRange)
        CollectSelectedLineElements(*m_selectionRange, lines, withQuotes, withQuotes);
    for (size_t i = 0; i < lines.size(); ++i)
        change(lines, i);
    ReleaseBlockList(lines);
}

void HtmlEditor::SetAlignment(int code, bool useStyle)
{
    if (!GetHtmlDocument())
        return;
    // A second use of the alignment the selection has removes it.
    const int current = code >= 1 && code <= 4 ? ReadJustify(code, true) : 0;
    if (current == 1)
        code = 0;
    ChangeSelectedLines(EditorUndoTitle::Align, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        if (useStyle)
            SetElementTextAlign(lines[i].element, code);
        else
            SetElementAlign(lines[i].element, code);
    });
}

void HtmlEditor::SetLineSpacing(int mode)
{
    if (m_fontSizePoints.empty())
        InitFontSizePoints(m_fontSizePoints);
    const int pixels = PointsToPixels(GetFontSizeForLevel(m_defaultFontSize - 1, m_fontSizePoints));
    const int height = mode == 2 ? 2 * pixels : mode == 1 ? 2 * pixels - pixels / 2 : 0;
    ChangeSelectedLines(EditorUndoTitle::Spacing, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        SetElementLineSpacing(lines[i].element, height);
    });
}

void HtmlEditor::SetIndent(bool increase, bool absolute)
{
    ChangeSelectedLines(EditorUndoTitle::Indent, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        int pixels = 0;
        if (absolute) {
            pixels = increase ? kIndentLimit : 0;
        } else {
            // A margin read from the message may be as large as a number goes: the step is
            // taken in a wider type, so that it cannot wrap around to no indent.
            const long long stepped =
                static_cast<long long>(GetElementIndent(lines[i].element)) + (increase ? kIndentStep : -kIndentStep);
            pixels = static_cast<int>(std::clamp<long long>(stepped, 0, kIndentLimit));
        }
        SetElementIndent(lines[i].element, pixels);
    });
}

void HtmlEditor::SetWrapWidth(int percent)
{
    ChangeSelectedLines(EditorUndoTitle::Wrap, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        SetElementWidth(lines[i].element, percent);
    });
}

void HtmlEditor::SetBorder(const STR_HTML_BORDER& border, bool toggle)
{
    const int side = border.side;
    const int width = border.width;
    ChangeSelectedLines(EditorUndoTitle::Border, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        const HtmlElementPtr& line = lines[i].element;
        if (side == BorderNone) {
            SetElementBorder(line, border, BorderAll, 0);
        } else if (side == BorderBox) {
            if (i == 0)
                SetElementBorder(line, border, BorderTop, width);
            SetElementBorder(line, border, BorderLeft, width);
            SetElementBorder(line, border, BorderRight, width);
            if (i + 1 == lines.size())
                SetElementBorder(line, border, BorderBottom, width);
        } else if (!toggle) {
            SetElementBorder(line, border, side, width);
        } else {
            SetElementBorder(line, border, side, GetElementBorderWidth(line, side) != 0 ? 0 : width);
        }
    });
}

void HtmlEditor::UnquoteSelectedLines(int levels)
{
    while (levels > 0) {
        if (!GetHtmlDocument())
            return;
        RefreshSelectionInText();
        if (!m_selectionRange)
            return;
        // Once the selected lines hold no quote, taking one away changes no line: the
        // selection stays where it is, however many levels are left.
        std::vector<HtmlElementPtr> lines;
        if (FindOverlappingLines(*m_selectionRange, lines) && !LinesHoldQuotes(lines)) {
            if (lines.empty())
                return;
            SelectRange(*m_selectionRange);
            m_modified = 1;
            return;
        }
        int done = 0;
        {
            HtmlChangeBatch batch(m_document.get(), u"Quote");
            done = UnwrapSelectedQuotes(*m_selectionRange, m_documentMode, levels);
        }
        if (done < 0)
            return;
        SelectRange(*m_selectionRange);
        m_modified = 1;
        levels -= std::max(done, 1);
    }
}

void HtmlEditor::SetListStyle(const STR_LIST_BULLET* bullet, const STR_LIST_NUMBERING* numbering,
                              const STR_LIST_CUSTOM* custom)
{
    const int wanted = bullet != nullptr ? ListBullet : custom != nullptr ? ListCustom : ListNumbered;
    const bool unquote = bullet != nullptr      ? UnquoteFirst(*bullet)
                         : custom != nullptr    ? UnquoteFirst(*custom)
                         : numbering != nullptr ? UnquoteFirst(*numbering)
                                                : false;
    if (bullet == nullptr && numbering == nullptr && custom == nullptr)
        return;
    STR_LIST_CUSTOM marker;
    if (custom != nullptr)
        marker = *custom;
    // The kind of list a line has, when it is the wanted one or none.
    const auto kindOf = [&](const HtmlElementPtr& line) {
        STR_LIST_BULLET readBullet;
        STR_LIST_NUMBERING readNumbering;
        std::uint16_t customIndent = 0;
        const int kind = ReadListStyle(line, readBullet, readNumbering, customIndent);
        return kind != ListNone && kind != wanted ? static_cast<int>(ListNone) : kind;
    };
    ChangeSelectedLines(EditorUndoTitle::List, [&](std::vector<STR_HTML_BLOCK>& lines, size_t i) {
        if (unquote && i == 0) {
            // Every line that gets the list loses as many quote levels as it holds, from all
            // the selected lines in turn; lines take no quote and no list from one another, so
            // the levels come off first, together.
            size_t levels = 0;
            for (const STR_HTML_BLOCK& record : lines) {
                if (record.element && record.element->OwnerDocument() && kindOf(record.element) != wanted)
                    levels += record.quotedBlocks.size();
            }
            UnquoteSelectedLines(static_cast<int>(levels));
        }
        HtmlElementPtr line = lines[i].element;
        // Unquoting an outer line rewrites the lines inside it: this one is then found again
        // by its place among the lines (unquoting adds and drops no line).
        if (!line->OwnerDocument())
            line = LineAt(m_document, lines[i].index);
        if (!line)
            return;
        if (kindOf(line) == wanted) {
            ClearListStyle(line);
            return;
        }
        if (custom != nullptr && !marker.marker.empty()) {
            marker.className = MarkerClassName(marker.marker);
            if (!marker.className.empty()) {
                const std::u16string rule = u"." + marker.className + u":before";
                SetEditorStyleRule(true, rule, u"content", u"'" + marker.marker + u"'");
                if (marker.fourth != 0)
                    SetEditorStyleRule(true, rule, u"font-weight", u"bold");
                if (marker.flagA != 0)
                    SetEditorStyleRule(true, rule, u"font-style", u"italic");
                if (marker.flagB != 0)
                    SetEditorStyleRule(true, rule, u"text-decoration", u"underline");
                SetEditorStyleRule(true, rule, u"color",
                                   u"rgb(" + Decimal(marker.first) + u"," + Decimal(marker.second) + u"," +
                                       Decimal(marker.third) + u")");
                SetEditorStyleRule(true, rule, u"margin-right", u"4px");
                SetEditorStyleRule(true, rule, u"padding", u"0px");
            }
        }
        ApplyListStyle(line, bullet, numbering, custom != nullptr ? &marker : nullptr);
    }, unquote);
}

void HtmlEditor::ToggleCharacterFormat(int commandId)
{
    if (m_editMode != 1 || !GetHtmlDocument())
        return;
    std::u16string name;
    switch (commandId) {
    case EditCommandBold:
        name = u"Bold";
        break;
    case EditCommandItalic:
        name = u"Italic";
        break;
    case EditCommandUnderline:
        name = u"Underline";
        break;
    case EditCommandStrikeThrough:
        name = u"StrikeThrough";
        break;
    case EditCommandSubscript:
        name = u"Subscript";
        break;
    case EditCommandSuperscript:
        name = u"Superscript";
        break;
    default:
        break;
    }
    RefreshSelectionRange();
    EditorUndoUnit unit(*this, EditorUndoTitle::Format);
    const HtmlTextRangePtr range = m_selectionRange;
    if (range && m_selectionKind != 2 && !name.empty()) {
        std::u16string text, html;
        // A leading empty line is left out of the format. Its markup starts the selection's only
        // where the selection's text starts with a blank: else it is not written at all.
        if (TextStartsWithBlank(*range))
            GetSelectionContent(text, html, range.get(), false, false);
        const std::u16string emptyLine = WrapInEndTag(std::u16string(htmltext::kNbsp), u"<DIV>");
        if (html.compare(0, emptyLine.size(), emptyLine) == 0) {
            range->MoveStart(HtmlTextUnit::Character, 1);
            m_view->Selection().SelectText(*range);
        }
        HtmlCommands& commands = m_view->Commands();
        if (HoldsRenderedText(*range)) {
            // The format goes on unless the whole selection has it, then it comes off.
            commands.Exec(*range, name);
            m_view->Selection().SelectText(*range);
        } else {
            ExecIfEnabled(commandId, kCommandAvailable, CommandOptionDefault);
        }
    }
    NotifyFormatChanged(range.get());
    unit.Close();
}

void HtmlEditor::NormalizeInlineTags(HtmlTextRange* range, int commandId)
{
    if (!GetHtmlDocument())
        return;
    const TextOffsets noted = NoteOffsets(range);
    std::vector<STR_HTML_BLOCK> lines;
    CollectDivElements(lines, 0, range);
    // The rewritten lines are one undo step and a change of the document; a line whose markup
    // stays as it was is not written again.
    bool changed = false;
    if (m_markupServices)
        HtmlMarkupServices::BeginUndoUnit(m_markupServices, EditorUndoTitleText(EditorUndoTitle::Format));
    for (const STR_HTML_BLOCK& line : lines) {
        // A line inside an earlier one went with that line's rewritten content (and was
        // rewritten with it): the element left the document, and the undo log keeps it as it was.
        if (!line.element || !line.element->OwnerDocument())
            continue;
        const std::u16string before = line.element->InnerHtml();
        std::u16string html = before;
        switch (commandId) {
        case EditCommandCenter:
            ReplaceNoCase(html, u"<CENTER>", u"");
            ReplaceNoCase(html, u"</CENTER>", u"");
            break;
        case EditCommandBold:
            ReplaceNoCase(html, u"<STRONG>", u"<B>");
            ReplaceNoCase(html, u"</STRONG>", u"</B>");
            break;
        case EditCommandItalic:
            ReplaceNoCase(html, u"<EM>", u"<I>");
            ReplaceNoCase(html, u"</EM>", u"</I>");
            break;
        case EditCommandStrikeThrough:
            ReplaceNoCase(html, u"<STRIKE>", u"<S>");
            ReplaceNoCase(html, u"</STRIKE>", u"</S>");
            break;
        default:
            break;
        }
        if (html != before && line.element->PutInnerHtml(html))
            changed = true;
    }
    if (m_markupServices)
        HtmlMarkupServices::EndUndoUnit(m_markupServices);
    if (changed)
        m_modified = 1;
    ReleaseBlockList(lines);
    SelectOffsets(noted);
}

HRESULT HtmlEditor::SetFontSize(int level)
{
    if (!GetHtmlDocument())
        return E_FAIL;
    if (m_editMode == 1)
        m_modified = 1;
    m_fmtFontSize = level;
    if (m_fontSizePoints.empty())
        InitFontSizePoints(m_fontSizePoints);
    const int points = GetFontSizeForLevel(level - 1, m_fontSizePoints);
    const std::u16string attributes = u"STYLE=\"font-size:" + Decimal(points) + u"pt;\"";

    EditorUndoUnit unit(*this, EditorUndoTitle::SetFontSize);
    RefreshSelectionRange();
    const HtmlTextRangePtr range = m_selectionRange;
    if (!range || m_selectionKind == 2)
        return S_FALSE;
    const bool hasText = HoldsRenderedText(*range);
    // The lines' elements and quotes are all it reads of them: not their markup.
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineElements(*range, lines);
    KeepOnlyTheInnerLineHoldingTheRange(lines, *range);
    const HtmlMarkupPointerPtr start = HtmlMarkupServices::CreateMarkupPointer();
    const HtmlMarkupPointerPtr end = HtmlMarkupServices::CreateMarkupPointer();
    HRESULT result = S_OK;
    // The attributes are read once; each line's element takes a copy of them.
    const HtmlElementPtr model = HtmlMarkupServices::CreateElement(u"FONT", attributes);
    const auto insertFont = [&]() -> HtmlElementPtr {
        HtmlElementPtr font = model ? HtmlElement::Create(model->TagName()) : nullptr;
        if (font) {
            for (const HtmlAttribute& attribute : model->Attributes())
                font->AddParsedAttribute(attribute);
        }
        if (!font || !HtmlMarkupServices::InsertElement(font, *start, *end)) {
            result = E_FAIL;
            return nullptr;
        }
        return font;
    };
    const auto cleanUp = [](const HtmlElementPtr& font) {
        // The new size replaces the sizes of the FONT elements it encloses or sits in alone.
        StripFontPropertyInside(font, FontPropertySize);
        CollapseNestedFontElement(font, FontPropertySize);
    };
    // One element for each stretch inside one block (a cell, a quote): none holds or splits a
    // block. From the last back, so that the places before stay where they were.
    const auto sizeStretches = [&]() {
        const auto stretches = InlineStretches(*start, *end);
        for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
            start->MoveToPointer(*stretch->first);
            end->MoveToPointer(*stretch->second);
            if (const HtmlElementPtr font = insertFont())
                cleanUp(font);
        }
    };
    if (lines.size() == 1) {
        start->MoveToPointer(range->Start());
        end->MoveToPointer(range->End());
        // Ends beyond the line's content (between lines, or where the next line starts) come
        // back to its edges: the new element stays inside the line. Without text to size it
        // is a caret's element, at the selection's start: it holds nothing of the line.
        const HtmlElementPtr container = ContentContainer(lines.front());
        const HtmlMarkupPointerPtr contentStart = HtmlMarkupServices::CreateMarkupPointer();
        const HtmlMarkupPointerPtr contentEnd = HtmlMarkupServices::CreateMarkupPointer();
        if (contentStart->MoveAdjacentToElement(container, HtmlAdjacency::AfterBegin) &&
            contentEnd->MoveAdjacentToElement(container, HtmlAdjacency::BeforeEnd)) {
            if (start->IsLeftOf(*contentStart) || start->IsRightOf(*contentEnd))
                start->MoveToPointer(*contentStart);
            if (end->IsRightOf(*contentEnd))
                end->MoveToPointer(*contentEnd);
        }
        if (hasText) {
            sizeStretches();
        } else {
            end->MoveToPointer(*start);
            if (const HtmlElementPtr font = insertFont()) {
                // The caret goes inside the new element, after an invisible mark that keeps
                // the element open.
                font->PutInnerHtml(std::u16string(htmltext::kLrm));
                range->MoveToElementText(font);
                range->Collapse(false);
                m_view->Selection().SelectText(*range);
            }
        }
    } else if (lines.size() > 1) {
        const TextOffsets noted = NoteOffsets(range.get());
        // The sizes leave the rendered text as it is: the selection goes back onto its
        // characters, found from where they stand now rather than from that text again.
        const KeptCharacterRange keptSelection(GetHtmlDocument(), noted);
        const HtmlTextRangePtr part = range->Duplicate();
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each part of the line's content between the lines inside it gets its own element,
            // so that none holds a line; those lines are sized as lines of the list themselves.
            const HtmlElementPtr container = ContentContainer(lines[i]);
            const std::vector<HtmlElementPtr> cuts = LinesCuttingTheLine(lines[i].element, container);
            for (size_t cut = 0; cut <= cuts.size(); ++cut) {
                if (!(cut == 0 ? start->MoveAdjacentToElement(container, HtmlAdjacency::AfterBegin)
                               : start->MoveAdjacentToElement(cuts[cut - 1], HtmlAdjacency::AfterEnd)) ||
                    !(cut == cuts.size() ? end->MoveAdjacentToElement(container, HtmlAdjacency::BeforeEnd)
                                         : end->MoveAdjacentToElement(cuts[cut], HtmlAdjacency::BeforeBegin)))
                    continue;
                // The selection's own ends count where they lie inside the part; a part the
                // selection leaves out, or one without text between lines, keeps its size.
                if (range->Start().IsRightOf(*start))
                    start->MoveToPointer(range->Start());
                if (range->End().IsLeftOf(*end))
                    end->MoveToPointer(range->End());
                if (start->IsRightOf(*end))
                    continue;
                if (!cuts.empty() && (!part->MoveToPointers(*start, *end) || GetRangeTextLength(part.get()) <= 0))
                    continue;
                sizeStretches();
            }
        }
        const HtmlTextRangePtr selection = m_view->Selection().CreateRange();
        if (selection && keptSelection.MoveRange(*selection))
            SelectRange(*selection);
        else
            SelectOffsets(noted);
    }
    ReleaseBlockList(lines);
    return result;
}

std::u16string HtmlEditor::GetBodyStyleText()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    return body ? GetStyleCssText(InlineStyleOf(body)) : std::u16string();
}
