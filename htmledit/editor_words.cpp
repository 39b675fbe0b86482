// Words of the editor: typed words checked with the parent window and marked, words corrected
// from a table, the word at the caret, the case of words, and every occurrence of a text.
// Spelling marks are highlight segments between live places: they follow the edits around
// them and never enter the document's markup.
#include "htmledit/html_editor.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/word_operations.h"
#include "htmledit/word_scan.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/markup_tokens.h"
#include "system/clipboard_formats.h"
#include "text/nocase.h"

#include <algorithm>
#include <optional>

using namespace htmledit;

namespace {

// Registered window messages and clipboard formats share one table of names, as the system's
// do.
unsigned RegisteredMessage(const char16_t* name)
{
    return RegisterClipboardFormat(name);
}

HtmlMarkupPointerPtr PointerAtPosition(const HtmlDocumentPtr& document, long position)
{
    auto pointer = HtmlMarkupPointer::Create();
    return document && pointer->MoveToMarkupPosition(document, position) ? pointer : nullptr;
}

// What NudgeCaret does, its two moves worked out on a reading of the body already made rather
// than on the document's rendered text worked out anew; false, nothing done, without a reading.
bool NudgeOverScan(WordScan& scan, HtmlTextRange& range, HtmlSelection& selection, long startPosition = -1,
                   long endPosition = -1)
{
    if (!scan.Ready())
        return false;
    if (scan.Nudge(range, startPosition, endPosition))
        selection.SelectText(range);
    return true;
}

// Whether the range lies within one line: its text breaks no line and both its ends stand in
// the same block.
bool WithinOneLine(const HtmlTextRange& range, const std::u16string& text)
{
    return text.find_first_of(u"\r\n") == std::u16string::npos && EndsInOneBlock(range);
}

} // namespace

unsigned HtmlEditor::WordUnknownMessage()
{
    static const unsigned message = RegisteredMessage(u"uiWordUnknown");
    return message;
}

unsigned HtmlEditor::MarkWordMessage()
{
    static const unsigned message = RegisteredMessage(u"uiMarkWord");
    return message;
}

unsigned HtmlEditor::UnmarkWordMessage()
{
    static const unsigned message = RegisteredMessage(u"uiUnmarkWord");
    return message;
}

bool HtmlEditor::HandleWordMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                   std::intptr_t& result)
{
    if (message != MarkWordMessage())
        return false;
    result = OnMarkWord(wParam, lParam);
    return true;
}

void HtmlEditor::TrimRangeToWord(HtmlTextRange* range, std::u16string_view separators)
{
    if (range != nullptr)
        htmledit::TrimRangeToWord(*range, separators);
}

void HtmlEditor::CollectWordsInRange(std::vector<STR_WORD_ITEM>& words, HtmlTextRange* range)
{
    htmledit::CollectWordsInRange(words, range);
}

void HtmlEditor::CheckTypedWords(const int& offset)
{
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr line = m_selectionRange->Duplicate();
    if (offset != 0)
        line->Move(HtmlTextUnit::Character, offset);
    RemoveHighlightInSelection(line.get());
    std::vector<STR_WORD_ITEM> words;
    CollectWordsInRange(words, line.get());
    for (STR_WORD_ITEM& word : words) {
        const std::intptr_t answer =
            m_sendToParent ? m_sendToParent(WordUnknownMessage(), reinterpret_cast<std::uintptr_t>(&word), -1) : 0;
        if (answer != 1 || !word.start || !word.end)
            continue;
        // Keys already queued are handled before the posted message: the word's places go
        // with it, not its markup positions, which those keys may shift.
        PendingWordMark pending{word.word, HtmlMarkupPointer::Create(), HtmlMarkupPointer::Create()};
        pending.start->SetGravity(HtmlGravity::Right);
        pending.end->SetGravity(HtmlGravity::Left);
        if (!pending.start->MoveToPointer(*word.start) || !pending.end->MoveToPointer(*word.end))
            continue;
        const std::uintptr_t ticket = m_nextWordMarkTicket++;
        m_pendingWordMarks.emplace(ticket, std::move(pending));
        m_host.PostMessage(MarkWordMessage(), ticket, -1);
    }
}

