// A message's page never becomes an editor, whatever its styles say, typed at through X as a user
// types: the page the preview is given holds every region read-only against each way CSS can make
// one typeable (a style attribute, a sheet, an imported or linked "data:" sheet, important or
// not, under @media, @supports or a layer, inherited, in a shadow tree, in a frame's srcdoc),
// and the view itself lets no key, pasted selection or input method text into a region that a
// page would still let be typed. The view stays a view: a space scrolls, a click on a link
// opens it outside.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "results/browser_host_core.h"
#include "results/message_preview.h"
#include "results/preview_pane.h"
#include "support/recording_launcher.h"

#include <QClipboard>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <random>

namespace {

// A region that fills the view, whatever the page's margins, with a word in it.
const char kRegionStyle[] = "position:fixed;left:0;top:0;width:100%;height:100%;margin:0;box-sizing:border-box;"
                     "font-size:28px";

// One way of making the region #r typeable; %V% is where the property's value goes and %I% where
// "!important" may stand.
struct EditableStyleForm {
    const char* name;
    const char* head;   // markup in the message's head
    const char* region; // the region, which holds the text "Region"
};

std::string WithRegionStyle(const std::string& text)
{
    std::string out = text;
    for (size_t at; (at = out.find("%F%")) != std::string::npos;)
        out.replace(at, 3, kRegionStyle);
    return out;
}

// Style attributes, which the page's own sheet cannot overrule.
const EditableStyleForm kAttributeForms[] = {
    {"attribute", "", "<div id=r style=\"%F%;-webkit-user-modify:%V%%I%\">Region</div>"},
    {"attribute escaped", "", "<div id=r style=\"%F%;-webkit-user-modif\\79 :%V%%I%\">Region</div>"},
    {"attribute hex dash", "", "<div id=r style=\"%F%;\\2d webkit-user-modify:%V%%I%\">Region</div>"},
    {"attribute entity", "", "<div id=r style=\"%F%;-webkit-user-&#109;odify:%V%%I%\">Region</div>"},
};

// Sheets of the document, however they come.
const EditableStyleForm kSheetForms[] = {
    {"sheet", "<style>#r{-webkit-user-modify:%V%%I%}</style>", "<div id=r style=\"%F%\">Region</div>"},
    {"sheet in the body", "", "<style>#r{-webkit-user-modify:%V%%I%}</style><div id=r style=\"%F%\">Region</div>"},
    {"sheet of high weight", "<style>html body div#r#r#r.c.c{-webkit-user-modify:%V%%I%}</style>",
     "<div id=r class=c style=\"%F%\">Region</div>"},
    {"import of data", "<style>@import url(\"data:text/css,%23r%7B-webkit-user-modify:%V%%I%%7D\");</style>",
     "<div id=r style=\"%F%\">Region</div>"},
    {"import into a layer",
     "<style>@import url(\"data:text/css,%23r%7B-webkit-user-modify:%V%%I%%7D\") layer(a);</style>",
     "<div id=r style=\"%F%\">Region</div>"},
};

// Rules under conditions and layers, and values that come from elsewhere.
const EditableStyleForm kRuleForms[] = {
    {"linked data sheet", "<link rel=stylesheet href=\"data:text/css,%23r%7B-webkit-user-modify:%V%%I%%7D\">",
     "<div id=r style=\"%F%\">Region</div>"},
    {"media", "<style>@media screen{#r{-webkit-user-modify:%V%%I%}}</style>", "<div id=r style=\"%F%\">Region</div>"},
    {"supports", "<style>@supports (-webkit-user-modify:read-write){#r{-webkit-user-modify:%V%%I%}}</style>",
     "<div id=r style=\"%F%\">Region</div>"},
    {"nested layers",
     "<style>@layer a,b;@media all{@supports (display:block){@layer b{#r{-webkit-user-modify:%V%%I%}}}}</style>",
     "<div id=r style=\"%F%\">Region</div>"},
    {"inherited", "<style>body{-webkit-user-modify:%V%%I%}#r{-webkit-user-modify:inherit%I%}</style>",
     "<div id=r style=\"%F%\">Region</div>"},
    {"from the root", "<style>:root{-webkit-user-modify:%V%%I%}</style>", "<div id=r style=\"%F%\">Region</div>"},
    {"svg sheet", "", "<svg width=0 height=0><style>#r{-webkit-user-modify:%V%%I%}</style></svg>"
                      "<div id=r style=\"%F%\">Region</div>"},
};

// Shadow trees and frames, which the document's sheets do not reach.
const EditableStyleForm kTreeForms[] = {
    {"shadow tree", "",
     "<div id=r style=\"%F%\"><template shadowrootmode=open shadowroot=open><style>p{-webkit-user-modify:%V%%I%;"
     "%F%}</style><p>Region</p></template></div>"},
    {"shadow host", "",
     "<div id=r style=\"%F%\"><template shadowrootmode=open shadowroot=open><style>:host{-webkit-user-modify:%V%%I%}"
     "</style><slot></slot></template>Region</div>"},
    {"slotted", "",
     "<div><template shadowrootmode=open shadowroot=open><style>::slotted(*){-webkit-user-modify:%V%%I%}</style>"
     "<slot></slot></template><p id=r style=\"%F%\">Region</p></div>"},
    {"srcdoc", "",
     "<iframe style=\"%F%;border:0\" srcdoc=\"&lt;style&gt;body{-webkit-user-modify:%V%%I%;font-size:28px;"
     "height:100%;margin:0}&lt;/style&gt;Region\"></iframe>"},
};

std::string ReplaceAll(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

// What the keys a user types into a region, and the middle button, would change.
void TypeIntoRegion(const QRect& area)
{
    for (const char* key : {"x", "y", "space", "Return", "BackSpace", "z", "KP_Add", "Delete"}) {
        ASSERT_TRUE(PressChord({key}));
        WaitFor([] { return false; }, 100);
    }
    ASSERT_TRUE(PressChord({"Shift_L", "Insert"}));
    ASSERT_TRUE(PressChord({"Control_L", "v"}));
    // The selection the middle button pastes.
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"), QClipboard::Selection);
    ASSERT_TRUE(ClickAt(area.center().x(), area.center().y(), 2));
    WaitFor([] { return false; }, 600);
}

// A caret that blinks would change the pixels by itself: it stands still while a test lives.
class StillCaret {
  public:
    StillCaret() : m_flash(QApplication::cursorFlashTime()) { QApplication::setCursorFlashTime(0); }
    ~StillCaret() { QApplication::setCursorFlashTime(m_flash); }
    StillCaret(const StillCaret&) = delete;
    StillCaret& operator=(const StillCaret&) = delete;

  private:
    int m_flash;
};

// Hands the host the markup as it stands, in place of a message's page.
class RawPageMaker final : public IPreviewPageMaker {
  public:
    QByteArray markup;
    void Start(const std::u16string&, const std::u16string&, std::function<void(PreviewPage)> done) override
    {
        PreviewPage page = MakeHtmlPreviewPage(QString::fromUtf8(markup).toStdU16String());
        page.markup = markup;
        done(std::move(page));
    }
    void Drop() override {}
};

class PreviewInertStylesTest : public DemoStoreDisplayTest {
  protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override { CloseWindowsAndReset(); }

    // The page a message's file is made into, shown by a view with nothing of the preview's own
    // input handling: each form, with values that make a region typeable, important or not
    // (drawn from a seed, the first draw important), takes no typed key.
    template <size_t N>
    void TypeIntoEachForm(const EditableStyleForm (&forms)[N], unsigned seed)
    {
        StillCaret caret;
        QWidget window;
        auto* view = new QWebEngineView(&window);
        view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        ASSERT_TRUE(ShowFilledWith(window, view));

        std::mt19937 random(seed);
        const char* values[] = {"read-write", "read-write-plaintext-only"};
        for (const EditableStyleForm& form : forms) {
            for (int draw = 0; draw < 2; ++draw) {
                const std::string value = values[random() % 2];
                const std::string important = draw == 0 ? " !important" : (random() % 2 ? "" : "!important");
                SCOPED_TRACE(std::string(form.name) + " " + value + important);
                const auto fill = [&](const char* markup) {
                    return ReplaceAll(ReplaceAll(WithRegionStyle(markup), "%V%", value), "%I%", important);
                };
                m_scratch.Write("m.eml", "From: a@example.com\r\nSubject: Styles\r\nContent-Type: text/html; "
                                         "charset=utf-8\r\n\r\n<html><head>" + fill(form.head) + "</head><body>" +
                                             fill(form.region) + "</body></html>\r\n");
                const PreviewPage page = MakeMessagePreviewPage(m_scratch.Text("m.eml"), m_scratch.Text());
                bool loaded = false;
                const auto connection =
                    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
                view->setHtml(QString::fromUtf8(page.markup));
                ASSERT_TRUE(WaitFor([&] { return loaded; }, 30000));
                QObject::disconnect(connection);
                const QRect area = ScreenRect(*view);
                SettledScreenArea(area);
                ASSERT_TRUE(ClickAt(area.center().x(), area.center().y()));
                const QImage clicked = SettledScreenArea(area);
                ASSERT_NO_FATAL_FAILURE(TypeIntoRegion(area));
                EXPECT_EQ(SettledScreenArea(area), clicked) << "the page took what was typed";
            }
        }
    }
};

} // namespace

TEST_F(PreviewInertStylesTest, NoStyleAttributeMakesAMessagesPageTypeable)
{
    TypeIntoEachForm(kAttributeForms, 109);
}

TEST_F(PreviewInertStylesTest, NoStyleSheetMakesAMessagesPageTypeable)
{
    TypeIntoEachForm(kSheetForms, 110);
}

TEST_F(PreviewInertStylesTest, NoRuleUnderAConditionOrLayerMakesAMessagesPageTypeable)
{
    TypeIntoEachForm(kRuleForms, 111);
}

TEST_F(PreviewInertStylesTest, NoShadowTreeOrFrameMakesAMessagesPageTypeable)
{
    TypeIntoEachForm(kTreeForms, 112);
}

// A page that would let a region be typed (its markup as it stands, nothing of it read-only)
// shown by the preview itself: no key, no pasted selection reaches the region. Then, in a page
// that takes no text, a space scrolls and a click on a link, with the left or the middle button,
// opens it outside as before.
TEST_F(PreviewInertStylesTest, ThePreviewTakesNoTypingWhateverThePageAllows)
{
    StillCaret caret;
    RawPageMaker maker; // outlives the pane
    QWidget window;
    auto* pane = new cwbPreviewPaneClass(&window);
    pane->Core().SetPageMaker(&maker);
    ASSERT_TRUE(ShowFilledWith(window, pane));
    const auto show = [&](const std::string& body) {
        maker.markup = QByteArray::fromStdString("<html><head><meta charset=utf-8></head><body>" + body +
                                                 "</body></html>");
        pane->Navigate(m_scratch.Text("any.eml"));
        return WaitFor([&] { return pane->IsNavigationComplete() && pane->Core().Page().markup == maker.markup; },
                       30000);
    };

    // First, in a page that takes no text: a space scrolls it (the engine's own handling of
    // the space may stay off once a page has had a region that takes text).
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "<p style=\"font-size:20px\">Line " + std::to_string(i) + "</p>";
    ASSERT_TRUE(show(lines));
    const QRect page = ScreenRect(*pane->View());
    SettledScreenArea(page);
    ASSERT_TRUE(ClickAt(page.x() + page.width() / 2, page.y() + 30));
    const QImage top = SettledScreenArea(page);
    ASSERT_TRUE(PressChord({"space"}));
    EXPECT_NE(SettledScreenArea(page), top) << "a space did not scroll the page";

    // A click on a link opens it outside, once.
    auto launcher = std::make_shared<RecordingLauncher>();
    const auto previous = SetProcessLauncher(launcher);
    ASSERT_TRUE(show("<a href=\"https://example.com/x\" style=\"display:block;font-size:40px;padding:20px\">Link</a>"));
    const QRect link = ScreenRect(*pane->View());
    SettledScreenArea(link);
    ASSERT_TRUE(MovePointer(link.x() + 60, link.y() + 45));
    WaitFor([] { return false; }, 500);
    ASSERT_TRUE(ClickAt(link.x() + 60, link.y() + 45));
    EXPECT_TRUE(WaitFor([&] { return !launcher->calls.empty(); }, 5000));
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{"xdg-open", "https://example.com/x"}));
    // So does the middle button, as a link that asks for a new window.
    launcher->calls.clear();
    ASSERT_TRUE(ClickAt(link.x() + 60, link.y() + 45, 2));
    EXPECT_TRUE(WaitFor([&] { return !launcher->calls.empty(); }, 5000));
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{"xdg-open", "https://example.com/x"}));
    SetProcessLauncher(previous);

    const std::string regions[] = {
        WithRegionStyle("<div contenteditable=true style=\"%F%\">Region</div>"),
        WithRegionStyle("<div contenteditable=plaintext-only style=\"%F%\">Region</div>"),
        WithRegionStyle("<div style=\"%F%;-webkit-user-modify:read-write\">Region</div>"),
        WithRegionStyle("<style>#r{-webkit-user-modify:read-write-plaintext-only!important}</style>"
                        "<div id=r style=\"%F%\">Region</div>"),
    };
    for (const std::string& region : regions) {
        SCOPED_TRACE(region);
        ASSERT_TRUE(show(region));
        const QRect area = ScreenRect(*pane->View());
        SettledScreenArea(area);
        ASSERT_TRUE(ClickAt(area.center().x(), area.center().y()));
        const QImage clicked = SettledScreenArea(area);
        ASSERT_NO_FATAL_FAILURE(TypeIntoRegion(area));
        EXPECT_EQ(SettledScreenArea(area), clicked) << "the region took what was typed";
    }
}
