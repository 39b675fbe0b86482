/*
 * Tests the open-window list with windows that count the program's two update events and can
 * refuse to close. Windows join once however often they are added and drop out when destroyed.
 * Commands and posts reach every listed window through posted events, so the tests flush the queue
 * before counting.
 */
#include "controls/open_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A window that counts the program's events and can refuse to close.
class CountingWindow final : public QWidget
{
  public:
    int toolbarEvents = 0;
    int listEvents = 0;
    bool refuseClose = false;

  protected:
    bool event(QEvent* e) override
    {
        // Each of the two custom event types has its own counter; the base handler still runs, so
        // the widget behaves as usual.
        if (e->type() == UiUpdateToolbarEvent())
            ++toolbarEvents;
        else if (e->type() == UiUpdateResultsListEvent())
            ++listEvents;
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the close event keeps the window open and still listed.
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }
};

TEST(OpenWindows, WindowsLeaveTheListWhenDestroyedAndAreListedOnce)
{
    auto a = std::make_unique<CountingWindow>();
    auto b = std::make_unique<CountingWindow>();
    AddOpenWindow(a.get());
    AddOpenWindow(b.get());
    AddOpenWindow(a.get());
    EXPECT_EQ(OpenWindows(), (std::vector<QWidget*>{a.get(), b.get()}));
    // Destroying a window removes it from the list without a call to RemoveOpenWindow.
    a.reset();
    EXPECT_EQ(OpenWindows(), (std::vector<QWidget*>{b.get()}));
    RemoveOpenWindow(b.get());
    EXPECT_TRUE(OpenWindows().empty());
}

TEST(OpenWindows, CommandsReachEveryWindowAndCloseDeletesSelfDeletingOnes)
{
    auto* a = new CountingWindow;
    a->setAttribute(Qt::WA_DeleteOnClose);
    auto b = std::make_unique<CountingWindow>();
    b->refuseClose = true;
    a->show();
    b->show();
    AddOpenWindow(a);
    AddOpenWindow(b.get());

    ApplyToWindows(11);
    PostToOpenWindows(UiUpdateToolbarEvent());
    // Posted events reach the windows only when the queue is flushed.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(b->listEvents, 1);
    EXPECT_EQ(b->toolbarEvents, 1);
    EXPECT_EQ(a->listEvents, 1);

    ApplyToWindows(0);
    // Deletion on close is deferred, so flushing the DeferredDelete events is what destroys the
    // first window and drops it from the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first window closed and deleted itself; the one that refused stays listed.
    EXPECT_EQ(OpenWindows(), (std::vector<QWidget*>{b.get()}));
    EXPECT_TRUE(b->isVisible());

    ApplyToWindows(4);
    EXPECT_EQ(b->pos(), QPoint(0, 0));
    RemoveOpenWindow(b.get());
}

} // namespace