std::intptr_t HtmlEditor::OnMarkWord(std::uintptr_t ticket, std::intptr_t lParam)
{
    const auto found = m_pendingWordMarks.find(ticket);
    if (lParam != -1 || found == m_pendingWordMarks.end())
        return 1;
    const PendingWordMark pending = std::move(found->second);
    m_pendingWordMarks.erase(found);
    if (!m_markupServices || !m_highlightServices || m_displayServices == nullptr)
        return 1;
    // Only the word itself is marked: where an edit went into it, or took it away, nothing is.
    const HtmlTextRangePtr word = HtmlTextRange::Create(m_markupContainer);
    if (!word || !word->MoveToPointers(*pending.start, *pending.end) || word->Text() != pending.word)
        return 1;
    const HtmlHighlightSegmentPtr segment = m_highlightRendering.AddSegment(*pending.start, *pending.end);
    if (!segment)
        return 1;
    m_highlightSegments.push_back(segment);
    m_host.Invalidate();
    return 1;
}

void HtmlEditor::MarkWordAt(const int& start, const int& end, const bool& unmark, const int& mode)
{
    if (!m_markupServices || !m_highlightServices || m_displayServices == nullptr)
        return;
    const HtmlMarkupPointerPtr p = PointerAtPosition(m_markupContainer, start);
    const HtmlMarkupPointerPtr q = PointerAtPosition(m_markupContainer, end);
    if (!p || !q)
        return;
    if (unmark) {
        RefreshSelectionRange();
        const HtmlTextRangePtr word =
            m_selectionRange ? m_selectionRange->Duplicate() : HtmlTextRange::Create(m_markupContainer);
        if (!word || !word->MoveToPointers(*p, *q))
            return;
        if (RemoveHighlightSegments(*p, *q) == 0) {
            // No mark: the word is written again as plain text (when it is not that already:
            // rewriting plain text would only add a step that changes nothing). A stretch over
            // more than one line is no word: its lines, quotes and formats stay as they are.
            const std::u16string text = word->Text();
            if (!text.empty() && WithinOneLine(*word, text) && HoldsMarkupTag(word->HtmlText()) &&
                word->PutText(text))
                m_modified = 1;
        }
        SelectByMode(m_view->Selection(), *word, mode);
        return;
    }
    const HtmlHighlightSegmentPtr segment = m_highlightRendering.AddSegment(*p, *q);
    if (!segment)
        return;
    m_highlightSegments.push_back(segment);
    m_host.Invalidate();
    if (mode == SelectLeaveAlone)
        return;
    RefreshSelectionRange();
    if (m_selectionRange && m_selectionRange->MoveToPointers(*p, *q))
        SelectByMode(m_view->Selection(), *m_selectionRange, mode);
}

void HtmlEditor::MarkSelectedWord(const bool& unmark, const int& mode)
{
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    MarkWordAt(static_cast<int>(m_selectionRange->Start().MarkupPosition()),
               static_cast<int>(m_selectionRange->End().MarkupPosition()), unmark, mode);
}

void HtmlEditor::RemoveAllHighlightSegments()
{
    while (!m_highlightSegments.empty()) {
        if (m_highlightSegments.back())
            m_highlightRendering.RemoveSegment(m_highlightSegments.back());
        m_highlightSegments.pop_back();
    }
    m_host.Invalidate();
}

int HtmlEditor::RemoveHighlightSegments(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end)
{
    int removed = 0;
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    for (size_t i = m_highlightSegments.size(); i-- > 0;) {
        const HtmlHighlightSegmentPtr segment = m_highlightSegments[i];
        if (segment && !segment->GetPointers(*first, *last))
            continue;
        if (!segment || (first->IsRightOfOrEqualTo(start) && last->IsLeftOfOrEqualTo(end))) {
            if (segment)
                m_highlightRendering.RemoveSegment(segment);
            m_highlightSegments.erase(m_highlightSegments.begin() + static_cast<std::ptrdiff_t>(i));
            removed += segment ? 1 : 0;
        }
    }
    if (removed > 0)
        m_host.Invalidate();
    return removed;
}

