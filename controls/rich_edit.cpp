/*
 * CRichEditCtrlEx is a QTextEdit that offers an edit-control style interface: text goes in and out
 * as UTF-16 strings, lines are the visual lines of the layout, and words, paragraphs and list
 * entries come back as items that each carry a QTextCursor over their span. Every offset is a
 * document position, and BoxText is the plain string those offsets index. State is shared across
 * calls: m_baseFont and m_zoom together make the document's font in ApplyZoom, m_nFindPos carries
 * FindNext and FindPrevious from one call to the next, and m_bModified is a flag of its own beside
 * the document's. Create reads m_bMultiLine, so that flag must be set before Create for the wrap
 * and scroll bars to match it.
 */
#include "controls/rich_edit.h"

#include "system/gui/image_files.h"
#include "system/text_size.h"
#include "text/codepage.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Where SetSelectionLanguage keeps a character's language in its format.
constexpr int kLanguageProperty = QTextFormat::UserProperty + 1;
// The sizes of SetDefaultFontBySize's levels 0 to 6, in points.
const std::vector<int> kDefaultFontSizes = {7, 9, 12, 13, 18, 24, 35};
// Line spacing of SetLineSpacing's modes, in percent of a line.
constexpr int kLineSpacingPercent[] = {100, 150, 200};

QString ToQ(std::u16string_view text)
{
    // QChar and char16_t are both 16-bit code units, so the view's data is read as QChars unit for
    // unit; this QString constructor copies them.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQ(const QString& text)
{
    return text.toStdU16String();
}

QTextDocument::FindFlags FindFlags(bool matchCase, bool wholeWord)
{
    QTextDocument::FindFlags flags;
    if (matchCase) flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord) flags |= QTextDocument::FindWholeWords;
    return flags;
}

} // namespace

CRichEditCtrlEx::CRichEditCtrlEx(QWidget* parent) : QTextEdit(parent)
{
    // In a dialog, Tab moves on to the next field, as in every other field of the program.
    setTabChangesFocus(true);
    // Until SetDefaultFont runs, ApplyZoom scales this font, the document's own, which may be
    // sized in points rather than pixels.
    m_baseFont = document()->defaultFont();
}

CRichEditCtrlEx::~CRichEditCtrlEx() = default;

