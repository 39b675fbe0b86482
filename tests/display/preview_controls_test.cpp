// A message's page drives no window of the web engine's own: a click on any of its form
// controls, through X as a user clicks, opens no file chooser, colour or date picker, list
// pop-up or validation bubble over the preview: the server shows no new top-level window, and
// the view looks as it did before the clicks. Keys typed into a region the message marks as
// editable change nothing either.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "results/preview_pane.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <set>

namespace {

// Where a click goes, as parts of the view's width and height, moved by pixels.
struct ClickPoint {
    double x = 0.5;
    double y = 0.5;
    int dx = 0;
};

struct ControlCase {
    const char* name;
    std::string body;
    std::vector<ClickPoint> clicks;
    std::vector<std::string> keys = {}; // pressed after the clicks, one at a time (X key names)
};

// A control's style that fills the view, whatever the pane's own margins.
const char kFill[] = "position:fixed;left:0;top:0;width:100%;height:100%;margin:0;box-sizing:border-box";

std::string Filling(const std::string& tag, const std::string& attributes, const std::string& content = {})
{
    return "<" + tag + " " + attributes + " style=\"" + kFill + "\">" + content + "</" + tag + ">";
}

// The message of a case: an HTML body holding the controls and the case's name.
std::string CaseMessage(const ControlCase& c)
{
    return "From: a@example.com\r\nSubject: Controls\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p id=\"case-" + std::string(c.name) + "\">x</p>" + c.body + "</body></html>\r\n";
}

// The whole screen as `xwd -root` takes it, saved as NAME.png in the folder the variable names
// (when it names one).
void SaveScreenshot(const std::string& name)
{
    const char* folder = std::getenv("PRVX_PREVIEW_CONTROLS_SHOTS");
    if (folder == nullptr)
        return;
    std::string error;
    const QImage screen = ScreenAreaByXwd(QGuiApplication::primaryScreen()->geometry(), error);
    if (screen.isNull() || !screen.save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png"))
        ADD_FAILURE() << "no screenshot in " << folder << ": " << error;
}

std::set<unsigned long> TopWindowIds()
{
    std::set<unsigned long> ids;
    for (const ScreenWindow& window : ViewableTopWindows())
        ids.insert(window.id);
    return ids;
}

// While it lives, looks every tenth of a second (inside a dialog's own event loop too) for a
// window the server shows at the top level that it did not show before, and for a widget of the
// program shown besides the one window; it notes each and closes the widgets, so that a modal
// dialog cannot hold the test.
class NewWindowWatch final : public QObject {
public:
    explicit NewWindowWatch(const QWidget& window) : m_window(window), m_before(TopWindowIds())
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(100);
    }
    // What was seen, one line each.
    std::vector<std::string> Seen()
    {
        Look();
        return m_seen;
    }

private:
    void Look()
    {
        for (const ScreenWindow& shown : ViewableTopWindows()) {
            if (m_before.insert(shown.id).second)
                m_seen.push_back("a window at " + std::to_string(shown.x) + "," + std::to_string(shown.y) + " " +
                                 std::to_string(shown.width) + "x" + std::to_string(shown.height));
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget == &m_window || !widget->isVisible())
                continue;
            m_seen.push_back(std::string(widget->metaObject()->className()) + " \"" +
                             widget->windowTitle().toStdString() + "\"");
            SaveScreenshot(m_window.objectName().toStdString() + "-" + std::to_string(m_seen.size()));
            widget->close();
        }
    }

    const QWidget& m_window;
    std::set<unsigned long> m_before;
    std::vector<std::string> m_seen;
    QTimer m_timer;
};

class PreviewControlsTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override { CloseWindowsAndReset(); }
};

} // namespace

