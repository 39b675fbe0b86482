// The duplicate prompt: its texts, the header lines it shows, its layout and its place on the
// screen; the window's previews, its four answers and the keys and close requests it ignores.
#include "results/form_prompt.h"
#include "results/preview_pane.h"
#include "results/prompt_model.h"

#include "controls/rich_edit.h"
#include "controls/window_placement.h"
#include "engine/prvx_app.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

const char kDuplicateMessage[] = "From: Alice <alice@example.com>\r\n"
                                 "To: Bob <bob@example.com>\r\n"
                                 "Subject: Quarterly figures\r\n"
                                 "X-Mailer: Tool 1.0\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n"
                                 "\r\n"
                                 "The duplicate's body.\r\n";

const char kOriginalMessage[] = "From: Alice <alice@example.com>\r\n"
                                "To: Bob <bob@example.com>\r\n"
                                "Subject: Quarterly figures (original)\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "\r\n"
                                "The original's body.\r\n";

STR_FILE_ITEM Record()
{
    STR_FILE_ITEM item;
    item.From = u"Alice <alice@example.com>";
    item.Subject = u"Quarterly figures";
    item.To = u"Bob <bob@example.com>";
    item.SentDate = CMessageDate::Own(u"03/04/2024 10:15");
    item.PriorityText = u"Normal";
    item.SizeText = u"2";
    item.IsFlagged = 1;
    item.IsRead = 0;
    item.FolderName = u"Inbox";
    return item;
}

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        theApp.m_strTempFolder = m_scratch.Text("temp");
        std::filesystem::create_directories(m_scratch.Native("temp"));
        m_duplicatePath = ScratchFolder::Utf16(m_scratch.Write("store/dup.eml", kDuplicateMessage));
        m_originalPath = ScratchFolder::Utf16(m_scratch.Write("store/orig.eml", kOriginalMessage));
    }
    void TearDown() override { ResetAppState(); }

    STR_FILE_ITEM Duplicate() const
    {
        STR_FILE_ITEM item = Record();
        item.FilePath = m_duplicatePath;
        item.OriginalFilePath = m_originalPath;
        return item;
    }

    ScratchFolder m_scratch;
    std::u16string m_duplicatePath;
    std::u16string m_originalPath;
};

TEST(PromptModel, LabelShowsTheDetailsWithSubjectAndToShortened)
{
    STR_FILE_ITEM item = Record();
    EXPECT_EQ(BuildPromptLabelText(item, 0),
              u"What would you like to do with this duplicate?\r\n\r\n"
              u"From: Alice <alice@example.com>\r\n"
              u"Subject: Quarterly figures\r\n"
              u"To: Bob <bob@example.com>\r\n"
              u"Date: 03/04/2024 10:15\r\n"
              u"Priority: Normal\r\n"
              u"Size: 2 KB\r\n"
              u"Flagged: Yes\r\n"
              u"Read Status: Unread\r\n"
              u"Mailfolder: Inbox\r\n"
              u"Compared Headers: ");
    // No headers compared: the last line says so.
    const std::u16string none = BuildPromptLabelText(item, 3);
    EXPECT_EQ(none.substr(none.size() - 24), u"\r\nCompared Headers: None");

    struct Case {
        std::u16string text, shown;
    } cases[] = {
        {std::u16string(30, u's'), std::u16string(30, u's')},
        {std::u16string(31, u's'), std::u16string(27, u's') + u"..."},
        {u"", u""},
        // Never cut inside a surrogate pair or between a letter and its mark.
        {std::u16string(26, u's') + u"\U0001F600\U0001F600\U0001F600", std::u16string(26, u's') + u"..."},
        {std::u16string(26, u's') + u"e\u0301\u0301xyz", std::u16string(26, u's') + u"..."},
        {std::u16string(27, u's') + u"\U0001F600xyz", std::u16string(27, u's') + u"..."},
        {std::u16string(25, u's') + u"\U0001F1E9\U0001F1EAxyz", std::u16string(25, u's') + u"..."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ShortenPromptField(OutsideText(test.text)), test.shown);
        item.Subject = test.text;
        item.To = test.text;
        item.From = std::u16string(40, u'f'); // From is never shortened
        const std::u16string label = BuildPromptLabelText(item, 0);
        EXPECT_NE(label.find(u"\r\nSubject: " + test.shown + u"\r\nTo: " + test.shown + u"\r\n"), std::u16string::npos);
        EXPECT_NE(label.find(u"From: " + item.From.Raw() + u"\r\n"), std::u16string::npos);
    }
    // Characters that override the direction of text are shown by their code, so that no field
    // shows in another order than it is written.
    item.From = u"\u202Etxt.exe\u202C <a@b>";
    item.Subject = u"Invoice \u202Efdp.exe";
    item.To = u"\u2067Bob\u2069";
    item.FolderName = u"\u202DInbox";
    const std::u16string plain = BuildPromptLabelText(item, 0);
    EXPECT_NE(plain.find(u"From: <U+202E>txt.exe<U+202C> <a@b>\r\nSubject: Invoice <U+202E>fdp.exe\r\n"
                         u"To: <U+2067>Bob<U+2069>\r\n"),
              std::u16string::npos);
    EXPECT_NE(plain.find(u"Mailfolder: <U+202D>Inbox\r\n"), std::u16string::npos);
    item.IsFlagged = 0;
    item.IsRead = 1;
    const std::u16string read = BuildPromptLabelText(item, 0);
    EXPECT_NE(read.find(u"Flagged: No\r\nRead Status: Read\r\n"), std::u16string::npos);
}