bool CRichEditCtrlEx::Create(bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    m_nId = id;
    // A multi-line box wraps at the widget's width and always shows its vertical bar; a
    // single-line box never wraps and shows no bars. Always returns true.
    if (m_bMultiLine) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        setLineWrapMode(QTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    setVisible(visible);
    return true;
}

// ----- the whole text -----

std::u16string CRichEditCtrlEx::BoxText() const
{
    // selectedText gives one character for each document position, with U+2029 where a paragraph
    // ends, so an offset into this string is the same number as a document position.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    return FromQ(all.selectedText());
}

QTextCursor CRichEditCtrlEx::RangeOf(TextSpan span) const
{
    QTextCursor range(document());
    // characterCount includes the document's final paragraph end, which no cursor can pass, so the
    // last valid position is one less. For the text "ab" it is 3, last is 2, and the span {5, -1}
    // becomes anchor 2 and position 0; selectionStart and selectionEnd stay ordered even so.
    const int last = document()->characterCount() - 1;
    range.setPosition(std::clamp(span.start, 0, last));
    range.setPosition(std::clamp(span.end, 0, last), QTextCursor::KeepAnchor);
    return range;
}

void CRichEditCtrlEx::SetText(const std::u16string& text, unsigned /*codePage*/, bool clearModified, int caretMode)
{
    // setPlainText also clears the undo history and the formats. clearModified touches only
    // m_bModified, never the document's own flag.
    setPlainText(ToQ(ToBoxText(text)));
    QTextCursor caret = textCursor();
    if (caretMode == CaretToStart)
        caret.setPosition(0);
    else if (caretMode == CaretToEnd)
        caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
    if (clearModified) m_bModified = false;
}

std::u16string CRichEditCtrlEx::GetText(unsigned /*codePage*/, bool clearModified)
{
    if (clearModified) m_bModified = false;
    // GetText and GetTextBstr differ only in the line-end conversion applied to BoxText.
    return ToCrLfText(BoxText());
}

std::u16string CRichEditCtrlEx::GetTextBstr(unsigned /*codePage*/, bool clearModified)
{
    if (clearModified) m_bModified = false;
    return ToCrText(BoxText());
}

void CRichEditCtrlEx::SetTextTom(const std::u16string& text, bool clearModified)
{
    // Unlike SetText, this replaces the text through a cursor, so the replacement becomes an
    // undoable edit instead of clearing the history.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(ToQ(ToBoxText(text)));
    if (clearModified) m_bModified = false;
}

std::u16string CRichEditCtrlEx::GetTextTom(bool clearModified)
{
    return GetText(0, clearModified);
}

void CRichEditCtrlEx::ReplaceSelectionText(const std::u16string& text, unsigned /*codePage*/)
{
    // The copy of the widget's cursor edits the shared document; the widget's caret is left
    // wherever the document moves it, while ReplaceSelection sets it after the new text.
    textCursor().insertText(ToQ(ToBoxText(text)));
    m_bModified = true;
}

void CRichEditCtrlEx::ReplaceSelection(const std::u16string& text)
{
    QTextCursor caret = textCursor();
    caret.insertText(ToQ(ToBoxText(text)));
    setTextCursor(caret); // the caret after the new text
    m_bModified = true;
}

std::u16string CRichEditCtrlEx::GetSelectedText(unsigned /*codePage*/) const
{
    return ToCrLfText(FromQ(textCursor().selectedText()));
}

std::u16string CRichEditCtrlEx::GetSelectedTextTom() const
{
    return GetSelectedText(0);
}

// ----- lines -----

std::vector<CRichEditCtrlEx::LayoutLine> CRichEditCtrlEx::LayoutLines() const
{
    // Each entry is one visual line: its first document position, its length without the paragraph
    // end, its top in document coordinates and its height. A block with no laid-out lines still
    // gives one entry covering the whole block.
    std::vector<LayoutLine> lines;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block); // lays the block out
        const QTextLayout* text = block.layout();
        if (!text || text->lineCount() == 0) {
            lines.push_back({block.position(), block.length() - 1, blockRect.top(), blockRect.height()});
            continue;
        }
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            // For a block "abc" (length 4 with its end), a last line starting at 0 that reports 4
            // characters is cut to 3.
            int length = line.textLength();
            // The last line of a paragraph does not count its paragraph end.
            if (line.textStart() + length > block.length() - 1) length = block.length() - 1 - line.textStart();
            lines.push_back({block.position() + line.textStart(), length, blockRect.top() + line.y(), line.height()});
        }
    }
    return lines;
}

int CRichEditCtrlEx::LineOfPosition(int position) const
{
    const std::vector<LayoutLine> lines = LayoutLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (position <= lines[i].start + lines[i].length) return static_cast<int>(i);
    return lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
}

int CRichEditCtrlEx::GetLineCount() const
{
    // Counts visual lines, so the result changes whenever the width changes the wrapping.
    return static_cast<int>(LayoutLines().size());
}

std::u16string CRichEditCtrlEx::GetLineText(int line) const
{
    const std::vector<LayoutLine> lines = LayoutLines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return {};
    const std::u16string text = BoxText();
    const LayoutLine& found = lines[static_cast<size_t>(line)];
    // A line with no characters comes back as "\r\n"; any other line comes back without its line
    // end.
    if (found.length <= 0) return u"\r\n";
    return text.substr(static_cast<size_t>(found.start), static_cast<size_t>(found.length));
}

int CRichEditCtrlEx::GetCaretLine() const
{
    // Only reads: the text stays as it is, whatever line the caret is on.
    return LineOfPosition(textCursor().selectionEnd());
}

int CRichEditCtrlEx::GetCaretColumn() const
{
    const std::vector<LayoutLine> lines = LayoutLines();
    const int line = GetCaretLine();
    if (lines.empty()) return 0;
    // The line comes from the selection's end and the column from its start, both measured against
    // that line's first position.
    return textCursor().selectionStart() - lines[static_cast<size_t>(line)].start;
}

void CRichEditCtrlEx::MoveCaretToLine(int line, bool selectLine)
{
    const std::vector<LayoutLine> lines = LayoutLines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return;
    const LayoutLine& found = lines[static_cast<size_t>(line)];
    // An index out of range changes nothing; selectLine selects the line's characters without its
    // paragraph end.
    setTextCursor(RangeOf({found.start, selectLine ? found.start + found.length : found.start}));
}

