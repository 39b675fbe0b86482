// Generated hostile texts (tests/support/hostile_texts.h) as senders, subjects, recipients and
// folder names put through the widgets that show them, offscreen: the refusal box, the prompt's
// label, the results list's cells and a folder menu. A message or a folder adds no line, the
// program's words stand where they are written as the toolkit lays the line out, every
// character of the text is either shown or written by its code, and no "&" becomes a mnemonic.
#include "engine/comparison_key.h"
#include "engine/store_dates.h"
#include "results/form_info_box.h"
#include "results/message_preview.h"
#include "results/prompt_model.h"
#include "results/results_list.h"
#include "support/hostile_texts.h"
#include "support/scratch_folder.h"
#include "text/base64.h"
#include "text/codepage.h"
#include "text/shown_text.h"

#include <unicode/locid.h>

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

// The characters that end a line or turn text around where they stand as themselves.
bool BreaksOrTurns(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// No character of the line ends it or turns it around, and its isolates are balanced: what the
// helper adds around a field closes where the field ends.
void ExpectNothingAsItself(const QString& line)
{
    int open = 0;
    for (QChar c : line) {
        EXPECT_FALSE(BreaksOrTurns(c.unicode())) << "U+" << std::hex << static_cast<int>(c.unicode()) << " in " << line.toStdString();
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) {
            ++open;
        } else if (c.unicode() == 0x2069) {
            EXPECT_GE(--open, 0) << line.toStdString();
        }
    }
    EXPECT_EQ(open, 0) << line.toStdString();
}

// The prompt's label, line by line: the program's words in their order, each at the start of its
// own line, laid out from the left; each line one line, nothing that breaks or turns it as itself.
void ExpectPromptLinesInOrder(const std::u16string& label, const QFont& font)
{
    static const char16_t* const kStarts[] = {u"What would you like to do with this duplicate?", u"", u"From: ",
                                              u"Subject: ", u"To: ", u"Date: ", u"Priority: ", u"Size: ",
                                              u"Flagged: ", u"Read Status: ", u"Mailfolder: ", u"Compared Headers: "};
    const QStringList lines = Q(label).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(kStarts)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString start = QString::fromUtf16(kStarts[i]);
        EXPECT_TRUE(lines[i].startsWith(start)) << lines[i].toStdString();
        if (!start.isEmpty())
            ExpectProgramWordsFromTheLeft(lines[i], start.size() - 1, font);
        ExpectNothingAsItself(lines[i]);
    }
}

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

// A message's Date field that is no date is kept as the message writes it (unfolded, one line) and
// shown by the helper in every text built from the record: a fold, a line or paragraph separator,
// NEL, an override or an isolate left open, a control byte neither add a line nor turn the
// program's words around, and the field reads back as it is.
TEST(HostileWidgetTexts, ADateFieldThatIsNoDateStaysOnItsLineInEveryText)
{
    const struct {
        const char* what;
        std::string raw;       // the field as the file holds it
        std::u16string field;  // as a mail reader reads it, unfolded (Python's email)
    } rows[] = {
        {"folded with a tab", "sometime soon\r\n\tPriority: High (FORGED)", u"sometime soon Priority: High (FORGED)"},
        {"line separator and NEL", "soon \xE2\x80\xA8Priority: High (FORGED)\xC2\x85X",
         u"soon \u2028Priority: High (FORGED)\u0085X"},
        {"paragraph separator", "soon\xE2\x80\xA9" "From: ceo", u"soon\u2029From: ceo"},
        {"an override left open", "\xE2\x80\xAE" "6202 ceD 51 ,euT", u"\u202E6202 ceD 51 ,euT"},
        {"an isolate left open", "\xE2\x81\xA6" "6202 ceD \xD7\xA9\xD7\x9C", u"\u20666202 ceD \u05E9\u05DC"},
        {"a control byte", "Tue\x01 15 Dec", u"Tue\u0001 15 Dec"},
    };
    ScratchFolder folder;
    STR_KEY_SETTINGS settings;
    settings.m_strTempFolder = folder.Text();
    const QFont font(QStringLiteral("Tahoma"), 9);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        folder.Write("m.eml", "From: a@b.example\r\nSubject: s\r\nDate: " + row.raw + "\r\nMessage-ID: <1@b>\r\n\r\nBody\r\n");
        STR_FILE_ITEM item;
        item.FilePath = folder.Text("m.eml");
        item.FolderName = u"Inbox";
        ASSERT_TRUE(BuildComparisonKey(settings, item));
        ASSERT_TRUE(item.SentDate.IsWritten());
        EXPECT_EQ(item.SentDate.Raw(), row.field);

        const std::u16string label = BuildPromptLabelText(item, 3);
        ExpectPromptLinesInOrder(label, font);
        const QString dateLine = Q(label).split(QStringLiteral("\r\n"))[5];
        ExpectEveryCharacterShown(dateLine.mid(6), row.field);

        STR_RESULTS_INPUT input;
        input.Items.push_back(item);
        CResultsList list(input, false);
        const QString cell = Q(list.CellText(0, ColumnDate));
        ExpectNothingAsItself(cell);
        ExpectEveryCharacterShown(cell, row.field);

        const QStringList refusal = Q(RefusalText(item, false)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(refusal.size(), 6);
        ASSERT_TRUE(refusal[3].startsWith(QStringLiteral("Date: ")));
        ExpectProgramWordsFromTheLeft(refusal[3], 5, font);
        ExpectNothingAsItself(refusal[3]);
        ExpectEveryCharacterShown(refusal[3].mid(6), row.field);
        EXPECT_EQ(refusal[5], QStringLiteral("Deletion of originals is disabled."));
    }
}

