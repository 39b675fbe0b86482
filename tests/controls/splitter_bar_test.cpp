#include "controls/splitter_bar.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A dialog 300 pixels wide: a pane on the left, the bar's placeholder (4 pixels), a pane on
// the right.
struct SplitDialog
{
    QWidget dialog;
    QFrame* left = new QFrame(&dialog);
    QFrame* placeholder = new QFrame(&dialog);
    QFrame* right = new QFrame(&dialog);
    CxSplitterWnd* bar = new CxSplitterWnd;
    QSignalSpy moved{bar, &CSplitterBar::moved};

    SplitDialog()
    {
        dialog.resize(300, 200);
        left->setGeometry(0, 0, 144, 200);
        placeholder->setGeometry(145, 0, 4, 200);
        right->setGeometry(150, 0, 150, 200);
        EXPECT_TRUE(bar->SubclassPlaceholder(&dialog, placeholder, 1143));
        bar->AddLeftPane(left);
        bar->AddRightPane(right);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }

    void Press(int x) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, 100)); }
    void MoveTo(int x) { QTest::mouseMove(bar, QPoint(x, 100)); }
    void Release(int x) { QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, 100)); }
};

} // namespace

TEST(SplitterBar, ClampBarPosKeepsTheMinimums)
{
    struct Case
    {
        int position;
        int width;
        int minimumLow;
        int minimumHigh;
        int expected;
    } cases[] = {
        {5, 300, 10, 10, 10},
        {290, 300, 10, 10, 286},
        {150, 300, 10, 10, 150},
        {0, 300, 10, 10, 10},
        {5, 15, 10, 10, 5}, // no room for either minimum: unchanged
        {5, 22, 10, 10, 10}, // room on the right only before the move
        {-20, 300, 0, 0, 0}, // a bar outside the dialog comes back in
        {std::numeric_limits<int>::max(), 300, 10, 10, 286}, // a stored position as large as a number goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        int position = c.position;
        ClampBarPosition(position, 4, 0, c.width, c.minimumLow, c.minimumHigh);
        EXPECT_EQ(position, c.expected);
    }

    SplitDialog f;
    EXPECT_EQ(f.bar->MinimumLow(), 10);
    int position = 290;
    f.bar->ClampBarPos(position, 4, 0, 300);
    EXPECT_EQ(position, 286);
    EXPECT_EQ(f.bar->BarRect(), QRect(286, 0, 4, 200));
    f.bar->LayoutPanes();
    EXPECT_EQ(f.left->geometry(), QRect(0, 0, 285, 200));
    EXPECT_EQ(f.right->geometry(), QRect(291, 0, 9, 200));

    CySplitterWnd horizontal;
    EXPECT_EQ(horizontal.MinimumLow(), 0); // its owner sets them
    EXPECT_EQ(horizontal.MinimumHigh(), 0);
    horizontal.SetPaneMinimums(80, 80);
    position = 50;
    horizontal.ClampBarPos(position, 4, 300, 0); // bottom limit first
    EXPECT_EQ(position, 80);
    position = 250;
    horizontal.ClampBarPos(position, 4, 300, 0);
    EXPECT_EQ(position, 216);
}

TEST(SplitterBar, DragMovesTheBarAndTellsTheDialog)
{
    SplitDialog f;
    EXPECT_FALSE(f.placeholder->isVisible());
    EXPECT_EQ(f.bar->geometry(), QRect(145, 0, 4, 200));

    f.Press(2);
    EXPECT_TRUE(f.bar->IsDragging());
    f.MoveTo(12);
    f.MoveTo(32);
    EXPECT_EQ(f.moved.count(), 0); // only the tracker moves during the drag
    EXPECT_EQ(f.bar->geometry().x(), 145);
    f.Release(32);
    ASSERT_EQ(f.moved.count(), 1);
    EXPECT_EQ(f.moved.front().at(0).toInt(), 30);
    EXPECT_EQ(f.moved.front().at(1).toInt(), 1143);
    EXPECT_EQ(f.bar->geometry(), QRect(175, 0, 4, 200));
    EXPECT_EQ(f.left->geometry(), QRect(0, 0, 174, 200));
    EXPECT_EQ(f.right->geometry(), QRect(180, 0, 120, 200));

    // Dragged far beyond the right pane's minimum: the bar stops 10 pixels before the edge.
    f.Press(1);
    f.MoveTo(500);
    f.Release(500);
    ASSERT_EQ(f.moved.count(), 2);
    EXPECT_EQ(f.moved.back().at(0).toInt(), 111);
    EXPECT_EQ(f.bar->geometry().right() + 1, 290);
}

TEST(SplitterBar, ClickEscapeAndNoRoom)
{
    SplitDialog f;
    f.Press(2);
    f.Release(2);
    EXPECT_EQ(f.moved.count(), 0); // a click without a move sends nothing
    EXPECT_FALSE(f.bar->IsDragging());

    // The keys reach the drag wherever the focus is.
    auto* typing = new QLineEdit(f.left);
    typing->setFocus();
    f.Press(2);
    f.MoveTo(2 - 40);
    QTest::keyClick(typing, Qt::Key_A); // other keys do nothing
    EXPECT_TRUE(typing->text().isEmpty());
    EXPECT_TRUE(f.bar->IsDragging());
    QTest::keyClick(typing, Qt::Key_Escape);
    EXPECT_FALSE(f.bar->IsDragging());
    ASSERT_EQ(f.moved.count(), 1); // Escape reports the distance so far
    EXPECT_EQ(f.moved.back().at(0).toInt(), -40);
    EXPECT_EQ(f.bar->geometry().x(), 105);

    f.Press(2);
    f.MoveTo(12);
    QTest::mousePress(f.bar, Qt::RightButton, {}, QPoint(12, 100));
    ASSERT_EQ(f.moved.count(), 2); // the right button ends it like a release
    EXPECT_EQ(f.moved.back().at(0).toInt(), 10);
    f.Release(12);

    QTest::keyClick(typing, Qt::Key_B); // after the drag the keys go where they went
    EXPECT_EQ(typing->text(), QStringLiteral("b"));

    f.bar->SetPaneMinimums(200, 200);
    f.Press(2);
    EXPECT_FALSE(f.bar->IsDragging());
    f.MoveTo(30);
    f.Release(30);
    EXPECT_EQ(f.moved.count(), 2);
}