int HtmlEditor::RemoveHighlightInSelection(HtmlTextRange* range)
{
    HtmlTextRangePtr own;
    if (range == nullptr) {
        RefreshSelectionRange();
        if (m_selectionKind == 2 || !m_selectionRange)
            return 0;
        own = m_selectionRange->Duplicate();
        range = own.get();
    }
    // The line: the DIV that holds the range's start (the whole body without one).
    HtmlElementPtr scope = range->Start().CurrentScope();
    const HtmlElementPtr line = scope && scope->TagName() == u"DIV" ? scope : scope ? scope->Closest(u"DIV") : nullptr;
    const HtmlDocumentPtr document = range->Document();
    if (!range->MoveToElementText(line ? line : (document ? document->Body() : nullptr)))
        return 0;
    return RemoveHighlightSegments(range->Start(), range->End());
}

void HtmlEditor::ReadCaretContext(HtmlTextRange* range, STR_CARET_CONTEXT& out)
{
    htmledit::ReadCaretContext(range, out);
}

bool HtmlEditor::SelectWordAtCaret(STR_WORD_ITEM& out, const int& mode)
{
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return false;
    const HtmlTextRangePtr word = m_selectionRange->Duplicate();
    if (!FindWordAtCaret(*word, out))
        return false;
    if (mode != SelectLeaveAlone) {
        m_selectionRange->SetEndPoint(u"StartToStart", *word);
        m_selectionRange->SetEndPoint(u"EndToEnd", *word);
        SelectByMode(m_view->Selection(), *m_selectionRange, mode);
    }
    return true;
}

void HtmlEditor::SelectWordItem(const STR_WORD_ITEM& item, const int& mode)
{
    RefreshSelectionRange();
    if (!m_selectionRange || !item.start || !item.end || !m_selectionRange->MoveToPointers(*item.start, *item.end))
        return;
    SelectByMode(m_view->Selection(), *m_selectionRange, mode);
}

void HtmlEditor::CollectWordsFromSelection(std::vector<STR_WORD_ITEM>& words)
{
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr walk = m_selectionRange->Duplicate();
    WordScan scan(walk->Document());
    WalkWords(scan, *walk, words);
    if (!NudgeOverScan(scan, *walk, m_view->Selection()))
        NudgeCaret(*walk);
}

void HtmlEditor::AutoCorrectWords(std::vector<STR_WORD_ITEM>& unknown,
                                  const std::map<std::u16string, std::u16string>& table, int& count)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    RefreshSelectionRange();
    if (!document || m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr walk = m_selectionRange->Duplicate();
    const int before = count;
    HtmlChangeBatch batch(document.get(), u"AutoCorrect");
    long startPosition = -1, endPosition = -1;
    WordScan scan(document);
    CorrectWords(scan, *walk, unknown, table, count, startPosition, endPosition);
    if (!NudgeOverScan(scan, *walk, m_view->Selection(), startPosition, endPosition))
        NudgeCaret(*walk);
    if (count != before)
        m_modified = 1;
}