bool CRichEditCtrlEx::GetLineRect(QRect& rect, int line) const
{
    const std::vector<LayoutLine> lines = LayoutLines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return false;
    const LayoutLine& found = lines[static_cast<size_t>(line)];
    rect = viewport()->geometry();
    // m_nLineHeight comes from SetDefaultFont's unzoomed font; before that, the layout's own
    // height rounded up is used.
    const int height = m_nLineHeight > 0 ? m_nLineHeight : static_cast<int>(std::ceil(found.height));
    if (line > 0) rect.moveTop(rect.top() + static_cast<int>(found.top) - verticalScrollBar()->value());
    rect.setHeight(height);
    return true;
}

int CRichEditCtrlEx::MoveCaret(int mode)
{
    QTextCursor caret = textCursor();
    bool moved = false;
    // Mode 7 moves one visual line down and 8 one up; the result is 1 only when the caret actually
    // moved.
    if (mode == 7)
        moved = caret.movePosition(QTextCursor::Down);
    else if (mode == 8)
        moved = caret.movePosition(QTextCursor::Up);
    else
        return 0; // no other move is defined
    if (moved) setTextCursor(caret);
    return moved ? 1 : 0;
}

// ----- printing -----

bool CRichEditCtrlEx::Print(bool showDialog)
{
    QPrinter printer;
    if (showDialog) {
        QPrintDialog dialog(&printer, this);
        // With file output, selection and page range turned off, the dialog can only send the
        // whole document to a printer.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted) return false;
    } else if (printer.outputFormat() != QPrinter::NativeFormat) {
        return false; // no printer on this system
    }
    return PrintTo(printer);
}

bool CRichEditCtrlEx::PrintTo(QPrinter& printer)
{
    // Success is judged by the printer's state after printing: Error or Aborted count as failure.
    if (!printer.isValid()) return false;
    printer.setDocName(QStringLiteral("Content"));
    document()->print(&printer);
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// ----- fonts and spacing -----

void CRichEditCtrlEx::SetDefaultFontBySize(const std::u16string& face, int sizeIndex)
{
    // The sizes are filled on first use only, so sizes set beforehand are kept; the level becomes
    // points through GetFontSizeForLevel.
    if (m_FontSizes.empty()) m_FontSizes = kDefaultFontSizes;
    SetDefaultFont(face, GetFontSizeForLevel(sizeIndex, m_FontSizes));
}

void CRichEditCtrlEx::SetDefaultFont(const std::u16string& face, int points)
{
    // Points become pixels at the widget's logical DPI: 12 points at 96 dpi gives 16 pixels. A
    // negative size is taken by its magnitude, and 0 still gives 1 pixel.
    const int pixels = std::abs(static_cast<int>(std::lround(points * logicalDpiY() / 72.0)));
    QFont font(ToQ(face));
    font.setPixelSize(std::max(1, pixels));
    font.setWeight(QFont::Normal);
    const QFontMetrics metrics(font);
    // These measures come from the unzoomed font, so GetLineRect and CanScrollDown keep using them
    // whatever the zoom.
    m_nLineHeight = metrics.lineSpacing();
    m_nCharWidth = metrics.horizontalAdvance(QLatin1Char('Q'));
    m_baseFont = font;
    m_nFontHeight = m_baseFont.pixelSize();
    ApplyZoom();
}

int CRichEditCtrlEx::SetParagraphSpacing()
{
    // The blocks that the selection touches lose their indents and margins and go back to single
    // line height; merging leaves their other block properties alone.
    QTextCursor selection = textCursor();
    QTextBlockFormat format;
    format.setIndent(0);
    format.setTextIndent(0);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    selection.mergeBlockFormat(format);
    // The spacing read back: a fixed spacing in pixels, none for single lines.
    const QTextBlockFormat applied = selection.blockFormat();
    return applied.lineHeightType() == QTextBlockFormat::FixedHeight ? static_cast<int>(applied.lineHeight()) : 0;
}

void CRichEditCtrlEx::SetLineSpacing(int mode)
{
    // Modes 0, 1 and 2 give 100, 150 and 200 percent for every paragraph of the document; any
    // other mode changes nothing.
    if (mode < 0 || mode > 2) return;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(kLineSpacingPercent[mode], QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(format);
}

bool CRichEditCtrlEx::IsModified(bool fromControl) const
{
    // The document's flag is set by every edit and is cleared by StreamInText and StreamOutText;
    // m_bModified is set in this file only by ReplaceSelectionText, ReplaceSelection, ChangeCase
    // and AlignLines.
    return fromControl ? document()->isModified() : m_bModified;
}

// ----- words and lists -----

void CRichEditCtrlEx::WordPassInto(std::list<STR_WORD_ITEM>& words, WordPass pass)
{
    // Each item keeps the word's text and offsets plus a cursor over it; the cursor moves with
    // later edits of the document, which ReplaceWords depends on.
    const std::u16string text = BoxText();
    const QTextCursor selection = textCursor();
    for (const TextSpan& span : WalkWords(text, selection.selectionStart(), selection.selectionEnd(), pass)) {
        STR_WORD_ITEM item;
        item.word = text.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.end - span.start));
        item.start = span.start;
        item.end = span.end;
        item.range = RangeOf(span);
        words.push_back(std::move(item));
    }
}

