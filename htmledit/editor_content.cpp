// Reading the edited document (body markup and text, the document to save, the selection as
// markup and text, plain text with quote prefixes) and putting content in at the selection.
// Readers drop the invisible left-to-right marks the editor keeps in empty elements.
#include "htmledit/html_editor.h"

#include "htmledit/document_builder.h"
#include "htmledit/editor_line_tools.h"
#include "htmledit/fillers.h"
#include "htmledit/font_info.h"
#include "htmledit/html_constants.h"
#include "htmledit/markup_text.h"
#include "htmledit/paragraph_format.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_commands.h"
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text.h"
#include "system/text_size.h"
#include "text/nocase.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;

std::u16string WithoutLrm(const std::u16string& text)
{
    std::u16string out = RemoveCharacter(text, htmltext::kLrmChar);
    ReplaceNoCase(out, std::u16string(htmltext::kLrm), u"");
    return out;
}

bool IsBlank(char16_t c)
{
    // The engine reads a no-break space as a blank in a range's text.
    return c == u' ' || c == kNoBreakSpace;
}

// Leading (or trailing) "&nbsp;" entities of the markup replaced by as many as the text has
// blanks there.
void MatchNbspCount(std::u16string& html, size_t blanks, bool atStart)
{
    const std::u16string nbsp(htmltext::kNbsp);
    if (atStart) {
        size_t at = 0;
        while (html.compare(at, nbsp.size(), nbsp) == 0)
            at += nbsp.size();
        html.erase(0, at);
    } else {
        size_t end = html.size();
        while (end >= nbsp.size() && html.compare(end - nbsp.size(), nbsp.size(), nbsp) == 0)
            end -= nbsp.size();
        html.erase(end);
    }
    std::u16string fill;
    for (size_t i = 0; i < blanks; ++i)
        fill += nbsp;
    html = atStart ? fill + html : html + fill;
}

// The class marks (Mark All's highlights and the like) around the ends of a range: markup
// pasted into one could leave it holding lines.
std::vector<HtmlElementPtr> ClassMarksAround(HtmlTextRange& range)
{
    std::vector<HtmlElementPtr> marks;
    for (const HtmlMarkupPointer* end : {&range.Start(), &range.End()}) {
        for (HtmlElementPtr at = end->CurrentScope(); at; at = at->ParentElement()) {
            if (EqualsNoCaseW(at->TagName(), u"SPAN") && !at->ClassName().empty() &&
                std::find(marks.begin(), marks.end(), at) == marks.end())
                marks.push_back(at);
        }
    }
    return marks;
}

// A mark that came to hold a line or a quote gives way to its content: a mark is inline and
// never holds lines. Returns how many gave way.
int DissolveMarksHoldingLines(const HtmlDocumentPtr& document, const std::vector<HtmlElementPtr>& marks)
{
    int dissolved = 0;
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    // Inner marks first (they were collected from the ends outwards), so that an outer one is
    // not rebuilt from markup read before.
    for (const HtmlElementPtr& mark : marks) {
        HtmlElementPtr top = mark;
        while (top && top != body)
            top = top->ParentElement();
        if (!top || (mark->GetElementsByTagName(u"DIV").Items().empty() &&
                     mark->GetElementsByTagName(u"BLOCKQUOTE").Items().empty()))
            continue;
        mark->PutOuterHtml(GetElementInnerHtml(mark, 0));
        ++dissolved;
    }
    return dissolved;
}

} // namespace

HRESULT HtmlEditor::GetDocumentHtml(std::u16string& html, bool bodyOuter, bool htmlInner, bool htmlOuter)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return S_FALSE;
    const HtmlElementPtr root = body->ParentElement();
    if (htmlOuter && root)
        html = root->OuterHtml();
    else if (htmlInner && root)
        html = root->InnerHtml();
    else if (bodyOuter)
        html = body->OuterHtml();
    else
        html = body->InnerHtml();
    html = WithoutLrm(html);
    return S_OK;
}

HRESULT HtmlEditor::GetBodyText(std::u16string& text)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return S_FALSE;
    text = body->InnerText();
    return S_OK;
}

