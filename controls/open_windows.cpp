/*
 * Keeps a process-wide list of guarded window pointers in the order they were added. Destroyed
 * windows are pruned on each use, and the list drives window commands and posted events.
 * ApplyToWindows walks a snapshot, so a window may close, unregister or be destroyed while an
 * earlier one is handled.
 */
#include "controls/open_windows.h"

#include "controls/window_placement.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

std::vector<QPointer<QWidget>>& WindowList()
{
    static std::vector<QPointer<QWidget>> list;
    return list;
}

void DropGone()
{
    auto& list = WindowList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
               list.end());
}

} // namespace

QEvent::Type UiUpdateToolbarEvent()
{
    // Registered once, on the first call; each of the two functions holds its own distinct type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type UiUpdateResultsListEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void AddOpenWindow(QWidget* window)
{
    if (window == nullptr)
        return;
    DropGone();
    auto& list = WindowList();
    // Comparing the guarded pointers with the raw one keeps a window from being listed twice.
    if (std::find(list.begin(), list.end(), window) == list.end())
        list.emplace_back(window);
}

void RemoveOpenWindow(QWidget* window)
{
    auto& list = WindowList();
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    DropGone();
}

std::vector<QWidget*> OpenWindows()
{
    DropGone();
    std::vector<QWidget*> windows;
    for (const auto& w : WindowList())
        windows.push_back(w.data());
    return windows;
}

void ApplyToWindows(uint16_t command)
{
    // A window can leave the list (or be destroyed) while an earlier one is handled: work on a
    // snapshot of guarded pointers.
    DropGone();
    const std::vector<QPointer<QWidget>> snapshot = WindowList();
    for (const auto& guarded : snapshot) {
        QWidget* window = guarded.data();
        if (window == nullptr)
            continue;
        switch (command) {
        case 1: window->showMinimized(); break;
        case 2: window->showNormal(); break;
        case 3: window->showMaximized(); break;
        case 4:
            // The frame, title bar and status bar too, covers the work area.
            window->showNormal();
            StackOnWorkArea(*window);
            window->update();
            break;
        // Posted rather than sent, so each window re-reads its list later from the event loop.
        case 11: QCoreApplication::postEvent(window, new QEvent(UiUpdateResultsListEvent())); break;
        // Every other command, 0 included, closes the window; close alone need not destroy it, so
        // it can stay listed.
        default: window->close(); break;
        }
    }
    // Drops the windows that the commands above destroyed.
    DropGone();
}

void PostToOpenWindows(QEvent::Type type)
{
    for (QWidget* window : OpenWindows())
        QCoreApplication::postEvent(window, new QEvent(type));
}
