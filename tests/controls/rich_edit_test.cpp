/*
 * Exercises the rich edit box inside a real dialog shown offscreen. The tests cover text that
 * keeps CR LF line ends, Delete and read-only handling, focus and context-menu signals, digit and
 * one-line filtering, zoom, search, caret queries, streaming, word tools, pictures and printing.
 * Each test builds a BoxInDialog, which owns the dialog and places a line edit before the box so
 * that Tab can carry focus into it. It also makes the dialog the active window so that simulated
 * keys and clicks reach the box. The helpers select by document position and read or set text
 * through the box's own calls.
 */
#include "controls/rich_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog with a line edit and the box after it, shown offscreen.
struct BoxInDialog
{
    // The dialog is declared first, so it is built before the two widgets that take it as parent;
    // deleting it deletes them.
    QDialog dialog;
    QLineEdit* before = new QLineEdit(&dialog);
    CRichEditCtrlEx* box = new CRichEditCtrlEx(&dialog);

    BoxInDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(before);
        layout->addWidget(box);
        dialog.resize(300, 200);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }

    // Positions are counted in the Qt document, where a line break takes a single position even
    // though the box reports it as CR LF.
    void Select(int start, int end)
    {
        QTextCursor cursor(box->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
    }
    std::u16string Text() { return box->GetText(0, false); }
    void SetText(const std::u16string& text) { box->SetText(text, 0, true, CaretAsItFalls); }
};

} // namespace

TEST(RichEdit, TextKeepsCrLfThroughTheBox)
{
    BoxInDialog f;
    // Each text must come back unchanged: CR LF pairs survive at the start, in the middle and at
    // the end, the empty text stays empty, and non-ASCII characters pass through. GetTextBstr is
    // compared with the text after ToBoxText and then ToCrText, not with the input.
    for (const std::u16string text : {u"one\r\ntwo", u"one\r\ntwo\r\n", u"\r\n\r\nthree", u"", u"no\u00A0break \u20AC"}) {
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        f.SetText(text);
        EXPECT_EQ(f.Text(), text);
        EXPECT_EQ(f.box->GetTextTom(false), text);
        EXPECT_EQ(f.box->GetTextBstr(0, false), ToCrText(ToBoxText(text)));
    }
    // Clipboard text with CR LF ends must read back the same after a paste.
    QApplication::clipboard()->setText(QStringLiteral("pasted\r\nlines\r\n"));
    f.SetText(u"");
    f.box->paste();
    EXPECT_EQ(f.Text(), u"pasted\r\nlines\r\n");

    // A lone LF becomes a block boundary and reads back as CR LF, so both line-end forms give the
    // same stored text.
    f.SetText(u"lf\nonly");
    EXPECT_EQ(f.Text(), u"lf\r\nonly");
    EXPECT_EQ(f.box->document()->blockCount(), 2);

    f.SetText(u"abc\r\ndef");
    // In abc, break, def, positions 2 to 5 cover c at 2, the break at 3 and d at 4, which comes
    // back as c CR LF d.
    f.Select(2, 5);
    EXPECT_EQ(f.box->GetSelectedText(0), u"c\r\nd");

    // CaretToEnd leaves the caret at 10: five letters, one position for the break, then four
    // letters.
    f.box->SetText(u"caret\r\nhere", 0, true, CaretToEnd);
    EXPECT_EQ(f.box->textCursor().position(), 10);
    f.box->SetText(u"caret\r\nhere", 0, true, CaretToStart);
    EXPECT_EQ(f.box->textCursor().position(), 0);
}

