// Window animation and opacity, theme changes, and bringing this program's windows forward.
// Only this program's own windows can be reached here.
#pragma once

#include <QWidget>

#include <cstdint>

constexpr uint32_t AW_HOR_POSITIVE = 0x1; // left to right
constexpr uint32_t AW_HOR_NEGATIVE = 0x2; // right to left
constexpr uint32_t AW_VER_POSITIVE = 0x4; // top to bottom
constexpr uint32_t AW_VER_NEGATIVE = 0x8; // bottom to top
constexpr uint32_t AW_CENTER = 0x10;      // from or towards the centre; the directions are ignored
constexpr uint32_t AW_HIDE = 0x10000;
constexpr uint32_t AW_ACTIVATE = 0x20000;
constexpr uint32_t AW_SLIDE = 0x40000;
constexpr uint32_t AW_BLEND = 0x80000;    // a fade; the other effects are ignored

// What an animation of a window changes: its opacity, or its frame from a strip (one pixel
// wide or high at the edge the flags name, or at the centre) to the whole frame when shown,
// and back when hidden. A roll and a slide both unveil the window by its frame here.
struct STR_WINDOW_ANIMATION {
    enum class Kind { None, Opacity, Frame } kind = Kind::None;
    QRect fromFrame, toFrame;
    qreal fromOpacity = 1, toOpacity = 1;
};
// The animation the flags (their hide bit included) ask for on a window with the frame and
// opacity; Kind::None when they name no effect.
STR_WINDOW_ANIMATION PlanWindowAnimation(uint32_t flags, const QRect& frame, qreal opacity);

// Shows the window, or hides it with the hide flag; the flags' hide bit follows the flag. With
// a duration above 0 and an effect in the flags the change is animated and the call returns
// when it is over (the window's frame and opacity as they were); AW_ACTIVATE activates a shown
// window. 0 for no window, else 1.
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
