// The fonts the set-up installs draw a line of every script mail is written in: each line is laid
// out in the program's window font, as the windows draw message fields, and every glyph drawn
// comes from a font that holds it (a font draws a character it lacks as its missing-glyph box,
// glyph 0, and characters no font holds are drawn by the toolkit's box font). A line of a script that no installed font holds is caught so.
#include "controls/program_fonts.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScriptLine {
    const char* script;
    const char16_t* line;
};

// A greeting or a word in each script.
const ScriptLine kScriptLines[] = {
    {"Latin", u"Grüße aus Łódź, naïve café, Ærøskøbing"},
    {"Greek", u"Καλημέρα κόσμε"},
    {"Cyrillic", u"Добрый день, мир"},
    {"Armenian", u"Բարեւ ձեզ"},
    {"Georgian", u"გამარჯობა"},
    {"Hebrew", u"שלום עולם"},
    {"Arabic", u"مرحبا بالعالم"},
    {"Devanagari", u"नमस्ते दुनिया"},
    {"Bengali", u"হ্যালো বিশ্ব"},
    {"Gurmukhi", u"ਸਤ ਸ੍ਰੀ ਅਕਾਲ"},
    {"Gujarati", u"નમસ્તે દુનિયા"},
    {"Tamil", u"வணக்கம் உலகம்"},
    {"Telugu", u"నమస్కారం ప్రపంచం"},
    {"Kannada", u"ನಮಸ್ಕಾರ ಪ್ರಪಂಚ"},
    {"Malayalam", u"നമസ്കാരം ലോകം"},
    {"Sinhala", u"ආයුබෝවන් ලෝකය"},
    {"Thai", u"สวัสดีชาวโลก"},
    {"Khmer", u"សួស្តី​ពិភពលោក"},
    {"Myanmar", u"မင်္ဂလာပါ ကမ္ဘာ"},
    {"Ethiopic", u"ሰላም ለዓለም"},
    {"Chinese", u"你好，世界"},
    {"Japanese", u"こんにちは世界、カタカナ"},
    {"Korean", u"안녕하세요 세계"},
};

// The glyphs of the line, laid out and shaped as a window draws it, that are the missing-glyph
// box of their font; and the families that drew the line.
struct Drawn {
    int boxes = 0;
    int glyphs = 0;
    std::vector<std::string> families;
};

Drawn Draw(const QFont& font, const QString& line)
{
    QTextLayout layout(line, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // A run of characters no font holds is drawn by the toolkit's box font, which is no font
        // file: it has no character map.
        const bool boxFont = !run.rawFont().isValid() || run.rawFont().fontTable("cmap").isEmpty();
        drawn.families.push_back(boxFont ? "(boxes)" : run.rawFont().familyName().toStdString());
        for (const quint32 glyph : run.glyphIndexes()) {
            ++drawn.glyphs;
            if (boxFont || glyph == 0)
                ++drawn.boxes;
        }
    }
    // The line is drawn for real as well: the painter takes the same runs.
    QImage image(2000, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.draw(&painter, QPointF(4, 4));
    return drawn;
}

std::string Families(const Drawn& drawn)
{
    std::string text;
    for (const std::string& family : drawn.families)
        text += (text.empty() ? "" : ", ") + family;
    return text;
}

} // namespace

TEST(ScriptFonts, EveryScriptOfMailIsDrawnWithoutMissingGlyphBoxes)
{
    const QFont font = MakeProgramFont(13, 400, false, false, false, QStringLiteral("Tahoma"));
    for (const ScriptLine& line : kScriptLines) {
        const Drawn drawn = Draw(font, QString::fromStdU16String(line.line));
        EXPECT_GT(drawn.glyphs, 0) << line.script;
        EXPECT_EQ(drawn.boxes, 0) << line.script << " is drawn as boxes (fonts: " << Families(drawn)
                                  << "): scripts/install-deps.sh installs no font for it";
    }
}

// The converse: characters that no font holds (of the private use area, and of a script no
// installed font writes) are found as boxes, so a script without a font cannot pass.
TEST(ScriptFonts, ALineNoFontHoldsIsFoundAsBoxes)
{
    const QFont font = MakeProgramFont(13, 400, false, false, false, QStringLiteral("Tahoma"));
    for (const char16_t* line : {u"\uE000\uE001\uE002", u"\U00010C80\U00010C81\U00010C82"}) {
        const Drawn drawn = Draw(font, QString::fromStdU16String(line));
        EXPECT_GT(drawn.glyphs, 0);
        EXPECT_EQ(drawn.boxes, drawn.glyphs) << Families(drawn);
    }
}
