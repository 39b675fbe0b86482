// The prompt and the results list on a real X server, for messages whose Date field is no date
// and is kept as written: one folded to forge a line of the program's own, one with an override
// left open. Read back from the screen: the program's lines are drawn in their order and not
// turned around, and the field stays on its line with its controls by their code.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "platform/storecom/storemessagefile.h"
#include "results/form_prompt.h"
#include "results/form_results.h"
#include "results/results_list.h"
#include "support/drawn_text.h"
#include "support/results_items.h"
#include "text/codepage.h"

#include <QLabel>
#include <QTableView>

namespace {

class RecordTextsDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        theApp.m_Settings.m_productName = u"ParvexDisplayTest";
        theApp.m_nHeadersCompare = 3;
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    }
    void TearDown() override
    {
        CloseWindowsAndReset();
        [[maybe_unused]] const bool wiped = theApp.m_Settings.DeleteAll(); // what the test left, if anything
    }
};

// Glyphs drawn without shades at whole pixels, so that a text draws alike wherever it stands.
void UseSharpFont(QWidget& widget)
{
    QFont font = widget.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    widget.setFont(font);
}

struct DateRow {
    const char* what;
    std::u16string field;     // the Date field as the scan keeps it
    QString shown;            // as the screen is to show it, on the Date line
};

const DateRow kRows[] = {
    {"a fold that forges a line", u"sometime soon Priority: High (FORGED)",
     QStringLiteral("Date: sometime soon Priority: High (FORGED)")},
    {"an override left open", u"\u202E6202 ceD 51 ,euT", QStringLiteral("Date: <U+202E>6202 ceD 51 ,euT")},
    {"a line separator", u"soon\u2028Priority: High", QStringLiteral("Date: soon<U+2028>Priority: High")},
};

STR_FILE_ITEM ItemDated(const ScratchFolder& scratch, const DateRow& row, const std::string& name)
{
    scratch.Write(name, "From: a@example.com\r\nSubject: Invoice\r\n\r\nBody\r\n");
    STR_FILE_ITEM item;
    item.FilePath = scratch.Text(name);
    item.OriginalFilePath = scratch.Text(name);
    item.From = u"Alice <a@example.com>";
    item.Subject = u"Invoice";
    item.To = u"Bob <b@example.com>";
    item.FolderName = u"Inbox";
    item.SentDate = CMessageDate::Written(OutsideText(row.field));
    item.SizeText = u"12";
    item.PriorityText = u"Normal";
    item.IsDuplicate = 1;
    return item;
}

} // namespace

TEST_F(RecordTextsDisplayTest, ThePromptDrawsItsLinesInOrderWhateverTheDateFieldHolds)
{
    for (const DateRow& row : kRows) {
        SCOPED_TRACE(row.what);
        FormPrompt prompt(ItemDated(m_scratch, row, "p.eml"));
        QLabel* label = prompt.TextLabel();
        UseSharpFont(*label);
        label->setMinimumWidth(520);
        prompt.resize(1100, 600);
        ASSERT_TRUE(ShowOnScreen(prompt));
        // The label holds the program's eleven lines and its last words, no more.
        EXPECT_EQ(label->text().count(QLatin1Char('\n')), 11);
        const Ink drawn = InkOfImage(ScreenArea(ScreenRect(*label)));
        for (const QString& line : {row.shown, QStringLiteral("Priority: Normal"), QStringLiteral("Size: 12 KB"),
                                    QStringLiteral("Flagged: No"), QStringLiteral("Read Status: Unread"),
                                    QStringLiteral("Mailfolder: Inbox"), QStringLiteral("Compared Headers: None")}) {
            SCOPED_TRACE(line.toStdString());
            EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, line)));
        }
        prompt.close();
    }
}

TEST_F(RecordTextsDisplayTest, TheListsDateColumnShowsTheFieldByItsCodesOnItsRow)
{
    STR_RESULTS_INPUT input;
    for (size_t i = 0; i < std::size(kRows); ++i)
        input.Items.push_back(ItemDated(m_scratch, kRows[i], "r" + std::to_string(i) + ".eml"));
    input.DuplicatesCount = static_cast<int32_t>(input.Items.size());
    FormResults* window = OpenResultsWindow(input, {});
    ASSERT_NE(window, nullptr);
    QTableView* view = window->View();
    UseSharpFont(*view);
    view->setColumnWidth(ColumnDate, 520);
    window->resize(1500, 700);
    ASSERT_TRUE(ShowOnScreen(*window));
    QLabel alone;
    alone.setFont(view->font());
    for (int32_t row = 0; row < static_cast<int32_t>(window->List().m_Rows.size()); ++row) {
        const CMessageDate& date = window->List().m_Rows[static_cast<size_t>(row)].SentDate;
        const DateRow* expected = nullptr;
        for (const DateRow& candidate : kRows)
            if (candidate.field == date.Raw())
                expected = &candidate;
        ASSERT_NE(expected, nullptr);
        SCOPED_TRACE(expected->what);
        const QRect cell = view->visualRect(view->model()->index(row, ColumnDate));
        const QRect onScreen(view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        const Ink drawn = InkOfImage(ScreenArea(onScreen));
        // The cell holds the field by its codes, on its own row; the program's other columns
        // of the row are not drawn into it.
        EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(alone, expected->shown.mid(6))));
    }
}

