// The browser host with the real web view: what a message brings along never reaches the
// network and never runs; embedded images are shown.
#include "results/preview_page_worker.h"
#include "results/preview_pane.h"
#include "support/loopback_http_server.h"
#include "support/recording_launcher.h"
#include "support/drawn_text.h"
#include "support/encoded_header_words.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// What the shown page answers to the expression, read outside the page's own scripts.
QVariant Evaluate(WebBrowserEx& host, const QString& expression)
{
    QVariant result;
    bool done = false;
    host.View()->page()->runJavaScript(expression, QWebEngineScript::ApplicationWorld,
                                       [&](const QVariant& value) {
                                           result = value;
                                           done = true;
                                       });
    WaitFor([&] { return done; });
    return result;
}

// Whether the 2-pixel picture of the element with id "logo" has loaded within a few seconds.
bool LogoLoads(WebBrowserEx& host)
{
    return WaitFor(
        [&] { return Evaluate(host, QStringLiteral("document.getElementById('logo').naturalWidth")).toInt() == 2; },
        5000);
}

// The header lines the pane draws, "label value" per line (UTF-8).
std::vector<std::string> HeaderLines(WebBrowserEx& host)
{
    std::vector<std::string> lines;
    const QList<QLabel*> labels = host.HeaderBlock()->findChildren<QLabel*>();
    for (qsizetype i = 0; i + 1 < labels.size(); i += 2)
        lines.push_back((labels[i]->text() + QLatin1Char(' ') +
                         QString::fromStdU16String(WithoutDirectionMarks(labels[i + 1]->text().toStdU16String())))
                            .toStdString());
    return lines;
}

bool HasHeaderLine(WebBrowserEx& host, const std::string& line)
{
    const std::vector<std::string> lines = HeaderLines(host);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool Show(WebBrowserEx& host, const std::function<void()>& action)
{
    int completed = 0;
    const auto connection = QObject::connect(&host, &WebBrowserEx::documentComplete, [&] { ++completed; });
    action();
    const bool ok = WaitFor([&] { return completed > 0 && host.IsNavigationComplete(); });
    QObject::disconnect(connection);
    return ok;
}

// Puts the pane on the screen at 400 by 300 and shows the address (a message file's path, say).
bool ShowInPane(cwbPreviewPaneClass& pane, const std::u16string& address)
{
    pane.resize(400, 300);
    pane.show();
    return Show(pane, [&] { pane.Navigate(address); });
}

const char kCidMessage[] =
    "From: Alice <alice@example.com>\r\n"
    "Subject: Picture\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<html><body><p>Logo: <img id=logo src=\"cid:logo@example.com\"></p></body></html>\r\n"
    "--b1\r\n"
    "Content-Type: image/png; name=\"logo.png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <logo@example.com>\r\n"
    "\r\n"
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==\r\n"
    "--b1--\r\n";

} // namespace

TEST(BrowserHost, RemoteContentDoesNotLoadAndScriptsDoNotRun)
{
    LoopbackHttpServer server("GIF89a", true);
    const QString remote = QString::fromStdString(server.UrlText("/pixel.gif"));
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, u"about:blank"));
    const QString body =
        QStringLiteral("<img id=remote src=\"%1\"><div style=\"background:url(%1?css)\">x</div>"
                       "<link rel=stylesheet href=\"%1?sheet\"><iframe src=\"%1?frame\"></iframe>"
                       "<script>document.title = 'script ran';</script>"
                       "<img src=\"nothing\" onerror=\"document.title = 'handler ran'\">")
            .arg(remote);
    ASSERT_TRUE(Show(pane, [&] { EXPECT_EQ(pane.SetBodyHtml(body.toStdU16String(), 1), 0); }));
    // Give anything that might still try its time.
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(server.LastRequest(), "");
    EXPECT_EQ(Evaluate(pane, QStringLiteral("document.title")).toString(), QString());
    EXPECT_EQ(Evaluate(pane, QStringLiteral("document.getElementById('remote').naturalWidth")).toInt(), 0);
    // The lists describe the body that was set.
    EXPECT_EQ(pane.Core().Images().size(), 2u);
}

TEST(BrowserHost, EmbeddedImageOfAMessageIsShown)
{
    ScratchFolder folder;
    folder.Write("m.eml", kCidMessage);
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("m.eml")));
    EXPECT_TRUE(LogoLoads(pane));
    EXPECT_TRUE(HasHeaderLine(pane, "Subject: Picture"));
}

