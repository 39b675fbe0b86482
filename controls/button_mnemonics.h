// A window's own button comes before its menu bar for a mnemonic they share.
#pragma once

class QAbstractButton;
class QMenuBar;

// Alt with the button's mnemonic letter presses the button even where a title of the menu bar
// has the same letter ("&Start the Scan" and "&Settings"), as a dialog's controls come before
// its menu; Qt would only move the focus between the two. The menu stays reachable by Alt
// alone, then the letter. The button's current text counts, so a changed caption keeps working.
void PreferButtonMnemonic(QAbstractButton& button, QMenuBar& menuBar);