HRESULT HtmlEditor::GetPlainText(std::u16string& text, bool quoted, const std::u16string& quotePrefix)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return S_FALSE;
    if (!quoted) {
        text = RemoveCharacter(body->OuterText(), htmltext::kLrmChar);
        return S_OK;
    }
    std::vector<STR_HTML_BLOCK> lines;
    CollectDivElements(lines, 1);
    text.clear();
    for (const STR_HTML_BLOCK& line : lines) {
        std::u16string lineText = line.outerText;
        for (size_t level = 0; level < line.quotedBlocks.size(); ++level)
            lineText.insert(0, quotePrefix);
        std::erase(lineText, u'\r');
        std::erase(lineText, u'\n');
        text += lineText + std::u16string(htmltext::kLineBreak);
    }
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    while (!text.empty() && text.back() == u'\r')
        text.pop_back();
    ReleaseBlockList(lines);
    text = RemoveCharacter(text, htmltext::kLrmChar);
    return S_OK;
}

void HtmlEditor::GetEditorDocumentHtml(std::u16string& html, bool clearModified)
{
    STR_HTML_DOC_OPTIONS options;
    GetDocumentHtml(options.text);
    options.plainText = false;
    options.styleSheetText = GetEditorStyleSheetText();
    options.backgroundColour = GetBodyBgColor();
    options.fontFace = m_defaultFontName;
    if (m_fontSizePoints.empty())
        InitFontSizePoints(m_fontSizePoints);
    options.fontSize = GetFontSizeForLevel(m_defaultFontSize - 1, m_fontSizePoints);
    options.wholeDocument = true;
    options.codePage = m_codePage;
    html = BuildHtmlDocument(options);
    if (clearModified)
        m_modified = 0;
}

void HtmlEditor::GetSelectionHtmlAndText(std::u16string& html, std::u16string& text, HtmlTextRange* range)
{
    html.clear();
    text.clear();
    HtmlTextRangePtr selection;
    int kind = 1;
    if (range == nullptr) {
        RefreshSelectionRange();
        kind = m_selectionKind;
        selection = m_selectionRange;
        range = selection.get();
    }
    if (kind == 2) {
        if (!m_controlRange.empty()) {
            html = GetElementOuterHtml(m_controlRange.front());
            text = GetElementOuterText(m_controlRange.front());
        }
        return;
    }
    if (kind != 1 || range == nullptr)
        return;
    html = TrimHtmlSpace(range->HtmlText());
    text = range->Text();
    size_t leading = 0;
    while (leading < text.size() && IsBlank(text[leading]))
        ++leading;
    MatchNbspCount(html, leading, true);
    if (leading == text.size())
        return;   // blanks only: the end stays as it was
    size_t trailing = 0;
    while (trailing < text.size() && IsBlank(text[text.size() - 1 - trailing]))
        ++trailing;
    MatchNbspCount(html, trailing, false);
}

void HtmlEditor::GetSelectionContent(std::u16string& text, std::u16string& html, HtmlTextRange* range, bool stripDiv,
                                     bool stripBlockquote)
{
    GetSelectionHtmlAndText(html, text, range);
    if (html.empty())
        return;
    html = RemoveCharacter(html, htmltext::kLrmChar);
    if (stripDiv)
        html = StripOuterTag(html, u"DIV");
    if (stripBlockquote)
        html = StripOuterTagRepeatedly(html, u"BLOCKQUOTE");
}

bool HtmlEditor::GetSelectedImage(STR_HTML_IMAGE& image)
{
    RefreshSelectionRange();
    HtmlElementPtr found;
    if (m_selectionKind == 2) {
        if (!m_controlRange.empty() && m_controlRange.front()->TagName() == u"IMG")
            found = m_controlRange.front();
    } else if (m_selectionKind == 0 && m_selectionRange) {
        std::vector<STR_HTML_NODE> images;
        CollectElementsInRange(m_selectionRange.get(), 4, images);
        if (!images.empty() && images.front().element && images.front().element->TagName() == u"IMG") {
            found = images.front().element;
            if (const HtmlTextRangePtr range = HtmlTextRange::Create(m_document)) {
                range->MoveToElementText(found);
                m_view->Selection().SelectText(*range);
            }
        }
        ReleaseNodeList(images);
    }
    if (!found)
        return false;
    ReadImageElement(found, image);
    return true;
}