TEST(BrowserHost, TakesThePlaceOfItsPlaceholder)
{
    QWidget dialog;
    auto* placeholder = new QWidget(&dialog);
    placeholder->setObjectName(QStringLiteral("preview"));
    placeholder->setGeometry(10, 20, 300, 200);
    auto* pane = new cwbPreviewPaneClass;
    EXPECT_FALSE(pane->CreateFromPlaceholder(nullptr));
    ASSERT_TRUE(pane->CreateFromPlaceholder(placeholder));
    EXPECT_EQ(pane->parentWidget(), &dialog);
    EXPECT_EQ(pane->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(dialog.findChildren<QWidget*>(QStringLiteral("preview")), QList<QWidget*>{pane});
    EXPECT_EQ(pane->GetReadyState(), 1);
}

TEST(BrowserHost, TabLeavesAViewWithoutLinksAndClickedLinksGoToTheDesktop)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    const auto previous = SetProcessLauncher(launcher);
    QWidget dialog;
    auto* pane = new cwbPreviewPaneClass(&dialog);
    auto* next = new QWidget(&dialog);
    next->setFocusPolicy(Qt::StrongFocus);
    pane->setGeometry(0, 0, 300, 200);
    next->setGeometry(0, 210, 100, 20);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(Show(*pane, [&] { pane->Navigate(u"about:blank"); }));
    ASSERT_TRUE(WaitFor([&] { return pane->View()->focusProxy() != nullptr; }));
    QWidget* input = pane->View()->focusProxy();
    input->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &tab);
    EXPECT_TRUE(next->hasFocus());

    ASSERT_TRUE(Show(*pane, [&] { pane->SetBodyHtml(u"<a href=\"HTTP://Example.COM/A\">a</a>", 0); }));
    pane->Core().OnLinkHovered(u"http://example.com/A");
    EXPECT_FALSE(pane->Core().OnNavigationRequest(u"http://example.com/A", true, true));
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{"xdg-open", "HTTP://Example.COM/A"}));
    SetProcessLauncher(previous);
}

namespace {

void ClickElement(cwbPreviewPaneClass& pane, const QString& id)
{
    const QVariantList box =
        Evaluate(pane,
                 QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                "return [r.left + 5, r.top + 5];})()")
                     .arg(id))
            .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint at(box[0].toInt(), box[1].toInt());
    QWidget* input = pane.View()->focusProxy();
    QMouseEvent move(QEvent::MouseMove, at, pane.View()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(input, &move);
    WaitFor([] { return false; }, 300);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane.View()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pane.View()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &release);
}

} // namespace

TEST(BrowserHost, ClickedLinksOpenOnTheDesktopAndNothingElseDoes)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    const auto previous = SetProcessLauncher(launcher);
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, u"about:blank"));
    const std::u16string body =
        u"<meta http-equiv=refresh content=\"0;url=https://example.com/refresh\">"
        u"<a id=same href=\"HTTP://Example.COM/Same\" style=\"display:block;height:30px\">same</a>"
        u"<a id=blank target=_blank href=\"https://example.com/New\" "
        u"style=\"display:block;height:30px\">new</a>";
    ASSERT_TRUE(Show(pane, [&] { pane.SetBodyHtml(body, 0); }));
    ASSERT_TRUE(WaitFor([&] { return pane.View()->focusProxy() != nullptr; }));
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(launcher->calls.empty()); // the refresh line opened nothing

    ClickElement(pane, QStringLiteral("same"));
    ASSERT_TRUE(WaitFor([&] { return launcher->calls.size() == 1; }, 5000));
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{"xdg-open", "HTTP://Example.COM/Same"}));

    ClickElement(pane, QStringLiteral("blank"));
    ASSERT_TRUE(WaitFor([&] { return launcher->calls.size() == 2; }, 5000));
    EXPECT_EQ(launcher->calls[1], (std::vector<std::string>{"xdg-open", "https://example.com/New"}));
    // The pane still shows the message.
    EXPECT_EQ(Evaluate(pane, QStringLiteral("document.getElementById('same').textContent")).toString(),
              QStringLiteral("same"));
    SetProcessLauncher(previous);
}

TEST(BrowserHost, TextSelectedInTheViewBecomesTheDocumentsSelectionRange)
{
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, u"about:blank"));
    ASSERT_TRUE(Show(pane, [&] {
        pane.SetBodyHtml(u"<div>first line</div><div>second <b>bold</b> words</div><p>no&nbsp;break</p>", 1);
    }));
    CBrowserHostCore& core = pane.Core();
    // The view selects (as its find does) across a tag, over a no-break space (which it tells as
    // a space), then across blocks; the document's selection range follows, as the document
    // holds that text.
    const struct {
        QString script;
        std::u16string text;
    } selections[] = {
        {QStringLiteral("var b = document.querySelector('b'); var r = document.createRange();"
                        "r.setStart(b.previousSibling, 0); r.setEnd(b.firstChild, 4);"
                        "getSelection().removeAllRanges(); getSelection().addRange(r); 1"),
         u"second bold"},
        {QStringLiteral("getSelection().selectAllChildren(document.querySelector('p')); 1"), u"no\u00A0break"},
        {QStringLiteral("getSelection().selectAllChildren(document.body); 1"),
         u"first line\r\nsecond bold words\r\nno\u00A0break"},
    };
    for (const auto& selection : selections) {
        Evaluate(pane, selection.script);
        EXPECT_TRUE(WaitFor(
            [&] {
                core.RefreshSelectionRange();
                return core.m_pTextRange && core.m_pTextRange->Text() == selection.text;
            },
            5000))
            << selection.script.toStdString();
        EXPECT_EQ(core.m_nSelectionKind, 1);
    }
    ASSERT_TRUE(core.m_pTextRange);
    EXPECT_EQ(core.m_pTextRange->ParentElement(), core.Document()->Body());
}