TEST_F(PromptTest, ComparedHeaderLinesFollowTheSettings)
{
    struct Case {
        const char* name;
        int32_t compare;
        int16_t criteria;
        std::vector<std::u16string> names;
        std::u16string lines;
    } cases[] = {
        {"all, name and content", 0, 2, {},
         u"From: Alice <alice@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: Quarterly figures\r\n"
         u"X-Mailer: Tool 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"},
        {"only listed, by name", 2, 1, {u"subject", u"x-mailer"}, u"Subject\r\nX-Mailer\r\n"},
        {"only listed, empty list", 2, 2, {}, u""},
        {"all but listed, by content", 1, 0, {u"From", u"To", u"Content-Type"},
         u": Quarterly figures\r\n: Tool 1.0\r\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        STR_PROMPT_HEADER_SETTINGS settings;
        settings.HeadersCompare = test.compare;
        settings.HeaderCriteria = test.criteria;
        settings.HeaderNames = test.names;
        settings.TempFolder = theApp.m_strTempFolder;
        EXPECT_EQ(BuildComparedHeadersText(OutsideText(m_duplicatePath), settings), test.lines);
    }
    // A file that cannot be read gives no lines.
    STR_PROMPT_HEADER_SETTINGS settings;
    settings.TempFolder = theApp.m_strTempFolder;
    // Encoded words read as the list and the preview show them, in their own charsets; a folded
    // value on one line.
    const std::u16string encoded = ScratchFolder::Utf16(m_scratch.Write(
        "store/encoded.eml", "From: =?utf-8?B?R8O8bnRlciBNw7xsbGVy?= <g@example.de>\r\n"
                             "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n =?utf-8?Q?_aus_M=C3=BCnchen?=\r\n"
                             "X-Plain: =?broken\r\n\r\nBody\r\n"));
    settings.HeaderCriteria = 2;
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(encoded), settings),
              u"From: Günter Müller <g@example.de>\r\nSubject: Grüße aus München\r\nX-Plain: =?broken\r\n");
    // Characters that override the direction of text, raw or in an encoded word, are shown by
    // their code.
    const std::u16string overridden = ScratchFolder::Utf16(m_scratch.Write(
        "store/overridden.eml", "From: =?utf-8?B?4oCudHh0LmV4ZeKArA==?= <r@example.com>\r\n"
                                "Subject: Invoice \xE2\x80\xAE" "fdp.exe\r\n\r\nBody\r\n"));
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(overridden), settings),
              u"From: <U+202E>txt.exe<U+202C> <r@example.com>\r\nSubject: Invoice <U+202E>fdp.exe\r\n");
    // Raw 8-bit bytes read in the message's charset, in quoted strings as elsewhere.
    const std::u16string raw = ScratchFolder::Utf16(m_scratch.Write(
        "store/raw.eml", "From: \"\xA3ukasz\" <l@example.pl>\r\nSubject: \xA3\xF3" "d\xBC\r\n"
                         "Content-Type: text/plain; charset=iso-8859-2\r\n\r\nBody\r\n"));
    settings.HeaderCriteria = 2;
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(raw), settings),
              u"From: \"\u0141ukasz\" <l@example.pl>\r\nSubject: \u0141\u00F3d\u017A\r\n"
              u"Content-Type: text/plain; charset=iso-8859-2\r\n");
    // A field name is shown byte for byte as the key compares it: a byte that is no UTF-8 by its
    // own code, never as one replacement character for all.
    const std::u16string rawNames = ScratchFolder::Utf16(m_scratch.Write(
        "store/raw-names.eml", "X-T\xE9st: v\r\nX-T\xE8st: w\r\nX-\xC3: x\r\n\r\nBody\r\n"));
    settings.HeaderCriteria = 1;
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(rawNames), settings),
              u"X-T<U+DCE9>st\r\nX-T<U+DCE8>st\r\nX-<U+DCC3>\r\n");
    settings.HeaderCriteria = 0;
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(m_scratch.Text("store/missing.eml")), settings), u"");
    EXPECT_EQ(BuildComparedHeadersText(OutsideText(m_scratch.Text("store")), settings), u"");
}