bool HtmlEditor::GetSelectedHorizontalLine(STR_HTML_RULE& rule)
{
    RefreshSelectionRange();
    HtmlElementPtr found;
    if (m_selectionKind == 2) {
        // A line the user clicked on is a control selection of its own.
        if (!m_controlRange.empty() && m_controlRange.front()->TagName() == u"HR")
            found = m_controlRange.front();
    } else if (m_selectionRange) {
        std::vector<STR_HTML_NODE> lines;
        CollectElementsInRange(m_selectionRange.get(), 3, lines);
        if (!lines.empty() && lines.front().element && lines.front().element->TagName() == u"HR")
            found = lines.front().element;
        ReleaseNodeList(lines);
        if (found)
            m_view->Selection().SelectControls({found});
    }
    if (!found)
        return false;
    ReadHorizontalRuleStyle(found, rule);
    return true;
}

bool HtmlEditor::IsRangeEmpty(HtmlTextRange* range)
{
    HtmlTextRangePtr copy;
    if (range == nullptr) {
        RefreshSelectionRange();
        copy = m_selectionRange ? m_selectionRange->Duplicate() : nullptr;
        if (!copy)
            return true;
        range = copy.get();
    }
    return GetRangeTextLength(range) == 0;
}

bool HtmlEditor::IsNearDocumentEnd(HtmlTextRange& range)
{
    const HtmlTextRangePtr copy = range.Duplicate();
    copy->Collapse(false);
    return copy->Move(HtmlTextUnit::Character, 2) < 2;
}

namespace {

// The markup with each format that holds a line split around it, its copies inside the line,
// so that the format keeps to the text. Done on the markup before it goes in, which keeps undo
// and redo exact.
std::u16string FormatsInsideLines(const std::u16string& html)
{
    if (const HtmlElementPtr scratch = HtmlElement::Create(u"DIV"); scratch && scratch->PutInnerHtml(html)) {
        const auto& children = scratch->ChildNodes();
        if (SplitInlineElementsAroundBlocks(std::vector<HtmlNodePtr>(children.begin(), children.end())) > 0)
            return scratch->InnerHtml();
    }
    return html;
}

// Moves the placeholder out of the links around it (up to its line), splitting them there, when
// the markup that takes its place holds a link: a link inside a link is one a reparse does not
// keep. A part of a split link left without text or image goes.
void LeaveLinksFor(const HtmlElementPtr& placeholder, const std::u16string& markup)
{
    HtmlElementPtr outer;
    for (HtmlElementPtr up = placeholder->ParentElement(); up && !IsBlockTagName(up->TagName()) && up->TagName() != u"BODY";
         up = up->ParentElement()) {
        if (up->TagName() == u"A")
            outer = up;
    }
    const HtmlElementPtr scratch = outer ? HtmlElement::Create(u"DIV") : nullptr;
    if (!scratch || !scratch->PutInnerHtml(markup) || scratch->GetElementsByTagName(u"A").Length() == 0)
        return;
    const HtmlMarkupPointerPtr at = HtmlMarkupServices::CreateMarkupPointer();
    if (!at->MoveAdjacentToElement(placeholder, HtmlAdjacency::BeforeBegin))
        return;
    const HtmlElementPtr copy = HtmlMarkupServices::SplitElement(outer, *at);
    if (!copy)
        return;
    HtmlMutation::Insert(copy->Parent(), copy->IndexInParent(), placeholder);
    for (const HtmlElementPtr& part : {outer, copy}) {
        if (!RendersText(*part) && part->GetElementsByTagName(u"IMG").Length() == 0)
            HtmlMutation::Remove(part);
    }
}

} // namespace

void HtmlEditor::PasteHtml(const std::u16string& text, int repeat, const std::u16string& blockStartTag, bool asText)
{
    EditorUndoUnit unit(*this, EditorUndoTitle::Paste);
    RefreshSelectionRange();
    if (m_selectionKind != 2 && m_selectionRange) {
        const HtmlTextRangePtr range = m_selectionRange;
        std::vector<HtmlElementPtr> marks = ClassMarksAround(*range);
        if (asText)
            range->PutText(text);
        else
            range->PasteHtml(FormatsInsideLines(text));
        MoveContentOutOfTableParts(*range);
        // The place the paste went to: a selection's end between lines can come to stand in
        // the mark before it.
        for (const HtmlElementPtr& mark : ClassMarksAround(*range)) {
            if (std::find(marks.begin(), marks.end(), mark) == marks.end())
                marks.push_back(mark);
        }
        // A dissolved mark is written again from its markup, which loses the places inside it:
        // the caret after the pasted text goes back as far from the document's end as it was.
        const auto bodyLength = [this]() {
            const HtmlTextRangePtr all = HtmlTextRange::Create(m_document);
            return all ? NoteTextOffsets(all.get()).end : 0L;
        };
        long fromEnd = -1;
        if (!marks.empty() && range->IsEmpty())
            fromEnd = bodyLength() - NoteTextOffsets(range.get()).start;
        if (DissolveMarksHoldingLines(m_document, marks) > 0 && fromEnd >= 0) {
            const long at = bodyLength() - fromEnd;
            MoveRangeToTextOffsets(*range, {at, at});
        }
        m_view->Selection().SelectText(*range);
    }
    for (int i = 0; i < repeat; ++i)
        CleanUpBlocks(blockStartTag, 1, {}, {}, {});
}

