// The compare window on the screen with two messages whose header lines differ in one raw byte
// that is no UTF-8 (older mail writes Latin-1 bytes as they are), in a value or in a field name:
// the scan keeps such messages apart, and "Mark Differences", pressed as a user presses it, marks
// the line in both panels, drawn in red and not alike.
#include "compare/form_compare_manually.h"
#include "display/window_display_test.h"

#include <QListView>
#include <QToolButton>

#include <cstdlib>
#include <string>

namespace {

class CompareRawHeaderBytesTest : public WindowDisplayTest<FormCompareManually> {
protected:
    void SetUp() override
    {
        WindowDisplayTest::SetUp();
        // Every header line, by name and content.
        theApp.m_nHeadersCompare = 0;
        theApp.m_nHeaderCriteria = 2;
    }

    // A message with the given header line between others that all messages share.
    void WriteMessage(const std::string& name, const std::string& line)
    {
        m_scratch.Write(name, "From: a@example.com\r\nTo: b@example.com\r\n" + line +
                                  "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMessage-ID: <s@example.com>\r\n\r\n"
                                  "Same body.\r\n");
    }
};

// The pixels of text drawn in the marks' red.
int RedPixels(const QImage& image)
{
    int red = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = image.pixel(column, row);
            red += qRed(pixel) > 160 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
        }
    return red;
}

// The row of a line in a panel's list as the screen shows it.
QRect RowOnScreen(QListView* list, int index)
{
    const QRect row = list->visualRect(list->model()->index(index, 0));
    return QRect(list->viewport()->mapToGlobal(QPoint(0, row.top())), QSize(list->viewport()->width(), row.height()));
}

TEST_F(CompareRawHeaderBytesTest, AHeaderLineDifferingInOneRawByteIsMarked)
{
    const struct {
        const char* name;
        std::string first, second; // the differing header lines
        const char16_t* start;     // of the differing line in the panels
    } rows[] = {
        {"Latin-1 byte in the Subject", "Subject: Caf\xE9 menu", "Subject: Caf\xE8 menu", u"Subject:"},
        {"Latin-1 byte in a field name", "X-Caf\xE9: menu", "X-Caf\xE8: menu", u"X-Caf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = std::to_string(&row - rows);
        WriteMessage(folder + "/first.eml", row.first);
        WriteMessage(folder + "/second.eml", row.second);
        delete m_window.data();
        m_window = new FormCompareManually();
        m_window->resize(900, 400);
        ASSERT_TRUE(m_window->SetPanelFile(ComparePanel::First, m_scratch.Text(folder + "/first.eml")));
        ASSERT_TRUE(m_window->SetPanelFile(ComparePanel::Second, m_scratch.Text(folder + "/second.eml")));
        ASSERT_TRUE(ShowOnScreen(*m_window));

        // "Mark Differences" clicked as a user clicks it.
        auto* mark = m_window->findChild<QToolButton*>("MarkDifferences");
        ASSERT_NE(mark, nullptr);
        const QPoint centre = mark->mapToGlobal(mark->rect().center());
        ASSERT_TRUE(ClickAt(centre.x(), centre.y()));
        ASSERT_TRUE(WaitFor([&] { return m_window->StatusText() != u"Ready."; }))
            << "the click did not reach the button";
        EXPECT_EQ(m_window->StatusText(), u"One different lines marked.");

        const auto& lines = m_window->Lines().Panel(ComparePanel::First).lines;
        int index = -1;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].strText.rfind(row.start, 0) == 0)
                index = static_cast<int>(i);
        ASSERT_GE(index, 0);
        EXPECT_EQ(lines[static_cast<std::size_t>(index)].nDifferent, 1);
        EXPECT_EQ(m_window->Lines().Panel(ComparePanel::Second).lines[static_cast<std::size_t>(index)].nDifferent, 1);

        // On the screen both rows are red, and not alike; the rows above and below are not red.
        WaitFor([] { return false; }, 300);
        QImage shown[2];
        for (const ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
            QListView* list = m_window->List(panel);
            shown[panel == ComparePanel::First ? 0 : 1] = SettledScreenArea(RowOnScreen(list, index));
            for (const int other : {index - 1, index + 1}) {
                if (other >= 0) {
                    EXPECT_EQ(RedPixels(ScreenArea(RowOnScreen(list, other))), 0) << "line " << other;
                }
            }
        }
        EXPECT_GT(RedPixels(shown[0]), 0);
        EXPECT_GT(RedPixels(shown[1]), 0);
        EXPECT_NE(shown[0], shown[1]);
        if (const char* shots = std::getenv("PRVX_DISPLAY_SHOTS")) {
            std::string error;
            const QImage whole = ScreenAreaByXwd(ScreenRect(*m_window), error);
            if (!whole.isNull())
                whole.save(QString::fromUtf8(shots) + "/compare_raw_header_bytes_" + QString::number(&row - rows) +
                           ".png");
        }
    }
}

} // namespace