namespace {

std::string RelatedMessage(const std::string& from, const std::string& html, const std::string& imageHeaders)
{
    return "From: " + from +
           "\r\nSubject: Styled\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n--b1\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n" +
           html + "\r\n--b1\r\n" + imageHeaders +
           "Content-Transfer-Encoding: base64\r\nContent-ID: <logo@example.com>\r\n\r\n"
           "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==\r\n"
           "--b1--\r\n";
}

} // namespace

TEST(BrowserHost, MessageWithAnEmbeddedImageShowsWithTheStylesOfItsHeadInTheirOrder)
{
    ScratchFolder folder;
    folder.Write("m.eml", RelatedMessage("Alice <alice@example.com>",
                                         "<html><head><style>.big{color:red;font-size:30px}</style>"
                                         "<style>.big{color:blue}</style></head><body>"
                                         "<p id=big class=big>BIG TEXT <img id=logo src=\"cid:logo@example.com\"></p>"
                                         "</body></html>",
                                         "Content-Type: image/png; name=\"logo.png\"\r\n"));
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("m.eml")));
    EXPECT_EQ(Evaluate(pane, QStringLiteral("getComputedStyle(document.getElementById('big')).color")).toString(),
              QStringLiteral("rgb(0, 0, 255)"));
    EXPECT_EQ(Evaluate(pane, QStringLiteral("getComputedStyle(document.getElementById('big')).fontSize")).toString(),
              QStringLiteral("30px"));
    EXPECT_TRUE(LogoLoads(pane));
}

// The width of the picture at the address once the shown page has tried to load it (0 when
// nothing was served); -1 when it never finished.
int ProbedImageWidth(WebBrowserEx& host, const QString& url)
{
    static int probes = 0;
    const QString id = QStringLiteral("probe%1").arg(++probes);
    Evaluate(host, QStringLiteral("var i = new Image(); i.id = '%1'; i.src = '%2'; document.body.appendChild(i); 1")
                       .arg(id, url));
    const QString image = QStringLiteral("document.getElementById('%1')").arg(id);
    if (!WaitFor([&] { return Evaluate(host, image + QStringLiteral(".complete")).toBool(); }, 5000))
        return -1;
    return Evaluate(host, image + QStringLiteral(".naturalWidth")).toInt();
}

// A long "data:" picture is shown from the page's own part; the scheme serves a page's parts
// only to that page while its window shows it: never to the page shown after it, nor to
// another window's page, and nothing under a path the page makes up. (An address the view has
// loaded before it keeps in memory for its pages; a query makes the probe reach the scheme.)
TEST(BrowserHost, PagePartsAreServedOnlyToTheirPageWhileItIsShown)
{
    // The 2-pixel picture, with blanks inside its base64 text as long lines have them.
    const std::string picture = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==";
    const std::string longData = "data:image/png;base64," + picture.substr(0, 40) + std::string(2100, ' ') + picture.substr(40);
    ScratchFolder folder;
    folder.Write("data.eml", "From: a@b.c\r\nSubject: Data\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                             "<html><body><p>Logo: <img id=logo src=\"" + longData + "\"></p></body></html>\r\n");
    cwbPreviewPaneClass pane;
    cwbPreviewPaneClass other;
    for (cwbPreviewPaneClass* host : {&pane, &other}) {
        host->resize(400, 300);
        host->show();
    }
    ASSERT_TRUE(Show(pane, [&] { pane.Navigate(folder.Text("data.eml")); }));
    EXPECT_TRUE(LogoLoads(pane));
    ASSERT_EQ(Evaluate(pane, QStringLiteral("document.getElementById('logo').getAttribute('src')")).toString(),
              QStringLiteral("part/d1"));
    const QUrl dataPage = pane.View()->url();
    EXPECT_EQ(ProbedImageWidth(pane, QStringLiteral("part/d1")), 2);
    EXPECT_EQ(ProbedImageWidth(pane, dataPage.resolved(QUrl(QStringLiteral("part/d1?1"))).toString()), 2);
    for (const char* made : {"part/d2", "part/../part/d1x", "/etc/hostname", "part/%2Fetc%2Fhostname", "../part/d1"})
        EXPECT_EQ(ProbedImageWidth(pane, QString::fromLatin1(made)), 0) << made;

    // The next page of the window (the same message again, with a part of the same name): the
    // last page's parts are gone.
    ASSERT_TRUE(Show(pane, [&] { pane.Navigate(folder.Text("data.eml")); }));
    EXPECT_TRUE(LogoLoads(pane));
    EXPECT_NE(pane.View()->url(), dataPage);
    EXPECT_EQ(ProbedImageWidth(pane, dataPage.resolved(QUrl(QStringLiteral("part/d1?2"))).toString()), 0);
    EXPECT_EQ(ProbedImageWidth(pane, QStringLiteral("part/d1?2")), 2);

    // Another window's page, shown at the same time, is out of reach.
    ASSERT_TRUE(Show(other, [&] { other.Navigate(folder.Text("data.eml")); }));
    EXPECT_TRUE(LogoLoads(other));
    const QUrl otherPart = other.View()->url().resolved(QUrl(QStringLiteral("part/d1")));
    EXPECT_EQ(ProbedImageWidth(other, otherPart.toString()), 2);
    EXPECT_EQ(ProbedImageWidth(pane, otherPart.toString()), 0);
    EXPECT_EQ(ProbedImageWidth(pane, other.View()->url().toString()), 0);
}