// A date the program writes from the store's time, in every locale ICU knows, stands in the refusal
// box as the locale writes it (an Arabic one with its right-to-left marks), set apart, never by codes.
TEST(HostileWidgetTexts, TheProgramsOwnDateShowsAsTheLocaleWritesIt)
{
    const icu::Locale before = icu::Locale::getDefault();
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    SYSTEMTIME moment{};
    moment.wYear = 2026;
    moment.wMonth = 12;
    moment.wDay = 15;
    moment.wHour = 10;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(moment, time));
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(locales[i].getName());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locales[i], status);
        std::u16string date;
        int32_t minutes = 0;
        ASSERT_TRUE(StoreTimeToRecordDate(time, date, minutes));
        STR_FILE_ITEM item;
        item.SentDate = CMessageDate::Own(date);
        const std::u16string refusal = RefusalText(item, true);
        const size_t start = refusal.find(u"\r\nDate: ") + 8;
        std::u16string shown = refusal.substr(start, refusal.find(u"\r\n", start) - start);
        EXPECT_EQ(shown.find(u"<U+"), std::u16string::npos) << Q(shown).toStdString();
        if (!shown.empty() && shown.front() == u'\u2068' && shown.back() == u'\u2069')
            shown = shown.substr(1, shown.size() - 2);
        EXPECT_EQ(shown, date);
        // The list's cell holds it alone, as it is.
        STR_RESULTS_INPUT input;
        input.Items.push_back(item);
        EXPECT_EQ(CResultsList(input, false).CellText(0, ColumnDate), date);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
}