TEST(PromptModel, LeftColumnKeepsItsWidthAndThePreviewsTakeTheRest)
{
    const STR_PROMPT_LAYOUT small = LayOutPrompt({0, 0, 600, 500});
    EXPECT_EQ(small.Icon, (STR_RECT{2, 452, 34, 484}));
    EXPECT_EQ(small.Buttons[0], (STR_RECT{36, 439, 81, 499}));
    EXPECT_EQ(small.Buttons[1], (STR_RECT{85, 439, 130, 499}));
    EXPECT_EQ(small.Buttons[2], (STR_RECT{134, 439, 179, 499}));
    EXPECT_EQ(small.Buttons[3], (STR_RECT{183, 439, 273, 499}));
    EXPECT_EQ(small.Label, (STR_RECT{2, 2, 273, 172}));
    EXPECT_EQ(small.Headers, (STR_RECT{2, 172, 273, 435}));
    EXPECT_EQ(small.Preview, (STR_RECT{277, 0, 600, 230}));
    EXPECT_EQ(small.Caption, (STR_RECT{277, 235, 600, 253}));
    EXPECT_EQ(small.OriginalPreview, (STR_RECT{282, 253, 595, 499}));

    const STR_PROMPT_LAYOUT large = LayOutPrompt({0, 0, 1001, 801});
    EXPECT_EQ(large.Label.right, 273);
    EXPECT_EQ(large.Buttons[3], (STR_RECT{183, 740, 273, 800}));
    EXPECT_EQ(large.Preview, (STR_RECT{277, 0, 1001, 380})); // half of 801, rounded down, less 20
    EXPECT_EQ(large.Caption, (STR_RECT{277, 385, 1001, 403}));
    EXPECT_EQ(large.OriginalPreview, (STR_RECT{282, 403, 996, 800}));
}

TEST_F(PromptTest, GeometryIsReadAsAbsoluteValues)
{
    EXPECT_EQ(ReadPromptGeometry(theApp.m_Settings), (STR_PROMPT_GEOMETRY{100, 100, 600, 500}));
    WritePromptGeometry(theApp.m_Settings, {-200, -50, -700, 450});
    EXPECT_EQ(ReadPromptGeometry(theApp.m_Settings), (STR_PROMPT_GEOMETRY{200, 50, 700, 450}));
    EXPECT_EQ(theApp.m_Settings.GetLong(kPromptSection, u"WindowLeft", 0), -200);
}

