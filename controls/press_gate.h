// One gate for the presses of every control whose meaning changes while a press may be on its
// way to it: the main dialog's scan button ("Start the Scan" / "Stop the Scan") and Pause, every
// box the program shows, and the duplicate prompt. The rule is in controls/press_rule.h; the
// gate applies it. It watches the application's input (an event filter on the application):
// every press the user makes counts into its run, wherever it goes, and a press or key that
// would act on a guarded control or window goes on only when the rule lets it act.
//
// The clock. On X every input event carries the server's time of the press. The moment a control
// takes a new meaning is read from that same clock by a round trip to the server (a property
// change on a window of a connection of our own, whose event carries the server's time), made
// after the change: a press the server stamped before that moment was made before the change,
// however long it then waited for the windows' thread. The last event the toolkit handled would
// not do: the presses still waiting in the queue are later than that, and are exactly the ones
// to judge. A press without a time (one the program makes itself) is judged only as a repeat or
// not; so is every press where the windowing system has no such clock (the offscreen platform).
#pragma once

#include <cstdint>
#include <functional>

class QAbstractButton;
class QWidget;

// Guards BUTTON: a mouse press on it, Space or Enter while it has the focus, and its mnemonic in
// its window act only by the rule. ON_CLICK runs for each click whose press still acts when the
// click comes: a press made on "Stop the Scan" and let go after the button turned into "Start the
// Scan" starts nothing; a click made by code always acts. The button's first meaning is the one
// it has now; connect nothing else to its clicked signal.
void GuardButtonPresses(QAbstractButton& button, std::function<void()> onClick);

// Guards every press and key in WINDOW and its children; the window takes its meaning each time
// it is shown. A key that would not act (an arrow in a text) goes through, repeated or early.
void GuardWindowPresses(QWidget& window);

// The guarded CONTROL takes a new meaning now (its caption or its pressed state changed, it was
// enabled): a press on its way to it belongs to the old one. One held down on it lets go.
void PressMeaningChanged(QWidget& control);

// Tests: event times are read as times on this clock, NOW tells its present time; nullptr goes
// back to the windowing system's clock. The presses counted so far are forgotten.
void SetPressClockForTests(std::function<uint32_t()> now);