void CRichEditCtrlEx::CollectWords(std::list<STR_WORD_ITEM>& words)
{
    WordPassInto(words, WordPass::FromSelection);
}

void CRichEditCtrlEx::CollectWordsFromSelection(std::list<STR_WORD_ITEM>& words)
{
    WordPassInto(words, WordPass::AfterSelection);
}

void CRichEditCtrlEx::ReplaceWords(std::list<STR_WORD_ITEM>& unknownWords,
                                   const std::map<std::u16string, std::u16string>& dictionary, int& count)
{
    // Words of one character are neither replaced nor reported as unknown. The dictionary lookup
    // is exact and case-sensitive, and count is added to, never reset.
    std::list<STR_WORD_ITEM> words;
    WordPassInto(words, WordPass::FromSelection);
    QTextCursor edit(document());
    // One edit block makes all replacements a single undo step.
    edit.beginEditBlock();
    for (STR_WORD_ITEM& word : words) {
        if (word.word.size() < 2) continue;
        auto entry = dictionary.find(word.word);
        if (entry == dictionary.end()) {
            unknownWords.push_back(word);
            continue;
        }
        // The ranges follow the edits, so later words keep their places.
        word.range.insertText(ToQ(entry->second));
        ++count;
    }
    edit.endEditBlock();
    // Offsets are read back from the cursors, which have followed the replacements: with "ab" at
    // 0–2 and "cd" at 3–5, replacing "ab" by "xyz" moves "cd" to 4–6. Unknown words the list held
    // before the call are updated too.
    for (STR_WORD_ITEM& word : unknownWords) {
        word.start = word.range.selectionStart();
        word.end = word.range.selectionEnd();
    }
}

void CRichEditCtrlEx::FindAll(const std::u16string& text, std::list<STR_WORD_ITEM>& hits, bool afterSelection,
                              bool matchCase, bool wholeWord, bool highlight)
{
    if (text.empty()) return;
    const QTextCursor selection = textCursor();
    // Hits are listed from the caret (or from after the selection) to the end, then from the
    // beginning up to that point, each pass without overlaps.
    const int from = afterSelection && selection.hasSelection() ? selection.selectionEnd() : selection.selectionStart();
    QTextCharFormat marked;
    // Highlighting writes the yellow background into the document's formats, so it is an edit that
    // can be undone.
    marked.setBackground(QColor(0xFF, 0xFF, 0x00));
    auto take = [&](QTextCursor hit) {
        STR_WORD_ITEM item;
        item.word = FromQ(hit.selectedText());
        item.start = hit.selectionStart();
        item.end = hit.selectionEnd();
        item.range = hit;
        if (highlight) hit.mergeCharFormat(marked);
        hits.push_back(std::move(item));
    };
    QTextCursor hit;
    for (int at = from; FindFrom(text, matchCase, wholeWord, at, hit); at = hit.selectionEnd()) take(hit);
    for (int at = 0; FindFrom(text, matchCase, wholeWord, at, hit) && hit.selectionStart() < from; at = hit.selectionEnd())
        take(hit);
}

