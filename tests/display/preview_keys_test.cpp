// The results window keeps answering keys while its preview pane prepares a long message: Down,
// pressed through X while the page of a message with a 30 MB attribute is being made, moves the
// selection at once, and the unfinished page is dropped, never shown. The same holds while the
// page of a message of 20,000 nested DIVs is taken in by the view and when it is left, and the
// left message's document is let go.
#include "controls/open_windows.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "platform/mshtml/html_serializer.h"
#include "results/form_results.h"
#include "results/preview_pane.h"
#include "support/results_items.h"

#include <QKeyEvent>
#include <QTableView>

namespace {

// Records, for each Up or Down key the view gets, the body the preview showed then.
class ShownBodyWatch final : public QObject {
public:
    explicit ShownBodyWatch(cwbPreviewPaneClass& pane) : m_pane(pane) {}
    std::vector<std::string> shown;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const QByteArray& markup = m_pane.Core().Page().markup;
            shown.push_back(markup.contains("Nested body") ? "nested" : markup.contains("Next body") ? "next" : "other");
        }
        return false;
    }

private:
    cwbPreviewPaneClass& m_pane;
};

// Records, for each Down key the view gets, whether the preview was still making a page then.
class DownKeyWatch final : public QObject {
public:
    explicit DownKeyWatch(cwbPreviewPaneClass& pane) : m_pane(pane) {}
    std::vector<bool> preparing;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)
            preparing.push_back(m_pane.Core().IsPreparingPage());
        return false;
    }

private:
    cwbPreviewPaneClass& m_pane;
};

class PreviewKeysTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        theApp.m_Settings.m_productName = u"ParvexDisplayTest";
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    }
    void TearDown() override
    {
        CloseWindowsAndReset();
    }
};

// Whether the pane shows the message whose body holds the text (the page made and loaded).
bool Shows(cwbPreviewPaneClass& pane, const char* text)
{
    return !pane.Core().IsPreparingPage() && pane.IsNavigationComplete() &&
           pane.Core().Page().markup.contains(text);
}

// Puts the window on the screen with the focus in its list and its first row shown in the pane.
void ShowFirstRow(FormResults& window, QTableView*& view)
{
    ASSERT_TRUE(ShowOnScreen(window));
    view = window.View();
    view->setFocus();
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }));
    window.SelectRowsForTest({0});
    ASSERT_TRUE(WaitFor([&] { return Shows(*window.Preview(), "First body"); }, 20000));
}

// Presses the key through X; whether the list's current row became the row.
bool PressOntoRow(const char* key, const QTableView& view, int row)
{
    return PressChord({key}) && WaitFor([&] { return view.currentIndex().row() == row; }, 10000);
}

} // namespace

TEST_F(PreviewKeysTest, TheListAnswersKeysWhileALongMessageIsPrepared)
{
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 2, u"Same", "First body");
    AddResultsMessage(input, m_scratch, "long.eml", "o.eml", -1, u"Same");
    AddResultsMessage(input, m_scratch, "short.eml", "o.eml", -1, u"Same", "Short body");
    std::string title;
    for (int line = 0; line < 30000000 / 78; ++line)
        title += std::string(76, 'a') + "\r\n";
    m_scratch.Write("long.eml", "From: a@example.com\r\nSubject: Same\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                "<html><body><p title=\"" + title + "\">Long body</p></body></html>\r\n");
    title.clear();

    FormResults* window = OpenResultsWindow(input, {});
    ASSERT_NE(window, nullptr);
    cwbPreviewPaneClass& pane = *window->Preview();
    bool longShown = false;
    QObject::connect(&pane, &WebBrowserEx::documentComplete,
                     [&] { longShown = longShown || pane.Core().Page().markup.contains("Long body"); });
    QTableView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowFirstRow(*window, view));
    DownKeyWatch watch(pane);
    view->installEventFilter(&watch);

    // Down to the long message, and Down again at once: the second key is handled while the
    // long page is still being made, and moves the selection on.
    ASSERT_TRUE(PressOntoRow("Down", *view, 1));
    EXPECT_TRUE(pane.Core().IsPreparingPage());
    ASSERT_TRUE(PressOntoRow("Down", *view, 2));
    ASSERT_EQ(watch.preparing.size(), 2u);
    EXPECT_TRUE(watch.preparing[1]) << "the key waited until the long message was shown";

    // The next message is shown; the long one never is, even once its page would have been made.
    EXPECT_TRUE(WaitFor([&] { return Shows(pane, "Short body"); }, 30000));
    WaitFor([] { return false; }, 3000);
    EXPECT_TRUE(Shows(pane, "Short body"));
    EXPECT_FALSE(longShown);
    view->removeEventFilter(&watch);
}

