/*
 * Checks CWindowPosBatch, which queues moves and resizes of child widgets and applies them
 * together only when the batch is destroyed at the end of its scope. Each queued move appears in
 * Pending with its flags. One failed queueing, such as a null widget or a widget deleted before
 * the end, spoils the batch, and then none of its moves are applied. SetWindowPos honours
 * SWP_NOMOVE and SWP_NOSIZE by keeping the old place or size.
 */
#include "controls/window_pos_batch.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowPosBatch, MovesTakeEffectTogetherWhenTheBatchEnds)
{
    QWidget parent;
    auto* first = new QWidget(&parent);
    auto* second = new QWidget(&parent);
    first->setGeometry(0, 0, 10, 10);
    second->setGeometry(0, 0, 10, 10);
    {
        CWindowPosBatch batch(2);
        EXPECT_TRUE(batch.MoveWindow(first, QRect(5, 6, 70, 80), true));
        // Both forms of MoveWindow queue an entry. Their last argument changes the stored flags,
        // as the two expected values differ.
        EXPECT_TRUE(batch.MoveWindow(second, 100, 20, 30, 40, false));
        EXPECT_EQ(first->geometry(), QRect(0, 0, 10, 10)) << "nothing moves before the end";
        ASSERT_EQ(batch.Pending().size(), 2u);
        EXPECT_EQ(batch.Pending()[0].flags, 0x214u);
        EXPECT_EQ(batch.Pending()[1].flags, 0x21Cu);
    }
    EXPECT_EQ(first->geometry(), QRect(5, 6, 70, 80));
    EXPECT_EQ(second->geometry(), QRect(100, 20, 30, 40));
    // Once the batch has ended, the parent's updates are enabled.
    EXPECT_TRUE(parent.updatesEnabled());
}

TEST(WindowPosBatch, OneFailedMoveMovesNothing)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    child->setGeometry(1, 2, 3, 4);
    {
        CWindowPosBatch batch(3);
        EXPECT_TRUE(batch.MoveWindow(child, QRect(10, 10, 10, 10), true));
        EXPECT_FALSE(batch.MoveWindow(nullptr, QRect(0, 0, 1, 1), true));
        // After the null move spoils the batch, later calls return false and queue nothing.
        EXPECT_FALSE(batch.MoveWindow(child, QRect(20, 20, 10, 10), true)) << "a spoilt batch queues nothing more";
        EXPECT_TRUE(batch.Spoilt());
    }
    EXPECT_EQ(child->geometry(), QRect(1, 2, 3, 4));

    // A child that is gone by the end spoils the batch the same way.
    auto* doomed = new QWidget(&parent);
    {
        CWindowPosBatch batch(2);
        batch.MoveWindow(child, QRect(10, 10, 10, 10), true);
        batch.MoveWindow(doomed, QRect(10, 10, 10, 10), true);
        // The widget is deleted after its move is queued but before the batch ends.
        delete doomed;
    }
    EXPECT_EQ(child->geometry(), QRect(1, 2, 3, 4));
}

TEST(WindowPosBatch, EmptyBatchAndFlagsThatKeepPlaceOrSize)
{
    { CWindowPosBatch batch(60); }
    QWidget parent;
    auto* child = new QWidget(&parent);
    child->setGeometry(1, 2, 3, 4);
    {
        CWindowPosBatch batch(2);
        // SWP_NOMOVE keeps the corner at 1,2 and takes only the 70x80 size. SWP_NOSIZE, below,
        // keeps that size and takes only the 50,60 corner.
        batch.SetWindowPos(child, nullptr, 50, 60, 70, 80, SWP_NOZORDER | SWP_NOMOVE);
    }
    EXPECT_EQ(child->geometry(), QRect(1, 2, 70, 80));
    {
        CWindowPosBatch batch(2);
        batch.SetWindowPos(child, nullptr, 50, 60, 5, 5, SWP_NOZORDER | SWP_NOSIZE);
    }
    EXPECT_EQ(child->geometry(), QRect(50, 60, 70, 80));
}
