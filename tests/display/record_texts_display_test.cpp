// The prompt and the results list on a real X server, for messages whose Date field is no date
// and is kept as written: one folded to forge a line of the program's own, one with an override
// left open. Read back from the screen: the program's lines are drawn in their order and not
// turned around, and the field stays on its line with its controls by their code.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "results/form_prompt.h"
#include "results/form_results.h"
#include "results/results_list.h"
#include "support/drawn_text.h"
#include "support/results_items.h"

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