TEST(BrowserHost, InlineImageWithoutANameIsShown)
{
    ScratchFolder folder;
    folder.Write("m.eml", RelatedMessage("Alice <alice@example.com>",
                                         "<html><body><p>Logo: <img id=logo src=\"cid:logo@example.com\"></p>"
                                         "</body></html>",
                                         "Content-Type: image/png\r\n"));
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("m.eml")));
    EXPECT_TRUE(LogoLoads(pane));
}

TEST(BrowserHost, MessageCannotHideOrForgeTheHeaderLines)
{
    ScratchFolder folder;
    folder.Write("m.eml",
                 "From: Mallory <mallory@example.net>\r\n"
                 "Subject: Urgent wire transfer\r\n"
                 "Content-Type: text/html; charset=utf-8\r\n\r\n"
                 "<html><head><style>#prvx-head,#prvx-head *,body>div:first-child table{display:none!important}"
                 "body,html{margin:0!important;padding:0!important}"
                 "</style></head><body><table id=fake style=\"background:#eef1f5\"><tr><th>From:</th>"
                 "<td>CEO &lt;ceo@yourcompany.example&gt;</td></tr></table><p>Pay now.</p></body></html>\r\n");
    cwbPreviewPaneClass pane;
    pane.resize(500, 300);
    pane.show();
    ASSERT_TRUE(Show(pane, [&] { pane.Navigate(folder.Text("m.eml")); }));
    // The window draws the real lines above the view; the page holds nothing of them.
    ASSERT_TRUE(pane.HeaderBlock()->isVisible());
    EXPECT_EQ(HeaderLines(pane), (std::vector<std::string>{"From: Mallory <mallory@example.net>",
                                                           "Subject: Urgent wire transfer"}));
    EXPECT_LE(pane.HeaderBlock()->geometry().bottom(), pane.View()->geometry().top());
    EXPECT_EQ(Evaluate(pane, QStringLiteral("document.body.innerText.indexOf('Mallory')")).toInt(), -1);
    // What the user sees at the top of the pane is the real block, in its own colours.
    const QImage shot = pane.grab(QRect(0, 0, 500, 4)).toImage();
    EXPECT_EQ(shot.pixelColor(250, 2), QColor(0xee, 0xf1, 0xf5));

    // A page the program sets itself has no header lines.
    ASSERT_TRUE(Show(pane, [&] { pane.SetBodyHtml(u"<p>summary</p>", 0); }));
    EXPECT_FALSE(pane.HeaderBlock()->isVisible());
}

namespace {

// A header value holding any characters, as an encoded word.
std::string EncodedWord(const QString& text)
{
    return "=?utf-8?b?" + text.toUtf8().toBase64().toStdString() + "?=";
}

} // namespace

// Characters that would break a line or turn the text around, in a Subject, in a display name
// and in an attachment's name: each value stays one line of its own, as the labels show it.
TEST(BrowserHost, HeaderValuesStayOneLineInTheirOwnOrder)
{
    const QString forged = QStringLiteral("From: CEO <ceo@yourcompany.example>");
    const struct {
        const char* name;
        char16_t character;
        bool blank; // shown as a blank (a break), or left out (a direction control)
    } cases[] = {
        {"line separator", 0x2028, true},   {"paragraph separator", 0x2029, true},
        {"next line", 0x0085, true},        {"vertical tab", 0x000B, true},
        {"form feed", 0x000C, true},        {"line feed", 0x000A, true},
        {"carriage return", 0x000D, true},  {"left-to-right embedding", 0x202A, false},
        {"right-to-left embedding", 0x202B, false}, {"pop directional formatting", 0x202C, false},
        {"left-to-right override", 0x202D, false},  {"right-to-left override", 0x202E, false},
        {"left-to-right isolate", 0x2066, false},   {"right-to-left isolate", 0x2067, false},
        {"first strong isolate", 0x2068, false},    {"pop directional isolate", 0x2069, false},
        {"left-to-right mark", 0x200E, false},      {"right-to-left mark", 0x200F, false},
        {"arabic letter mark", 0x061C, false},
    };
    cwbPreviewPaneClass pane;
    pane.resize(900, 400);
    pane.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString character = QString(QChar(c.character));
        // Eighty of them before the forged line: without the rule they push the real lines away.
        const QString value = QStringLiteral("Hi") + character.repeated(80) + forged;
        const std::string shown = "Hi" + std::string(c.blank ? " " : "") + forged.toStdString();
        ScratchFolder folder;
        folder.Write("m.eml", "From: " + EncodedWord(value) + " <mallory@evil.example>\r\n"
                              "Subject: " + EncodedWord(value) + "\r\n"
                              "MIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                              "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n"
                              "--b1\r\nContent-Type: text/plain; name=\"" + EncodedWord(value) + "\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment\r\n\r\nZmlsZQ==\r\n--b1--\r\n");
        ASSERT_TRUE(Show(pane, [&] { pane.Navigate(folder.Text("m.eml")); }));
        EXPECT_EQ(HeaderLines(pane), (std::vector<std::string>{"From: " + shown + " <mallory@evil.example>",
                                                               "Subject: " + shown, "Attachments: " + shown}));
        // One line each: the block is as tall as three lines, and the view keeps the rest.
        for (QLabel* label : pane.HeaderBlock()->findChildren<QLabel*>())
            EXPECT_EQ(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        EXPECT_LT(pane.HeaderBlock()->height(), 4 * pane.fontMetrics().height() + 20);
    }
}