TEST_F(PreviewKeysTest, TheListAnswersKeysWhileADeeplyNestedMessageIsShownAndLeft)
{
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 3, u"Same", "First body");
    AddResultsMessage(input, m_scratch, "nested.eml", "o.eml", -1, u"Same");
    AddResultsMessage(input, m_scratch, "next.eml", "o.eml", -1, u"Same", "Next body");
    AddResultsMessage(input, m_scratch, "last.eml", "o.eml", -1, u"Same", "Last body");
    std::string html = "<html><body><p>Nested body</p>";
    for (int i = 0; i < 20000; ++i)
        html += "<div>";
    html += "deep";
    for (int i = 0; i < 20000; ++i)
        html += "</div>";
    m_scratch.Write("nested.eml", "From: a@example.com\r\nSubject: Same\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                                      html + "</body></html>\r\n");

    FormResults* window = OpenResultsWindow(input, {});
    ASSERT_NE(window, nullptr);
    cwbPreviewPaneClass& pane = *window->Preview();
    QTableView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowFirstRow(*window, view));
    ShownBodyWatch watch(pane);
    view->installEventFilter(&watch);

    // Down onto the nested message, and Down again once its page is handed to the view: the list
    // answers while the view takes the page in, and the next message is shown.
    ASSERT_TRUE(PressOntoRow("Down", *view, 1));
    ASSERT_TRUE(WaitFor([&] { return pane.Core().Page().markup.contains("Nested body"); }, 30000));
    ASSERT_TRUE(PressOntoRow("Down", *view, 2));
    EXPECT_TRUE(WaitFor([&] { return Shows(pane, "Next body"); }, 30000));

    // Up onto it again, until it has loaded; then leave it, and go on at once.
    ASSERT_TRUE(PressOntoRow("Up", *view, 1));
    ASSERT_TRUE(WaitFor([&] { return Shows(pane, "Nested body"); }, 30000));
    HtmlDocumentPtr nested = pane.Core().Document();
    const std::u16string nestedMarkup = SerializeNode(*nested);
    ASSERT_TRUE(PressOntoRow("Down", *view, 2));
    ASSERT_TRUE(PressOntoRow("Down", *view, 3));
    EXPECT_TRUE(WaitFor([&] { return Shows(pane, "Last body"); }, 30000));
    view->removeEventFilter(&watch);
    // Leaving it never rewrote its document (the placeholder body is a document of its own).
    EXPECT_EQ(SerializeNode(*nested), nestedMarkup);

    // Each key reached the list while the body before it was the one shown (the last one comes
    // while the next message's page may or may not be made yet).
    ASSERT_EQ(watch.shown.size(), 5u);
    watch.shown.pop_back();
    EXPECT_EQ(watch.shown, (std::vector<std::string>{"other", "nested", "next", "nested"}));
    // Nothing of the window holds the nested message's document any more.
    const std::weak_ptr<HtmlDocument> left = nested;
    nested.reset();
    EXPECT_TRUE(WaitFor([&] { return left.expired(); }, 10000));
}