void CRichEditCtrlEx::ChangeCase(int mode)
{
    QTextCursor selection = textCursor();
    // Mode 1 upper-cases, 0 lower-cases, -1 swaps each character's case; any other mode, or no
    // selection, changes nothing.
    if (!selection.hasSelection()) return;
    QString text = selection.selectedText();
    if (mode == 1) {
        text = text.toUpper();
    } else if (mode == 0) {
        text = text.toLower();
    } else if (mode == -1) {
        for (QChar& c : text) c = c.isUpper() ? c.toLower() : c.toUpper();
    } else {
        return;
    }
    const int start = selection.selectionStart();
    selection.insertText(text);
    // The new text is selected up to the caret after insertion rather than by the old length,
    // since a case change can change the length: "ß" upper-cases to "SS".
    setTextCursor(RangeOf({start, selection.position()}));
    m_bModified = true;
}

void CRichEditCtrlEx::TrimRange(QTextCursor& range, std::u16string_view separators) const
{
    // TrimSpan works on BoxText offsets, which are document positions, so its result can be set on
    // the cursor directly.
    const TextSpan span = TrimSpan(BoxText(), {range.selectionStart(), range.selectionEnd()}, separators);
    range.setPosition(span.start);
    range.setPosition(span.end, QTextCursor::KeepAnchor);
}

void CRichEditCtrlEx::SelectAndShow(const QTextCursor& range)
{
    setTextCursor(range);
    ensureCursorVisible();
}

void CRichEditCtrlEx::CollapseSelection(bool toStart)
{
    QTextCursor caret = textCursor();
    caret.setPosition(toStart ? caret.selectionStart() : caret.selectionEnd());
    setTextCursor(caret);
}

void CRichEditCtrlEx::GetEntryAtCaret(STR_WORD_ITEM& entry, bool& onlyEntry) const
{
    const std::u16string text = BoxText();
    const QTextCursor selection = textCursor();
    // The entry's text is sliced from BoxText by the span that EntryAtSelection returns, and its
    // cursor covers that same span.
    const ListEntry found = EntryAtSelection(text, selection.selectionStart(), selection.selectionEnd());
    entry.start = found.span.start;
    entry.end = found.span.end;
    entry.word = text.substr(static_cast<size_t>(found.span.start), static_cast<size_t>(found.span.end - found.span.start));
    entry.range = RangeOf(found.span);
    onlyEntry = found.onlyEntry;
}

void CRichEditCtrlEx::CollectLines(std::list<STR_PARAGRAPH_ITEM>& lines, bool allLines) const
{
    const std::u16string text = BoxText();
    const QTextCursor selection = textCursor();
    // allLines takes every paragraph; otherwise only those that ParagraphsMeeting finds for the
    // selection. line is the paragraph's index.
    for (const ParagraphSpan& paragraph :
         ParagraphsMeeting(text, selection.selectionStart(), selection.selectionEnd(), allLines)) {
        STR_PARAGRAPH_ITEM item;
        item.start = paragraph.span.start;
        item.end = paragraph.span.end;
        item.line = paragraph.index;
        item.text = text.substr(static_cast<size_t>(item.start), static_cast<size_t>(item.end - item.start));
        item.range = RangeOf(paragraph.span);
        lines.push_back(std::move(item));
    }
}

void CRichEditCtrlEx::SelectLines(const std::list<STR_PARAGRAPH_ITEM>& lines)
{
    if (lines.empty()) return;
    const int start = lines.front().range.selectionStart();
    int end = lines.back().range.selectionEnd();
    // Lines at 0–3 and 4–8 give the selection 0–9; a single line leaves its paragraph end out.
    // RangeOf clamps a last paragraph that ends the document.
    if (lines.size() > 1) end += 1; // several lines take the last one's paragraph end along
    setTextCursor(RangeOf({start, end}));
}

void CRichEditCtrlEx::AlignLines(int mode, int width)
{
    std::list<STR_PARAGRAPH_ITEM> lines;
    CollectLines(lines, false);
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Lines that AlignedLine leaves without a result are not touched; all changes form one
        // undo step.
        if (auto aligned = AlignedLine(line->text, mode, width)) line->range.insertText(ToQ(*aligned));
    }
    edit.endEditBlock();
    // The ranges collapsed where text went in: select from the first line's start to the last one's end.
    for (STR_PARAGRAPH_ITEM& line : lines) {
        line.range.movePosition(QTextCursor::StartOfBlock);
        line.range.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    SelectLines(lines);
    // The text counts as changed even when no line was rewritten.
    m_bModified = true;
}

void CRichEditCtrlEx::DeleteSelectionOrChar()
{
    if (isReadOnly()) return;
    QTextCursor selection = textCursor();
    // Without a selection the character after the caret is taken; at the end of the document there
    // is none and nothing is removed.
    if (!selection.hasSelection()) selection.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    if (selection.hasSelection()) selection.removeSelectedText();
    setTextCursor(selection);
}