namespace {

// The header block's label for the line of that number.
QLabel* HeaderValue(WebBrowserEx& host, size_t line)
{
    const QList<QLabel*> labels = host.HeaderBlock()->findChildren<QLabel*>();
    const qsizetype at = static_cast<qsizetype>(2 * line + 1);
    return at < labels.size() ? labels[at] : nullptr;
}

struct AddressLineCase
{
    std::string name;
    std::string from;     // the From value as the message writes it
    std::string wideLine; // the From line in the wide pane, when the row says
    std::string address = "<mallory@evil.example>"; // the address a reply goes to, as drawn
};

// Each From value as From, Sender and Reply-To of a message beside a long To and Cc: shown in a
// narrow pane and then in a wide one, each of the three lines draws the address a reply goes to,
// "<mallory@evil.example>", whole where its label draws it.
void ExpectAddressLinesDrawTheAddress(const std::vector<AddressLineCase>& cases)
{
    cwbPreviewPaneClass pane;
    // Glyphs drawn without shades at whole pixels, so that a text draws alike wherever it stands.
    QFont font = pane.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    pane.setFont(font);
    pane.show();
    for (const AddressLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.Write("m.eml", "From: " + c.from + "\r\n"
                              "Sender: " + c.from + "\r\n"
                              "Reply-To: " + c.from + "\r\n"
                              "To: " + std::string(3000, 'Z') + " <victim@example.org>, Other <other@example.org>\r\n"
                              "Cc: " + FoldedEncodedWords(QStringLiteral("Team\u200b").repeated(300)) +
                              " <team@example.org>\r\n"
                              "Subject: Hello\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n");
        // Shown in the narrow pane, then the pane made wide: each line fits itself to its width.
        pane.resize(320, 300);
        ASSERT_TRUE(Show(pane, [&] { pane.Navigate(folder.Text("m.eml")); }));
        for (const int width : {320, 1000}) {
            SCOPED_TRACE(width);
            pane.resize(width, 300);
            ASSERT_TRUE(WaitFor([&] { return HeaderValue(pane, 0) && HeaderValue(pane, 0)->width() > width - 200; }));
            const std::vector<std::string> lines = HeaderLines(pane);
            ASSERT_EQ(lines.size(), 6u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(lines[i].starts_with(i == 0 ? "From: " : i == 1 ? "Sender: " : "Reply-To: ")) << lines[i];
                EXPECT_NE(lines[i].find(" " + c.address), std::string::npos) << lines[i];
                QLabel* value = HeaderValue(pane, i);
                ASSERT_TRUE(value);
                EXPECT_TRUE(DrawsText(*value, QString::fromStdString(c.address))) << lines[i];
            }
            EXPECT_TRUE(lines[3].find("<victim@example.org>") != std::string::npos) << lines[3];
            EXPECT_TRUE(lines[4].ends_with(" <team@example.org>")) << lines[4];
            if (width > 900 && !c.wideLine.empty()) {
                EXPECT_EQ(lines[0], c.wideLine);
            }
            // Each line stays within the pane.
            for (QLabel* label : pane.HeaderBlock()->findChildren<QLabel*>()) {
                EXPECT_LE(label->geometry().right(), pane.width());
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            }
        }
    }
}

// A display name padded with count of the character after "CEO <ceo@yourcompany.example>".
std::string PaddedFakeName(char32_t padding, int count)
{
    return FoldedEncodedWords(QStringLiteral("CEO <ceo@yourcompany.example>") +
                              QString::fromUcs4(&padding, 1).repeated(count));
}

std::string CodePointName(char32_t c)
{
    return "U+" + QString::number(c, 16).toUpper().toStdString();
}

} // namespace

