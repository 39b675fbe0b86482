#pragma once
// The rich-edit box of the program's dialogs: a text box whose text the program sets and reads
// with CR LF line ends, with its own Delete key, context-menu requests to its owner, and a
// set of text operations (words, find, case, alignment, lists, zoom, printing, pictures,
// streams, HTML) over the box's document.
//
// Positions are character positions in the document: every paragraph end counts as one
// character. Reading the text gives CR LF between paragraphs; setting it takes CR LF, CR or LF.

#include "controls/rich_edit_text.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include <list>
#include <map>
#include <string>
#include <vector>


class QMimeData;
class QPrinter;

// A word found in the text; the HTML editing engine fills its own records of the same kind.
struct STR_WORD_ITEM
{
    std::u16string word;
    int start = 0;
    int end = 0;
    QTextCursor range; // the word's place in the box
    bool flag = false;
};

// One paragraph of the text.
struct STR_PARAGRAPH_ITEM
{
    int start = 0;
    int end = 0;
    int line = 0;
    std::u16string text; // without its paragraph end
    QTextCursor range;
};

// Caret placement after SetText.
enum RichEditCaret : int {
    CaretToStart = 5,
    CaretToEnd = 6,
    CaretAsItFalls = 11,
};

// Kinds of list for MakeList.
enum RichEditList : int {
    ListBullets = 0,
    ListNumbers = 1,
    ListIndent = 3,
    ListOutdentOnce = 4,
    ListOutdentAll = 5,
};

// Stream formats of StreamOutText.
enum RichEditStreamFormat : int {
    StreamText = 1,        // 8-bit text (UTF-8)
    StreamUnicodeText = 0x11,
};

class CRichEditCtrlEx final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRichEditCtrlEx)