// Every part of a prompt stored at STORED, as the prompt fits it into AREA with its frame FRAME,
// lies on AREA, and each of the four buttons has room.
void ExpectPromptOnTheArea(const STR_PROMPT_GEOMETRY& stored, const QMargins& frame, const QRect& area)
{
    // As the prompt reads its place: each value taken as its absolute value.
    const STR_WINDOW_PLACE place =
        FitToWorkArea({std::abs(stored.Left), std::abs(stored.Top), std::abs(stored.Width), std::abs(stored.Height)},
                      QSize(kPromptMinimumSize, kPromptMinimumSize), frame, {area}, 0);
    SCOPED_TRACE(::testing::Message() << "stored " << stored.Left << "," << stored.Top << " " << stored.Width << "x"
                                      << stored.Height << " on " << area.x() << "," << area.y() << " "
                                      << area.width() << "x" << area.height());
    const QPoint client(place.Left + frame.left(), place.Top + frame.top());
    const STR_PROMPT_LAYOUT layout = LayOutPrompt({0, 0, place.Width, place.Height});
    std::vector<STR_RECT> parts(layout.Buttons.begin(), layout.Buttons.end());
    for (const STR_RECT& part :
         {layout.Icon, layout.Label, layout.Headers, layout.Preview, layout.Caption, layout.OriginalPreview})
        parts.push_back(part);
    for (const STR_RECT& part : parts) {
        if (part.Width() <= 0 || part.Height() <= 0)
            continue;
        const QRect onScreen(client.x() + part.left, client.y() + part.top, part.Width(), part.Height());
        ASSERT_TRUE(area.contains(onScreen)) << "a part at " << onScreen.x() << "," << onScreen.y() << " "
                                             << onScreen.width() << "x" << onScreen.height();
    }
    for (const STR_RECT& button : layout.Buttons)
        ASSERT_GT(button.Height(), 0) << "a button with no room";
}

// Whatever size and place the prompt kept, on whatever screen it opens, every part of it lies on
// that screen's work area: the four buttons, its only way on, above all.
TEST_F(PromptTest, EveryPartOfAPromptFittedToTheWorkAreaIsOnIt)
{
    const std::vector<QRect> areas = {QRect(0, 0, 800, 600),     QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768),
                                      QRect(1920, 0, 1280, 1024), QRect(0, 0, 800, 480),  QRect(0, 0, 640, 400),
                                      QRect(-1280, 200, 1280, 800), QRect(0, 32, 1024, 736)};
    const std::vector<QMargins> frames = {QMargins(), QMargins(1, 1, 1, 1), kFrameAllowance};
    const std::vector<int> sizes = {-4000, 0, 100, 400, 401, 799, 1200, 2000, 4000, 9000};
    const std::vector<int> corners = {-32000, -200, -1, 0, 2, 300, 1500, 1919, 2500, 32000};
    for (const QRect& area : areas)
        for (const QMargins& frame : frames)
            for (const int width : sizes)
                for (const int height : sizes)
                    for (const int left : corners)
                        for (const int top : corners)
                            ASSERT_NO_FATAL_FAILURE(ExpectPromptOnTheArea({left, top, width, height}, frame, area));
}

TEST_F(PromptTest, ShowsTheDuplicateItsHeadersAndBothPreviews)
{
    theApp.m_nHeadersCompare = 2;
    theApp.m_nHeaderCriteria = 2;
    theApp.m_HeaderNames = {u"Subject"};
    FormPrompt prompt(Duplicate());
    prompt.show();
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Duplicate Detected - Call for Action"));
    EXPECT_TRUE(prompt.TextLabel()->text().startsWith(QStringLiteral("What would you like")));
    EXPECT_TRUE(prompt.TextLabel()->text().endsWith(QStringLiteral("\nCompared Headers: ")));
    EXPECT_TRUE(prompt.HeadersBox()->isVisible());
    EXPECT_EQ(prompt.HeadersBox()->GetText(0, false), u"Subject: Quarterly figures\r\n");
    EXPECT_TRUE(prompt.HeadersBox()->isReadOnly());
    EXPECT_EQ(prompt.size(), QSize(600, 500));
    EXPECT_EQ(prompt.pos(), QPoint(100, 100));
    EXPECT_EQ(prompt.Button(0)->geometry(), QRect(36, 439, 45, 60));
    EXPECT_EQ(prompt.DuplicatePreview()->geometry(), QRect(277, 0, 323, 230));
    // Never smaller than 400 x 400; the left column keeps its width as the previews grow.
    prompt.resize(300, 200);
    EXPECT_EQ(prompt.size(), QSize(400, 400));
    prompt.resize(900, 600);
    EXPECT_EQ(prompt.TextLabel()->geometry(), QRect(2, 2, 271, 170));
    EXPECT_EQ(prompt.OriginalPreview()->geometry().right(), 900 - 5 - 1);
    prompt.resize(600, 500);
    EXPECT_TRUE(WaitFor([&] { return prompt.Button(0)->hasFocus(); }, 2000));
    const QString buttonTexts[] = {QStringLiteral("&Delete"), QStringLiteral("&Mark"), QStringLiteral("&Skip"),
                                   QStringLiteral("Add to &Results")};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(prompt.Button(i)->text(), buttonTexts[i]);

    // Both message files are shown, each in its own preview.
    const auto shows = [](cwbPreviewPaneClass* pane, const std::u16string& text) {
        return pane->IsNavigationComplete() &&
               PreviewPageMarkup(pane->Core().Page()).find(text) != std::u16string::npos;
    };
    EXPECT_TRUE(WaitFor([&] {
        return shows(prompt.DuplicatePreview(), u"The duplicate's body.") &&
               shows(prompt.OriginalPreview(), u"The original's body.");
    }));
    EXPECT_EQ(PreviewPageMarkup(prompt.DuplicatePreview()->Core().Page()).find(u"original's"), std::u16string::npos);

    // A long subject is shortened in the prompt's copy of the record as well.
    STR_FILE_ITEM longSubject = Duplicate();
    longSubject.Subject = std::u16string(31, u's');
    theApp.m_nHeadersCompare = 3;
    FormPrompt second(longSubject);
    EXPECT_EQ(second.Record().Subject, std::u16string(27, u's') + u"...");
    EXPECT_TRUE(second.TextLabel()->text().endsWith(QStringLiteral("\nCompared Headers: None")));
    second.show();
    EXPECT_FALSE(second.HeadersBox()->isVisible());
}