void CRichEditCtrlEx::SetEditable(bool editable)
{
    // The read-only state is set only when it differs from the one asked for.
    if (isReadOnly() == editable) setReadOnly(!editable);
}

// Undoes step by step until the document has nothing left to undo; each edit block is one step.
void CRichEditCtrlEx::UndoAll()
{
    while (document()->isUndoAvailable()) document()->undo();
}

// ----- zoom, selection, caret -----

void CRichEditCtrlEx::SetZoom(int percent)
{
    const std::optional<ZoomRatio> zoom = ZoomForPercent(percent);
    // A percent ZoomForPercent refuses leaves the zoom as it was.
    if (!zoom) return;
    m_zoom = *zoom;
    ApplyZoom();
}

void CRichEditCtrlEx::ApplyZoom()
{
    QFont font = m_baseFont;
    // A zero denominator means no zoom. A pixel-sized font of 16 at 3/2 becomes 24 pixels; a
    // point-sized font is scaled in points; both are held to at least 1.
    if (m_zoom.denominator > 0) {
        const double factor = static_cast<double>(m_zoom.numerator) / m_zoom.denominator;
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * factor))));
        else
            font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
    }
    document()->setDefaultFont(font);
}

void CRichEditCtrlEx::SelectAll()
{
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    setTextCursor(all);
}

void CRichEditCtrlEx::SetCaretToStart()
{
    setTextCursor(RangeOf({0, 0}));
}

void CRichEditCtrlEx::ShowCaretAndSelection()
{
    // Setting the same cursor again makes the widget take it up anew before scrolling it into
    // view.
    setTextCursor(textCursor());
    ensureCursorVisible();
}

std::u16string CRichEditCtrlEx::GetHtml() const
{
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // The document's HTML as the clipboard would carry it: UTF-8, read back as UTF-8.
    const QByteArray html = QTextDocumentFragment(all).toHtml().toUtf8();
    return NarrowToWide(std::string_view(html.constData(), static_cast<size_t>(html.size())), kCodePageUtf8,
                        kCodePageUtf8);
}

void CRichEditCtrlEx::ExpandToLines(QTextCursor& range, bool select)
{
    // The leading :: names the free function of that name; without it the call would resolve to
    // this member.
    const TextSpan span = ::ExpandToLines(BoxText(), {range.selectionStart(), range.selectionEnd()});
    range = RangeOf(span);
    if (select) setTextCursor(range);
}

void CRichEditCtrlEx::SelectLinesOfSelection(bool onlyWhenEmpty)
{
    if (onlyWhenEmpty && HasSelection()) return;
    QTextCursor selection = textCursor();
    ExpandToLines(selection, true);
}

void CRichEditCtrlEx::MakeList(int type)
{
    SelectLinesOfSelection(false);
    // The selection is first widened to whole lines; MakeListText gets their text with CRLF line
    // ends, and the result replaces it with the caret after it.
    ReplaceSelection(MakeListText(GetSelectedText(0), type));
}

// ----- find -----

bool CRichEditCtrlEx::FindFrom(const std::u16string& text, bool matchCase, bool wholeWord, int from,
                               QTextCursor& hit) const
{
    // find takes matches starting at or after from and returns a null cursor when there is none.
    hit = document()->find(ToQ(text), from, FindFlags(matchCase, wholeWord));
    return !hit.isNull();
}

bool CRichEditCtrlEx::FindNext(const std::u16string& text, bool matchCase, bool wholeWord, bool fromSelection)
{
    if (text.empty()) return false;
    // Without fromSelection the search goes on from m_nFindPos, where the last hit ended. In "a b
    // a" with the position at 5, the search from 5 fails and a second one from 0 finds the first
    // "a"; a search already starting at 0 is not tried again.
    if (fromSelection) m_nFindPos = textCursor().selectionEnd();
    QTextCursor hit;
    if (!FindFrom(text, matchCase, wholeWord, m_nFindPos, hit)) {
        if (m_nFindPos <= 0) return false;
        m_nFindPos = 0; // once more from the beginning
        if (!FindFrom(text, matchCase, wholeWord, 0, hit)) return false;
    }
    setTextCursor(hit);
    m_nFindPos = hit.selectionEnd();
    return true;
}

