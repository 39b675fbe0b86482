// The program's list of open windows: the results windows and compare windows register
// themselves while they exist, so that the main dialog and the application commands can
// minimise, restore, stack, refresh or close all of them at once.
#pragma once

#include <QEvent>
#include <cstdint>
#include <vector>

class QWidget;

// Posted to the open windows: a results window rebuilds its toolbar ("uiUpdateToolbar") or
// re-reads its list ("uiUpdateResultsList"). Windows that do not know an event ignore it.
QEvent::Type UiUpdateToolbarEvent();
QEvent::Type UiUpdateResultsListEvent();

// Appends a window to the list. A window leaves the list when it is destroyed, or earlier by
// RemoveOpenWindow (a window that closes without being destroyed). Adding twice keeps one entry.
void AddOpenWindow(QWidget* window);
void RemoveOpenWindow(QWidget* window);
std::vector<QWidget*> OpenWindows();

// Applies a window-list command to every open window, in the order they opened:
//   1 minimise, 2 show normal, 3 maximise,
//   4 restore and move to the screen's origin with the size of the work area,
//   11 post UiUpdateResultsListEvent,
//   any other value (the program passes 0) closes the window and returns after it handled that.
void ApplyToWindows(uint16_t command);

// Posts an event of the given type to every open window.
void PostToOpenWindows(QEvent::Type type);
