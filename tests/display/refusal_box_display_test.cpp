// The refusal box of the results window on a real X server, with the From, Subject and To of a
// message made to forge lines and turn text around: the screen shows the program's own
// sentence from left to right, and the message's line ends and direction controls by their code
// on the field's own line.
#include "display/display_test.h"
#include "engine/info_box.h"
#include "results/form_info_box.h"
#include "results/results_list.h"
#include "support/drawn_text.h"

#include <QDir>
#include <QLabel>

#include <cstdlib>

// With PRVX_DISPLAY_SHOTS set to a folder, the box's picture as the screen shows it is kept there.
TEST(RefusalBoxDisplay, TheScreenShowsTheProgramsWordsInOrderAndNoForgedLine)
{
    PRVX_REQUIRE_DISPLAY();
    STR_FILE_ITEM item;
    item.From = u"Helpdesk \u202Etnemyap";
    item.Subject = u"Invoice 4711\r\nFrom: ceo@bank.example\r\nTo: finance@bank.example";
    item.To = u"\u05D3\u05D5\u05D2\u05DE\u05D4 <\u05D3\u05D5\u05D2\u05DE\u05D4@10.example>";
    item.SentDate = CMessageDate::Own(u"15.12.2026 18:00");
    STR_INFO_BOX box;
    box.Text = RefusalText(item, false);
    box.Details = kRefusalDetails;
    box.Caption = u"Warning";
    FormInfoBox dialog(box);
    QLabel* label = dialog.TextLabel();
    // Glyphs drawn without shades at whole pixels, so that a text draws alike wherever it stands.
    QFont font = label->font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    label->setFont(font);
    ASSERT_TRUE(ShowOnScreen(dialog));

    const QImage screen = ScreenArea(ScreenRect(*label));
    if (const char* shots = std::getenv("PRVX_DISPLAY_SHOTS"))
        ScreenArea(ScreenRect(dialog)).save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("refusal_box.png")));
    const Ink drawn = InkOfImage(screen);
    // The program's words, each as a label draws it alone: in their order, not turned around.
    for (const QString& words : {QStringLiteral("Deletion of originals is disabled."), QStringLiteral("Subject:"),
                                 QStringLiteral("To:"), QStringLiteral("Date:")}) {
        SCOPED_TRACE(words.toStdString());
        EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, words)));
    }
    // The forged line ends and the override are shown where the message put them, on the field's line.
    EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, QStringLiteral("4711<U+000D><U+000A>From:"))));
    EXPECT_TRUE(HoldsInk(drawn, InkOfTextAlone(*label, QStringLiteral("<U+202E>tnemyap"))));
    EXPECT_EQ(label->text().count(QLatin1Char('\n')), 5);
}