bool CRichEditCtrlEx::FindPrevious(const std::u16string& text, bool matchCase, bool wholeWord, bool fromSelection)
{
    if (text.empty()) return false;
    if (fromSelection) m_nFindPos = textCursor().selectionStart();
    auto lastBefore = [&](int limit, QTextCursor& found) {
        found = QTextCursor();
        QTextCursor hit;
        // Scans forward from the start and keeps the last hit beginning before the limit; stepping
        // by one position counts overlapping matches, so "aa" in "aaa" is found at 0 and at 1.
        for (int at = 0; FindFrom(text, matchCase, wholeWord, at, hit) && hit.selectionStart() < limit;
             at = hit.selectionStart() + 1)
            found = hit;
        return !found.isNull();
    };
    QTextCursor found;
    if (!lastBefore(m_nFindPos, found)) {
        const int length = static_cast<int>(BoxText().size());
        // The wrap searches the whole text once more, unless the limit already covered it.
        if (m_nFindPos >= length) return false;
        m_nFindPos = length; // once more from the end
        if (!lastBefore(m_nFindPos, found)) return false;
    }
    setTextCursor(found);
    m_nFindPos = found.selectionStart();
    return true;
}

// ----- pictures and streams -----

bool CRichEditCtrlEx::InsertPictureFile(const std::u16string& path, int position, bool clearModified)
{
    // A file LoadImageFile cannot read gives a null image, so nothing is inserted and the result
    // is false.
    return InsertPicture(LoadImageFile(path), position, clearModified);
}

bool CRichEditCtrlEx::InsertPicture(const QImage& picture, int position, bool clearModified)
{
    if (picture.isNull()) return false;
    // The counter gives each picture a resource name of its own in the document, so a later
    // picture never replaces an earlier one's image.
    const QString name = QStringLiteral("prvx-picture:%1").arg(++m_nPictureCount);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    // A negative position inserts at the caret; any other is clamped to the document. The image
    // keeps its pixel size.
    QTextCursor at = position < 0 ? textCursor() : RangeOf({position, position});
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(picture.width());
    format.setHeight(picture.height());
    at.insertImage(format);
    if (clearModified) m_bModified = false;
    return true;
}

void CRichEditCtrlEx::StreamInText(const std::u16string& text, bool clearModified)
{
    SetTextTom(text, false);
    // This overload clears the document's own modified flag, not m_bModified.
    if (clearModified) document()->setModified(false);
}

void CRichEditCtrlEx::StreamInText(const std::string& text, bool clearModified)
{
    // The bytes are decoded as UTF-8.
    StreamInText(NarrowToWide(text, kCodePageUtf8, kCodePageUtf8), clearModified);
}

bool CRichEditCtrlEx::StreamOutText(std::u16string& text, int format, bool clearModified)
{
    // Only the two text formats are written; for any other, text stays as it was and the result is
    // false.
    if (format != StreamText && format != StreamUnicodeText) return false;
    text = ToCrLfText(BoxText());
    if (clearModified) document()->setModified(false);
    return true;
}

void CRichEditCtrlEx::SetSelectionLanguage(int languageId)
{
    QTextCharFormat format;
    format.setProperty(kLanguageProperty, languageId);
    textCursor().mergeCharFormat(format);
}

int CRichEditCtrlEx::LanguageAt(int position) const
{
    // A cursor's char format is that of the character before it, so the cursor goes one past
    // POSITION to read the character at it: position 0 reads from a cursor at 1. A character
    // without the property gives 0.
    QTextCursor at = RangeOf({position + 1, position + 1});
    return at.charFormat().intProperty(kLanguageProperty);
}

int CRichEditCtrlEx::GetVScrollBarHeight() const
{
    const QScrollBar* bar = verticalScrollBar();
    // A missing or hidden bar counts as height 0, which CanScrollDown takes as no room to scroll.
    return bar && bar->isVisible() ? bar->height() : 0;
}

bool CRichEditCtrlEx::CanScrollDown() const
{
    const int barHeight = GetVScrollBarHeight();
    if (barHeight == 0) return false;
    const int lineHeight = m_nLineHeight > 0 ? m_nLineHeight : fontMetrics().lineSpacing();
    const int contentHeight = static_cast<int>(document()->size().height());
    return verticalScrollBar()->value() + barHeight + lineHeight < contentHeight;
}

// ----- keys, mouse, focus -----

