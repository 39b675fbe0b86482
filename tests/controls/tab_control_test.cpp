/*
 * Checks the tab control's caption layout in two ways. First, the layout helpers PlaceTabCaption
 * and ShownTabCaption are compared with exact rectangles and strings. Then a real CTabCtrlEx is
 * grabbed into an image and scanned for caption pixels. RowsOfColour turns that image into the
 * first and last rows holding one colour, so the test can compare where the selected caption and
 * another tab's caption sit.
 */
#include "controls/tab_control.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The rows of the area holding pixels close to the colour: first and last, -1 when none.
std::pair<int, int> RowsOfColour(const QImage& image, const QRect& area, QColor colour)
{
    // Each row stops at its first matching pixel, since only whether the row holds the colour
    // matters; first keeps the earliest such row and last the latest.
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Closeness is the sum of the three channel differences, which must stay below 60 so
            // anti-aliased edges still count: against grey 50,50,50, a pixel of 70,60,50 scores
            // 20+10+0=30 and matches.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) < 60) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(TabControl, CaptionPlaces)
{
    const QRect tab(10, 0, 80, 24);
    // With an empty icon size, the selected tab gets the whole tab rectangle, centred. Another
    // tab's text drops by the third argument, to top 0+2=2 and height 24-2=22, so its bottom stays
    // at the tab's bottom.
    TabCaptionPlace selected = PlaceTabCaption(tab, true, 2, QSize(), 4);
    EXPECT_EQ(selected.textRect, tab);
    EXPECT_EQ(selected.alignment, Qt::AlignVCenter | Qt::AlignHCenter);
    TabCaptionPlace other = PlaceTabCaption(tab, false, 2, QSize(), 4);
    EXPECT_EQ(other.textRect, QRect(10, 2, 80, 22));
    EXPECT_EQ(other.alignment, Qt::AlignBottom | Qt::AlignHCenter);
    // An icon: a blank's width in, the icon at the top, the caption after it.
    TabCaptionPlace withIcon = PlaceTabCaption(tab, false, 2, QSize(16, 16), 4);
    // The icon is a blank's width in, at x 10+4=14 and y 2. The text starts after the 16-pixel
    // icon at 14+16=30 and narrows to 80-20=60, keeping its right edge at 89.
    EXPECT_EQ(withIcon.iconAt, QPoint(14, 2));
    EXPECT_EQ(withIcon.textRect, QRect(30, 2, 60, 22));
}

TEST(TabControl, CaptionCutBeforeTheCharacterThatCrossesTheLimit)
{
    // Each case pairs a caption with the text expected on the tab. Up to 62 UTF-16 units pass, and
    // a character or cluster that would reach past the 62nd unit is dropped whole. So the 61 Ws
    // before a two-unit emoji, or before an e with a combining accent, stand alone.
    const struct {
        QString caption, shown;
    } cases[] = {
        {QString(62, QLatin1Char('W')), QString(62, QLatin1Char('W'))},
        {QString(70, QLatin1Char('W')), QString(62, QLatin1Char('W'))},
        {QString(61, QLatin1Char('W')) + QString::fromUtf16(u"\U0001F600x"), QString(61, QLatin1Char('W'))},
        {QString(61, QLatin1Char('W')) + QString::fromUtf16(u"e\u0301x"), QString(61, QLatin1Char('W'))},
        // Neither inside a surrogate pair after other scripts' clusters nor inside a flag.
        {QString(59, QLatin1Char('W')) + QString::fromUtf16(u"\u0E01\u0E33\U0001F44D\U0001F3FDx"),
         QString(59, QLatin1Char('W')) + QString::fromUtf16(u"\u0E01\u0E33")},
        {QString(58, QLatin1Char('W')) + QString::fromUtf16(u"\U0001F600\U0001F1E9\U0001F1EAx"),
         QString(58, QLatin1Char('W')) + QString::fromUtf16(u"\U0001F600")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ShownTabCaption(test.caption), test.shown) << test.caption.toStdString();
}

TEST(TabControl, SelectedCaptionBlueAndCentredOthersGreyAtTheBottom)
{
    CTabCtrlEx tabs;
    // The test pairs 0xFF0000 with blue pixels 0,0,255 and 0x323232 with grey 50,50,50, so these
    // colour values carry red in their low byte.
    EXPECT_EQ(tabs.SelectedTextColor(), 0xFF0000u);
    EXPECT_EQ(tabs.OtherTextColor(), 0x323232u);
    tabs.addTab(QStringLiteral("General"));
    tabs.addTab(QStringLiteral("Toolbar"));
    tabs.addTab(QString(70, QLatin1Char('W')));
    tabs.setCurrentIndex(0);
    tabs.SetColors(0xFF0000, 0x323232, 0xFFFFFF);
    QFont big = tabs.font();
    big.setPixelSize(14);
    tabs.SetFonts(big, big);
    // A fixed height of 40 with the 14-pixel font leaves vertical room, so centred and
    // bottom-aligned captions land on different rows.
    tabs.resize(tabs.sizeHint().width(), 40);
    tabs.show();
    const QImage image = tabs.grab().toImage();

    const QRect first = tabs.tabRect(0);
    const QRect second = tabs.tabRect(1);
    // Insetting by 3 pixels keeps the tab borders out of the scan. The second tab must show no
    // blue at all.
    const auto [blueTop, blueBottom] = RowsOfColour(image, first.adjusted(3, 3, -3, -3), QColor(0, 0, 255));
    ASSERT_GE(blueTop, 0) << "no blue caption in the selected tab";
    EXPECT_TRUE(RowsOfColour(image, second.adjusted(3, 3, -3, -3), QColor(0, 0, 255)).first < 0);
    // Here the bottom is inset by only 1, so the bottom-aligned grey caption is not cut off.
    const auto [greyTop, greyBottom] = RowsOfColour(image, second.adjusted(3, 3, -3, -1), QColor(50, 50, 50));
    ASSERT_GE(greyTop, 0) << "no grey caption in the other tab";

    // The selected caption sits in the middle of its tab, the other one at the bottom of its own.
    const int middle = (first.top() + first.bottom()) / 2;
    // The blue caption's middle row may sit at most 2 pixels from the tab's middle. The grey one
    // must end lower, within 5 pixels of its own tab's bottom.
    EXPECT_LE(std::abs((blueTop + blueBottom) / 2 - middle), 2);
    EXPECT_GT(greyBottom, blueBottom);
    EXPECT_GE(greyBottom, second.bottom() - 5);

    EXPECT_EQ(tabs.CaptionPlace(0).alignment, Qt::AlignVCenter | Qt::AlignHCenter);
    EXPECT_EQ(tabs.CaptionPlace(1).alignment, Qt::AlignBottom | Qt::AlignHCenter);
    // The bottom-right pixel shows the background, given as the third SetColors value.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(255, 255, 255)); // background
}
