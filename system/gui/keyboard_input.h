// Synthetic key presses and clicks, the state of the keys, and a message pump that stops at
// Escape. Synthetic input reaches only this program's own windows; the key states are those
// this program has seen (its key events and the modifier and button state of the windowing
// system), and the lock keys and Insert count as toggled by the presses this program has seen.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

// A left-button press and release at the cursor's position: 2, or 0 when no window of this
// program is under the cursor.
int SendMouseClick();
// A press and release of the virtual key to the focused window.
void SendKeyPress(uint16_t virtualKey);
// 1 for each virtual key that is down; Caps Lock (20), Num Lock (144), Scroll Lock (145) and
// Insert (45) 2 when toggled on; entry 256 is 1 when no key is down, entry 257 when any is;
// returns the latter.
bool GetAllKeyStates(std::array<int, 258>& states);
// A press and release of the lock key to the focused window: 2, or 0 when no window has the
// focus.
int ToggleCapsLock();
int ToggleNumLock();
int ToggleScrollLock();
// Activates the window (when given), then a press and release of Insert: 2, or 0 when the
// window cannot be brought forward (hidden) or nothing has the focus.
int SendInsertKey(QWidget* window);
// Delivers the pending events; an Escape key press ends the pump with 1 without reaching its
// window (posted again to that window when asked). 0 when no Escape came.
int PumpMessagesUntilEscape(bool repostEscape);
// With the flag: Escape is held now. Without: Escape was pressed since the previous query and
// is not held now.
bool IsEscapeKeyDown(bool heldNow);

// The virtual key of a key of the windowing system, 0 when there is none; and back.
uint16_t QtKeyToVirtualKey(int key);
int VirtualKeyToQtKey(uint16_t virtualKey);
