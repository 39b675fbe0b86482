// Keypad shortcuts ("Ctrl+Num +", "Num -", "Ctrl+Num 4") for every window of the program.
//
// Qt's shortcut map on X11 drops the keypad flag: a key sequence that carries
// Qt::KeypadModifier never matches, and Ctrl+Num 2 runs the action of Ctrl+2 when there is one.
// One application event filter matches keypad keys itself against the actions the user can
// reach in the active window (its own, its children's and those of its menus): it takes the
// key from the shortcut map (it accepts the ShortcutOverride event that comes first) and
// triggers the first enabled action on the key press, so the menus keep their keypad texts and
// the keys work on every platform alike.
//
// A keypad digit or operator that no action names is kept from the shortcut map all the same:
// Ctrl+Num 1 is not Ctrl+1. A key is left alone when the focus widget claims it first (a text
// field typing "+"), as against Qt's own shortcuts. With Num Lock off the digit keys are the
// keypad's arrows, Home, End, ..., which are left to the shortcut map as the arrow keys they
// are: "Ctrl+Num 4" then answers only where an action names the keypad's Left as well, as the
// main dialog's table does.
#pragma once

#include <QKeyCombination>

class QAction;
class QWidget;

// Installs the filter on the running application, once; later calls do nothing.
void InstallKeypadShortcuts();

// The enabled action of WINDOW reachable with KEY (keypad flag set), or nullptr.
QAction* FindKeypadAction(QWidget* window, QKeyCombination key);