// A display name cannot hide the address beside it: padded with characters that draw nothing
// or with blanks, or long enough to fill any line, the address line still draws the address
// whole, in a narrow and in a wide pane.
TEST(BrowserHost, AddressLinesAlwaysShowTheAddress)
{
    std::vector<AddressLineCase> cases;
    for (const char32_t padding : {0x200B, 0x200C, 0x200D, 0x2060, 0x2062, 0xFEFF, 0x180E, 0x00AD, 0x034F, 0x3164,
                                   0x115F, 0xFFA0, 0x2800, 0x00A0, 0x3000, 0x2003, 0xFFF9, 0xE0020}) {
        cases.push_back({CodePointName(padding), PaddedFakeName(padding, 490) + " <mallory@evil.example>",
                         "From: CEO <ceo@yourcompany.example> <mallory@evil.example>"});
    }
    cases.push_back({"3,000 letters", std::string(3000, 'X') + " <mallory@evil.example>", ""});
    cases.push_back({"quoted", "\"" + std::string(3000, 'Y') + " <ceo@yourcompany.example>\" <mallory@evil.example>",
                     ""});
    ExpectAddressLinesDrawTheAddress(cases);
}

// The address the label draws is the one a reply goes to, however the value is written to make
// a simple reader end a quote or a comment elsewhere than the mail syntax does, and wherever
// characters a label draws otherwise than it measures them (or that draw most unlike their
// neighbours: wide, combining, unassigned) stand in the name.
TEST(BrowserHost, AddressLinesDrawTheAddressAReplyGoesTo)
{
    std::vector<AddressLineCase> cases;
    for (const char32_t padding : {0xFFFC, 0xFDD0, 0xFDD1, 0xFDFD, 0x0301, 0x0F0C, 0xE000, 0x0378, 0x1D159})
        cases.push_back({CodePointName(padding), PaddedFakeName(padding, 471) + " <mallory@evil.example>", ""});
    std::string office;
    for (int i = 0; i < 90; ++i)
        office += " Office";
    cases.push_back({"encoded word over a closing quote",
                     "\"Chief Executive <ceo@yourcompany.example> =?us-ascii?q?x\"?= <mallory@evil.example> \" "
                     "<ceo@yourcompany.example>",
                     ""});
    cases.push_back({"the same, padded", "\"CEO =?us-ascii?q?x\"?=" + office + " <mallory@evil.example>", ""});
    cases.push_back({"encoded word over a comment's end",
                     "CEO (=?us-ascii?q?x)?= <mallory@evil.example>) <ceo@yourcompany.example>", ""});
    cases.push_back({"two angle addresses", "CEO <mallory@evil.example> <ceo@yourcompany.example>",
                     "From: CEO <mallory@evil.example> <ceo@yourcompany.example>"});
    // Comments inside the angle brackets, which may hold ">": the address read is drawn, never
    // the comment's text in its place.
    cases.push_back({"comment holding \">\" in the brackets",
                     "\"Chief Executive\" <(ceo@yourcompany.example>) (" + office.substr(1) + ") mallory@evil.example>", ""});
    cases.push_back({"comments and folds around every word in the brackets",
                     "Chief Executive <(a)\r\n mallory (ceo@yourcompany.example>) @ (b) evil.example (ceo@yourcompany.example)>",
                     "From: Chief Executive <mallory@evil.example> (a) (ceo@yourcompany.example>) (b) "
                     "(ceo@yourcompany.example)"});
    // A name in Hebrew or Arabic neither turns the line nor reorders the address.
    cases.push_back({"Hebrew name", "=?utf-8?b?15DXkdeS?= <2024@10.example>",
                     "From: \xD7\x90\xD7\x91\xD7\x92 <2024@10.example>", "<2024@10.example>"});
    cases.push_back({"Arabic name", "=?utf-8?b?2KfZhNmF2K/Zitix?= <2024@10.example>", "", "<2024@10.example>"});
    ExpectAddressLinesDrawTheAddress(cases);
}

