// The preview's header block on a real X server: the address a reply goes to is what the screen
// shows, whole and from left to right, however the name and the comments around it are written.
#include "display/display_test.h"
#include "results/message_preview.h"
#include "results/preview_pane.h"
#include "support/drawn_text.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QLabel>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct DrawnAddressCase
{
    std::string name;
    std::string from;    // the value of From, Sender and Reply-To as the message writes it
    std::string address; // the address a reply goes to, as drawn
};

// The header block's value label of the line of that number.
QLabel* HeaderValueOf(WebBrowserEx& pane, size_t line)
{
    const QList<QLabel*> labels = pane.HeaderBlock()->findChildren<QLabel*>();
    const qsizetype at = static_cast<qsizetype>(2 * line + 1);
    return at < labels.size() ? labels[at] : nullptr;
}

// Glyphs drawn without shades at whole pixels, so that a text draws alike wherever it stands.
void DrawGlyphsAtWholePixels(QWidget& pane)
{
    QFont font = pane.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    pane.setFont(font);
}

// "m.eml" in the folder: a message whose From, Sender and Reply-To are the value.
void WriteMessageFrom(ScratchFolder& folder, const std::string& from)
{
    folder.Write("m.eml", "From: " + from + "\r\nSender: " + from + "\r\nReply-To: " + from +
                              "\r\nSubject: Hello\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n");
}

bool Navigated(WebBrowserEx& pane, const std::u16string& path)
{
    int completed = 0;
    const auto connection = QObject::connect(&pane, &WebBrowserEx::documentComplete, [&] { ++completed; });
    pane.Navigate(path);
    const bool ok = WaitFor([&] { return completed > 0 && pane.IsNavigationComplete(); }, 30000);
    QObject::disconnect(connection);
    return ok;
}

} // namespace

// Each value as From, Sender and Reply-To, in a narrow and in a wide pane: the screen, read back
// from the server, holds the address drawn as a label draws it alone, and the line holds it.
// With PRVX_DISPLAY_SHOTS set to a folder, the pane's picture by `xwd -root` is kept there.
TEST(HeaderBlockDisplay, TheScreenShowsTheAddressAReplyGoesToFromLeftToRight)
{
    PRVX_REQUIRE_DISPLAY();
    std::string office;
    for (int i = 0; i < 90; ++i)
        office += (i ? " " : "") + std::string("Office");
    const std::vector<DrawnAddressCase> cases = {
        {"comment_in_brackets", "\"Chief Executive\" <(ceo@yourcompany.example>) (" + office + ") mallory@evil.example>",
         "<mallory@evil.example>"},
        {"parsed_address", "Chief Executive <(a)\r\n mallory (ceo@yourcompany.example>) @ (b) evil.example (ceo@yourcompany.example)>",
         "<mallory@evil.example>"},
        {"hebrew_name", "=?utf-8?b?15DXkdeS?= <2024@10.example>", "<2024@10.example>"},
        {"arabic_name", "=?utf-8?b?2KfZhNmF2K/Zitix?= <2024@10.example>", "<2024@10.example>"},
    };
    const char* shots = std::getenv("PRVX_DISPLAY_SHOTS");

    cwbPreviewPaneClass pane;
    DrawGlyphsAtWholePixels(pane);
    pane.setGeometry(20, 20, 320, 300);
    ASSERT_TRUE(ShowOnScreen(pane));
    for (const DrawnAddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        WriteMessageFrom(folder, c.from);
        pane.resize(320, 300);
        ASSERT_TRUE(Navigated(pane, folder.Text("m.eml")));
        for (const int width : {320, 1000}) {
            SCOPED_TRACE(width);
            pane.resize(width, 300);
            ASSERT_TRUE(WaitFor([&] { return HeaderValueOf(pane, 2) && HeaderValueOf(pane, 0)->width() > width - 200; }));
            // Drawn and on the screen.
            QApplication::processEvents();
            QTest::qWait(200);
            for (size_t line = 0; line < 3; ++line) {
                QLabel* value = HeaderValueOf(pane, line);
                ASSERT_TRUE(value);
                const QString shown = QString::fromStdU16String(WithoutDirectionMarks(value->text().toStdU16String()));
                EXPECT_TRUE(shown.contains(QString::fromStdString(c.address))) << shown.toStdString();
                const QRect area(value->mapToGlobal(QPoint(0, 0)), value->size());
                const Ink screen = InkOfImage(ScreenArea(area));
                EXPECT_TRUE(HoldsInk(screen, InkOfTextAlone(*value, QString::fromStdString(c.address))))
                    << "line " << line << ": " << shown.toStdString();
            }
            if (shots != nullptr && *shots != '\0') {
                std::string error;
                const QImage shot = ScreenAreaByXwd(pane.frameGeometry(), error);
                EXPECT_FALSE(shot.isNull()) << error;
                shot.save(QDir(QString::fromUtf8(shots)).filePath(QString::fromStdString(c.name) + QStringLiteral("_") +
                                                                   QString::number(width) + QStringLiteral(".png")));
            }
        }
    }
}