TEST_F(PromptTest, OnlyItsButtonsCloseItEachWithItsAnswer)
{
    for (size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        FormPrompt prompt(Duplicate());
        std::vector<int32_t> answers;
        QObject::connect(&prompt, &FormPrompt::answered, [&](int32_t action) { answers.push_back(action); });
        prompt.show();
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&prompt, &press);
        }
        prompt.close();   // the window manager's close (Alt+F4)
        prompt.reject();
        prompt.OnCommand(32876); // not one of its commands
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_TRUE(answers.empty());

        prompt.move(150, 160);
        prompt.resize(700, 450);
        prompt.Button(index)->click();
        EXPECT_FALSE(prompt.isVisible());
        EXPECT_EQ(answers, std::vector<int32_t>{kPromptButtons[index].Action});
        EXPECT_EQ(prompt.Answer(), kPromptButtons[index].Action);
        prompt.OnCommand(kPromptButtons[0].CommandId); // a late command gives no second answer
        EXPECT_EQ(answers.size(), 1u);
        // The place is kept for the next prompt.
        EXPECT_EQ(ReadPromptGeometry(theApp.m_Settings), (STR_PROMPT_GEOMETRY{150, 160, 700, 450}));
    }
    EXPECT_EQ(PromptActionOfCommand(32875), ActionDelete);
    EXPECT_EQ(PromptActionOfCommand(32829), ActionMark);
    EXPECT_EQ(PromptActionOfCommand(101), ActionPrompt);
    EXPECT_EQ(PromptActionOfCommand(103), ActionDisplay);
}

TEST_F(PromptTest, OpenedPromptIsModalToItsOwnerAndAnswersOnce)
{
    auto* owner = new QWidget;
    owner->show();
    std::vector<int32_t> answers;
    QPointer<FormPrompt> prompt = OpenFormPrompt(Duplicate(), owner, [&](int32_t action) { answers.push_back(action); });
    ASSERT_TRUE(prompt);
    // Opening returned at once; the prompt blocks its owner only.
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    EXPECT_EQ(prompt->parentWidget(), owner);
    EXPECT_TRUE(answers.empty());
    prompt->Button(1)->click();
    EXPECT_EQ(answers, std::vector<int32_t>{ActionMark});
    // It deletes itself once the event loop is back (the test has none: it sends the deletion).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompt.isNull());

    // A prompt that goes with its owner, unanswered, says so once.
    QPointer<FormPrompt> orphan = OpenFormPrompt(Duplicate(), owner, [&](int32_t action) { answers.push_back(action); });
    delete owner;
    EXPECT_TRUE(orphan.isNull());
    EXPECT_EQ(answers, (std::vector<int32_t>{ActionMark, -1}));
}

} // namespace
