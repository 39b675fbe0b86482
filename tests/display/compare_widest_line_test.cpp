// The compare window on the screen: a marked line of 250 CJK characters (each about twice as wide
// as a letter of the list's font) is drawn to its last character once the panel is scrolled fully
// right with the X pointer, so that the difference near its end can be seen.
#include "compare/form_compare_manually.h"
#include "display/window_display_test.h"
#include "text/codepage.h"

#include <QListView>
#include <QScrollBar>

#include <string>

namespace {

class CompareWidestLineTest : public WindowDisplayTest<FormCompareManually> {
protected:
    // A message whose body is one line of 250 CJK characters, the 200th being DIFFERENT.
    void WriteMessage(const std::string& name, char16_t different)
    {
        std::u16string line;
        for (int i = 0; i < 250; ++i)
            line += static_cast<char16_t>(0x4E00 + (i * 37) % 2000);
        line[199] = different;
        m_scratch.Write(name, "From: Ann <ann@example.org>\r\nSubject: Wide\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                                  WideToNarrow(line, kCodePageUtf8, kCodePageUtf8) + "\r\n");
    }
};

// The rightmost column of the area holding a pure red (text of a marked line) pixel; -1 when none.
int RightmostRed(const QImage& image)
{
    for (int column = image.width() - 1; column >= 0; --column)
        for (int row = 0; row < image.height(); ++row) {
            const QRgb pixel = image.pixel(column, row);
            if (qRed(pixel) > 160 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                return column;
        }
    return -1;
}

TEST_F(CompareWidestLineTest, AMarkedCjkLineIsDrawnToItsLastCharacterScrolledRight)
{
    WriteMessage("first.eml", u'\u4E01');
    // U+5371 against U+4E01, as a user would compare two copies of one message.
    WriteMessage("second.eml", u'\u5371');
    m_window = new FormCompareManually();
    m_window->resize(1000, 500);
    ASSERT_TRUE(m_window->SetPanelFile(ComparePanel::First, m_scratch.Text("first.eml")));
    ASSERT_TRUE(m_window->SetPanelFile(ComparePanel::Second, m_scratch.Text("second.eml")));
    m_window->MarkDifferentLines();
    ASSERT_TRUE(ShowOnScreen(*m_window));

    QListView* list = m_window->List(ComparePanel::Second);
    const auto& lines = m_window->Lines().Panel(ComparePanel::Second).lines;
    int index = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].strText.size() == 250)
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    ASSERT_EQ(lines[static_cast<size_t>(index)].nDifferent, 1);
    const QModelIndex row = list->model()->index(index, 0);

    // Scrolled fully right with clicks on the scroll bar's right arrow end, as a user does.
    QScrollBar* bar = list->horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
    const QPoint pageRight = bar->mapToGlobal(QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
    for (int click = 0; click < 200 && bar->value() < bar->maximum(); ++click) {
        ASSERT_TRUE(ClickAt(pageRight.x(), pageRight.y()));
        const int before = bar->value();
        WaitFor([&] { return bar->value() != before; }, 2000);
    }
    ASSERT_EQ(bar->value(), bar->maximum()) << "the clicks did not scroll to the end";
    WaitFor([] { return false; }, 300);

    // The line's text ends at the left of its row plus the text margin and its width as drawn.
    const QRect rowRect = list->visualRect(row);
    const int textWidth = list->fontMetrics().horizontalAdvance(row.data().toString());
    const int lastCharacter = list->fontMetrics().horizontalAdvance(QChar(u'\u5371'));
    const int textEnd = rowRect.left() + textWidth; // at most the margin short of the drawn end
    ASSERT_LE(textEnd, list->viewport()->width()) << "the line's end is not in the panel";

    const QRect onScreen(list->viewport()->mapToGlobal(QPoint(0, rowRect.top())),
                         QSize(list->viewport()->width(), rowRect.height()));
    const QImage shot = ScreenArea(onScreen);
    const int rightmost = RightmostRed(shot);
    ASSERT_GE(rightmost, 0) << "no red text on the marked line";
    // The last character is drawn: red reaches into its cell.
    EXPECT_GT(rightmost, textEnd - lastCharacter) << "red ends at " << rightmost << ", the text at " << textEnd;
    if (const char* folder = std::getenv("PRVX_DISPLAY_SHOTS")) {
        ScreenArea(ScreenRect(*m_window)).save(QString::fromUtf8(folder) + "/compare_widest_line.png");
        shot.scaled(shot.width() * 2, shot.height() * 2).save(QString::fromUtf8(folder) + "/compare_widest_row.png");
    }
}

} // namespace