TEST_F(PreviewControlsTest, AClickOnAMessagesControlOpensNoWindow)
{
    const ClickPoint middle{0.5, 0.5, 0};
    const ClickPoint rightEnd{1.0, 0.5, -14}; // where a date or time field has its picker button
    const std::vector<ControlCase> cases = {
        {"file", Filling("input", "type=file"), {middle}},
        {"color", Filling("input", "type=color"), {middle}},
        {"date", Filling("input", "type=date"), {middle, rightEnd}},
        {"time", Filling("input", "type=time"), {middle, rightEnd}},
        {"datetime", Filling("input", "type=datetime-local"), {middle, rightEnd}},
        {"month", Filling("input", "type=month"), {middle, rightEnd}},
        {"week", Filling("input", "type=week"), {middle, rightEnd}},
        {"list", Filling("input", "list=choices") + "<datalist id=choices><option>one<option>two</datalist>",
         {middle, rightEnd}},
        {"select", Filling("select", "name=s", "<option>one<option>two<option>three"), {middle}},
        // A required field and its form's submit button: the engine's validation bubble.
        {"validation",
         "<form action=\"x\"><input required name=q style=\"position:fixed;left:0;top:0;width:100%;height:50%\">"
         "<button type=submit style=\"position:fixed;left:0;top:50%;width:100%;height:50%\">Send</button></form>",
         {ClickPoint{0.5, 0.75, 0}}},
        // A file chooser behind a label, and one inside the document of a frame's srcdoc.
        {"label", Filling("label", "", "Choose<input type=file style=\"display:none\">"), {middle}},
        {"srcdoc",
         Filling("iframe", "srcdoc=\"<input type=file style='position:fixed;left:0;top:0;width:100%;height:100%'>"
                           "<input type=color style='position:fixed;left:0;top:50%;width:100%;height:50%'>\""),
         {ClickPoint{0.5, 0.25, 0}, ClickPoint{0.5, 0.75, 0}}},
        // A region the message marks as editable: typed letters and Enter change nothing.
        {"editable", Filling("div", "contenteditable=true", "Edit me"), {middle}, {"x", "y", "Return", "z"}},
    };

    QWidget window;
    auto* pane = new cwbPreviewPaneClass(&window);
    ASSERT_TRUE(ShowFilledWith(window, pane));

    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".eml";
        m_scratch.Write(file, CaseMessage(c));
        pane->Navigate(m_scratch.Text(file));
        const QByteArray marker = QByteArray("case-") + c.name;
        ASSERT_TRUE(WaitFor(
            [&] {
                return !pane->Core().IsPreparingPage() && pane->IsNavigationComplete() &&
                       pane->Core().Page().markup.contains(marker);
            },
            30000));
        // The page is laid out and drawn.
        WaitFor([] { return false; }, 1500);

        window.setObjectName(QString::fromLatin1(c.name));
        NewWindowWatch watch(window);
        const QRect view = ScreenRect(*pane);
        // The page as drawn once it no longer changes.
        const QImage untouched = SettledScreenArea(view);
        for (const ClickPoint& point : c.clicks) {
            const int x = view.x() + std::min(static_cast<int>(view.width() * point.x), view.width() - 1) + point.dx;
            const int y = view.y() + std::min(static_cast<int>(view.height() * point.y), view.height() - 1);
            ASSERT_TRUE(ClickAt(x, y));
            WaitFor([] { return false; }, 1500);
        }
        for (const std::string& key : c.keys) {
            ASSERT_TRUE(PressChord({key}));
            WaitFor([] { return false; }, 300);
        }
        if (!c.keys.empty())
            WaitFor([] { return false; }, 1200);
        SaveScreenshot(c.name);
        const std::vector<std::string> seen = watch.Seen();
        EXPECT_TRUE(seen.empty()) << seen.size() << " new window(s), the first " << seen.front();
        // Nor is anything drawn over the page inside the view (the engine draws its validation
        // bubble there), and no control takes the focus or changes.
        EXPECT_EQ(ScreenArea(view), untouched);
        PressChord({"Escape"});
        WaitFor([] { return false; }, 300);
    }

    // The clicks reached the page all along: a double click on a word of a message selects it.
    m_scratch.Write("words.eml", "From: a@example.com\r\nSubject: Words\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                 "<html><body><p id=case-words style=\"font-size:40px\">Selected</p></body></html>\r\n");
    pane->Navigate(m_scratch.Text("words.eml"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return !pane->Core().IsPreparingPage() && pane->IsNavigationComplete() &&
                   pane->Core().Page().markup.contains("case-words");
        },
        30000));
    WaitFor([] { return false; }, 1500);
    auto* view = pane->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    const QRect shown = ScreenRect(*view);
    ASSERT_TRUE(ClickAt(shown.x() + 40, shown.y() + 40));
    ASSERT_TRUE(ClickAt(shown.x() + 40, shown.y() + 40));
    EXPECT_TRUE(WaitFor([&] { return view->page()->selectedText() == QLatin1String("Selected"); }, 5000))
        << view->page()->selectedText().toStdString();
}