namespace {

// A label of an address as the generator writes it: Hebrew or Arabic letters, digits, or Latin.
std::string AddressLabel(std::mt19937& random)
{
    static const char* const kLabels[] = {"\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                          "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD8\xB1", "10", "2024", "7",
                                          "mallory", "ceo"};
    return kLabels[random() % std::size(kLabels)];
}

// The address drawn as its readers read it, label by label in its written order from left to
// right, each label in its own direction: a left-to-right override around the separators, each
// label isolated inside it.
QString WrittenOrder(const QString& address)
{
    QString drawn = QStringLiteral("\u202D");
    QString label;
    for (const QChar c : address) {
        if (QStringLiteral("<>@.").contains(c)) {
            if (!label.isEmpty())
                drawn += QStringLiteral("\u2068") + label + QStringLiteral("\u2069");
            label.clear();
            drawn += c;
        } else {
            label += c;
        }
    }
    if (!label.isEmpty())
        drawn += QStringLiteral("\u2068") + label + QStringLiteral("\u2069");
    return drawn + QStringLiteral("\u202C");
}

unsigned RightToLeftSeed()
{
    const char* text = std::getenv("PRVX_RTL_ADDRESS_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 7106u;
}

} // namespace

// Addresses holding right-to-left letters beside digits, a few known ones and a sample from a
// seed: the screen, read back from the server, holds each address as its readers read it, label
// by label in the written order ("<דוגמה@10.example>", never "<10@דוגמה.example>").
TEST(HeaderBlockDisplay, RightToLeftAddressesKeepTheOrderTheyAreWrittenIn)
{
    PRVX_REQUIRE_DISPLAY();
    std::vector<std::string> addresses = {"\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94@10.example",
                                          "mallory@\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94.10.example",
                                          "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.2024@evil.example"};
    std::mt19937 random(RightToLeftSeed());
    for (int i = 0; i < 5; ++i) {
        std::string local = AddressLabel(random);
        if (random() % 2 == 0)
            local += "." + AddressLabel(random);
        std::string domain = AddressLabel(random) + "." + AddressLabel(random) + ".example";
        addresses.push_back(local + "@" + domain);
    }
    cwbPreviewPaneClass pane;
    DrawGlyphsAtWholePixels(pane);
    pane.setGeometry(20, 20, 1000, 300);
    ASSERT_TRUE(ShowOnScreen(pane));
    for (const std::string& address : addresses) {
        SCOPED_TRACE("seed " + std::to_string(RightToLeftSeed()) + ": " + address);
        ScratchFolder folder;
        WriteMessageFrom(folder, "CEO <" + address + ">");
        ASSERT_TRUE(Navigated(pane, folder.Text("m.eml")));
        ASSERT_TRUE(WaitFor([&] { return HeaderValueOf(pane, 2) != nullptr; }));
        QApplication::processEvents();
        QTest::qWait(200);
        const QString expected = WrittenOrder(QStringLiteral("<") + QString::fromStdString(address) + QStringLiteral(">"));
        for (size_t line = 0; line < 3; ++line) {
            QLabel* value = HeaderValueOf(pane, line);
            ASSERT_TRUE(value);
            const QRect area(value->mapToGlobal(QPoint(0, 0)), value->size());
            EXPECT_TRUE(HoldsInk(InkOfImage(ScreenArea(area)), InkOfTextAlone(*value, expected)))
                << "line " << line << " does not show the address in its written order";
        }
    }
}

namespace {

// The header block's value label whose line has that label, null when none has.
QLabel* HeaderValueLabeled(WebBrowserEx& pane, const QString& name)
{
    const QList<QLabel*> labels = pane.HeaderBlock()->findChildren<QLabel*>();
    for (qsizetype at = 0; at + 1 < labels.size(); at += 2) {
        if (labels[at]->text() == name)
            return labels[at + 1];
    }
    return nullptr;
}

} // namespace

// Each field whole on the screen: after a NUL of an encoded word the rest of a name, a subject
// and an attachment's name are drawn (the NUL by its code, as the block draws every control that
// is no white space), and a raw 8-bit Subject without a charset reads as the Russian words it is
// written in, as the list and the prompt show it. Read back from the server.
TEST(HeaderBlockDisplay, EveryFieldIsDrawnWhole)
{
    PRVX_REQUIRE_DISPLAY();
    struct Row {
        const char* what;
        std::string message; // a path of the test data, or the message itself
        QString label, shown;
    } rows[] = {
        {"a NUL in the subject", std::string(PRVX_TEST_DATA_DIR) + "/store/nul_in_fields.eml",
         QStringLiteral("Subject:"), QStringLiteral("Account safe<U+0000> - this is a phishing test")},
        {"a NUL in an attachment's name", "", QStringLiteral("Attachments:"), QStringLiteral("invoice.pdf<U+0000>.exe")},
        {"raw KOI8-R", "From: a@example.com\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n\r\nBody.\r\n",
         QStringLiteral("Subject:"), QStringLiteral("\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442")},
    };
    cwbPreviewPaneClass pane;
    DrawGlyphsAtWholePixels(pane);
    pane.setGeometry(20, 20, 900, 300);
    ASSERT_TRUE(ShowOnScreen(pane));
    ScratchFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A message from the test data, or one written here; none: the one shown before.
        if (row.message.starts_with("/")) {
            ASSERT_TRUE(Navigated(pane, QString::fromStdString(row.message).toStdU16String()));
        } else if (!row.message.empty()) {
            folder.Write("m.eml", row.message);
            ASSERT_TRUE(Navigated(pane, folder.Text("m.eml")));
        }
        QLabel* value = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (value = HeaderValueLabeled(pane, row.label)) != nullptr; }));
        QApplication::processEvents();
        QTest::qWait(200);
        const QString shown = QString::fromStdU16String(WithoutDirectionMarks(value->text().toStdU16String()));
        EXPECT_EQ(shown, row.shown);
        const QRect area(value->mapToGlobal(QPoint(0, 0)), value->size());
        EXPECT_TRUE(HoldsInk(InkOfImage(ScreenArea(area)), InkOfTextAlone(*value, row.shown)));
    }
}
