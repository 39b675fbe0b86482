// Window animation and opacity, theme changes, and bringing this program's windows forward.
// Only this program's own windows can be reached here.
#pragma once

#include <QWidget>

#include <cstdint>

constexpr uint32_t AW_HIDE = 0x10000;

// Shows the window, or hides it with the hide flag; the flags' hide bit follows the flag.
// 0 for no window, else 1.
int AnimateWindowEx(int durationMs, uint32_t flags, bool hide, QWidget* window);
// Clamps the level to 1..10 (written back) and sets the window's opacity to level × 25 of
// 255, or fully opaque at 10. No window: only the clamp.
void SetWindowAlphaLevel(QWidget* window, int& level);
// The window (when given) is told that the theme changed and is redrawn. The theme flags have
// no effect here.
void ApplyThemeProperties(int windowsMajorVersion, bool themedControls, bool themedNonClient, QWidget* window);

// Raises and activates the window; nothing for no window.
void ForceForegroundWindow(QWidget* window);
// Restores a minimised window, raises and activates it, and gives it the focus when asked.
void ActivateWindow(QWidget* window, bool giveFocus);
// No other program's desktop can be seen: false.
bool IsDesktopFocused();
// The first visible top-level window without an owner of the process; only this process has
// windows here, so null for any other id.
QWidget* FindMainWindowOfProcess(int processId);
// A window of this program is active, the program's main window is not minimised, and the id
// (0 = own) is this process's.
bool IsOwnProcessForeground(int processId);