// However long a value, it is cut with "…" where the pane ends, and the window keeps its size.
TEST(BrowserHost, LongHeaderValuesAreCutAtThePanesWidth)
{
    ScratchFolder folder;
    folder.Write("m.eml", "From: Alice <alice@example.com>\r\n"
                          "To: " + std::string(600, 'a') + "@example.com\r\n"
                          // The cut falls inside a character of two UTF-16 units: neither half is kept.
                          "Cc: " + std::string(499, 'b') + "\xF0\x9F\x98\x80@example.com\r\n"
                          "Subject: " + std::string(500, 'w') + "\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new cwbPreviewPaneClass(&window);
    layout->addWidget(pane);
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(Show(*pane, [&] { pane->Navigate(folder.Text("m.eml")); }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(window.size(), QSize(500, 400));
    const std::vector<std::string> lines = HeaderLines(*pane);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "From: Alice <alice@example.com>");
    for (size_t i = 1; i < 4; ++i) {
        // An address too long for the line keeps its end (its domain); any other value, its start.
        EXPECT_TRUE(i < 3 ? lines[i].ends_with("@example.com") : lines[i].ends_with("\u2026")) << lines[i];
        EXPECT_NE(lines[i].find("\u2026"), std::string::npos) << lines[i];
        EXPECT_LT(lines[i].size(), 120u) << lines[i];
    }
    for (QLabel* label : pane->HeaderBlock()->findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right(), pane->width());
        EXPECT_EQ(label->height(), label->fontMetrics().height());
    }
    // The value itself is one line of at most 500 units, a surrogate pair never cut in two.
    EXPECT_EQ(PreviewHeaderValue(u"Cc: " + std::u16string(496, u'b') + u"\U0001F600x"),
              u"Cc: " + std::u16string(496, u'b') + u"\u2026");
}

TEST(BrowserHost, ClickedFileLinkShowsItsMessageInThePane)
{
    ScratchFolder folder;
    folder.Write("linked.eml", "From: Carol <carol@example.com>\r\nSubject: The linked one\r\n"
                               "Content-Type: text/plain; charset=utf-8\r\n\r\nLinked body.\r\n");
    folder.Write("m.eml", "From: Alice <alice@example.com>\r\nSubject: Links\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n"
                          "<html><body><a id=file href=\"file://" +
                              folder.Native("linked.eml") +
                              "\" style=\"display:block;height:30px\">the other message</a></body></html>\r\n");
    auto launcher = std::make_shared<RecordingLauncher>();
    const auto previous = SetProcessLauncher(launcher);
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("m.eml")));
    ASSERT_TRUE(WaitFor([&] { return pane.View()->focusProxy() != nullptr; }));
    ASSERT_EQ(pane.Core().Links().size(), 1u);
    ClickElement(pane, QStringLiteral("file"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return pane.IsNavigationComplete() &&
                   Evaluate(pane, QStringLiteral("document.body.innerText")).toString().contains(
                       QStringLiteral("Linked body."));
        },
        10000));
    EXPECT_TRUE(HasHeaderLine(pane, "Subject: The linked one"));
    EXPECT_TRUE(launcher->calls.empty()); // nothing left the pane
    SetProcessLauncher(previous);
}

TEST(BrowserHost, ClickedInPageLinkScrollsToItsTarget)
{
    ScratchFolder folder;
    folder.Write("m.eml", "From: Alice <alice@example.com>\r\nSubject: Long\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n"
                          "<html><body><a id=jump href=\"#bottom\" style=\"display:block;height:30px\">down</a>"
                          "<div style=\"height:3000px\">space</div><p id=bottom>bottom</p></body></html>\r\n");
    auto launcher = std::make_shared<RecordingLauncher>();
    const auto previous = SetProcessLauncher(launcher);
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("m.eml")));
    ASSERT_TRUE(WaitFor([&] { return pane.View()->focusProxy() != nullptr; }));
    EXPECT_EQ(Evaluate(pane, QStringLiteral("window.scrollY")).toInt(), 0);
    ClickElement(pane, QStringLiteral("jump"));
    EXPECT_TRUE(WaitFor([&] { return Evaluate(pane, QStringLiteral("window.scrollY")).toInt() > 2000; }, 5000));
    EXPECT_TRUE(HasHeaderLine(pane, "Subject: Long")); // still the same message
    EXPECT_TRUE(launcher->calls.empty());
    SetProcessLauncher(previous);
}