public:
    explicit CRichEditCtrlEx(QWidget* parent = nullptr);
    ~CRichEditCtrlEx() override;

    // Places the box in the parent (as the dialogs' own boxes are): single-line boxes take no
    // Enter and scroll no lines. The id names the box in its owner's signals.
    bool Create(bool visible, const QRect& rect, QWidget* parent, int id);
    std::u16string GetWindowClassName() const { return RichEditClassName(m_nLibraryVersion); }
    int ControlId() const { return m_nId; }

    // The whole text. The code page is 0 or 1200 (the text is UTF-16 either way).
    void SetText(const std::u16string& text, unsigned codePage, bool clearModified, int caretMode);
    std::u16string GetText(unsigned codePage, bool clearModified);
    // Paragraph ends as single CRs, as the box reports them itself.
    std::u16string GetTextBstr(unsigned codePage, bool clearModified);
    // Replaces the whole text as one undoable edit.
    void SetTextTom(const std::u16string& text, bool clearModified);
    std::u16string GetTextTom(bool clearModified);

    void ReplaceSelectionText(const std::u16string& text, unsigned codePage);
    void ReplaceSelection(const std::u16string& text);
    std::u16string GetSelectedText(unsigned codePage) const;
    std::u16string GetSelectedTextTom() const;

    // Lines are the lines as laid out (a long paragraph wraps to several).
    int GetLineCount() const;
    std::u16string GetLineText(int line) const;
    int GetCaretLine() const;
    int GetCaretColumn() const;
    void MoveCaretToLine(int line, bool selectLine);
    bool GetLineRect(QRect& rect, int line) const;

    bool Print(bool showDialog);
    bool PrintTo(QPrinter& printer);

    void SetDefaultFontBySize(const std::u16string& face, int sizeIndex);
    void SetDefaultFont(const std::u16string& face, int points);
    int GetLineHeight() const { return m_nLineHeight; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetFontHeight() const { return m_nFontHeight; }
    int SetParagraphSpacing();
    void SetLineSpacing(int mode);

    bool IsModified(bool fromControl) const;
    bool HasSelection() const { return textCursor().hasSelection(); }

    void CollectWords(std::list<STR_WORD_ITEM>& words);
    void CollectWordsFromSelection(std::list<STR_WORD_ITEM>& words);
    void ReplaceWords(std::list<STR_WORD_ITEM>& unknownWords, const std::map<std::u16string, std::u16string>& dictionary,
                      int& count);
    void FindAll(const std::u16string& text, std::list<STR_WORD_ITEM>& hits, bool afterSelection, bool matchCase,
                 bool wholeWord, bool highlight);
    void ChangeCase(int mode);
    void TrimRange(QTextCursor& range, std::u16string_view separators) const;
    void SelectAndShow(const QTextCursor& range);
    void CollapseSelection(bool toStart);
    void GetEntryAtCaret(STR_WORD_ITEM& entry, bool& onlyEntry) const;
    void AlignLines(int mode, int width);
    void CollectLines(std::list<STR_PARAGRAPH_ITEM>& lines, bool allLines) const;
    void SelectLines(const std::list<STR_PARAGRAPH_ITEM>& lines);
    void DeleteSelectionOrChar();
    bool IsReadOnly() const { return isReadOnly(); }
    void SetEditable(bool editable);
    void UndoAll();
    void SetZoom(int percent);
    ZoomRatio GetZoom() const { return m_zoom; }
    void SelectAll();
    void SetCaretToStart();
    void ShowCaretAndSelection();
    std::u16string GetHtml() const;
    void ExpandToLines(QTextCursor& range, bool select);
    void SelectLinesOfSelection(bool onlyWhenEmpty);
    // 7 one line down, 8 one line up; the count of lines moved. Other modes move nothing.
    int MoveCaret(int mode);
    void MakeList(int type);
    bool FindNext(const std::u16string& text, bool matchCase, bool wholeWord, bool fromSelection);
    bool FindPrevious(const std::u16string& text, bool matchCase, bool wholeWord, bool fromSelection);
    bool InsertPictureFile(const std::u16string& path, int position, bool clearModified);
    bool InsertPicture(const QImage& picture, int position, bool clearModified);
    // Replaces the whole text with the text's characters (8-bit text is read as UTF-8).
    void StreamInText(const std::u16string& text, bool clearModified);
    void StreamInText(const std::string& text, bool clearModified);
    // The whole text with CR LF line ends; false for a format other than text.
    bool StreamOutText(std::u16string& text, int format, bool clearModified);
    void SetSelectionLanguage(int languageId);
    // The language id SetSelectionLanguage gave the character at the position (0 when none).
    int LanguageAt(int position) const;
    int GetVScrollBarHeight() const;
    bool CanScrollDown() const;

    // A menu the context-menu requests show; its actions' data are the command ids.
    void SetContextMenu(QMenu* menu) { m_contextMenu = menu; }
    // Where context-menu requests and their commands go: the parent until set.
    void SetContextMenuOwner(QWidget* owner) { m_contextMenuOwner = owner; }
    QWidget* ContextMenuOwner() const { return m_contextMenuOwner; }

    // Switches (the program's boxes keep the defaults).
    bool m_bEditingShortcuts = false;
    bool m_bOwnDeleteKey = true;
    bool m_bFocusNotification = false;
    bool m_bSelectAllOnDialogFocus = false;
    short m_nLibraryVersion = 2;
    bool m_bMultiLine = true;
    bool m_bDigitsOnly = false;
    // Where the owning window placed the box during its layout.
    QRect m_rcLayout;

signals:
    // A context-menu request without a menu: the screen position, or (-1, -1) from the keyboard.
    void contextMenuRequested(CRichEditCtrlEx* box, QPoint screenPosition);
    // The command chosen in the box's context menu.
    void contextCommand(int commandId);
    // The box took the focus (with the focus notification on).
    void focusInfo(CRichEditCtrlEx* box);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool RequestContextMenu(QPoint screenPosition);
    QTextCursor RangeOf(TextSpan span) const;
    std::u16string BoxText() const;
    void ApplyZoom();
    void WordPassInto(std::list<STR_WORD_ITEM>& words, WordPass pass);
    bool FindFrom(const std::u16string& text, bool matchCase, bool wholeWord, int from, QTextCursor& hit) const;
    struct LayoutLine
    {
        int start = 0;
        int length = 0;
        qreal top = 0;
        qreal height = 0;
    };
    std::vector<LayoutLine> LayoutLines() const;
    int LineOfPosition(int position) const;

    int m_nId = 0;
    std::vector<int> m_FontSizes;
    QPointer<QWidget> m_contextMenuOwner;
    QPointer<QMenu> m_contextMenu;
    bool m_bModified = false;
    int m_nFindPos = 0;
    int m_nLineHeight = 0;
    int m_nCharWidth = 0;
    int m_nFontHeight = 0;
    ZoomRatio m_zoom;
    QFont m_baseFont;
    int m_nPictureCount = 0;
};
