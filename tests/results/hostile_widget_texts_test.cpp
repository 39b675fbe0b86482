// Generated hostile texts (tests/support/hostile_texts.h) as senders, subjects, recipients and
// folder names put through the widgets that show them, offscreen: the refusal box, the prompt's
// label, the results list's cells and a folder menu. A message or a folder adds no line, the
// program's words stand where they are written as the toolkit lays the line out, every
// character of the text is either shown or written by its code, and no "&" becomes a mnemonic.
#include "results/form_info_box.h"
#include "results/prompt_model.h"
#include "results/results_list.h"
#include "support/hostile_texts.h"
#include "text/shown_text.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The field's piece of a line read back (ReadShownText), without the cut mark at its end (cut
// then tells that it was cut).
std::u16string ReadBack(const QString& shown, bool& cut)
{
    std::u16string text = ReadShownText(shown.toStdU16String());
    cut = !text.empty() && text.back() == kShownTextCut;
    if (cut)
        text.pop_back();
    return text;
}

// The field's text is all there: read back whole, or, where it was cut, its start.
void ExpectEveryCharacterShown(const QString& shown, const std::u16string& text)
{
    bool cut = false;
    const std::u16string back = ReadBack(shown, cut);
    if (cut)
        EXPECT_EQ(text.compare(0, back.size(), back), 0);
    else
        EXPECT_EQ(back, text);
}

// Whether the program's words of a line (its first `own` characters) are laid out from the left
// edge, one after the other from left to right, when the toolkit lays the line out as a label does.
void ExpectProgramWordsFromTheLeft(const QString& line, qsizetype own, const QFont& font)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine laidOut = layout.createLine();
    layout.endLayout();
    ASSERT_TRUE(laidOut.isValid());
    qreal previous = -1;
    for (qsizetype i = 0; i < own; ++i) {
        const qreal x = laidOut.cursorToX(static_cast<int>(i));
        if (i == 0) {
            EXPECT_NEAR(x, 0, 0.5) << line.toStdString();
        }
        EXPECT_GT(x, previous) << "character " << i << " of " << line.toStdString();
        previous = x;
    }
}

// No character of the line ends it or draws a line of its own.
void ExpectOneLine(const QString& line)
{
    for (QChar c : line) {
        EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                     c.category() == QChar::Separator_Paragraph)
            << line.toStdString();
    }
}

struct Field {
    const char16_t* label;
    OutsideText STR_FILE_ITEM::*member;
};

} // namespace

TEST(HostileWidgetTexts, RefusalBoxAddsNoLineAndKeepsTheProgramsWords)
{
    const uint32_t seed = HostileTextSeed(8102);
    const std::vector<std::u16string> texts = HostileTexts(seed, 240);
    const Field fields[] = {{u"From: ", &STR_FILE_ITEM::From}, {u"Subject: ", &STR_FILE_ITEM::Subject},
                            {u"To: ", &STR_FILE_ITEM::To}};
    for (std::size_t i = 0; i + 2 < texts.size(); i += 3) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", texts from " + std::to_string(i));
        STR_FILE_ITEM item;
        item.From = texts[i];
        item.Subject = texts[i + 1];
        item.To = texts[i + 2];
        item.SentDate = CMessageDate::Own(u"15.12.2026 18:00");
        STR_INFO_BOX box;
        box.Text = RefusalText(item, true);
        box.Caption = u"Warning";
        FormInfoBox dialog(box);
        const QLabel* label = dialog.TextLabel();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 6);
        for (std::size_t f = 0; f < 3; ++f) {
            const QString prefix = QString::fromUtf16(fields[f].label);
            ASSERT_TRUE(lines[static_cast<qsizetype>(f)].startsWith(prefix));
            ExpectEveryCharacterShown(lines[static_cast<qsizetype>(f)].mid(prefix.size()), (item.*fields[f].member).Raw());
            ExpectProgramWordsFromTheLeft(lines[static_cast<qsizetype>(f)], prefix.size(), label->font());
        }
        EXPECT_EQ(lines[5], QStringLiteral("Marking of originals is disabled."));
        for (const QString& line : lines)
            ExpectOneLine(line);
    }
}

TEST(HostileWidgetTexts, PromptLabelAndListCellsShowEveryCharacterOnOneLine)
{
    const uint32_t seed = HostileTextSeed(8103);
    const std::vector<std::u16string> texts = HostileTexts(seed, 120);
    const QFont font(QStringLiteral("Tahoma"), 9);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + std::to_string(i));
        STR_FILE_ITEM item;
        item.From = item.To = item.Subject = item.FolderName = texts[i];
        item.FilePath = u"/m/1.eml";
        const std::u16string template_ = BuildPromptLabelText(STR_FILE_ITEM(), 3);
        const QStringList lines = Q(BuildPromptLabelText(item, 3)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), Q(template_).split(QStringLiteral("\r\n")).size());
        for (const QString& line : lines) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            if (colon > 0)
                ExpectProgramWordsFromTheLeft(line, colon + 1, font);
            ExpectOneLine(line);
        }
        ExpectEveryCharacterShown(lines[2].mid(6), item.From.Raw());

        STR_RESULTS_INPUT input;
        input.Items.push_back(item);
        CResultsList list(input, false);
        for (int column : {ColumnMailfolder, ColumnFrom, ColumnTo}) {
            const QString cell = Q(list.CellText(0, column));
            ExpectEveryCharacterShown(cell, texts[i]);
        }
    }
}

TEST(HostileWidgetTexts, FolderMenusShowTheNameWithoutAMnemonic)
{
    const uint32_t seed = HostileTextSeed(8104);
    QMenu menu;
    for (const std::u16string& name : HostileTexts(seed, 200)) {
        QAction* action = menu.addAction(Q(ShownMenuText(name)));
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty());
        // What the menu draws: each "&&" as one "&".
        ExpectEveryCharacterShown(action->text().replace(QStringLiteral("&&"), QStringLiteral("&")), name);
    }
}