void HtmlEditor::ChangeCaseOfWords(const int& mode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    RefreshSelectionRange();
    if (!document || m_selectionKind == 2 || !m_selectionRange)
        return;
    // The words are read in one pass over the body's text, and each text takes the new case of
    // its words at once, as the reading passes on from it; pointers are made only for words that
    // have to be put as text.
    WordScan scan(document);
    if (!scan.Ready())
        return;   // nothing rendered: no word
    const long start = scan.PositionOf(m_selectionRange->Start());
    const long end = scan.PositionOf(m_selectionRange->End());

    // A word that lies in one text, character for character, takes its new case in place: what
    // putting the text over it gives, without parsing it and working out the document's text
    // again for every word. The others are put as text, after those.
    struct InPlace {
        size_t from = 0;
        size_t size = 0;
        std::u16string cased;
    };
    struct PutOver {
        HtmlMarkupPointerPtr start;
        HtmlMarkupPointerPtr end;
        std::u16string cased;
    };
    std::optional<EditorUndoUnit> unit;
    HtmlNodePtr text;              // the text whose words are being changed
    std::vector<InPlace> inText;   // its changes, in order
    std::vector<PutOver> putOver;
    bool lengthsKept = true;
    // The words of one text change it at once: one change to record and to undo, whatever the
    // text's length. A case of another length is put word by word, last first, so that the
    // places before each stay where they are.
    const auto changeText = [&]() {
        if (inText.empty())
            return;
        const bool sameLength = std::all_of(inText.begin(), inText.end(), [](const InPlace& change) {
            return change.cased.size() == change.size;
        });
        lengthsKept = lengthsKept && sameLength;
        if (sameLength) {
            std::u16string data = text->Data();
            for (const InPlace& change : inText)
                data.replace(change.from, change.size, change.cased);
            HtmlMutation::SetData(text, std::move(data));
        } else {
            for (auto change = inText.rbegin(); change != inText.rend(); ++change)
                HtmlMutation::SpliceData(text, change->from, change->size, change->cased);
        }
        inText.clear();
    };
    scan.WordsInRange(*m_selectionRange, [&](ScannedWord&& word) {
        if (!unit)
            unit.emplace(*this, EditorUndoTitle::Format);
        std::u16string cased = word.word;
        ChangeCase(cased, mode);
        if (cased == word.word)
            return;
        HtmlNodePtr holder;
        size_t from = 0;
        if (!scan.WordInOneText(word, holder, from)) {
            putOver.push_back({scan.PointerOf(word.start), scan.PointerOf(word.end), std::move(cased)});
            return;
        }
        if (holder != text) {
            changeText();
            text = std::move(holder);
        }
        inText.push_back({from, word.word.size(), std::move(cased)});
    });
    if (!unit)
        return;   // no word
    changeText();
    // A word put as text goes where its start is: a selection's start between a table's parts
    // (after its last cell, say) puts it there, and it moves out of them as a paste's text does,
    // to where the parser would put it.
    std::vector<HtmlNodePtr> putPlaces;
    for (const PutOver& word : putOver) {
        if (word.start && word.end && m_selectionRange->MoveToPointers(*word.start, *word.end)) {
            m_selectionRange->PutText(word.cased);
            for (const HtmlNodePtr& node : {m_selectionRange->Start().Node(), m_selectionRange->End().Node()}) {
                if (node)
                    putPlaces.push_back(node);
            }
        }
    }
    if (!putPlaces.empty())
        MoveContentOutOfTableParts(putPlaces);
    unit.reset();
    // The selection goes back to its markup positions. Where every change kept the texts'
    // lengths and the tree, the places of those positions are read from the scan of the body
    // before the changes, rather than from the whole tree counted anew.
    const bool treeKept = putOver.empty() && lengthsKept;
    const HtmlMarkupPointerPtr first = treeKept ? scan.PointerOf({start}) : PointerAtPosition(document, start);
    const HtmlMarkupPointerPtr last = treeKept ? scan.PointerOf({end}) : PointerAtPosition(document, end);
    if (first && last && m_selectionRange->MoveToPointers(*first, *last))
        m_view->Selection().SelectText(*m_selectionRange);
    m_modified = 1;
}

void HtmlEditor::MarkAllOccurrences(const std::u16string& text, std::vector<STR_WORD_ITEM>& found,
                                    const bool& fromEnd, const bool& matchCase, const bool& wholeWord,
                                    const bool& useClass)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document || text.empty())
        return;
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr from = m_selectionRange->Duplicate();
    from->Collapse(!fromEnd);
    ClearBlockMarks();
    HtmlChangeBatch batch(document.get(), u"Mark All");
    if (WrapAllOccurrences(document, from->Start(), text, found, matchCase, wholeWord, useClass) > 0)
        m_modified = 1;
}