TEST(PreviewPageWorker, PagesReachTheirHostOnTheWindowsThreadUnlessAskedAgainOrDropped)
{
    ScratchFolder folder;
    folder.Write("a.eml", "From: a@example.com\r\nSubject: First\r\n\r\nOne.\r\n");
    folder.Write("b.eml", "From: b@example.com\r\nSubject: Second\r\n\r\nTwo.\r\n");
    CPreviewPageWorker& worker = CPreviewPageWorker::Instance();
    struct Delivery {
        const void* host;
        std::u16string subject;
        bool onWindowThread;
    };
    std::vector<Delivery> deliveries;
    const auto record = [&](const void* host) {
        return [&deliveries, host](PreviewPage page) {
            deliveries.push_back({host, page.headerLines.back().second,
                                  QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    };
    int first = 0, second = 0, third = 0;
    worker.Request(&first, folder.Text("a.eml"), folder.Text(), record(&first));
    // Asked again before the first page came: only the second one arrives.
    worker.Request(&second, folder.Text("a.eml"), folder.Text(), record(&second));
    worker.Request(&second, folder.Text("b.eml"), folder.Text(), record(&second));
    ASSERT_TRUE(WaitFor([&] { return deliveries.size() == 2; }, 20000));
    // Dropped once the page was made and was on its way (the window's thread was busy meanwhile).
    worker.Request(&third, folder.Text("a.eml"), folder.Text(), record(&third));
    QThread::msleep(1500);
    worker.Drop(&third);
    WaitFor([] { return false; }, 500);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].host, &first);
    EXPECT_EQ(deliveries[0].subject, u"First");
    EXPECT_EQ(deliveries[1].host, &second);
    EXPECT_EQ(deliveries[1].subject, u"Second");
    EXPECT_TRUE(deliveries[0].onWindowThread && deliveries[1].onWindowThread);
}

TEST(PreviewPageWorker, WhatIsLeftOfAPageIsFreedOnTheWorkersThread)
{
    struct Leftover {
        Leftover(std::atomic<bool>* onWindowThread, std::atomic<int>* count)
            : freedOnWindowThread(onWindowThread), freed(count)
        {
        }
        Leftover(const Leftover&) = delete;
        Leftover& operator=(const Leftover&) = delete;
        std::atomic<bool>* freedOnWindowThread;
        std::atomic<int>* freed;
        ~Leftover()
        {
            *freedOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++*freed;
        }
    };
    CPreviewPageWorker worker;
    std::atomic<bool> onWindowThread{true};
    std::atomic<int> freed{0};
    worker.LetGo(std::make_shared<Leftover>(&onWindowThread, &freed));
    ASSERT_TRUE(WaitFor([&] { return freed.load() == 1; }, 20000));
    EXPECT_FALSE(onWindowThread.load());
    // Once the worker has stopped, it is freed at once.
    worker.Stop();
    worker.LetGo(std::make_shared<Leftover>(&onWindowThread, &freed));
    EXPECT_EQ(freed.load(), 2);
}

TEST(BrowserHost, ThePlaceholderBeforeTheNextMessageLeavesTheViewItsSize)
{
    ScratchFolder folder;
    for (const char* name : {"a", "b"})
        folder.Write(std::string(name) + ".eml", "From: Alice <alice@example.com>\r\nSubject: Message " +
                                                     std::string(name) + "\r\n\r\nBody " + name + ".\r\n");
    cwbPreviewPaneClass pane;
    ASSERT_TRUE(ShowInPane(pane, folder.Text("a.eml")));
    ASSERT_TRUE(pane.HeaderBlock()->isVisible());
    const QSize viewSize = pane.View()->size();
    struct ResizeCount final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } resizes;
    pane.View()->installEventFilter(&resizes);

    // As the results window does it: the placeholder first, then the next message.
    pane.SetBodyHtml(u"<HTML><BODY>Preview Pane</BODY></HTML>", 1);
    pane.Navigate(folder.Text("b.eml"));
    ASSERT_TRUE(WaitFor([&] { return pane.IsNavigationComplete() && pane.Core().Page().markup.contains("Body b."); }));
    EXPECT_EQ(resizes.count, 0);
    EXPECT_EQ(pane.View()->size(), viewSize);
    EXPECT_EQ(HeaderLines(pane), (std::vector<std::string>{"From: Alice <alice@example.com>", "Subject: Message b"}));

    // A message with a line less keeps the block's height: the view is not resized (and not
    // drawn anew at another size), and its one line stands at the block's top.
    folder.Write("c.eml", "From: Carol <carol@example.com>\r\n\r\nBody c.\r\n");
    pane.SetBodyHtml(u"<HTML><BODY>Preview Pane</BODY></HTML>", 1);
    pane.Navigate(folder.Text("c.eml"));
    ASSERT_TRUE(WaitFor([&] { return pane.IsNavigationComplete() && pane.Core().Page().markup.contains("Body c."); }));
    QApplication::processEvents();
    EXPECT_EQ(HeaderLines(pane), (std::vector<std::string>{"From: Carol <carol@example.com>"}));
    EXPECT_EQ(resizes.count, 0);
    EXPECT_EQ(pane.View()->size(), viewSize);
    const QList<QLabel*> shown = pane.HeaderBlock()->findChildren<QLabel*>();
    ASSERT_FALSE(shown.isEmpty());
    for (const QLabel* label : shown)
        EXPECT_LT(label->geometry().top(), label->fontMetrics().height() + 12) << label->text().toStdString();
    // One with more lines than the block has room for makes it grow.
    folder.Write("d.eml", "From: Dan <dan@example.com>\r\nTo: Eve <eve@example.com>\r\nCc: Fay <fay@example.com>\r\n"
                          "Subject: Message d\r\n\r\nBody d.\r\n");
    pane.SetBodyHtml(u"<HTML><BODY>Preview Pane</BODY></HTML>", 1);
    pane.Navigate(folder.Text("d.eml"));
    ASSERT_TRUE(WaitFor([&] { return pane.IsNavigationComplete() && pane.Core().Page().markup.contains("Body d."); }));
    WaitFor([&] { return pane.View()->height() < viewSize.height(); });
    EXPECT_LT(pane.View()->height(), viewSize.height());
    EXPECT_GE(pane.HeaderBlock()->height(), pane.HeaderBlock()->sizeHint().height());

    // A body shown by itself lets the block go.
    ASSERT_TRUE(Show(pane, [&] { pane.SetBodyHtml(u"<p>summary</p>", 1); }));
    WaitFor([&] { return !pane.HeaderBlock()->isVisible(); });
    EXPECT_FALSE(pane.HeaderBlock()->isVisible());
    EXPECT_GT(pane.View()->height(), viewSize.height());
    pane.View()->removeEventFilter(&resizes);
}
