/*
 * Checks the label's pure layout function against fixed sizes, then the widget itself: its default
 * font and first-only tooltip, a grabbed picture where background, icon and text must land where
 * the layout reports, and clicks that reach listeners only once the event loop runs. The layout
 * cases and the grab share the 30-pixel height and 13-pixel font, so the grab's offset of 7
 * repeats the first case.
 */
#include "controls/dynamic_label.h"

#include "system/gui/bitmaps.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

TEST(DynamicLabelLayout, TextOffsetsAndIconPlace)
{
    // Each row gives the rectangle height, font pixel size, auto-centre flag, stored offset and
    // expected offset. The rows with centring off, and the 13-high row with stored 5, expect the
    // stored value. The 30/13 and 31/11 rows with centring on expect 7 and 9.
    struct Case { int height, font; bool autoCentre; int stored, offset; };
    for (const Case& c : {Case{30, 13, true, 0, 7}, Case{14, 13, true, 0, 0}, Case{13, 13, true, 5, 5},
                          Case{30, 13, false, 0, 0}, Case{100, 13, false, 0, 0}, Case{31, 11, true, 0, 9}}) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.font);
        const LabelLayout layout = ComputeLabelLayout(QRect(0, 0, 200, c.height), QSize(), 0, 0, c.font,
                                                      c.autoCentre, c.stored);
        EXPECT_EQ(layout.offset, c.offset);
        EXPECT_EQ(layout.text.top(), c.offset);
        EXPECT_EQ(layout.text.bottom(), c.height - 1) << "the text's bottom stays";
        EXPECT_TRUE(layout.icon.isEmpty());
    }
    const LabelLayout withIcon = ComputeLabelLayout(QRect(10, 20, 200, 40), QSize(16, 16), 2, 3, 13, false, 0);
    EXPECT_EQ(withIcon.icon, QRect(QPoint(13, 22), QPoint(28, 37))); // (R.left + 3, R.top + 2) to (+19, +18)
    // The text starts 21 pixels into the rectangle, at x = 31, leaving columns 29 and 30 free past
    // the icon's right edge at 28.
    EXPECT_EQ(withIcon.text.left(), 10 + 21);
}

TEST(DynamicLabel, TextBeforeAnyFontUsesTahoma13AndOnlyTheFirstTooltipCounts)
{
    CDynamicLabel label;
    label.SetLabelText(u"Scan summary", false);
    ASSERT_NE(label.LabelFont(), nullptr);
    EXPECT_EQ(label.LabelFont()->pixelSize(), 13);
    EXPECT_EQ(label.LabelFont()->family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(label.FontHeight(), 13);

    label.SetTooltipText(u"First\r\nline two");
    label.SetTooltipText(u"Second");
    // Only the first call sets the tooltip, and its CR LF pair comes out as a single line feed.
    EXPECT_EQ(label.toolTip(), QStringLiteral("First\nline two"));

    // The size is converted from points to pixels: 9 × 96 / 72 gives the 12 checked below.
    label.SetLabelFontPoints(9, true, false, false, false, QStringLiteral("Tahoma"));
    EXPECT_EQ(label.FontHeight(), 12); // 9 points at 96 dots per inch
    EXPECT_TRUE(label.LabelFont()->bold());
}

TEST(DynamicLabel, GrabShowsBackgroundIconAndTextBelowItsOffset)
{
    CDynamicLabel label;
    label.resize(160, 30);
    label.SetBkColor(RGB(10, 200, 30), false);
    label.SetTextColor(RGB(0, 0, 0), false);
    label.SetLabelFont(13, false, false, false, false, QStringLiteral("Tahoma"));
    label.SetLabelText(u"MMMM", false);
    label.SetLabelIcon(CreateSolidColourIcon(16, 16, 255, 0, 0), false);
    label.SetIconOffsets(2, 3, false);
    const QImage picture = label.grab().toImage();
    // The layout the last paint used: 30 high with a 13-pixel font gives the offset 7 of the first
    // layout case.
    EXPECT_EQ(label.LastLayout().offset, 7);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(10, 200, 30));
    // Icon offsets 2 (down) and 3 (across) put the 16 × 16 icon at columns 3 to 18 and rows 2 to
    // 17, so (19, 17) and (18, 18) lie just past its edges and show the background.
    EXPECT_EQ(picture.pixelColor(3, 2), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(18, 17), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(19, 17), QColor(10, 200, 30));
    EXPECT_EQ(picture.pixelColor(18, 18), QColor(10, 200, 30));
    // The text: dark pixels only right of the icon and not above the offset.
    bool dark = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // A green value below 100 marks both the red icon and the black text, since the
            // background's green is 200.
            if (picture.pixelColor(x, y).green() < 100) {
                if (x >= 3 && x <= 18 && y >= 2 && y <= 17)
                    continue; // the icon
                EXPECT_GE(x, 21);
                EXPECT_GE(y, 7);
                dark = true;
            }
        }
    }
    EXPECT_TRUE(dark);
}

TEST(DynamicLabel, ClicksPostTheirCommands)
{
    QWidget owner;
    auto* label = new CDynamicLabel(&owner);
    label->resize(100, 20);
    std::vector<uint32_t> commands;
    QObject::connect(label, &CDynamicLabel::CommandPosted, &owner, [&commands](uint32_t id) { commands.push_back(id); });
    label->SetClickCommand(true, 501);
    label->SetNotifyCommand(502);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
    EXPECT_TRUE(commands.empty()) << "posted, not sent";
    // Running the event loop delivers the queued commands, the click command 501 before the notify
    // command 502.
    QApplication::processEvents();
    EXPECT_EQ(commands, (std::vector<uint32_t>{501, 502}));
}