namespace {

// A record whose sender and subject come from a message's fields as the scan takes them: the
// store's properties of the file, read back as the scan reads them.
STR_FILE_ITEM ItemFromFields(const ScratchFolder& scratch, const std::string& name, const std::string& header)
{
    scratch.Write(name, header + "Date: Tue, 15 Dec 2026 10:00:00 +0000\r\n\r\nBody\r\n");
    STR_MESSAGE_FILE_PROPS props;
    EXPECT_TRUE(ReadMessageFileProps(scratch.Native(name), props));
    STR_FILE_ITEM item;
    item.FilePath = scratch.Text(name);
    item.OriginalFilePath = scratch.Text(name);
    item.From = Utf8KeepingUnitsToWide(props.displayFrom);
    item.Subject = Utf8KeepingUnitsToWide(props.normalSubject);
    item.To = u"Bob <b@example.com>";
    item.FolderName = u"Inbox";
    item.SentDate = CMessageDate::Written(OutsideText(std::u16string(u"Tue, 15 Dec 2026 10:00:00 +0000")));
    item.SizeText = u"12";
    item.PriorityText = u"Normal";
    item.IsDuplicate = 1;
    return item;
}

const char kNulFields[] = "From: =?utf-8?b?WW91ciBCYW5rACAobm90IHJlYWxseSk=?= <x@evil.example>\r\n"
                          "Subject: =?utf-8?q?Account_safe=00_-_this_is_a_phishing_test?=\r\n";

} // namespace

// A NUL in an encoded word of the sender or the subject cuts nothing in the list or the prompt:
// the screen shows it by its code, the rest of the field after it, read back from the server. A
// raw 8-bit subject without a charset reads as the words it is written in, as the preview shows it.
TEST_F(RecordTextsDisplayTest, ANulInAFieldIsShownByItsCodeWithTheRestAfterIt)
{
    struct Cell {
        int column;
        std::u16string raw;
        QString shown;
    } cells[] = {
        {ColumnFrom, std::u16string(u"Your Bank\0 (not really)", 23), QStringLiteral("Your Bank<U+0000> (not really)")},
        {ColumnSubject, std::u16string(u"Account safe\0 - this is a phishing test", 39),
         QStringLiteral("Account safe<U+0000> - this is a phishing test")},
        {ColumnSubject, u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442",
         QStringLiteral("\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442")},
    };
    STR_RESULTS_INPUT input;
    input.Items.push_back(ItemFromFields(m_scratch, "nul.eml", kNulFields));
    input.Items.push_back(ItemFromFields(m_scratch, "koi8.eml", "From: Ann <a@example.com>\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n"));
    input.DuplicatesCount = 2;
    FormResults* window = OpenResultsWindow(input, {});
    ASSERT_NE(window, nullptr);
    QTableView* view = window->View();
    UseSharpFont(*view);
    view->setColumnWidth(ColumnFrom, 420);
    view->setColumnWidth(ColumnSubject, 520);
    window->resize(1500, 700);
    ASSERT_TRUE(ShowOnScreen(*window));
    QLabel alone;
    alone.setFont(view->font());
    for (const Cell& expected : cells) {
        SCOPED_TRACE(expected.shown.toStdString());
        int32_t found = -1;
        for (int32_t row = 0; row < static_cast<int32_t>(window->List().m_Rows.size()); ++row) {
            const STR_FILE_ITEM& item = window->List().m_Rows[static_cast<size_t>(row)];
            if ((expected.column == ColumnFrom ? item.From : item.Subject).Raw() == expected.raw)
                found = row;
        }
        ASSERT_GE(found, 0);
        const QRect cell = view->visualRect(view->model()->index(found, expected.column));
        const QRect onScreen(view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        EXPECT_TRUE(HoldsInk(InkOfImage(ScreenArea(onScreen)), InkOfTextAlone(alone, expected.shown)));
    }
    window->close();

    FormPrompt prompt(ItemFromFields(m_scratch, "p.eml", kNulFields));
    QLabel* label = prompt.TextLabel();
    UseSharpFont(*label);
    label->setMinimumWidth(640);
    prompt.resize(1100, 600);
    ASSERT_TRUE(ShowOnScreen(prompt));
    // The prompt shortens a field to 27 characters: the NUL counts as one.
    const QString subject = QStringLiteral("Subject: Account safe<U+0000> - this is a");
    EXPECT_TRUE(label->text().contains(subject)) << label->text().toStdString();
    const Ink drawn = InkOfImage(ScreenArea(ScreenRect(*label)));
    EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, subject)));
    EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, QStringLiteral("From: Your Bank<U+0000> (not really)"))));
    prompt.close();
}