void HtmlEditor::InsertHtmlAtSelection(const std::u16string& html)
{
    EditorUndoUnit unit(*this, EditorUndoTitle::Paste);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    m_selectionRange->MoveEndsIntoText();   // an end before the first line or between lines
    // A selection over empty lines only holds no character to replace: the placeholder would
    // take the lines with it and leave the markup between the others, so the markup goes at
    // the selection's start instead.
    if (!m_selectionRange->IsEmpty() && m_selectionRange->ParentElement() == m_document->Body() &&
        m_selectionRange->Text().empty())
        m_selectionRange->Collapse(true);
    // Wrapped around a selection across lines, the placeholder would split them and leave the
    // markup between them, outside any line: the lines are joined first, as a paste joins them.
    if (!m_selectionRange->IsEmpty() &&
        (m_selectionRange->Text().find(htmltext::kLineBreak) != std::u16string::npos ||
         !EndsInOneBlock(*m_selectionRange)) &&
        !RemoveJoiningLines(*m_selectionRange, RangeEndPlacement::IntoLines))
        return;
    m_selectionRange->MoveCaretIntoText();
    const HtmlMarkupPointerPtr start = HtmlMarkupServices::CreateMarkupPointer();
    const HtmlMarkupPointerPtr end = HtmlMarkupServices::CreateMarkupPointer();
    if (!start->MoveToPointer(m_selectionRange->Start()) || !end->MoveToPointer(m_selectionRange->End()))
        return;
    const std::vector<HtmlElementPtr> marks = ClassMarksAround(*m_selectionRange);
    const HtmlElementPtr placeholder = HtmlMarkupServices::CreateElement(u"GENERIC");
    if (placeholder && HtmlMarkupServices::InsertElement(placeholder, *start, *end)) {
        const std::u16string markup = FormatsInsideLines(html);
        LeaveLinksFor(placeholder, markup);
        const HtmlNodePtr holder = placeholder->Parent();
        placeholder->PutOuterHtml(markup);
        MoveContentOutOfTableParts(*m_selectionRange, holder);
        DissolveMarksHoldingLines(m_document, marks);
    }
}

void HtmlEditor::ReplaceSelection(const std::u16string& text, bool asHtml, int caretMode)
{
    if (text.empty()) {
        DeleteSelection();
        return;
    }
    // The text put in and the clean-up after it are one step to undo.
    EditorUndoUnit unit(*this, EditorUndoTitle::Paste);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr range = m_selectionRange;
    if (asHtml)
        range->PasteHtml(FormatsInsideLines(text));
    else
        range->PutText(text);
    MoveContentOutOfTableParts(*range);
    if (caretMode == 5 || caretMode == 6) {
        range->Collapse(caretMode == 5);
        m_view->Selection().SelectText(*range);
    }
    m_modified = 1;
}

int HtmlEditor::InsertLineBreak(int mode, HtmlTextRange& range)
{
    range.MoveEndsIntoText();   // before the first line or between lines the break needs a line
    if (mode == 1)
        range.PutText(std::u16string(htmltext::kLineBreak));
    else
        range.PasteHtml(u"<BR>");
    NudgeCaret(range);
    m_modified = 1;
    return 0;
}

void HtmlEditor::NudgeCaret(HtmlTextRange& range)
{
    if (range.Move(HtmlTextUnit::Character, 1) == 0)
        return;
    m_view->Selection().SelectText(range);
    range.Move(HtmlTextUnit::Character, -1);
    m_view->Selection().SelectText(range);
}
