// The main dialog's scans open their results windows: a display-mode scan's worker hands its
// rows to a new modeless results window ("Results #1", "#2", ...), whose Mark and Delete reach
// the store through the dialog's scan, as the worker's own requests do.
#pragma once

#include <functional>

class FormPrvx;

// When the last results window has closed and no scan runs, the program gives the memory its
// scans took back to the system.
void HookResultsWindows(FormPrvx& dialog);
// What giving the memory back does instead of trimming the heap (for tests); empty: the heap.
void SetMemoryGiveBack(std::function<void()> giveBack);
// The session ends: every open results window closes and keeps its settings.
void CloseResultsWindows();