// Generated texts as every field a message, its file and its folder bring, through every text the
// program builds from the record: the prompt's label, each column of the list, the refusal box. Each
// field stays on its own line and reads back whole (or its start, cut), nothing of the generator's
// controls stands as itself, and the program's lines keep their order and read from the left.
TEST(HostileWidgetTexts, EveryTextBuiltFromARecordKeepsEachFieldOnItsLine)
{
    const uint32_t seed = HostileTextSeed(8105);
    const std::vector<std::u16string> texts = HostileTexts(seed, 400);
    const QFont font(QStringLiteral("Tahoma"), 9);
    for (std::size_t i = 0; i + 4 < texts.size(); i += 5) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", texts from " + std::to_string(i));
        STR_FILE_ITEM item;
        item.From = texts[i];
        item.Subject = texts[i + 1];
        item.To = texts[i + 2];
        item.SentDate = CMessageDate::Written(OutsideText(texts[i + 3]));
        item.FolderName = texts[i + 4];
        item.FilePath = u"/m/" + texts[i + 4];
        item.SizeText = u"12";
        item.PriorityText = u"Normal";

        const std::u16string label = BuildPromptLabelText(item, 3);
        ExpectPromptLinesInOrder(label, font);
        const QStringList lines = Q(label).split(QStringLiteral("\r\n"));
        ExpectEveryCharacterShown(lines[2].mid(6), item.From.Raw());
        ExpectEveryCharacterShown(lines[3].mid(9), ShortenPromptField(item.Subject).Raw());
        ExpectEveryCharacterShown(lines[4].mid(4), ShortenPromptField(item.To).Raw());
        ExpectEveryCharacterShown(lines[5].mid(6), texts[i + 3]);
        ExpectEveryCharacterShown(lines[10].mid(12), texts[i + 4]);

        STR_RESULTS_INPUT input;
        input.Items.push_back(item);
        CResultsList list(input, true);
        list.SetShownColumns(true, true, true);
        const std::u16string fields[] = {texts[i + 4], texts[i], texts[i + 1], texts[i + 2], texts[i + 3]};
        for (int32_t column = 0; column < list.ColumnCount(); ++column) {
            SCOPED_TRACE("column " + std::to_string(column));
            QString cell = Q(list.CellText(0, column));
            ExpectNothingAsItself(cell);
            if (column < 5)
                ExpectEveryCharacterShown(cell.mid(column == ColumnMailfolder || column == ColumnSubject ? 4 : 0),
                                          fields[column]);
        }

        const QStringList refusal = Q(RefusalText(item, true)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(refusal.size(), 6);
        const char16_t* const starts[] = {u"From: ", u"Subject: ", u"To: ", u"Date: "};
        for (int f = 0; f < 4; ++f) {
            const QString start = QString::fromUtf16(starts[f]);
            ASSERT_TRUE(refusal[f].startsWith(start));
            ExpectProgramWordsFromTheLeft(refusal[f], start.size() - 1, font);
            ExpectNothingAsItself(refusal[f]);
            ExpectEveryCharacterShown(refusal[f].mid(start.size()), texts[i + static_cast<std::size_t>(f)]);
        }
        EXPECT_TRUE(refusal[4].isEmpty());
        EXPECT_EQ(refusal[5], QStringLiteral("Marking of originals is disabled."));
    }
}

// The same texts as the fields of a message file and the names of its attachments, through the
// header block: each value one line, nothing that breaks or turns it, the program's labels in their
// order.
TEST(HostileWidgetTexts, HeaderBlockKeepsEachGeneratedFieldOnItsLine)
{
    const uint32_t seed = HostileTextSeed(8106);
    const std::vector<std::u16string> texts = HostileTexts(seed, 120);
    ScratchFolder folder;
    // An encoded word of the text (UTF-8 in base64), as a mailer writes any text in a field.
    const auto encoded = [](const std::u16string& text) {
        return "=?utf-8?b?" + Base64EncodeText(WideToNarrow(text, kCodePageUtf8, kCodePageUtf8), kBase64NoLineBreaks) + "?=";
    };
    for (std::size_t i = 0; i + 3 < texts.size(); i += 4) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", texts from " + std::to_string(i));
        folder.Write("m.eml", "From: " + encoded(texts[i]) + " <a@b.example>\r\nTo: " + encoded(texts[i + 1]) +
                                  " <c@d.example>, " + encoded(texts[i + 2]) + " <e@f.example>\r\nSubject: " +
                                  encoded(texts[i + 3]) + "\r\nDate: " + encoded(texts[i]) +
                                  "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n"
                                  "--B\r\nContent-Type: text/plain\r\n\r\nhi\r\n--B\r\nContent-Type: "
                                  "application/octet-stream; name=\"" + encoded(texts[i + 1]) +
                                  "\"\r\nContent-Disposition: attachment\r\n\r\nx\r\n--B--\r\n");
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
        // The labels in the block's order (a field whose text shows nothing may have no line).
        const std::vector<std::u16string> order = {u"From:", u"To:", u"Date:", u"Subject:", u"Attachments:"};
        size_t next = 0;
        for (const auto& [label, value] : page.headerLines) {
            if (!label.empty()) {
                while (next < order.size() && order[next] != label)
                    ++next;
                EXPECT_LT(next, order.size()) << "a line out of order: " << Q(label).toStdString();
            }
            ExpectNothingAsItself(Q(value));
            const QString drawn = Q(HeaderValueForDrawing(value, {}));
            ExpectNothingAsItself(drawn.mid(1));
        }
        ASSERT_FALSE(page.headerLines.empty());
        EXPECT_EQ(page.headerLines[0].first, u"From:");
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
