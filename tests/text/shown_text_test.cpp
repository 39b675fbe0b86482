// Outside text as a widget shows it: every character visible or written by its code, one line,
// no reordering of the words around it, "&" never a mnemonic, a long text cut with a mark.
#include <gtest/gtest.h>

#include "support/address_order.h"
#include "support/hostile_texts.h"
#include "text/shown_text.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::u16string& text)
{
    std::string out;
    icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

// Where ICU's line breaking must end a line (a hard break) inside the text.
bool HasHardLineBreak(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> lines(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
    lines->setText(alias);
    for (int32_t at = lines->first(); at != icu::BreakIterator::DONE; at = lines->next()) {
        if (at > 0 && at < static_cast<int32_t>(text.size()) && lines->getRuleStatus() >= UBRK_LINE_HARD)
            return true;
    }
    return false;
}

// Whether the program's words before and after the shown text stand where they are written
// when the line is laid out by Unicode's bidirectional algorithm (ICU): the prefix at the left,
// from left to right, the suffix at the right, and the whole one paragraph.
void ExpectProgramWordsInPlace(const std::u16string& shown)
{
    const std::u16string prefix = u"From: ";
    const std::u16string suffix = u" Deletion of originals is disabled.";
    const std::u16string line = prefix + shown + suffix;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, line.data(), static_cast<int32_t>(line.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(ubidi_countParagraphs(bidi), 1);
    const int32_t length = static_cast<int32_t>(line.size());
    for (int32_t i = 0; i < static_cast<int32_t>(prefix.size()); ++i)
        EXPECT_EQ(ubidi_getVisualIndex(bidi, i, &status), i) << "prefix unit " << i;
    for (int32_t i = length - static_cast<int32_t>(suffix.size()); i < length; ++i)
        EXPECT_EQ(ubidi_getVisualIndex(bidi, i, &status), i) << "suffix unit " << i;
    ubidi_close(bidi);
}

} // namespace

TEST(ShownText, WritesWhatWouldBreakTheLineOrDrawNothingByItsCode)
{
    struct Row {
        std::u16string text;
        std::u16string shown;
    };
    const std::vector<Row> rows = {
        {u"Invoice 4711\r\nFrom: ceo@bank.example", u"Invoice 4711<U+000D><U+000A>From: ceo@bank.example"},
        {u"a\u2028b\u2029c\u0085d\ve\tf", u"a<U+2028>b<U+2029>c<U+0085>d<U+000B>e<U+0009>f"},
        {u"Helpdesk \u202Etnemyap", u"Helpdesk <U+202E>tnemyap"},
        {u"x\u2066y\u2069\u200Ez\u061C", u"x<U+2066>y<U+2069><U+200E>z<U+061C>"},
        {u"ceo\u0001@x\u007F", u"ceo<U+0001>@x<U+007F>"},
        {u"a\u200Bb\u00ADc\uFEFFd\u2060e", u"a<U+200B>b<U+00AD>c<U+FEFF>d<U+2060>e"},
        {u"two\u2800words\u3164", u"two<U+2800>words<U+3164>"},
        {u"\U000E0041tag", u"<U+E0041>tag"},
        {u"lone\xD800 \xDC00", u"lone<U+D800> <U+DC00>"},
        {u"\uFFFC\uFFFE", u"<U+FFFC><U+FFFE>"},
        // A mark with no letter to carry it, and a stack past four marks.
        {u"\u0301e", u"<U+0301>e"},
        {u"e\u0308\u0308\u0308\u0308\u0308\u0308", u"e\u0308\u0308\u0308\u0308<U+0308><U+0308>"},
        {u"\u200B\u0301", u"<U+200B><U+0301>"},
        // What draws as itself stays: accents, blanks, other scripts, joiners where they join.
        {u"caf\u00E9 cafe\u0301 \u0440\u0430y \u00A0\u05E9\u05DC\u05D5\u05DD", u"caf\u00E9 cafe\u0301 \u0440\u0430y \u00A0\u05E9\u05DC\u05D5\u05DD"},
        {u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F", u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F"},
        {u"a\u200Db a\uFE0F", u"a<U+200D>b a<U+FE0F>"},
        {u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
        {u"g\U000E0041\U000E007F", u"g<U+E0041><U+E007F>"},
        {u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        EXPECT_EQ(ShownText(row.text), row.shown);
        const bool rightToLeft = row.shown.find_first_of(u"\u05E9\u062E") != std::u16string::npos;
        EXPECT_EQ(ShownTextInLine(row.text), rightToLeft ? u"\u2068" + row.shown + u"\u2069" : row.shown);
    }
}

// An address among right-to-left letters is drawn in its written order (ICU's layout): its
// labels, "@" and the dots from left to right, in a list cell and in a line of the program's words.
TEST(ShownText, AddressesAmongRightToLeftLettersKeepTheirWrittenOrder)
{
    const std::u16string hebrew = u"\u05D3\u05D5\u05D2\u05DE\u05D4";
    const struct {
        std::u16string text, address;
    } rows[] = {
        {hebrew + u" <" + hebrew + u"@10.example>", u"<" + hebrew + u"@10.example>"},
        {u"CEO <mallory@" + hebrew + u".10.example>", u"<mallory@" + hebrew + u".10.example>"},
        {u"\u05E9\u05DC\u05D5\u05DD.2024@evil.example", u"\u05E9\u05DC\u05D5\u05DD.2024@evil.example"},
        {u"\u0634\u0644\u0648\u0645 <x@1.2.\u0634\u0644>, y@\u0663.\u05D0", u"<x@1.2.\u0634\u0644>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        for (const std::u16string& drawn : {ShownText(row.text), u"To: " + ShownTextInLine(row.text) + u" end."}) {
            const LaidOutText laidOut = LayOutText(drawn);
            const std::size_t start = laidOut.plain.find(row.address);
            ASSERT_NE(start, std::u16string::npos);
            EXPECT_TRUE(InWrittenOrder(laidOut, start, start + row.address.size()));
        }
        EXPECT_EQ(ReadShownText(ShownText(row.text)), row.text);
    }
}

TEST(ShownText, EscapesTheMnemonicMarkOnlyWhereItIsRead)
{
    EXPECT_EQ(ShownMenuText(u"R&D"), u"R&&D");
    EXPECT_EQ(ShownMenuText(u"&&x&"), u"&&&&x&&");
    EXPECT_EQ(ShownText(u"R&D"), u"R&D");
}

TEST(ShownText, CutsALongTextWithAVisibleMarkBetweenCharacters)
{
    EXPECT_EQ(ShownText(std::u16string(500, u'a')), std::u16string(500, u'a'));
    EXPECT_EQ(ShownText(std::u16string(501, u'a')), std::u16string(499, u'a') + u"\u2026");
    EXPECT_EQ(ShownMenuText(std::u16string(300, u'&')), std::u16string(98, u'&') + u"\u2026");
    // Neither a code nor a letter with its marks nor a surrogate pair is cut in two.
    struct Row {
        std::u16string unit;
        std::size_t most;
    };
    for (const Row& row : {Row{u"\u0001", 11}, Row{u"e\u0301\u0302", 8}, Row{u"\U0001F600", 6}, Row{u"\u2028", 30}}) {
        SCOPED_TRACE(Utf8(row.unit));
        std::u16string text;
        for (int i = 0; i < 40; ++i)
            text += row.unit;
        const std::u16string shown = ShownText(text, {ShownTextPlace::Alone, ShownTextMnemonics::None, row.most, ShownTextCoding::Unseen});
        ASSERT_LE(shown.size(), row.most);
        ASSERT_EQ(shown.back(), u'\u2026');
        const std::u16string kept = ReadShownText(shown.substr(0, shown.size() - 1), false);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
        EXPECT_EQ(kept.size() % row.unit.size(), 0u);
    }
}

// Generated hostile texts: nothing hidden (what is shown reads back as the text), one line as
// ICU breaks lines, and the program's words around it where they are written.
TEST(ShownText, GeneratedHostileTextsKeepEveryCharacterOneLineAndTheProgramsWords)
{
    const uint32_t seed = HostileTextSeed(20261215);
    int index = 0;
    for (const std::u16string& text : HostileTexts(seed, 400)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + std::to_string(index++));
        const std::u16string inLine =
            ShownText(text, {ShownTextPlace::InLine, ShownTextMnemonics::Escaped, 1u << 20, ShownTextCoding::Unseen});
        EXPECT_EQ(ReadShownText(inLine, true), text);
        EXPECT_FALSE(HasHardLineBreak(inLine));
        ExpectProgramWordsInPlace(inLine);
        const std::u16string cut = ShownTextInLine(text);
        std::u16string drawn = cut; // the isolates draw nothing
        std::erase_if(drawn, [](char16_t c) { return c >= u'\u2066' && c <= u'\u2069'; });
        EXPECT_LE(drawn.size(), kShownTextMostUnits);
        ExpectProgramWordsInPlace(cut);
    }
}
