// Keypad shortcuts ("Ctrl+Num +", "Num -", "Ctrl+Num 4") for every window of the program.
//
// Qt's shortcut map on X11 never matches a key sequence that carries Qt::KeypadModifier: the
// key arrives as a plain key press with the keypad flag, and no action fires. One application
// event filter matches such presses itself against the actions the user can reach in the active
// window (its own, its children's and those of its menus) and triggers the first enabled one,
// so the menus keep their keypad texts and the keys work on every platform alike.
//
// A press is left alone when the focus widget claims it first (a text field typing "+"), as
// Qt's own shortcut map does through the ShortcutOverride event. With Num Lock off the digit
// keys are the keypad's arrows, Home, End, ...: "Ctrl+Num 4" then answers only where an action
// names the keypad's Left as well, as the main dialog's table does.
#pragma once

#include <QKeyCombination>

class QAction;
class QWidget;

// Installs the filter on the running application, once; later calls do nothing.
void InstallKeypadShortcuts();

// The enabled action of WINDOW reachable with KEY (keypad flag set), or nullptr.
QAction* FindKeypadAction(QWidget* window, QKeyCombination key);