bool CRichEditCtrlEx::RequestContextMenu(QPoint screenPosition)
{
    if (!isVisible() || !isEnabled()) return false;
    // The owner defaults to the parent, or to the window when there is none; a box that is its own
    // owner gets no menu.
    if (!m_contextMenuOwner) m_contextMenuOwner = parentWidget() ? parentWidget() : window();
    if (!m_contextMenuOwner || m_contextMenuOwner == this) return false;
    if (m_contextMenu) {
        setFocus();
        // (-1, -1) marks a request from the keyboard, so the menu opens below the caret; the
        // chosen action's data goes out as the command.
        const QPoint at = screenPosition == QPoint(-1, -1) ? mapToGlobal(cursorRect().bottomLeft()) : screenPosition;
        if (QAction* chosen = m_contextMenu->exec(at)) emit contextCommand(chosen->data().toInt());
        return true;
    }
    // Told after the event that asked for it, as a posted message would be.
    QTimer::singleShot(0, this, [this, screenPosition] { emit contextMenuRequested(this, screenPosition); });
    return true;
}

void CRichEditCtrlEx::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    // Checks run in order, and the first that accepts the key ends the handling.
    if (key == Qt::Key_Delete) {
        if (!isReadOnly() && m_bOwnDeleteKey) {
            DeleteSelectionOrChar(); // Shift+Delete too: nothing goes to the clipboard
            event->accept();
            return;
        }
    } else if (key == Qt::Key_Menu) {
        // The menu key and Shift+F10 ask for the menu and then go on to the base handling.
        RequestContextMenu({-1, -1});
    } else if (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier)) {
        RequestContextMenu({-1, -1});
    }
    if (m_bEditingShortcuts && (modifiers & Qt::ControlModifier)) {
        switch (key) {
        // Ctrl+Shift+Z redoes and Ctrl+Z undoes.
        case Qt::Key_Z: (modifiers & Qt::ShiftModifier) ? redo() : undo(); event->accept(); return;
        case Qt::Key_X: cut(); event->accept(); return;
        case Qt::Key_C: copy(); event->accept(); return;
        case Qt::Key_V: paste(); event->accept(); return;
        case Qt::Key_A: SelectAll(); event->accept(); return;
        default: break;
        }
    }
    if ((modifiers & Qt::AltModifier) && key == Qt::Key_Minus && m_contextMenuOwner) {
        // A copy is posted because the event itself is gone once this handler returns.
        QCoreApplication::postEvent(m_contextMenuOwner, event->clone());
        event->accept();
        return;
    }
    // Typed text with any non-digit is dropped; control characters such as Backspace (below 0x20)
    // and Ctrl or Alt combinations still pass, so "5" goes in and "a" does not.
    if (m_bDigitsOnly && !event->text().isEmpty() && event->text().at(0).unicode() >= 0x20 &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : event->text()) {
            if (!c.isDigit()) {
                event->accept();
                return;
            }
        }
    }
    if (!m_bMultiLine && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->ignore(); // the dialog's default button takes it
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CRichEditCtrlEx::insertFromMimeData(const QMimeData* source)
{
    if (m_bMultiLine || source == nullptr || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // A box of one line takes what is pasted or dropped up to its first line break, as a
    // one-line edit does: a value never carries a line end the user cannot see.
    const QString text = source->text();
    // "abc\r\ndef" inserts "abc"; text that begins with a line break inserts nothing.
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' && text[end] != QChar::LineSeparator &&
           text[end] != QChar::ParagraphSeparator)
        ++end;
    textCursor().insertText(text.left(end));
    ensureCursorVisible();
}

void CRichEditCtrlEx::mousePressEvent(QMouseEvent* event)
{
    // The base press still runs after the request, so the caret and selection react to the right
    // button as well.
    if (event->button() == Qt::RightButton) RequestContextMenu(event->globalPosition().toPoint());
    QTextEdit::mousePressEvent(event);
}

void CRichEditCtrlEx::contextMenuEvent(QContextMenuEvent* event)
{
    // The request went to the owner already (right button, menu key, Shift+F10).
    event->accept();
}

void CRichEditCtrlEx::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    // The base handler runs first; everything is selected only when Tab or Shift+Tab brought the
    // focus, never a click.
    if (m_bSelectAllOnDialogFocus && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        SelectAll();
    if (m_bFocusNotification) emit focusInfo(this);
}