TEST(RichEdit, DeleteKeyAndReadOnly)
{
    BoxInDialog f;
    // The box takes focus so the simulated keys reach it. The clipboard is seeded so that the test
    // can show afterwards that no case cut text into it.
    f.box->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    struct Case
    {
        int start;
        int end;
        Qt::KeyboardModifiers modifiers;
        std::u16string after;
    } cases[] = {
        {1, 3, Qt::NoModifier, u"adef"},     // a selection: only the selection goes
        {1, 1, Qt::NoModifier, u"acdef"},    // no selection: the next character
        {1, 3, Qt::ShiftModifier, u"adef"},  // Shift+Delete deletes, it does not cut
        {1, 1, Qt::ControlModifier, u"acdef"},
        {5, 5, Qt::NoModifier, u"abcde"},
        {6, 6, Qt::NoModifier, u"abcdef"},   // at the end nothing is left to delete
    };
    for (const Case& c : cases) {
        // The trace gives only the start position, which several cases share, so a failure is told
        // apart by its expected text.
        SCOPED_TRACE(c.start);
        f.SetText(u"abcdef");
        f.Select(c.start, c.end);
        QTest::keyClick(f.box, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(f.Text(), c.after);
    }
    // Shift+Delete deleted in place, so the clipboard still holds the seeded text.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

    f.SetText(u"line one\r\nline two");
    // Position 8 is just before the break, so Delete removes the break itself.
    f.Select(8, 8);
    QTest::keyClick(f.box, Qt::Key_Delete); // joins the lines
    EXPECT_EQ(f.Text(), u"line oneline two");

    f.SetText(u"abcdef");
    // With editing off, neither the Delete key nor a direct DeleteSelectionOrChar call may change
    // the text.
    f.box->SetEditable(false);
    EXPECT_TRUE(f.box->IsReadOnly());
    f.Select(1, 3);
    QTest::keyClick(f.box, Qt::Key_Delete);
    f.box->DeleteSelectionOrChar();
    EXPECT_EQ(f.Text(), u"abcdef");
    f.box->SetEditable(true);
    f.box->m_bOwnDeleteKey = false; // the box's standard Delete then
    f.Select(1, 1);
    QTest::keyClick(f.box, Qt::Key_Delete);
    EXPECT_EQ(f.Text(), u"acdef");
}

TEST(RichEdit, TabbingInSelectsNothingAndRightClickAsksTheOwner)
{
    BoxInDialog f;
    f.SetText(u"some text");
    // A caret placed in the text before focus leaves must not become a selection when Tab brings
    // focus back.
    f.Select(2, 2);
    f.before->setFocus();
    // With m_bFocusNotification set, gaining focus emits focusInfo exactly once.
    f.box->m_bFocusNotification = true;
    QSignalSpy focused(f.box, &CRichEditCtrlEx::focusInfo);
    QTest::keyClick(f.before, Qt::Key_Tab);
    ASSERT_TRUE(f.box->hasFocus());
    EXPECT_FALSE(f.box->HasSelection());
    EXPECT_EQ(focused.count(), 1);
    f.before->setFocus();
    // With m_bSelectAllOnDialogFocus set, tabbing in selects the whole text instead.
    f.box->m_bSelectAllOnDialogFocus = true;
    QTest::keyClick(f.before, Qt::Key_Tab);
    EXPECT_EQ(f.box->GetSelectedText(0), u"some text");
    f.Select(2, 2);

    QSignalSpy asked(f.box, &CRichEditCtrlEx::contextMenuRequested);
    // The click lands on the caret rectangle at the start of the document, given in viewport
    // coordinates.
    const QPoint at = f.box->cursorRect(QTextCursor(f.box->document())).center();
    QTest::mouseClick(f.box->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(asked.count(), 0); // told after the click, as a posted message
    // qWait runs the event loop so that the posted request is delivered. The signal's second
    // argument must carry the click point mapped to global coordinates.
    QTest::qWait(1);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().at(1).toPoint(), f.box->viewport()->mapToGlobal(at));
    // The menu owner is the dialog, the box's parent, and the right click leaves the text
    // untouched.
    EXPECT_EQ(f.box->ContextMenuOwner(), &f.dialog);
    EXPECT_EQ(f.box->GetText(0, false), u"some text");

    // Shift+F10 asks for the menu from the keyboard, which the signal reports with the point (-1,
    // -1) since there is no click position.
    QTest::keyClick(f.box, Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(1);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.back().at(1).toPoint(), QPoint(-1, -1));
}

TEST(RichEdit, DigitsOnlyAndEditingShortcuts)
{
    BoxInDialog f;
    f.box->setFocus();
    // With m_bDigitsOnly set, the letter and the minus sign are dropped, while digits and
    // Backspace still work.
    f.box->m_bDigitsOnly = true;
    QTest::keyClicks(f.box, QStringLiteral("1a2-3"));
    EXPECT_EQ(f.Text(), u"123");
    QTest::keyClick(f.box, Qt::Key_Backspace);
    EXPECT_EQ(f.Text(), u"12");

    f.box->m_bDigitsOnly = false;
    // With m_bEditingShortcuts set, Ctrl+A, Ctrl+X, Ctrl+Z and Ctrl+Shift+Z select all, cut, undo
    // and redo. The undo restores the cut text together with its CR LF.
    f.box->m_bEditingShortcuts = true;
    f.SetText(u"abc\r\ndef");
    QTest::keyClick(f.box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.box->GetSelectedText(0), u"abc\r\ndef");
    QTest::keyClick(f.box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.Text(), u"");
    QTest::keyClick(f.box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.Text(), u"abc\r\ndef");
    QTest::keyClick(f.box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.Text(), u"");
}

// A box of one line never takes a line break: Enter goes to the dialog, and a pasted or dropped
// text of several lines gives its first line only.
TEST(RichEdit, OneLineBoxTakesNoLineBreak)
{
    BoxInDialog f;
    // Both Return and keypad Enter are refused in a one-line box, so the typed name stays as it
    // is.
    f.box->m_bMultiLine = false;
    f.box->m_bEditingShortcuts = true;
    f.box->setFocus();
    QTest::keyClicks(f.box, QStringLiteral("alice"));
    QTest::keyClick(f.box, Qt::Key_Return);
    QTest::keyClick(f.box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.Text(), u"alice");
    const struct {
        const char* what;
        QString pasted;
        std::u16string expected;
    } cases[] = {
        {"CR LF", QStringLiteral("bob\r\ncarol"), u"alice bob"},
        {"LF", QStringLiteral("bob\ncarol"), u"alice bob"},
        {"line break first", QStringLiteral("\nbob"), u"alice "},
        {"paragraph separator", QStringLiteral("bob") + QChar(QChar::ParagraphSeparator) + QStringLiteral("x"),
         u"alice bob"},
        {"one line", QStringLiteral("bob"), u"alice bob"},
    };
    // Each paste goes in after the text alice and a space, and keeps only what comes before the
    // first break, whether that break is CR LF, LF or the paragraph separator. A text that starts
    // with a break adds nothing.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        f.SetText(u"alice ");
        f.Select(6, 6);
        QApplication::clipboard()->setText(test.pasted);
        QTest::keyClick(f.box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.Text(), test.expected);
    }
    // A box of several lines keeps them.
    f.box->m_bMultiLine = true;
    // Back in several-line mode, the pasted LF and the typed Return each add a break, and both
    // read back as CR LF.
    f.SetText(u"a");
    f.Select(1, 1);
    QApplication::clipboard()->setText(QStringLiteral("\nb"));
    QTest::keyClick(f.box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(f.box, Qt::Key_Return);
    EXPECT_EQ(f.Text(), u"a\r\nb\r\n");
}

TEST(RichEdit, ZoomFollowsTheTable)
{
    BoxInDialog f;
    // The pixel height at zoom 100 is the base against which the zoomed size is checked.
    f.box->SetDefaultFont(u"DejaVu Sans", 12);
    const int pixels = f.box->GetFontHeight();
    ASSERT_GT(pixels, 0);
    EXPECT_GT(f.box->GetLineHeight(), 0);
    EXPECT_GT(f.box->GetCharWidth(), 0);

    // 150 percent is kept as the ratio 76/51, and the default pixel size is the base scaled by
    // that ratio and rounded: a 16-pixel base gives 16 × 76 / 51 = 23.8, so 24.
    f.box->SetZoom(150);
    EXPECT_EQ(f.box->GetZoom(), (ZoomRatio{76, 51}));
    EXPECT_EQ(f.box->document()->defaultFont().pixelSize(), static_cast<int>(std::lround(pixels * 76.0 / 51)));
    // The values 4 and 501 are ignored, leaving the ratio as it was.
    for (int ignored : {4, 501}) {
        f.box->SetZoom(ignored);
        EXPECT_EQ(f.box->GetZoom(), (ZoomRatio{76, 51}));
    }
    // Zoom 100 clears the ratio to 0/0 and restores the base pixel size.
    f.box->SetZoom(100);
    EXPECT_EQ(f.box->GetZoom(), (ZoomRatio{0, 0}));
    EXPECT_EQ(f.box->document()->defaultFont().pixelSize(), pixels);

    f.box->SetDefaultFontBySize(u"DejaVu Sans", 9); // outside the levels: 13 points
    // The height is 13 points at the widget's vertical DPI: at 96 DPI, 13 × 96 / 72 = 17.3 rounds
    // to 17 pixels.
    EXPECT_EQ(f.box->GetFontHeight(), static_cast<int>(std::lround(13 * f.box->logicalDpiY() / 72.0)));
}

TEST(RichEdit, FindNextAndPreviousWrap)
{
    BoxInDialog f;
    // In one two, break, one Two, the second one starts at 8: seven characters plus one position
    // for the break.
    f.SetText(u"one two\r\none Two");
    // Forward from the caret; past the last hit the search starts again at the beginning.
    f.Select(1, 1);
    // From position 1 the next hit is at 8, and the following search wraps back to 0.
    ASSERT_TRUE(f.box->FindNext(u"one", false, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 8);
    ASSERT_TRUE(f.box->FindNext(u"one", false, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 0);
    ASSERT_TRUE(f.box->FindNext(u"one", false, false, false)); // the box's own place goes on
    EXPECT_EQ(f.box->textCursor().selectionStart(), 8);
    f.Select(0, 0);
    EXPECT_TRUE(f.box->FindNext(u"one", false, false, true)); // a hit right at the caret
    EXPECT_EQ(f.box->textCursor().selectionStart(), 0);

    // Case and whole words.
    f.Select(0, 0);
    // A case-sensitive search for Two skips two at 4 and finds Two at 12.
    ASSERT_TRUE(f.box->FindNext(u"Two", true, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 12);
    f.Select(0, 0);
    // A whole-word search for tw fails because tw only occurs inside two; an empty pattern and
    // text that isn't there fail too.
    EXPECT_FALSE(f.box->FindNext(u"tw", false, true, true));
    EXPECT_FALSE(f.box->FindNext(u"", false, false, true));
    EXPECT_FALSE(f.box->FindNext(u"three", false, false, true));

    // Backward from the caret; before the first hit the search starts again at the end.
    f.Select(10, 10);
    // Backward from 10, the nearest hit starts at 8, then at 0, and the third search wraps to 8
    // again.
    ASSERT_TRUE(f.box->FindPrevious(u"one", false, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 8);
    ASSERT_TRUE(f.box->FindPrevious(u"one", false, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 0);
    ASSERT_TRUE(f.box->FindPrevious(u"one", false, false, true));
    EXPECT_EQ(f.box->textCursor().selectionStart(), 8);
    EXPECT_FALSE(f.box->FindPrevious(u"three", false, false, true));
}

TEST(RichEdit, CaretQueriesLeaveTheTextAlone)
{
    BoxInDialog f;
    f.SetText(u"first\r\nsecond\r\nthird");
    // The flag is cleared first so that IsModified can show the queries below changed nothing.
    f.box->document()->setModified(false);
    f.Select(8, 8); // the last line but one
    EXPECT_EQ(f.box->GetCaretLine(), 1);
    EXPECT_EQ(f.box->GetCaretColumn(), 2);
    EXPECT_EQ(f.Text(), u"first\r\nsecond\r\nthird");
    EXPECT_FALSE(f.box->IsModified(true));
    EXPECT_EQ(f.box->GetLineCount(), 3);
    EXPECT_EQ(f.box->GetLineText(2), u"third");
    // Passing true selects the whole line, so the selection reads third.
    f.box->MoveCaretToLine(2, true);
    EXPECT_EQ(f.box->GetSelectedText(0), u"third");

    f.Select(8, 8);
    // MoveCaret returns 1 when the caret moved: 7 goes down a line and 8 goes up. On the last
    // line, 7 returns 0.
    EXPECT_EQ(f.box->MoveCaret(7), 1);
    EXPECT_EQ(f.box->GetCaretLine(), 2);
    EXPECT_EQ(f.box->MoveCaret(7), 0); // no line below the last
    const int caret = f.box->textCursor().position();
    // The codes 5, 6 and 0 return 0 and leave the caret where it was.
    for (int undefined : {5, 6, 0}) {
        EXPECT_EQ(f.box->MoveCaret(undefined), 0);
        EXPECT_EQ(f.box->textCursor().position(), caret);
    }
    EXPECT_EQ(f.box->MoveCaret(8), 1);
    EXPECT_EQ(f.box->GetCaretLine(), 1);
    QRect line;
    ASSERT_TRUE(f.box->GetLineRect(line, 1));
    QRect first;
    ASSERT_TRUE(f.box->GetLineRect(first, 0));
    EXPECT_GT(line.top(), first.top());
    EXPECT_FALSE(f.box->GetLineRect(line, 3));
}

TEST(RichEdit, StreamsAndHtmlKeepEveryCharacter)
{
    BoxInDialog f;
    const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \u4E2D\r\nnext";
    // Streaming the UTF-16 text in with true keeps every character, CR LF included, and leaves the
    // box unmodified.
    f.box->StreamInText(text, true);
    EXPECT_EQ(f.Text(), text);
    EXPECT_FALSE(f.box->IsModified(true));
    // These bytes must come back as the same characters as the UTF-16 literal, so this eight-bit
    // stream is read as UTF-8.
    f.box->StreamInText(std::string("Gr\xC3\xBC\xC3\x9F" "e\r\n"), false);
    EXPECT_EQ(f.Text(), u"Gr\u00FC\u00DFe\r\n");

    f.SetText(text);
    std::u16string out;
    // With StreamText the out-stream is exactly the text that was set.
    ASSERT_TRUE(f.box->StreamOutText(out, StreamText, false));
    EXPECT_EQ(out, text);
    EXPECT_FALSE(f.box->StreamOutText(out, 2, false)); // rich text is not offered

    // The HTML export must contain the non-ASCII run as literal characters.
    const QString html = QString::fromStdU16String(f.box->GetHtml());
    EXPECT_TRUE(html.contains(QStringLiteral("Gr\u00FC\u00DFe \u20AC \u4E2D"))) << html.toStdString();
}

TEST(RichEdit, WordsListsCaseAndLines)
{
    BoxInDialog f;
    f.SetText(u"teh cat, teh dog2 a");
    std::list<STR_WORD_ITEM> unknown;
    int count = 0;
    // Both teh become the, giving a count of 2. The Cat entry leaves cat alone, so matching
    // depends on case.
    f.box->ReplaceWords(unknown, {{u"teh", u"the"}, {u"Cat", u"wrong case"}}, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(f.Text(), u"the cat, the dog2 a");
    ASSERT_EQ(unknown.size(), 2u); // "a" is too short to look up
    EXPECT_EQ(unknown.front().word, u"cat");
    EXPECT_EQ(unknown.back().word, u"dog");
    // The digit is dropped from dog2, so both the word and its range cover dog only.
    EXPECT_EQ(unknown.back().range.selectedText(), QStringLiteral("dog"));

    std::list<STR_WORD_ITEM> words;
    // Every word, a included, is collected: five in all.
    f.box->CollectWords(words);
    EXPECT_EQ(words.size(), 5u);

    std::list<STR_WORD_ITEM> hits;
    f.Select(5, 5);
    // From caret 5 the hit after the caret comes first (9), then the search wraps to 0. THE
    // matches the whatever the case, and each hit gets a yellow background.
    f.box->FindAll(u"THE", hits, false, false, false, true);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits.front().start, 9); // after the caret first, then from the beginning
    EXPECT_EQ(hits.back().start, 0);
    EXPECT_EQ(hits.front().range.charFormat().background().color(), QColor(Qt::yellow));
    hits.clear();
    // With the second flag set and the last cleared, the same search finds nothing.
    f.box->FindAll(u"THE", hits, false, true, false, false);
    EXPECT_TRUE(hits.empty());

    f.SetText(u"Mixed Case");
    f.Select(0, 5);
    // -1 flips the case of each selected letter and keeps the selection, 1 makes it upper case,
    // and 0 with nothing selected changes nothing.
    f.box->ChangeCase(-1);
    EXPECT_EQ(f.Text(), u"mIXED Case");
    EXPECT_EQ(f.box->GetSelectedText(0), u"mIXED");
    f.box->ChangeCase(1);
    EXPECT_EQ(f.Text(), u"MIXED Case");
    EXPECT_TRUE(f.box->IsModified(false));
    f.box->CollapseSelection(false);
    f.box->ChangeCase(0); // nothing selected: nothing changes
    EXPECT_EQ(f.Text(), u"MIXED Case");

    f.SetText(u"one\r\ntwo\r\nthree");
    f.Select(1, 5);
    // Positions 1 to 5 reach into the second line, so only the first two lines get numbers.
    f.box->MakeList(ListNumbers);
    EXPECT_EQ(f.Text(), u"1. one\r\n2. two\r\nthree");
    f.SetText(u"x\r\nab\r\nlonger line");
    f.Select(0, 12);
    // The short selected lines are padded on the left to a width of five, and the longer line
    // stays as it is.
    f.box->AlignLines(3, 5);
    EXPECT_EQ(f.Text(), u"    x\r\n   ab\r\nlonger line");

    f.SetText(u"From, To; Subject");
    f.Select(7, 7);
    STR_WORD_ITEM entry;
    bool only = true;
    // The caret at 7 is inside To, between the comma and the semicolon, so that entry is returned
    // and only is set to false.
    f.box->GetEntryAtCaret(entry, only);
    EXPECT_EQ(entry.word, u"To");
    EXPECT_FALSE(only);

    f.box->UndoAll();
    EXPECT_EQ(f.Text(), u"From, To; Subject"); // SetText starts a new history
}

TEST(RichEdit, PicturesLanguageAndPrinting)
{
    BoxInDialog f;
    f.SetText(u"ab");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture goes in at position 1 as one object replacement character, and the box still
    // reports itself unmodified.
    ASSERT_TRUE(f.box->InsertPicture(picture, 1, true));
    EXPECT_EQ(f.Text(), u"a\uFFFCb");
    EXPECT_FALSE(f.box->IsModified(false));
    // A null image and a file that does not exist are both refused.
    EXPECT_FALSE(f.box->InsertPicture(QImage(), 0, true));
    EXPECT_FALSE(f.box->InsertPictureFile(u"/no/such/picture.png", 0, true));

    f.Select(0, 1);
    // The language set on the selection covers only the first character; position 2 reports 0.
    f.box->SetSelectionLanguage(0x0407);
    EXPECT_EQ(f.box->LanguageAt(0), 0x0407);
    EXPECT_EQ(f.box->LanguageAt(2), 0);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Printing goes to a PDF file in a temporary folder, and the file must begin with the PDF
    // signature.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("content.pdf")));
    f.SetText(u"printed text");
    ASSERT_TRUE(f.box->PrintTo(printer));
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
}
